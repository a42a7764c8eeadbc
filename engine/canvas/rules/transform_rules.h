#pragma once

#include <QSize>

// Decisions of the transform tool that need no GL: how far a placed picture
// is scaled down before its texture is made, how its texture is fitted into
// the canvas, which area the history entry of a finished transform covers,
// and the edit state the engine asks before a tool change.
namespace transformrules {

// A placed picture never holds more pixels than this.
constexpr double kMaxPlacedPixels = 6250000.0;

// min(√(kMaxPlacedPixels / (w × h)), canvasW / w, canvasH / h, 1): a placed
// picture is scaled into the pixel budget and the canvas, never enlarged.
// 1 for an empty picture.
double placementScale(int w, int h, int canvasW, int canvasH);
// The picture's size after placementScale: unchanged when the scale is 1 up
// to float precision, else both sides scaled and truncated (at least 1).
QSize placedSize(int w, int h, int canvasW, int canvasH);

// The fit scale of a placed texture of pw × ph: the canvas width over pw when
// the canvas is not wider than the texture (by aspect), else the canvas height
// over ph. A text image (kind 1) is never enlarged: its scale stays at most 1
// and it is then not fitted. `fitted` (may be null) says whether the view
// fits the texture into the canvas.
float fitScale(int pw, int ph, int canvasW, int canvasH, int kind, bool* fitted);

// The history entry of a placed picture or text (kinds 0 and 1) drawn into an
// existing layer whose opacity is not exactly 1 (NaN included) covers the
// whole canvas: the merge bakes the layer's opacity into all its pixels.
bool entryCoversCanvas(int kind, bool asNewLayer, bool hasLayer, float layerOpacity);

// What a tool change must do about the edit in progress: 0 nothing runs, 1
// selection mode without a selection stroke, 2 selection mode with strokes,
// 3 a transform runs (operation state 5) outside selection mode.
int editState(bool selectionMode, int operationState, bool selectionUndoEmpty);

}  // namespace transformrules
