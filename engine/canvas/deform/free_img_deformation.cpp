/*
 * Implements the free transform's point rules on top of the perspective editor. The centre is the
 * midpoint of the diagonal corners 0 and 4, and both rotation and the handle quads turn around it.
 * A drag on corner 2 or 6 rotates the four corners by the angle the pointer swept around that
 * centre. Any other handle splits the widget delta along the image's own axes and moves only
 * corners, leaving the midpoints to follow the corners at render. Flips swap corners in pairs.
 */
#include "engine/canvas/deform/free_img_deformation.h"

#include <cmath>

#include "engine/canvas/deform/axis_projection.h"
#include "engine/canvas/deform/signed_angle.h"
#include "engine/canvas/view/canvas_view.h"
#include "engine/protobuf/LayerAction.pb.h"

// The four corners are the even indices.
void FreeImgDeformation::cornerIndices(int out[4]) const {
    out[0] = 0;
    out[1] = 2;
    out[2] = 4;
    out[3] = 6;
}

void FreeImgDeformation::buildPoints(const DeformationParams& params) {
    // Handle kind per index: 0 on corners 0 and 4, 3 on corners 2 and 6 (the ones dragHandle
    // rotates), 1 on the top and bottom midpoints, 2 on the right and left midpoints.
    static const int kinds[8] = {0, 1, 3, 2, 0, 1, 3, 2};
    buildEightPoints(params, kinds);
}

float FreeImgDeformation::centerX() {
    return float((points_[0].x + points_[4].x) / 2.0);
}

float FreeImgDeformation::centerY() {
    return float((points_[0].y + points_[4].y) / 2.0);
}

void FreeImgDeformation::dragHandle(float x, float y, float dx, float dy) {
    const int p = pressedIndex_;
    if (p < 0 || p > 7) {
        return;
    }
    // The rotation works in widget pixels so that the sign of the angle matches what the pointer
    // did on screen. Only the corners are turned.
    if (p == 2 || p == 6) {
        const double cx = (points_[0].x + points_[4].x) / 2.0;
        const double cy = (points_[0].y + points_[4].y) / 2.0;
        const QPointF sc = view_->mapToScreen(float(cx), float(cy));
        bool valid = false;
        double angle = signedAngle(QPointF(lastX_, lastY_) - sc, QPointF(x, y) - sc, &valid);
        if (!valid) {
            return;
        }
        // In a mirrored view a widget-space turn is the opposite turn in canvas space.
        if (view_->mirrored) {
            angle = -angle;
        }
        const double s = std::sin(angle);
        const double c = std::cos(angle);
        for (int i = 0; i < 8; i += 2) {
            rotateAbout(points_[size_t(i)], cx, cy, s, c);
        }
        return;
    }
    // The image's own axes in widget pixels split the delta.
    const QPointF h = screenOf(points_[3]) - screenOf(points_[7]);
    const QPointF v = screenOf(points_[1]) - screenOf(points_[5]);
    const QPointF delta(dx, dy);
    const QPointF ph = projectOnAxis(h, delta);
    const QPointF pv = projectOnAxis(v, delta);
    // The index wraps modulo 8, so p - 2 for p = 0 reaches corner 6 and p + 1 for p = 7 reaches
    // corner 0.
    auto shift = [this](int index, const QPointF& by) {
        moveByScreenDelta(points_[size_t((index + 8) % 8)], float(by.x()), float(by.y()));
    };
    // For p = 0, corner 0 takes both components, corner 2 only the vertical one (it shares the top
    // edge) and corner 6 only the horizontal one (it shares the left edge). Corner 4 stays put as
    // the anchor.
    if (p == 0 || p == 4) {
        shift(p, pv);
        shift(p, ph);
        shift(p + 2, pv);
        shift(p - 2, ph);
    } else if (p == 1 || p == 5) {
        shift(p - 1, pv);
        shift(p + 1, pv);
    } else {
        shift(p - 1, ph);
        shift(p + 1, ph);
    }
}

void FreeImgDeformation::flipPoints(bool horizontal) {
    // A horizontal flip swaps 0 with 2 and 4 with 6. A vertical flip swaps 0 with 6 and 2 with 4.
    // The midpoint indices are left as they are.
    if (horizontal) {
        swapPoints(0, 2);
        swapPoints(4, 6);
    } else {
        swapPoints(0, 6);
        swapPoints(2, 4);
    }
}
