/*
 * The standard transform over four corners. A press records the centre. A drag on a rotate corner
 * turns every point about that centre. A drag on a scale corner slides the pressed corner along
 * the diagonal and rebuilds the other three by rotating it through cornerAngle_-based angles.
 * cornerIndices is the identity, so the perspective base maps the canvas rectangle straight onto
 * points 0 to 3.
 */
#include "engine/canvas/deform/standard_img_deformation.h"

#include <cmath>
#include <utility>

#include "engine/canvas/deform/signed_angle.h"
#include "engine/canvas/view/canvas_view.h"
#include "engine/protobuf/LayerAction.pb.h"

void StandardImgDeformation::cornerIndices(int out[4]) const {
    out[0] = 0;
    out[1] = 1;
    out[2] = 2;
    out[3] = 3;
}

void StandardImgDeformation::buildPoints(const DeformationParams& params) {
    const double l = params.left(), t = params.top(), r = params.right(), b = params.bottom();
    points_ = {DPoint(l, t), DPoint(r, t), DPoint(r, b), DPoint(l, b)};
    initialPoints_ = points_;
    outline_ = {0, 1, 2, 3, 0};
    handleKinds_ = {0, 3, 0, 3};
    // Example: l 0, t 0, r 200, b 100 give centre (100, 50), a (-100, -50) and c (100, -50); the
    // cross product is 10000 > 0, so cornerAngle_ = acos(-0.6) ≈ 2.214 rad.
    const double mx = (points_[0].x + points_[2].x) / 2.0;
    const double my = (points_[0].y + points_[2].y) / 2.0;
    const QPointF a(initialPoints_[0].x - mx, initialPoints_[0].y - my);
    const QPointF c(initialPoints_[1].x - mx, initialPoints_[1].y - my);
    cornerAngle_ = float(signedAngle(a, c, nullptr));
}

float StandardImgDeformation::centerX() {
    return float((points_[0].x + points_[2].x) / 2.0);
}

float StandardImgDeformation::centerY() {
    return float((points_[0].y + points_[2].y) / 2.0);
}

void StandardImgDeformation::press(float x, float y) {
    ImgDeformation::press(x, y);
    if (pressedPoint_) {
        // The centre is fixed at press, so every move of one drag turns or scales about the same
        // point while the corners change.
        pressCenterX_ = centerX();
        pressCenterY_ = centerY();
    }
}

void StandardImgDeformation::dragHandle(float x, float y, float dx, float dy) {
    const int p = pressedIndex_;
    if (p < 0 || p > 3) {
        return;
    }
    // The turn is the angle between the last and current pointer positions seen from the centre on
    // screen; if either is on the centre, nothing moves.
    if (p == 1 || p == 3) {
        const QPointF c = view_->mapToScreen(pressCenterX_, pressCenterY_);
        bool valid = false;
        double angle = signedAngle(QPointF(lastX_, lastY_) - c, QPointF(x, y) - c, &valid);
        if (!valid) {
            return;
        }
        // Seen in a mirrored view the canvas turns the other way.
        if (view_->mirrored) {
            angle = -angle;
        }
        const double s = std::sin(angle);
        const double co = std::cos(angle);
        for (DPoint& point : points_) {
            rotateAbout(point, pressCenterX_, pressCenterY_, s, co);
        }
        return;
    }
    // Scale: the pressed corner slides along the diagonal, the others follow
    // by turning it about the centre, so proportions and centre stay.
    const QPointF d = screenOf(points_[0]) - screenOf(points_[2]);
    const double lengthSquared = d.x() * d.x() + d.y() * d.y();
    if (!(lengthSquared > 0.0)) {
        return;
    }
    // t projects the screen delta onto the diagonal: d (200, 100) and delta (10, 0) give t 0.04,
    // moving the corner by (8, 4) screen pixels.
    const double t = (d.x() * dx + d.y() * dy) / lengthSquared;
    DPoint& pressed = points_[size_t(p)];
    moveByScreenDelta(pressed, float(t * d.x()), float(t * d.y()));
    const double sign = double(flipX_ * flipY_);
    // The next corner lies cornerAngle_ round, the opposite one π, and the last cornerAngle_ + π;
    // the indices wrap, so pressing 2 rebuilds 3, 0 and 1. A flip product of -1 negates all three.
    const double angles[3] = {cornerAngle_ * sign, M_PI * sign, (cornerAngle_ + M_PI) * sign};
    for (int k = 1; k <= 3; ++k) {
        DPoint corner = pressed;
        rotateAbout(corner, pressCenterX_, pressCenterY_, std::sin(angles[k - 1]),
                    std::cos(angles[k - 1]));
        points_[size_t((p + k) % 4)] = corner;
    }
}

void StandardImgDeformation::flipPoints(bool horizontal) {
    // Positions stay where they are and only the index of each corner changes, so the texture
    // coordinates tied to each index mirror the image across the shape.
    if (horizontal) {
        std::swap(points_[0], points_[1]);
        std::swap(points_[2], points_[3]);
    } else {
        std::swap(points_[0], points_[3]);
        std::swap(points_[1], points_[2]);
    }
}
