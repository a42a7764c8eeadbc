/*
 * Provides union and strict overlap for IntRect. unite skips empty rectangles, so an empty (0, 0,
 * 0, 0) never stretches a union towards the origin.
 */
#include "engine/render/int_rect.h"

#include <algorithm>

void IntRect::unite(const IntRect& other) {
    if (other.isEmpty()) {
        return;
    }
    if (isEmpty()) {
        *this = other;
        return;
    }
    left = std::min(left, other.left);
    top = std::min(top, other.top);
    right = std::max(right, other.right);
    bottom = std::max(bottom, other.bottom);
}

bool IntRect::overlaps(const IntRect& o) const {
    return left < o.right && o.left < right && top < o.bottom && o.top < bottom;
}
