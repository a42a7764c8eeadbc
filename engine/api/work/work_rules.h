#pragma once

#include <QString>
#include <QtGlobal>

// The few decisions of the work facade that need no canvas: the view relay's
// rounding, the canvas-size placement, the layer panel's
// blend-mode combo and layer names.
namespace workrules {

// The nearest integer, halves rounded up toward positive infinity
// (-0.5 gives 0, 12.5 gives 13).
int roundHalfUp(double value);
// The zoom box's percentage of a zoom factor.
int zoomPercent(float scale);
// The angle box's value: the angle rounded, then folded into -180 ... 180
// (180 shows as -180 and -180 as 180).
int foldedAngle(float degrees);

// Where the old content lands when the canvas is resized around it.
struct CanvasPlacement {
    int oldWidth = 0;
    int oldHeight = 0;
    int newWidth = 0;
    int newHeight = 0;
    int srcStartX = 0;
    int srcStartY = 0;
    int imgWidth = 0;
    int imgHeight = 0;
    int dstStartX = 0;
    int dstStartY = 0;
    bool image = false;
};
// `anchor` names a cell of a 3 x 3 grid row by row (0 top left ... 8 bottom
// right), clamped to 0 ... 8. With `scaleContent` the content is resampled
// and the placement fields stay 0.
CanvasPlacement canvasPlacement(int oldWidth, int oldHeight, int newWidth, int newHeight,
                                bool scaleContent, int anchor);

// The layer panel's blend-mode combo: index -> LayerInfo blend mode
// (-1 for an index outside 0 ... 10) and back (0 for modes it does not list).
int blendModeForComboIndex(int index);
int comboIndexForBlendMode(int mode);

// A layer's shown name: its own, or "图层" and its number.
QString layerDisplayName(const QString& name, int layerNo);

// Width x height x 4 x members, in 32-bit unsigned arithmetic.
quint32 memoryBytes(int width, int height, int memberCount);

// Whether saving to `target` is saving to the document itself: the paths
// compared without regard to letter case.
bool isSameDocument(const QString& target, const QString& documentPath);

}  // namespace workrules
