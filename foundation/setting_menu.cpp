#include "foundation/setting_menu.h"

namespace setting {

Menu::Menu(QObject* parent) : Base(parent) {}

QJsonObject Menu::serialize() { return {}; }

void Menu::deserialize(const QJsonObject&) {}

}  // namespace setting
