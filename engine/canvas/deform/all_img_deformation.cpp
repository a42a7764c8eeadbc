/*
 * Builds and updates the warp transform. buildPoints lays a 4 x 4 lattice of control points over
 * the clamped rectangle. buildMesh cuts that rectangle into cells and fixes each cell's texture
 * coordinates. updateVertices sends every grid point through the affine deformation, from the
 * initial lattice to the dragged one, and writes two triangles per cell. Both builds must run
 * before updateVertices, since buildPoints creates the deformation object and buildMesh the grid.
 * Bounds come from the grid before and after warping.
 */
#include "engine/canvas/deform/all_img_deformation.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/protobuf/LayerAction.pb.h"

namespace {

// NaN and infinities count as 0.
float finiteOrZero(float v) {
    return std::isfinite(v) ? v : 0.0f;
}

}  // namespace

void AllImgDeformation::latticeRect(const DeformationParams& params, float* l, float* t, float* r,
                                    float* b) {
    // A negative or non-finite canvas side counts as 0, so clampTo always gets an upper bound of
    // at least 0.
    const float w = std::max(0.0f, finiteOrZero(params.canvasw()));
    const float h = std::max(0.0f, finiteOrZero(params.canvash()));
    auto clampTo = [](float v, float hi) {
        // v != v holds only for NaN; every other value, infinities included, ends up in [0, hi].
        return v != v ? 0.0f : std::max(0.0f, std::min(hi, v));
    };
    *l = clampTo(params.left(), w);
    *t = clampTo(params.top(), h);
    *r = clampTo(params.right(), w);
    *b = clampTo(params.bottom(), h);
}

void AllImgDeformation::buildPoints(const DeformationParams& params) {
    float l, t, r, b;
    latticeRect(params, &l, &t, &r, &b);
    // Example: l 0 and r 300 give w3 = 100, so the lattice columns fall at 0, 100, 200 and 300.
    const float w3 = (r - l) / 3.0f;
    const float h3 = (b - t) / 3.0f;
    const float x1 = l + w3, x2 = l + 2.0f * w3;
    const float y1 = t + h3, y2 = t + 2.0f * h3;
    // The inner points go column by column: 12 is (x1, y1), 13 is (x1, y2), 14 is (x2, y1) and 15
    // is (x2, y2). The flip tables rely on this order.
    points_ = {DPoint(l, t),   DPoint(x1, t),  DPoint(x2, t),  DPoint(r, t),
               DPoint(r, y1),  DPoint(r, y2),  DPoint(r, b),   DPoint(x2, b),
               DPoint(x1, b),  DPoint(l, b),   DPoint(l, y2),  DPoint(l, y1),
               DPoint(x1, y1), DPoint(x1, y2), DPoint(x2, y1), DPoint(x2, y2)};
    initialPoints_ = points_;
    // The closed border loop: 13 indices, ending back at point 0.
    outline_ = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 0};
    // All 16 handles are of kind 4, which is drawn with the plain handle texture.
    handleKinds_.assign(16, 4);
    affine_ = std::make_unique<AffineDeformation>();
}

int AllImgDeformation::buildMesh(const DeformationParams& params) {
    float l, t, r, b;
    latticeRect(params, &l, &t, &r, &b);
    const float w = r - l;
    const float h = b - t;
    const float bitmapSide = std::max(finiteOrZero(params.bmw()), finiteOrZero(params.bmh()));
    // Example: a 1000 x 600 bitmap gives 1000 / 40 = 25, while a 200-pixel bitmap would give 5,
    // which the floor raises to 10.
    cellSize_ = std::max(bitmapSide / 40.0f, 10.0f);
    // Only a rectangle far larger than its bitmap gets here; keep the grid
    // bounded by widening its cells instead.
    cellSize_ = std::max({cellSize_, w / float(kMaxCellsPerSide), h / float(kMaxCellsPerSide)});
    // ceil keeps a last partial cell, and each side has at least one cell, even for an empty
    // rectangle. Example: w 310 with cells of 25 gives 13 columns.
    cols_ = std::min(kMaxCellsPerSide, std::max(1, int(std::ceil(w / cellSize_))));
    rows_ = std::min(kMaxCellsPerSide, std::max(1, int(std::ceil(h / cellSize_))));

    grid_.clear();
    grid_.reserve(size_t((rows_ + 1) * (cols_ + 1)));
    for (int i = 0; i <= rows_; ++i) {
        for (int j = 0; j <= cols_; ++j) {
            // The last row and column are clamped to r and b, so edge cells may be narrower than
            // cellSize_.
            grid_.push_back(DPoint(std::min(r, l + cellSize_ * float(j)),
                                   std::min(b, t + cellSize_ * float(i))));
        }
    }
    warpedGrid_ = grid_;

    // Six vertices per cell with two texture floats each make 12 floats per cell.
    texCoords_.assign(size_t(rows_ * cols_ * 12), 0.0f);
    const int stride = cols_ + 1;
    size_t k = 0;
    for (int i = 1; i <= rows_; ++i) {
        for (int j = 0; j < cols_; ++j) {
            const int p00 = stride * (i - 1) + j;
            const int p01 = stride * i + j;
            // Two triangles per cell: top-left, bottom-left, top-right, then top-right,
            // bottom-left, bottom-right. updateVertices uses the same order, so positions and
            // texture coordinates line up.
            const int order[6] = {p00, p01, p00 + 1, p00 + 1, p01, p01 + 1};
            for (int v : order) {
                textureCoordinate(grid_[size_t(v)], params, &texCoords_[k]);
                k += 2;
            }
        }
    }
    return rows_ * cols_ * 72;
}

void AllImgDeformation::dragHandle(float, float, float dx, float dy) {
    // Only the pressed point moves; with nothing pressed (a negative index) a drag does nothing.
    if (pressedIndex_ >= 0 && size_t(pressedIndex_) < points_.size()) {
        moveByScreenDelta(points_[size_t(pressedIndex_)], dx, dy);
    }
}

void AllImgDeformation::drawLines() {
    if (glReady()) {
        glDrawArrays(GL_LINE_STRIP, 0, lineCount_);
    }
}

void AllImgDeformation::updateVertices() {
    for (size_t i = 0; i < grid_.size(); ++i) {
        // With exponent 1, each weight falls with the inverse squared distance to its control
        // point.
        warpedGrid_[i] = affine_->deform(grid_[i], initialPoints_, points_, 1.0f);
    }
    vertices_.resize(size_t(rows_ * cols_ * 18));
    const int stride = cols_ + 1;
    size_t k = 0;
    for (int i = 1; i <= rows_; ++i) {
        for (int j = 0; j < cols_; ++j) {
            const int p00 = stride * (i - 1) + j;
            const int p01 = stride * i + j;
            const int order[6] = {p00, p01, p00 + 1, p00 + 1, p01, p01 + 1};
            for (int v : order) {
                vertices_[k++] = float(warpedGrid_[size_t(v)].x);
                vertices_[k++] = float(warpedGrid_[size_t(v)].y);
                vertices_[k++] = 0.0f;
            }
        }
    }
    // The count equals rows × cols × 18: six vertices of three floats per cell.
    vertexFloatCount_ = int(k);
}

void AllImgDeformation::flipPoints(bool horizontal) {
    // Each pair swaps mirror positions. Horizontally, 0 goes with 3 (the top corners) and 12 with
    // 14. Vertically, 0 goes with 9 (the left corners) and 12 with 13.
    static const int horizontalPairs[8][2] = {{0, 3},  {1, 2},   {11, 4}, {12, 14},
                                              {10, 5}, {13, 15}, {9, 6},  {8, 7}};
    static const int verticalPairs[8][2] = {{0, 9}, {11, 10}, {1, 8}, {12, 13},
                                            {2, 7}, {14, 15}, {3, 6}, {4, 5}};
    const int(*pairs)[2] = horizontal ? horizontalPairs : verticalPairs;
    for (int i = 0; i < 8; ++i) {
        std::swap(points_[size_t(pairs[i][0])], points_[size_t(pairs[i][1])]);
    }
}

const IntRect* AllImgDeformation::currentBounds() {
    // The bounds are recomputed from the warped grid on each call and returned through a member,
    // so the pointer stays valid while this editor lives.
    bounds_ = boundsOf(warpedGrid_);
    return &bounds_;
}

IntRect AllImgDeformation::initialBounds() const {
    return boundsOf(grid_);
}
