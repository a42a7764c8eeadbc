/*
 * Stateless slider geometry: converts between handle pixels and values using widget width, handle
 * size and range bounds, with 64-bit products.
 */
#include "ui/kit/zov_slider_rules.h"

#include <QtGlobal>
#include <algorithm>

namespace zov_slider_rules {

int handleFromValue(int width, int handleSize, int value, int minimum, int maximum) {
    const int track = width - handleSize;
    const int steps = maximum - minimum + 1;
    if (track <= 0 || steps <= 0) {
        return 0;
    }
    // E.g. width 112 and handle 12 give a 100-pixel track; range 0 to 100 has 101 steps, so value
    // 50 lands at 100 * 50 / 101 = 49.
    const int pos = int(qint64(track) * value / steps);
    return std::clamp(pos, 0, track);
}

Pick pickAt(int width, int handleSize, int x, int grabOffset, int minimum, int maximum) {
    Pick pick;
    const int track = width - handleSize;
    if (track <= 0) {
        return pick;
    }
    const int p = std::clamp(x - grabOffset, 0, track);
    pick.moved = true;
    pick.handle = p;
    // E.g. track 100, range 0 to 100, x 62 and grab offset 6 give p = 56 and value 56 * 101 / 100
    // = 56; at p = 100 the raw 101 is clamped to 100.
    const qint64 v = qint64(p) * (qint64(maximum) - minimum + 1) / track;
    pick.value = int(std::clamp<qint64>(v, minimum, std::max(minimum, maximum)));
    return pick;
}

int grabOffsetFor(int x, int handle, int handleSize) {
    if (x >= handle && x < handle + handleSize) {
        return x - handle;
    }
    // E.g. handle at 40, size 12: a press at 45 gives 5, a press at 80 gives 6.
    return handleSize / 2;
}

int valueAfterRange(int value, int minimum, int maximum) {
    if (value < minimum || (value > maximum && value != minimum)) {
        return std::min(minimum, maximum);
    }
    return value;
}

}  // namespace zov_slider_rules
