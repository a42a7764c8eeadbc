/*
 * Saves and restores the light-table switch and its opacity.
 */
#include "foundation/setting_layer_panel.h"

namespace setting {

LayerPanel::LayerPanel(QObject* parent) : Base(parent) {}

QJsonObject LayerPanel::serialize() {
    QJsonObject obj;
    obj.insert(QStringLiteral("openTouGuangTai"), openTouGuangTai);
    obj.insert(QStringLiteral("touGuangTaiOpacity"), touGuangTaiOpacity);
    return obj;
}

void LayerPanel::deserialize(const QJsonObject& obj) {
    // No empty-object guard: missing keys reset the switch to false and the opacity to 30.
    openTouGuangTai = obj.value(QStringLiteral("openTouGuangTai")).toBool(false);
    touGuangTaiOpacity = obj.value(QStringLiteral("touGuangTaiOpacity")).toInt(30);
}

}  // namespace setting
