#pragma once

#include <QPointF>
#include <QSize>
#include <QString>

// The replay window's bars hide when the pointer rests near an edge of the
// maximised window: whether a pointer position lies in the middle area, the
// rectangle `band` pixels inside every edge (edges included), after rounding
// the position to whole pixels.
namespace replay_rules {

bool inMiddle(QPointF pos, QSize window, int band);

// Text of the speed button.
QString speedText(int speed);

}  // namespace replay_rules
