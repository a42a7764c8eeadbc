#include "foundation/setting_user.h"

namespace setting {

User::User(QObject* parent) : Base(parent) {}

QJsonObject User::serialize() { return {}; }

void User::deserialize(const QJsonObject&) {}

}  // namespace setting
