/*
 * Computes the wheel twice: for picking from the full short side, for painting from the short side
 * minus 4. It then maps points to hue or saturation/value, and values back to marker points. Both
 * figures take the square inscribed in the inner disc (diameter times root 2 over 2) and inset it
 * 2 pixels at the top-left and 3 at the bottom-right.
 */
#include "ui/kit/color_picker_rules.h"

#include <QtMath>
#include <algorithm>
#include <cmath>

namespace color_picker_rules {

Pick pickFigure(int width, int height, int ringWidth) {
    Pick f;
    f.cx = (width - 1) / 2;
    f.cy = (height - 1) / 2;
    f.m = std::min(width, height);
    const int d = f.m;
    // The inner disc of the picking figure, as painting builds it.
    const QRect outer(f.cx - d / 2, f.cy - d / 2, d, d);
    const QRect inner = outer.adjusted(ringWidth, ringWidth, -ringWidth, -ringWidth);
    // Example: 200 x 200 with ring 20 gives m = 200 and s = int(160 * 0.7071) = 113.
    f.s = int((2 * (f.m / 2) - 2 * ringWidth) * M_SQRT2 / 2);
    const int mx = (inner.left() + inner.right()) / 2;
    const int my = (inner.top() + inner.bottom()) / 2;
    f.qx = mx - f.s / 2;
    f.qy = my - f.s / 2;
    return f;
}

bool inRing(const Pick& f, int ringWidth, QPoint p) {
    const double dist = std::hypot(double(p.x() - f.cx), double(p.y() - f.cy));
    // Both bounds are strict, so points exactly on either edge of the ring are outside it.
    return dist > f.m / 2 - ringWidth && dist < f.m / 2;
}

bool inSquare(const Pick& f, QPoint p) {
    return p.x() >= f.qx + 2 && p.x() <= f.qx + f.s - 3 && p.y() >= f.qy + 2 &&
           p.y() <= f.qy + f.s - 3;
}

int hueAt(const Pick& f, QPoint p) {
    float vx = float(p.x() - f.cx);
    float vy = float(p.y() - f.cy);
    const float len = std::sqrt(vx * vx + vy * vy);
    if (len > 0) {
        vx /= len;
        vy /= len;
    } else {
        vx = 1;  // the centre itself: red
    }
    // acos of the x component gives 0..180. Points below the centre take 360 minus that, because
    // screen y grows downwards. Straight above the centre gives 90, straight below 270.
    const int a = int(std::acos(std::clamp(vx, -1.0f, 1.0f)) * 180.0 / M_PI);
    const int hue = p.y() <= f.cy ? a : 360 - a;
    return hue == 360 ? 0 : hue;
}

void satValAt(const Pick& f, QPoint p, int* sat, int* val) {
    const double span = f.s - 4;
    // Saturation grows to the right from the square's inset left edge, and value grows upwards
    // from its inset bottom. A side of 4 or less gives 0 for both.
    const double s = span > 0 ? (p.x() - (f.qx + 2)) / span * 255 : 0;
    const double v = span > 0 ? ((f.qy + f.s - 3) - p.y()) / span * 255 : 0;
    *sat = std::clamp(int(s), 0, 255);
    *val = std::clamp(int(v), 0, 255);
}

Paint paintFigure(int width, int height, int ringWidth) {
    Paint f;
    const int cx = (width - 1) / 2;
    const int cy = (height - 1) / 2;
    // The painting diameter is 4 less than the picking one, leaving 2 pixels round.
    const int d = std::min(width, height) - 4;
    f.outer = QRect(cx - d / 2, cy - d / 2, d, d);
    f.inner = f.outer.adjusted(ringWidth, ringWidth, -ringWidth, -ringWidth);
    const int D = f.inner.width();
    const int c = int(D * M_SQRT2 / 2);
    const int mx = (f.inner.left() + f.inner.right()) / 2;
    const int my = (f.inner.top() + f.inner.bottom()) / 2;
    f.square = QRect(QPoint(mx - c / 2 + 2, my - c / 2 + 2),
                     QPoint(mx - c / 2 + c - 3, my - c / 2 + c - 3));
    return f;
}

QPoint hueMarker(const Paint& f, int ringWidth, int hue, int width, int height) {
    const int cx = (width - 1) / 2;
    const int cy = (height - 1) / 2;
    // This is the radius of the ring's midline. y is subtracted because the hue runs
    // counter-clockwise on screen.
    const double rho = f.inner.width() / 2 + ringWidth / 2;
    const double rad = hue * M_PI / 180.0;
    return QPoint(int(cx + rho * std::cos(rad)), int(cy - rho * std::sin(rad)));
}

QPoint satValMarker(const Paint& f, int sat, int val) {
    const QRect& q = f.square;
    return QPoint(int(q.left() + (q.right() - q.left() + 1) * double(sat) / 255),
                  int(q.bottom() - (q.bottom() - q.top() + 1) * double(val) / 255));
}

}  // namespace color_picker_rules
