#pragma once

#include <QPointF>

// The part of `delta` along `axis`: axis (axis . delta) / |axis|^2, or (0, 0)
// for an axis of length 0.
QPointF projectOnAxis(const QPointF& axis, const QPointF& delta);
