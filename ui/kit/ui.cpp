#include "ui/kit/ui.h"

UI::UI(QObject* parent) : QObject(parent) {}

UI* UI::instance() {
    static UI* s_instance = nullptr;
    if (!s_instance) {
        s_instance = new UI(nullptr);
    }
    return s_instance;
}

void UI::monitorInfo(int* logicalWidth, int* physicalWidth, int* scalePercent) const {
    if (logicalWidth) {
        *logicalWidth = logicalWidth_;
    }
    if (physicalWidth) {
        *physicalWidth = physicalWidth_;
    }
    if (scalePercent) {
        *scalePercent = scalePercent_;
    }
}
