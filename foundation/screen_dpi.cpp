#include "foundation/screen_dpi.h"

#include <atomic>

namespace {
// Written once on the GUI thread, read from any thread.
std::atomic<double> g_logicalDpi{0.0};
}  // namespace

void setScreenLogicalDpi(double dpi) {
    g_logicalDpi.store(dpi);
}

double screenLogicalDpi() {
    return g_logicalDpi.load();
}

double ptToPx(double points) {
    return points * g_logicalDpi.load() / 72.0;
}
