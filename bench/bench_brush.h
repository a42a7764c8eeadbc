#pragma once

#include "engine/protobuf/BrushModel.pb.h"

// The round pressure brush the stroke benchmarks paint with: hardness 0.8,
// flow 0.5, and an interval (spacing × roundness × diameter) of a quarter of
// the radius.
inline Brush benchBrush(int radius) {
    Brush b;
    b.set_width(float(2 * radius));
    b.set_smallwidth(float(2 * radius));
    b.set_maxwidth(4096);
    b.set_alpha(1);
    b.set_brushflow(0.5f);
    b.set_smallbrushflow(0.5f);
    b.set_roundness(1);
    b.set_hardness(0.8f);
    b.set_spacing(0.125f);
    b.set_ver(6);
    b.set_supportpressure(true);
    b.set_color(int(0xff3060c0));
    return b;
}
