#pragma once

#include <vector>

#include "engine/canvas/deform/image_deformation.h"

// The affine moving-least-squares deformation of the warp tool. Each point
// follows the control points near it most: weights fall off with the squared
// distance to the power alpha. The scratch arrays are reused from call to call
// and only grow, so warping a grid allocates once.
class AffineDeformation : public ImageDeformation {
public:
    DPoint deform(const DPoint& v, const std::vector<DPoint>& p, const std::vector<DPoint>& q,
                  float alpha) override;

private:
    std::vector<float> weights_;
    std::vector<float> coefficients_;
    std::vector<DPoint> centredP_;
    std::vector<DPoint> centredQ_;
};
