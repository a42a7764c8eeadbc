/*
 * Projects a delta onto an axis; a zero-length axis, or one whose squared length is NaN, gives (0,
 * 0).
 */
#include "engine/canvas/deform/axis_projection.h"

QPointF projectOnAxis(const QPointF& axis, const QPointF& delta) {
    const double lengthSquared = axis.x() * axis.x() + axis.y() * axis.y();
    if (!(lengthSquared > 0.0)) {
        return QPointF(0.0, 0.0);
    }
    const double t = (axis.x() * delta.x() + axis.y() * delta.y()) / lengthSquared;
    return QPointF(axis.x() * t, axis.y() * t);
}
