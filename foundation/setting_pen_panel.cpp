#include "foundation/setting_pen_panel.h"

namespace setting {

PenPanel::PenPanel(QObject* parent) : Base(parent) {}

QJsonObject PenPanel::serialize() { return {}; }

void PenPanel::deserialize(const QJsonObject&) {}

}  // namespace setting
