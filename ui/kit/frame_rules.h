#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <Qt>
#include <array>

// The arithmetic of the frameless window's edge resizing: eight zones in an
// 8-pixel band along the edges, and the geometry a drag in a zone gives.
namespace framerules {

// Zones 1 to 8: top-left, top, top-right, left, right, bottom-left, bottom,
// bottom-right; 0 is none.
enum Zone { None = 0, TopLeft, Top, TopRight, Left, Right, BottomLeft, Bottom, BottomRight };

// The zone rectangles of a window of that size, zone 1 first.
std::array<QRect, 8> zoneRects(int width, int height);

// The first zone, in the order 1 to 8, whose rectangle holds the point; 0
// when none does or the rectangles were never computed (all null).
int zoneAt(const std::array<QRect, 8>& zones, const QPoint& pos);

Qt::CursorShape cursorFor(int zone);

// One step of a resize drag.
struct Drag {
    int zone = 0;
    QRect start;   // the window geometry when the drag began
    QPoint press;  // the pointer in the window at the press
};

// The window's new geometry for the pointer at `pos` (in the window) while
// its geometry is `current`. The left and top edges move the window, so for
// them the step is measured from the press position each time. Returns
// `current` unchanged when a minimum stops the change.
QRect resized(const Drag& drag, const QRect& current, const QPoint& pos, const QSize& minimum);

}  // namespace framerules
