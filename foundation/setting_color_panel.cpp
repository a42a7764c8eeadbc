#include "foundation/setting_color_panel.h"

namespace setting {

ColorPanel::ColorPanel(QObject* parent) : Base(parent) {}

QJsonObject ColorPanel::serialize() { return {}; }

void ColorPanel::deserialize(const QJsonObject&) {}

}  // namespace setting
