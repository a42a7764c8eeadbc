/*
 * Implements the distortion editor over the eight-point ring of the perspective base. Even indices
 * are corners, each dragged alone. Odd indices are edge midpoints, and dragging one carries its
 * two neighbouring corners with it. A midpoint drag is projected onto one of two axes, chosen at
 * the first move and kept until release. Flips swap corners only, and the bounds are the whole
 * canvas.
 */
#include "engine/canvas/deform/distortion_img_deformation.h"

#include <cmath>

#include "engine/canvas/deform/axis_projection.h"
#include "engine/canvas/view/canvas_view.h"

// The corners sit at the even indices of the eight-point ring.
void DistortionImgDeformation::cornerIndices(int out[4]) const {
    out[0] = 0;
    out[1] = 2;
    out[2] = 4;
    out[3] = 6;
}

void DistortionImgDeformation::buildPoints(const DeformationParams& params) {
    static const int kinds[8] = {4, 4, 4, 4, 4, 4, 4, 4};
    buildEightPoints(params, kinds);
}

void DistortionImgDeformation::dragHandle(float, float, float dx, float dy) {
    const int p = pressedIndex_;
    if (p < 0 || p > 7) {
        return;
    }
    if (p % 2 == 0) {
        moveByScreenDelta(points_[size_t(p)], dx, dy);
        return;
    }
    QPointF a;
    QPointF b;
    // a joins the dragged midpoint to its opposite one. b runs between corners 4 and 6 for
    // midpoints 1 and 5, or between corners 2 and 4 for midpoints 3 and 7.
    if (p == 1 || p == 5) {
        a = screenOf(points_[1]) - screenOf(points_[5]);
        b = screenOf(points_[4]) - screenOf(points_[6]);
    } else {
        a = screenOf(points_[3]) - screenOf(points_[7]);
        b = screenOf(points_[2]) - screenOf(points_[4]);
    }
    const QPointF delta(dx, dy);
    if (lockedAxis_ == -1) {
        // The first move decides for the whole drag: slide along the edge
        // when it mostly runs along it, else push the edge.
        const double la = std::hypot(a.x(), a.y());
        const double lb = std::hypot(b.x(), b.y());
        const double alongA = la > 0.0 ? std::fabs(QPointF::dotProduct(a, delta)) / la : 0.0;
        const double alongB = lb > 0.0 ? std::fabs(QPointF::dotProduct(b, delta)) / lb : 0.0;
        // Example: a = (0, 100), b = (100, 0) and a first delta of (3, 10) give 10 along a and 3
        // along b, so axis 0 is chosen and the edge is pushed. Ties also go to a.
        lockedAxis_ = alongA < alongB ? 1 : 0;
    }
    const QPointF by = projectOnAxis(lockedAxis_ == 0 ? a : b, delta);
    // (p + 7) % 8 and (p + 1) % 8 are the corners on either side of the midpoint; for p = 7 these
    // are 6 and 0.
    moveByScreenDelta(points_[size_t((p + 7) % 8)], float(by.x()), float(by.y()));
    moveByScreenDelta(points_[size_t((p + 1) % 8)], float(by.x()), float(by.y()));
}

void DistortionImgDeformation::release() {
    ImgDeformation::release();
    // Clearing the axis after the base release lets the next drag choose again.
    lockedAxis_ = -1;
}

void DistortionImgDeformation::flipPoints(bool horizontal) {
    if (horizontal) {
        swapPoints(0, 2);
        swapPoints(4, 6);
    } else {
        // A vertical flip swaps the top and bottom corners, 0 with 6 and 2 with 4; no midpoint is
        // swapped.
        swapPoints(0, 6);
        swapPoints(2, 4);
    }
}

const IntRect* DistortionImgDeformation::currentBounds() {
    // ceil rounds a fractional canvas size up, so the last partial pixel is included.
    bounds_ =
        IntRect(0, 0, clampedInt(std::ceil(canvasWidth_)), clampedInt(std::ceil(canvasHeight_)));
    return &bounds_;
}
