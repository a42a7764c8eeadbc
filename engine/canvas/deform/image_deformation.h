#pragma once

#include <vector>

#include "engine/render/dpoint.h"

// A point deformation driven by control points: `deform` gives where the
// point v goes when the control points p move onto q (same count and order).
class ImageDeformation {
public:
    virtual ~ImageDeformation() = default;
    virtual DPoint deform(const DPoint& v, const std::vector<DPoint>& p,
                          const std::vector<DPoint>& q, float alpha) = 0;
};
