#include "online/upgrade.h"

Upgrade::Upgrade(QObject* parent) : QObject(parent) {}

Upgrade* Upgrade::instance() {
    static Upgrade* s_instance = nullptr;
    if (!s_instance) {
        s_instance = new Upgrade(nullptr);
    }
    return s_instance;
}
