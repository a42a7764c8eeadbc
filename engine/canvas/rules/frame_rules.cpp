/*
 * Provides plain geometry for frame composition: clamping a rectangle to the canvas, deriving a GL
 * scissor box from screen corners, and deciding whether to draw many rectangles as one union.
 */
#include "engine/canvas/rules/frame_rules.h"

#include <algorithm>

namespace framerules {

IntRect& clampToCanvas(IntRect& rect, int canvasWidth, int canvasHeight) {
    rect.left = std::max(rect.left, 0);
    rect.top = std::max(rect.top, 0);
    rect.right = std::min(rect.right, canvasWidth);
    rect.bottom = std::min(rect.bottom, canvasHeight);
    if (rect.bottom < rect.top) {
        rect.bottom = rect.top;
    }
    if (rect.right < rect.left) {
        rect.right = rect.left;
    }
    return rect;
}

ScissorBox scissorBox(const QPointF corners[4], int viewportWidth, int viewportHeight,
                      const IntRect& repair, float devicePixelRatio) {
    double minX = viewportWidth, maxX = 0, minY = viewportHeight, maxY = 0;
    for (int i = 0; i < 4; ++i) {
        minX = std::min(minX, corners[i].x());
        maxX = std::max(maxX, corners[i].x());
        minY = std::min(minY, corners[i].y());
        maxY = std::max(maxY, corners[i].y());
    }
    IntRect box{int(minX), int(minY), int(maxX), int(maxY)};
    if (box.left >= box.right || box.top >= box.bottom) {
        box = repair;
    } else {
        box.unite(repair);
    }
    const float s = devicePixelRatio;
    ScissorBox out;
    out.x = int(s * box.left - 5.0f);
    // GL counts y from the bottom, so the box's lower edge is the viewport height minus the scaled
    // bottom. Example with ratio 2, left 10 and right 20: x is 15 and width is 30, a margin of 5
    // on each side.
    out.y = int(float(viewportHeight) - s * box.bottom - 5.0f);
    out.width = int(s * box.right - s * box.left + 10.0f);
    out.height = int(s * box.bottom - s * box.top + 10.0f);
    return out;
}

bool mergeIntoUnion(const QList<IntRect>& rects, IntRect* unionRect) {
    IntRect u;
    qint64 sum = 0;
    for (const IntRect& r : rects) {
        u.unite(r);
        // Overlaps count twice in the sum, and 64-bit products avoid overflow. Example: 10 x 10
        // squares at x 0 and x 5 sum to 200 against a union of 150, so they merge. At x 0 and x
        // 100 the union of 1100 exceeds 200, so they do not. An empty list gives an empty union
        // and false.
        sum += qint64(r.bottom - r.top) * qint64(r.right - r.left);
    }
    *unionRect = u;
    const qint64 unionArea = qint64(u.bottom - u.top) * qint64(u.right - u.left);
    return !u.isEmpty() && sum >= unionArea;
}

}  // namespace framerules
