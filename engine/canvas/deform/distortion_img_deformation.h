#pragma once

#include "engine/canvas/deform/perspective_img_deformation.h"

// The distortion transform: every corner moves freely; an edge, dragged by
// its midpoint, moves as a whole, either pushed along the axis between the
// opposite midpoints or slid along itself, whichever the first move of the
// drag favours. Points as in the free transform, all plain handles.
class DistortionImgDeformation : public PerspectiveImgDeformation {
public:
    using PerspectiveImgDeformation::PerspectiveImgDeformation;

    void buildPoints(const DeformationParams& params) override;
    void dragHandle(float x, float y, float dx, float dy) override;
    void release() override;
    void flipPoints(bool horizontal) override;
    // The whole canvas: the drawn quad may reach anywhere.
    const IntRect* currentBounds() override;

    int lockedAxis() const { return lockedAxis_; }

protected:
    void cornerIndices(int out[4]) const override;
    bool followsMidpoints() const override { return true; }

private:
    // -1 none yet, 0 the axis between the opposite midpoints, 1 the edge.
    int lockedAxis_ = -1;
};
