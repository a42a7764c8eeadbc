/*
 * Stateless number helpers for the brush panel. sizeStep and stepBrushSize move a width by a step
 * that depends on its size and then clamp the result to whole-number bounds. The fuzzy comparisons
 * use relative tolerances, and rescaleSmallWidth moves the small width along with a width change.
 */
#include "ui/panels/brush/pen_panel_rules.h"

#include <QFloat16>
#include <algorithm>
#include <cmath>

namespace pen_panel_rules {

float sizeStep(float w) {
    if (w < 10) {
        return 1;
    }
    if (w < 50) {
        return 5;
    }
    if (w < 100) {
        return 10;
    }
    if (w < 200) {
        return 25;
    }
    if (w < 300) {
        return 50;
    }
    return 100;
}

namespace {

// Integer part of a bound; bounds that are no number count as 1.
int boundOf(double v) {
    if (!std::isfinite(v)) {
        return 1;
    }
    // Clamped to the int range before the cast, because converting an out-of-range double to int
    // is undefined.
    return int(std::max(-2147483647.0, std::min(2147483647.0, v)));
}

}  // namespace

double stepBrushSize(float w, int step, double minWidth, double maxWidth) {
    const float d = step > 0 ? 1.0f : -1.0f;
    // The step comes from the width before the move. Example: up from 48 gives 48+5=53; down from
    // 10 gives 10-5=5, since 10 is not below 10.
    const float n = w + d * sizeStep(w);
    const int lo = boundOf(minWidth);
    const int hi = boundOf(maxWidth);
    // The lower bound is tested first, so when lo exceeds hi the result is lo.
    if (!std::isfinite(n) || n < lo) {
        return lo;
    }
    return std::min<double>(n, hi);
}

bool sizeMoved(float before, float after) {
    // Relative test: a change counts only when it exceeds 1/100000 of the smaller magnitude.
    return std::fabs(after - before) * 100000.f > std::min(std::fabs(after), std::fabs(before));
}

bool fuzzyEqual(double a, double b) {
    return std::fabs(a - b) * 1000000000000. <= std::min(std::fabs(a), std::fabs(b));
}

bool halfFuzzyEqual(float a, float b) {
    // Both values are rounded to half precision first, so differences finer than that format can
    // hold disappear.
    const float ha = float(qfloat16(a));
    const float hb = float(qfloat16(b));
    return std::fabs(ha - hb) * 102.5f <= std::min(std::fabs(ha), std::fabs(hb));
}

std::optional<double> rescaleSmallWidth(double newWidth, double oldWidth, double minWidth,
                                        double smallWidth, double maxWidth) {
    // Brushes whose range ends at 25 keep their small width.
    if (halfFuzzyEqual(float(maxWidth), 25.0f)) {
        return std::nullopt;
    }
    const double values[] = {newWidth, oldWidth, minWidth, smallWidth, maxWidth};
    for (double v : values) {
        if (!std::isfinite(v)) {
            return std::nullopt;
        }
    }
    // Widths below 1 are treated as 1.
    const double oldW = std::max(oldWidth, 1.0);
    const double smallW = std::max(smallWidth, 1.0);
    const double denominator = oldW - minWidth + 1;
    if (denominator <= 0 || minWidth > maxWidth) {
        return std::nullopt;
    }
    const float ratio = float((newWidth - oldW) / denominator);
    // Example: new 20, old 10, min 1, small 5, max 100 gives denominator 10, ratio 1, s = 5 +
    // 1*(5-1+1) = 10, which lies within range.
    float s = float(smallW + double(ratio) * (smallW - minWidth + 1));
    if (!std::isfinite(s)) {
        return std::nullopt;
    }
    if (s > minWidth && s >= maxWidth) {
        s = float(maxWidth);
    }
    return std::max(minWidth, std::min(double(s), maxWidth));
}

}  // namespace pen_panel_rules
