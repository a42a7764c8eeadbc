#pragma once

#include "engine/canvas/deform/img_deformation.h"

class PerspectiveMatrix;

// What the standard, free and distortion editors share: the image is one
// quad drawn through the perspective matrix that carries the canvas
// rectangle onto the four corner points (rounded to whole pixels), and the
// texture coordinates come from the initial corners, so moving corners never
// changes which part of the image is shown.
//
// Corners that admit no such matrix (three on one line) are refused by the
// drags; a shape that gets there any other way (a replayed record) is drawn
// with the last matrix that was valid, or not at all when there was none.
class PerspectiveImgDeformation : public ImgDeformation {
public:
    using ImgDeformation::ImgDeformation;

    int buildMesh(const DeformationParams& params) override;
    void updateVertices() override;
    QMatrix4x4 mvpMatrix() override;
    bool shapeIsDrawable() override;

    // The nine values of the last valid matrix (identity before the first).
    const float* perspective() const { return perspective_; }
    bool hasPerspective() const { return hasPerspective_; }

protected:
    // Indices of the corners top-left, top-right, bottom-right, bottom-left.
    virtual void cornerIndices(int out[4]) const = 0;
    // The free and distortion kinds take their edge midpoints (the points at
    // the odd indices) from the matrix at every render.
    virtual bool followsMidpoints() const { return false; }
    bool cornerMatrix(PerspectiveMatrix* matrix) const;

    // The eight-point layout of the free and distortion kinds: corners at the
    // even indices clockwise from the top-left, edge midpoints between them.
    void buildEightPoints(const DeformationParams& params, const int kinds[8]);
    void swapPoints(int a, int b);

    float perspective_[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    QMatrix4x4 mvp_;
    bool hasPerspective_ = false;
};
