#pragma once

#include <vector>

#include "engine/render/dpoint.h"

// One step of an editor's point-set history: a drag, a flip or a reset, with
// the whole point set before and after it.
struct DeformationStep {
    bool isFlip = false;
    bool flipHorizontal = false;  // for a flip: true when it was horizontal
    std::vector<DPoint> before;
    std::vector<DPoint> after;
};
