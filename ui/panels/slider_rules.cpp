/*
 * Maps a slider position to a parameter value and back, along one of two piecewise-linear curves
 * chosen by `maximum`. Each direction finds the piece from the ratio to `maximum`, truncates the
 * result and clamps it into the range. The two directions are meant to undo each other: p 500 with
 * maximum 1000 gives value 275, and 275 gives back 500.
 */
#include "ui/panels/slider_rules.h"

#include <algorithm>
#include <cmath>

namespace slider_rules {

namespace {

// Sums of decimal fractions such as 0.175 * M + (p - 0.4 * M) land a hair
// under a whole number; that must not cost a step when truncating.
int truncate(double v) {
    // Without the slack, 175 + (500 - 400) could come out as 274.9999999 and truncate to 274.
    // Negative values truncate toward zero through ceil.
    constexpr double kSlack = 1e-7;
    return int(v >= 0 ? std::floor(v + kSlack) : std::ceil(v - kSlack));
}

int clampTo(int v, int minimum, int maximum) {
    // An empty range passes the value through unchanged, because std::clamp requires minimum <=
    // maximum.
    if (minimum > maximum) {
        return v;
    }
    return std::clamp(v, minimum, maximum);
}

}  // namespace

int roundHalfUp(double v) {
    return int(std::floor(v + 0.5));
}

int scaledBound(double bound, double scale) {
    // Truncates toward zero: a bound of -1.9 at scale 1 gives -1.
    return int(std::trunc(bound * scale));
}

int sliderToValue(int p, int minimum, int maximum) {
    const double M = maximum;
    // With no positive maximum, the position is the value, only clamped.
    if (maximum <= 0) {
        return clampTo(p, minimum, maximum);
    }
    const float t = float(double(p) / M);
    double v;
    if (maximum <= 1000) {
        if (t <= 0.15f) {
            // This is integer division. With maximum 1000, p 150 gives 50, which is also where the
            // next piece starts, so the curve is continuous.
            v = p / 3;
        } else if (t <= 0.4f) {
            v = 0.05 * M + (p - 0.15 * M) * 0.5;
        } else if (t <= 0.9f) {
            v = 0.175 * M + (p - 0.4 * M);
        } else {
            // At the top of the travel, p 1000 gives 675 + 100 * 3.25 = 1000.
            v = 0.675 * M + (p - 0.9 * M) * 3.25;
        }
    } else {
        if (t <= 0.1f) {
            // This is integer division. With maximum 10000, p 1000 gives 50, which is 0.005 * M,
            // where the next piece starts.
            v = p / 20;
        } else if (t <= 0.4f) {
            v = 0.005 * M + (p - 0.1 * M) / 6;
        } else if (t <= 0.9f) {
            v = 0.055 * M + (p - 0.4 * M) * 0.5;
        } else {
            // At p = M the result is 0.305M + 0.1M * 6.95, which is exactly M.
            v = 0.305 * M + (p - 0.9 * M) * 6.95;
        }
    }
    return clampTo(truncate(v), minimum, maximum);
}

int valueToSlider(int v, int minimum, int maximum) {
    const double M = maximum;
    if (maximum <= 0) {
        return clampTo(v, minimum, maximum);
    }
    const float t = float(double(v) / M);
    double p;
    if (maximum <= 1000) {
        if (t <= 0.05f) {
            // With maximum 1000, value 50 gives position 150, the end of the first piece of
            // sliderToValue.
            p = double(v) * 3;
        } else if (t <= 0.175f) {
            p = 0.15 * M + (v - 0.05 * M) * 2;
        } else if (t <= 0.675f) {
            p = 0.4 * M + (v - 0.175 * M);
        } else {
            // Value 1000 gives 900 + 325 / 3.25 = 1000.
            p = 0.9 * M + (v - 0.675 * M) / 3.25;
        }
    } else {
        if (t <= 0.005f) {
            p = double(v) * 20;
        } else if (t <= 0.055f) {
            p = 0.1 * M + (v - 0.005 * M) * 6;
        } else if (t <= 0.305f) {
            p = 0.4 * M + (v - 0.055 * M) * 2;
        } else {
            p = 0.9 * M + (v - 0.305 * M) / 6.95;
        }
    }
    return clampTo(truncate(p), minimum, maximum);
}

}  // namespace slider_rules
