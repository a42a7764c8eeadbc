/*
 * Computes the signed turn from u to w: acos gives its size and the sign of the 2D cross product
 * gives its direction.
 */
#include "engine/canvas/deform/signed_angle.h"

#include <algorithm>
#include <cmath>

double signedAngle(const QPointF& u, const QPointF& w, bool* valid) {
    const double lengths = std::hypot(u.x(), u.y()) * std::hypot(w.x(), w.y());
    if (!(lengths > 1e-12)) {
        if (valid) {
            *valid = false;
        }
        return 0.0;
    }
    if (valid) {
        *valid = true;
    }
    const double cosine = (u.x() * w.x() + u.y() * w.y()) / lengths;
    // The clamp keeps rounding, such as a cosine of 1.0000000001, from making acos return NaN.
    double angle = std::acos(std::max(-1.0, std::min(1.0, cosine)));
    if (!(u.x() * w.y() - u.y() * w.x() > 0.0)) {
        angle = -angle;
    }
    return angle;
}
