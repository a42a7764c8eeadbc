/*
 * Computes transform-tool sizes and states as standalone functions. placedSize builds on
 * placementScale and checks the result with fuzzyOne, so a scale that is 1 within float precision
 * leaves the size untouched.
 */
#include "engine/canvas/rules/transform_rules.h"

#include <algorithm>
#include <cmath>

namespace transformrules {

namespace {

// Equal up to single precision, the way the canvas compares its scales.
bool fuzzyOne(double s) {
    return std::abs(1.0 - s) * 100000.0 <= std::min(std::abs(s), 1.0);
}

}  // namespace

double placementScale(int w, int h, int canvasW, int canvasH) {
    if (w <= 0 || h <= 0) {
        return 1.0;
    }
    const double budget = std::sqrt(kMaxPlacedPixels / (double(w) * double(h)));
    // Example: a 5000 x 5000 picture on an 8000 x 8000 canvas gets √(6250000 / 25000000) = 0.5 and
    // is placed at 2500 x 2500.
    return std::min({budget, double(canvasW) / w, double(canvasH) / h, 1.0});
}

QSize placedSize(int w, int h, int canvasW, int canvasH) {
    const double s = placementScale(w, h, canvasW, canvasH);
    if (w <= 0 || h <= 0 || fuzzyOne(s)) {
        return QSize(w, h);
    }
    return QSize(std::max(1, int(std::trunc(w * s))), std::max(1, int(std::trunc(h * s))));
}

float fitScale(int pw, int ph, int canvasW, int canvasH, int kind, bool* fitted) {
    float f = 1.0f;
    bool fit = pw > 0 && ph > 0 && canvasH > 0;
    if (fit) {
        // A 1000 x 500 canvas (aspect 2) and a 200 x 200 texture (aspect 1): 2 > 1, so f = 500 /
        // 200 = 2.5. A text image would drop back to 1 and stay unfitted.
        f = float(canvasW) / float(canvasH) <= float(pw) / float(ph) ? float(canvasW) / float(pw)
                                                                     : float(canvasH) / float(ph);
    }
    if (kind == 1 && f >= 1.0f) {
        f = 1.0f;
        fit = false;
    }
    if (fitted) {
        *fitted = fit;
    }
    return f;
}

bool entryCoversCanvas(int kind, bool asNewLayer, bool hasLayer, float layerOpacity) {
    return (kind == 0 || kind == 1) && !asNewLayer && hasLayer && !(layerOpacity == 1.0f);
}

int editState(bool selectionMode, int operationState, bool selectionUndoEmpty) {
    if (!selectionMode) {
        return operationState == 5 ? 3 : 0;
    }
    return selectionUndoEmpty ? 1 : 2;
}

}  // namespace transformrules
