#pragma once

#include <QSize>

// Sizes and timings of exports and of the animation preview, without GL.
namespace exportrules {

// The size of exported frames: a GIF's longer side is the shorter canvas
// side capped at 720, a video's shorter side is capped at 1080; both sides
// are rounded down to a multiple of 16 (and may so become 0).
QSize exportFrameSize(int canvasWidth, int canvasHeight, bool gif);
// The frame thumbnail for a canvas, `side` pixels on its longer side.
QSize thumbnailSize(int canvasWidth, int canvasHeight, int side);
// Milliseconds between preview frames (integer division, rate at least 1).
int previewInterval(int frameRate);

}  // namespace exportrules
