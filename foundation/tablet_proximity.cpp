/*
 * Keeps the pen-proximity flag in one file-local boolean that both functions access directly.
 */
#include "foundation/tablet_proximity.h"

namespace {
bool g_inProximity = false;
}

bool tabletInProximity() {
    return g_inProximity;
}

void setTabletInProximity(bool inProximity) {
    g_inProximity = inProximity;
}
