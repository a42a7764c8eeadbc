#pragma once

#include "engine/canvas/deform/perspective_img_deformation.h"

// The free transform: scale along the image's own axes, independently in
// width and height, and rotation. Points: corners at the even indices
// clockwise from the top-left, edge midpoints at the odd ones (1 top,
// 3 right, 5 bottom, 7 left). The midpoints follow the corners' perspective
// at every render.
class FreeImgDeformation : public PerspectiveImgDeformation {
public:
    using PerspectiveImgDeformation::PerspectiveImgDeformation;

    void buildPoints(const DeformationParams& params) override;
    void dragHandle(float x, float y, float dx, float dy) override;
    void flipPoints(bool horizontal) override;
    float centerX() override;
    float centerY() override;

protected:
    void cornerIndices(int out[4]) const override;
    bool followsMidpoints() const override { return true; }
};
