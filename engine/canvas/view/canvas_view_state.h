#pragma once

#include <QtGlobal>

// What the engine facade turns into scroll bars, the zoom box and the angle
// box: the canvas's on-screen bounding box as scroll values (widget logical
// pixels), the zoom and the rotation. Filled by the canvas after each view
// change.
struct CanvasViewState {
    qint32 steph = 0;   // page step of the horizontal bar: the widget width
    qint32 rangeh = 0;  // trunc(right + widget width - left)
    qint32 valueh = 0;  // trunc(widget width - left)
    qint32 stepv = 0;
    qint32 rangev = 0;
    qint32 valuev = 0;
    float scale = 1.0f;
    float angle = 0.0f;
};

// Told of every view change of a canvas (the engine facade implements it).
class NotifyCanvasTransform {
public:
    virtual ~NotifyCanvasTransform() = default;
    virtual void viewChanged(const CanvasViewState& state) = 0;
};
