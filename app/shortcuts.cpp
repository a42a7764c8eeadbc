#include "app/shortcuts.h"

Shortcuts::Shortcuts(QObject* parent) : QObject(parent) {
    loadDefaults();
}

Shortcuts* Shortcuts::instance() {
    static Shortcuts* s_instance = nullptr;
    if (!s_instance) {
        s_instance = new Shortcuts(nullptr);
    }
    return s_instance;
}

void Shortcuts::loadDefaults() {
    // The default table grows with the tools that own the shortcuts.
    map_.clear();
}
