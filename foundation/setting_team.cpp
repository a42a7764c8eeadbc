#include "foundation/setting_team.h"

namespace setting {

Team::Team(QObject* parent) : Base(parent) {}

QJsonObject Team::serialize() { return {}; }

void Team::deserialize(const QJsonObject&) {}

}  // namespace setting
