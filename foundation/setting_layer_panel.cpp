#include "foundation/setting_layer_panel.h"

namespace setting {

LayerPanel::LayerPanel(QObject* parent) : Base(parent) {}

QJsonObject LayerPanel::serialize() { return {}; }

void LayerPanel::deserialize(const QJsonObject&) {}

}  // namespace setting
