/*
 * Maps loading and painting inputs to the values the canvas uses, each function standing alone
 * with no shared state. Frame rates are clamped to kMinFrameRate..kMaxFrameRate, and the pressure,
 * stabiliser, rotation snap, mirror, colour and bucket functions each turn one event's data into
 * the value stored or drawn.
 */
#include "engine/canvas/rules/paint_rules.h"

#include <algorithm>
#include <cmath>

namespace paintrules {

int clampFrameRate(int rate) {
    return std::clamp(rate, kMinFrameRate, kMaxFrameRate);
}

int storedFrameRate(int frameRate, float frameIntervalTime) {
    if (frameRate > 0) {
        return clampFrameRate(frameRate);
    }
    if (frameIntervalTime > 0.0f && std::isfinite(frameIntervalTime)) {
        // Rounds half up: an interval of 0.3 s gives floor(3.33 + 0.5) = 3, and 0.04 s gives 25,
        // which is capped to 24. Comparing in double before the int cast keeps a tiny interval's
        // huge rate from overflowing int.
        const double rate = std::floor(1.0 / double(frameIntervalTime) + 0.5);
        return rate >= kMaxFrameRate ? kMaxFrameRate : clampFrameRate(int(rate));
    }
    return 0;
}

std::pair<float, float> rateTypeMargins(int rateType, double w, double h) {
    if (w <= 0.0 || h <= 0.0) {
        return {0.0f, 0.0f};
    }
    auto horizontal = [&](double frameW) {
        return std::make_pair(float((w - frameW) * 0.5 / w), 0.0f);
    };
    auto vertical = [&](double frameH) {
        return std::make_pair(0.0f, float((h - frameH) * 0.5 / h));
    };
    switch (rateType) {
        case 1:
            // Case 1 on a 400 x 300 canvas gives horizontal(300), a margin of (400 - 300) x 0.5 /
            // 400 = 0.125 of the width. Cases 2 to 6 fit frames of aspect 3:4, 9:16, 4:3, 16:9 and
            // 2:3.
            return h < w ? horizontal(h) : vertical(w);
        case 2:
            return w / 3 > h * 0.25 ? horizontal(h * 0.25 * 3) : vertical(w / 3 * 4);
        case 3:
            return w / 9 > h * 0.0625 ? horizontal(h * 0.0625 * 9) : vertical(w / 9 * 16);
        case 4:
            return w * 0.25 > h / 3 ? horizontal(h / 3 * 4) : vertical(w * 0.25 * 3);
        case 5:
            return w * 0.0625 > h / 9 ? horizontal(h / 9 * 16) : vertical(w * 0.0625 * 9);
        case 6:
            return h / 3 < w * 0.5 ? horizontal(h / 3 * 2) : vertical(w * 0.5 * 3);
        default:
            return {0.0f, 0.0f};
    }
}

int layerLimit(bool teamRoom, int userLimit) {
    if (!teamRoom) {
        return kLayerLimit;
    }
    return std::max(1, kRoomLayerBudget / std::max(1, userLimit));
}

bool blendModeAllowed(bool teamRoom, int paintVersion, int mode) {
    return !teamRoom || paintVersion < 0 || paintVersion > 3 || mode <= 3;
}

bool filterAllowed(bool teamRoom, int paintVersion, int type) {
    return !teamRoom || paintVersion < 0 || paintVersion > 3 || type <= 11;
}

bool opacityFuzzyEqual(float a, float b) {
    // Relative, not absolute: 0 equals only 0, because any other value makes the left side
    // positive while the min is 0.
    return std::abs(a - b) * 100000.0f <= std::min(std::abs(a), std::abs(b));
}

float strokePressure(double given, PointKind kind) {
    if (given >= 0.0) {
        return float(given);
    }
    switch (kind) {
        case PointKind::FirstMove:
            return 50.0f;
        case PointKind::LaterMove:
            return 100.0f;
        default:
            return 20.0f;
    }
}

float tapPressure(float pressPressure, double releasePressure) {
    if (pressPressure > 0.0f || releasePressure > 0.0) {
        return std::max(pressPressure, float(releasePressure));
    }
    return 100.0f;
}

int stabilizerLevelFor(int level, int rawCount) {
    if (level <= 0) {
        return 0;
    }
    // Example with level 3: 5 points lower it to 2, but 5 < 6 still returns 0; 6 points smooth at
    // 2, and 8 points reach the full 3.
    if (rawCount < 2 * level + 2) {
        level = (rawCount - 1) / 2;
        if (level < 1 || rawCount < 2 * level + 2) {
            return 0;
        }
    }
    return level;
}

SnapStep snapRotation(float accumulated, float angle, float rotation) {
    SnapStep step;
    step.accumulated = accumulated + angle;
    const double q = double(rotation) / 15.0;
    const double whole = std::trunc(q);
    double lower;
    double upper;
    // A rotation on a multiple of 15° (within float precision) allows ±15°. Otherwise the span
    // runs to the neighbouring multiples: a rotation of 20 gives -5 to 10.
    if (std::fabs(q - whole) * 100000.0 <= std::min(std::fabs(whole), std::fabs(q))) {
        lower = -15.0;
        upper = 15.0;
    } else {
        lower = std::floor(q) * 15.0 - rotation;
        upper = std::ceil(q) * 15.0 - rotation;
    }
    if (step.accumulated >= lower && step.accumulated <= upper) {
        return step;
    }
    // Rotation 20 with accumulated 13 turns by 10 and keeps 3; rotation 30 with accumulated 40
    // snaps at 15, leaving a rest of 25, turns by 30 and keeps 10.
    const double snap = step.accumulated > upper ? upper : lower;
    const double rest = step.accumulated - snap;
    const double steps = std::trunc(rest / 15.0) * 15.0;
    step.accumulated = float(rest - steps);
    step.rotateBy = float(snap + steps);
    return step;
}

int mirrorTypeAfter(int current, int type, bool on) {
    if (on) {
        if (type == 1) {
            return current == 2 ? 3 : 1;
        }
        if (type == 2) {
            return current == 1 ? 3 : 2;
        }
        return type;
    }
    if (type == 1) {
        return current == 3 ? 2 : 0;
    }
    if (type == 2) {
        return current == 3 ? 1 : 0;
    }
    return 0;
}

QRgb pickedColor(int r, int g, int b, int a, QRgb current) {
    if (r == 0 && g == 0 && b == 0 && a == 0) {
        return current;
    }
    const double alpha = a / 255.0;
    if (std::fabs(alpha) <= 0.00001) {
        return 0xFF000000u | QRgb(r) << 16 | QRgb(g) << 8 | QRgb(b);
    }
    // Undoes premultiplication, clamped to 255: r 64 at a 128 gives int(64 / 0.502) = 127. A zero
    // alpha returns the bytes opaque instead of dividing by zero.
    auto un = [alpha](int c) { return QRgb(std::min(255, int(c / alpha))); };
    return 0xFF000000u | un(r) << 16 | un(g) << 8 | un(b);
}

bool bucketSeed(double x, double y, int width, int height, int* seedX, int* seedY) {
    if (width < 1 || height < 1 || !(x >= 0.0 && x <= width && y >= 0.0 && y <= height)) {
        return false;
    }
    // A release exactly on the right or top edge fills from the edge pixel.
    const int sx = std::min(int(x), width - 1);
    // Flips y into rows counted from the bottom: with height 100, y 100 gives row 0, and y 0 gives
    // 100, clamped to 99.
    const int sy = std::min(int(height - y), height - 1);
    if (sx < 0 || sy < 0) {
        return false;
    }
    *seedX = sx;
    *seedY = sy;
    return true;
}

}  // namespace paintrules
