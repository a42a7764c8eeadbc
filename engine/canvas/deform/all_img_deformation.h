#pragma once

#include <memory>

#include "engine/canvas/deform/affine_deformation.h"
#include "engine/canvas/deform/img_deformation.h"

// The warp transform: a 4 x 4 lattice of control points (0 to 11 clockwise
// along the border from the top-left corner, 12 to 15 inside), each dragged
// alone. The image is cut into a grid of small cells whose corners follow the
// control points through the affine moving-least-squares deformation.
//
// The lattice is built from the rectangle clamped to the canvas, and the grid
// has at most kMaxCellsPerSide cells along either side, so a crafted record
// cannot make it allocate without limit.
class AllImgDeformation : public ImgDeformation {
public:
    static constexpr int kMaxCellsPerSide = 256;

    using ImgDeformation::ImgDeformation;

    void buildPoints(const DeformationParams& params) override;
    int buildMesh(const DeformationParams& params) override;
    void dragHandle(float x, float y, float dx, float dy) override;
    void drawLines() override;
    void updateVertices() override;
    void flipPoints(bool horizontal) override;
    const IntRect* currentBounds() override;
    IntRect initialBounds() const override;

    int rows() const { return rows_; }
    int cols() const { return cols_; }
    float cellSize() const { return cellSize_; }
    const std::vector<DPoint>& grid() const { return grid_; }
    const std::vector<DPoint>& warpedGrid() const { return warpedGrid_; }

    // The rectangle the lattice is built from: the record's, clamped to its
    // canvas (NaN as 0).
    static void latticeRect(const DeformationParams& params, float* l, float* t, float* r,
                            float* b);

private:
    std::unique_ptr<AffineDeformation> affine_;
    std::vector<DPoint> grid_;
    std::vector<DPoint> warpedGrid_;
    int rows_ = 0;
    int cols_ = 0;
    float cellSize_ = 0.0f;
};
