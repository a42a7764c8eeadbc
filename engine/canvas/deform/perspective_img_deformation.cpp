/*
 * Shows the image as a single canvas-sized quad placed by a 3×3 perspective matrix fitted to the
 * corner points. cornerMatrix is the shared step: shapeIsDrawable uses its success as the test,
 * and mvpMatrix keeps its values in perspective_ and combines them with the view's projection.
 * Subclasses choose which points are corners through cornerIndices. The eight-point kinds lay out
 * their points with buildEightPoints and can have their midpoints rewritten from the matrix.
 */
#include "engine/canvas/deform/perspective_img_deformation.h"

#include <cmath>
#include <utility>

#include "engine/canvas/view/canvas_view.h"
#include "engine/protobuf/LayerAction.pb.h"
#include "engine/render/perspective_matrix.h"

int PerspectiveImgDeformation::buildMesh(const DeformationParams& params) {
    int c[4];
    cornerIndices(c);
    // Vertex order: top-left, bottom-left, top-right, top-right, bottom-left,
    // bottom-right.
    const int order[6] = {c[0], c[3], c[1], c[1], c[3], c[2]};
    texCoords_.assign(12, 0.0f);
    for (int i = 0; i < 6; ++i) {
        textureCoordinate(initialPoints_[size_t(order[i])], params, &texCoords_[size_t(2 * i)]);
    }
    return 72;
}

void PerspectiveImgDeformation::updateVertices() {
    const float w = canvasWidth_;
    const float h = canvasHeight_;
    // The canvas rectangle in canvas pixels with z 0; the perspective matrix, not these positions,
    // moves the image.
    const float quad[18] = {0, 0, 0, 0, h, 0, w, 0, 0, w, 0, 0, 0, h, 0, w, h, 0};
    vertices_.assign(quad, quad + 18);
    vertexFloatCount_ = 18;
}

bool PerspectiveImgDeformation::cornerMatrix(PerspectiveMatrix* matrix) const {
    int c[4];
    cornerIndices(c);
    const float w = canvasWidth_;
    const float h = canvasHeight_;
    // Source corners run top-left, top-right, bottom-right, bottom-left, the order cornerIndices
    // returns. Targets are rounded half up: 10.5 becomes 11 and -0.5 becomes 0.
    const QPointF src[4] = {QPointF(0, 0), QPointF(w, 0), QPointF(w, h), QPointF(0, h)};
    QPointF dst[4];
    for (int i = 0; i < 4; ++i) {
        const DPoint& p = points_[size_t(c[i])];
        dst[i] = QPointF(std::floor(p.x + 0.5), std::floor(p.y + 0.5));
    }
    return matrix->setPolyToPoly(src, dst);
}

bool PerspectiveImgDeformation::shapeIsDrawable() {
    PerspectiveMatrix matrix;
    return cornerMatrix(&matrix);
}

QMatrix4x4 PerspectiveImgDeformation::mvpMatrix() {
    PerspectiveMatrix matrix;
    if (cornerMatrix(&matrix)) {
        // Odd indices 1, 3, 5, 7 receive the images of the top, right, bottom and left edge
        // midpoints, matching buildEightPoints' layout.
        if (followsMidpoints()) {
            const float w = canvasWidth_;
            const float h = canvasHeight_;
            const QPointF mid[4] = {QPointF(w / 2, 0), QPointF(w, h / 2), QPointF(w / 2, h),
                                    QPointF(0, h / 2)};
            QPointF mapped[4];
            matrix.mapPoints(mapped, mid, 4);
            for (int i = 0; i < 4; ++i) {
                points_[size_t(2 * i + 1)] = DPoint::rounded(mapped[i].x(), mapped[i].y());
            }
        }
        matrix.values(perspective_);
        hasPerspective_ = true;
    }
    // If this call failed but an earlier one succeeded, hasPerspective_ is still true and
    // perspective_ keeps that earlier matrix.
    if (!hasPerspective_) {
        // Never drawable: a zero matrix puts every vertex at w = 0, which
        // draws nothing.
        mvp_ = asGeneral(QMatrix4x4(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0));
        return mvp_;
    }
    const float* m = perspective_;
    // Row-major embedding: x and y pass through the 3×3 values, z passes through unchanged, and
    // the bottom row gives w = m6·x + m7·y + 1.
    const QMatrix4x4 quad(m[0], m[1], 0, m[2], m[3], m[4], 0, m[5], 0, 0, 1, 0, m[6], m[7], 0, 1);
    mvp_ = asGeneral(view_->projectionMatrix() * quad);
    return mvp_;
}

void PerspectiveImgDeformation::buildEightPoints(const DeformationParams& params,
                                                 const int kinds[8]) {
    const double l = params.left(), t = params.top(), r = params.right(), b = params.bottom();
    const double mx = DPoint::single((l + r) / 2.0);
    const double my = DPoint::single((t + b) / 2.0);
    points_ = {DPoint(l, t), DPoint(mx, t), DPoint(r, t), DPoint(r, my),
               DPoint(r, b), DPoint(mx, b), DPoint(l, b), DPoint(l, my)};
    initialPoints_ = points_;
    // The outline visits only the corners (even indices) and returns to 0 to close.
    outline_ = {0, 2, 4, 6, 0};
    handleKinds_.assign(kinds, kinds + 8);
}

void PerspectiveImgDeformation::swapPoints(int a, int b) {
    std::swap(points_[size_t(a)], points_[size_t(b)]);
}
