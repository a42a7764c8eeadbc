/*
 * Saves the text tool colour as a hex string under textColor and reads it back through
 * colorFromHex; an empty object keeps the current colour.
 */
#include "foundation/setting_tools_setting.h"

#include "foundation/color_utils.h"

namespace setting {

ToolsSetting::ToolsSetting(QObject* parent) : Base(parent) {}

QJsonObject ToolsSetting::serialize() {
    QJsonObject obj;
    obj.insert(QStringLiteral("textColor"), colorToHex(textColor));
    return obj;
}

void ToolsSetting::deserialize(const QJsonObject& obj) {
    if (obj.isEmpty()) {
        return;
    }
    textColor = colorFromHex(obj.value(QStringLiteral("textColor")).toString());
}

}  // namespace setting
