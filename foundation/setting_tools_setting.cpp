#include "foundation/setting_tools_setting.h"

namespace setting {

ToolsSetting::ToolsSetting(QObject* parent) : Base(parent) {}

QJsonObject ToolsSetting::serialize() { return {}; }

void ToolsSetting::deserialize(const QJsonObject&) {}

}  // namespace setting
