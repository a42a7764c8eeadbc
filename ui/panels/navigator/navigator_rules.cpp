/*
 * Maps slider positions to zoom percentages piecewise and back. Each band is linear, and results
 * are rounded with halves going up.
 */
#include "ui/panels/navigator/navigator_rules.h"

#include <cmath>

namespace navigator_rules {

namespace {
// Halves go upward; the values here are never negative.
int roundHalfUp(double x) {
    return int(std::floor(x + 0.5));
}
}  // namespace

// Worked values: s 16 gives 1.5, which rounds to 2; s 1600 gives 100; s 2600 gives 1100; s 2601
// gives 1103.5, which rounds to 1104; s 3200 gives 3200.
int zoomFromSlider(int s) {
    if (s <= 32) {
        return roundHalfUp(s * 0.03125 + 1);
    }
    if (s <= 1600) {
        return roundHalfUp(s * 0.0625);
    }
    if (s <= 2600) {
        return s - 1500;
    }
    return roundHalfUp((s - 2600) * 3.5 + 1100);
}

// Inverse bands: z 1 gives 0, z 100 gives 1600, z 1100 gives 2600, and z 3200 gives 3200.
int sliderFromZoom(int z) {
    if (z <= 2) {
        return roundHalfUp((z - 1) * 32.0);
    }
    if (z <= 100) {
        return z * 16;
    }
    if (z <= 1100) {
        return z + 1500;
    }
    return roundHalfUp((z - 1100) * 600.0 / 2100.0 + 2600);
}

// At the limits the step holds: 3200 stepping in stays at 3200, and 1 stepping out stays at 1.
double zoomStep(int v, bool zoomIn) {
    if (zoomIn) {
        return v + 1 < kMaxZoom ? double(v + 1) : double(kMaxZoom);
    }
    return v - 1 < kMinZoom ? double(kMinZoom) : double(v - 1);
}

}  // namespace navigator_rules
