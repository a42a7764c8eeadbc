#pragma once

#include <QPointF>

// The angle that turns u onto w, in radians: acos of their normalised dot
// product, negative unless u.x w.y - u.y w.x > 0 (clockwise on screen, where
// y points down). `valid` is false, and the result 0, when |u| |w| is at most
// 1e-12 (one of them on the centre).
double signedAngle(const QPointF& u, const QPointF& w, bool* valid);
