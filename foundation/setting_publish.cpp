#include "foundation/setting_publish.h"

namespace setting {

Publish::Publish(QObject* parent) : Base(parent) {}

QJsonObject Publish::serialize() { return {}; }

void Publish::deserialize(const QJsonObject&) {}

}  // namespace setting
