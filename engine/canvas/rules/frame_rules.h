#pragma once

#include <QList>
#include <QPointF>

#include "engine/render/int_rect.h"

// Decisions of frame composition that need no GL: clamping to the canvas,
// the scissor box of a painting frame, and when a team room's rectangles
// are merged into their union.
namespace framerules {

// Left and top to at least 0, right and bottom to at most the canvas size;
// then a bottom below top is raised to top and a right below left to left,
// so the result is empty rather than inverted. Returns `rect`.
IntRect& clampToCanvas(IntRect& rect, int canvasWidth, int canvasHeight);

// A GL scissor box in device pixels (origin bottom left).
struct ScissorBox {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// The box around the changed rectangle's four corners on screen (widget
// logical pixels), bounded by the viewport, truncated to whole pixels; the
// repair rectangle instead when that box is empty, else united into it;
// then scaled by the device pixel ratio with 5 pixels of margin.
ScissorBox scissorBox(const QPointF corners[4], int viewportWidth, int viewportHeight,
                      const IntRect& repair, float devicePixelRatio);

// Team rooms: true when the rectangles cost at least as much area drawn one
// by one as their union (empty ones counted as they are), so the union is
// drawn instead. `unionRect` receives the union of the non-empty ones.
bool mergeIntoUnion(const QList<IntRect>& rects, IntRect* unionRect);

}  // namespace framerules
