#pragma once

#include "engine/canvas/deform/perspective_img_deformation.h"

// The standard transform: move, proportional scale about the centre and
// rotation. Points: the corners top-left, top-right, bottom-right and
// bottom-left; scale handles on the top-left and bottom-right corners,
// rotate handles on the other two.
class StandardImgDeformation : public PerspectiveImgDeformation {
public:
    using PerspectiveImgDeformation::PerspectiveImgDeformation;

    void buildPoints(const DeformationParams& params) override;
    void press(float x, float y) override;
    void dragHandle(float x, float y, float dx, float dy) override;
    void flipPoints(bool horizontal) override;
    float centerX() override;
    float centerY() override;

    float cornerAngle() const { return cornerAngle_; }

protected:
    void cornerIndices(int out[4]) const override;

private:
    float pressCenterX_ = 0.0f;
    float pressCenterY_ = 0.0f;
    // Radians: the signed angle, seen from the centre, from the initial
    // top-left corner to the initial top-right one.
    float cornerAngle_ = 0.0f;
};
