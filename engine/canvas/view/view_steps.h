#pragma once

#include <QRectF>
#include <vector>

#include "engine/canvas/view/canvas_view_state.h"

// The arithmetic of view navigation, without GL or widgets: the zoom level
// table and its steps, the drag zoom, the absolute zoom's range, and the
// scroll values of the canvas's on-screen box.
namespace viewsteps {

constexpr float kFirstZoomLevel = 0.0088924f;
constexpr float kZoomLevelFactor = 1.3f;
constexpr float kMaxZoom = 32.0f;
// The drag zoom's range; an absolute zoom (typed into the zoom box) is held
// to it too: a zoom of 0 would make the view singular.
constexpr float kMinDragZoom = 0.01f;
constexpr float kMaxDragZoom = 32.0f;

// 0.0088924 * 1.3^k accumulated in single precision while below 32, then 32:
// 33 levels.
std::vector<float> zoomLevels();

// The level one step in or out from `zoom`: the first level more than 0.001
// above (or below) it; `zoom` itself when there is none.
float levelStep(const std::vector<float>& levels, float zoom, bool zoomIn);

// The drag zoom's target: zoom + (zoom / 0.1 + 1)^1.3 * amount, held to
// 0.01..32.
double dragZoomTarget(double zoom, double amount);
// True when the two differ by more than a relative 1e-12.
bool zoomDiffers(double a, double b);

float clampAbsoluteZoom(float zoom);

// How far to pan so that a canvas box lying wholly outside a w x h widget
// touches its nearest edge; (0, 0) when any part overlaps.
QPointF pullBackDelta(const QRectF& box, int widgetWidth, int widgetHeight);

// The scroll values of a canvas box (left, top, right, bottom in widget
// coordinates) in a w x h widget.
CanvasViewState stateFromBox(const QRectF& box, int widgetWidth, int widgetHeight, float zoom,
                             float angle);

}  // namespace viewsteps
