#pragma once

#include <QPoint>
#include <QRect>

// Geometry of the HSV wheel: a hue ring around a saturation-value square.
// Picking uses the widget's full short side, painting leaves 2 pixels round.
namespace color_picker_rules {

struct Pick {
    int cx = 0, cy = 0;  // centre
    int m = 0;           // the picking diameter, min(W, H)
    int s = 0;           // the picking square's side before its 2/3-pixel insets
    int qx = 0, qy = 0;  // its top-left corner before the insets
};
Pick pickFigure(int width, int height, int ringWidth);

bool inRing(const Pick& f, int ringWidth, QPoint p);
bool inSquare(const Pick& f, QPoint p);
// The hue 0..359 of a point around the centre: counter-clockwise from the
// right, as the ring is painted.
int hueAt(const Pick& f, QPoint p);
// Saturation and value 0..255 of a point, clamped (also outside the square).
void satValAt(const Pick& f, QPoint p, int* sat, int* val);

struct Paint {
    QRect outer;   // the ring's circle
    QRect inner;   // the inner disc
    QRect square;  // the saturation-value square, inclusive corners
};
Paint paintFigure(int width, int height, int ringWidth);
// The centre of the hue marker for hue h (-1 for grey is used unchanged).
QPoint hueMarker(const Paint& f, int ringWidth, int hue, int width, int height);
QPoint satValMarker(const Paint& f, int sat, int val);

}  // namespace color_picker_rules
