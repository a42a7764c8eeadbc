/*
 * Creates one Tools object on the first instance() call and hands back that same pointer on later
 * calls.
 */
#include "app/tools.h"

Tools::Tools() : QObject(nullptr) {}

Tools* Tools::instance() {
    static Tools* s_instance = nullptr;
    if (!s_instance) {
        s_instance = new Tools();
    }
    return s_instance;
}
