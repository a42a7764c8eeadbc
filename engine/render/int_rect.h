#pragma once

#include <QtGlobal>

// A rectangle in canvas pixels, y down, right and bottom exclusive. Empty when
// left >= right or top >= bottom; (0, 0, 0, 0) is the empty value everyone uses.
struct IntRect {
    qint32 left = 0;
    qint32 top = 0;
    qint32 right = 0;
    qint32 bottom = 0;

    IntRect() = default;
    IntRect(qint32 l, qint32 t, qint32 r, qint32 b) : left(l), top(t), right(r), bottom(b) {}

    bool isEmpty() const { return left >= right || top >= bottom; }
    qint32 width() const { return right - left; }
    qint32 height() const { return bottom - top; }
    void setEmpty() { left = top = right = bottom = 0; }

    // Grows to include `other`; an empty argument changes nothing and an empty
    // rectangle becomes the argument.
    void unite(const IntRect& other);
    // Strict overlap: rectangles that only touch at an edge do not overlap.
    bool overlaps(const IntRect& other) const;
    bool operator==(const IntRect& o) const {
        return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
    }
    bool operator!=(const IntRect& o) const { return !(*this == o); }
};
