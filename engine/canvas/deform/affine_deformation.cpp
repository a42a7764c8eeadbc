/*
 * Maps a point through the affine moving-least-squares fit that carries control points p onto q.
 * Each pair gets a weight of half the squared distance from v, raised to minus alpha. The weighted
 * centroids p* and q* and the 2 x 2 moment matrix of the centred p give a linear map, which is
 * applied to v − p* and added to q*.
 */
#include "engine/canvas/deform/affine_deformation.h"

#include <cmath>

DPoint AffineDeformation::deform(const DPoint& v, const std::vector<DPoint>& p,
                                 const std::vector<DPoint>& q, float alpha) {
    // Extra entries in the longer list are ignored, and with no pairs the point stays where it is.
    const size_t n = std::min(p.size(), q.size());
    if (n == 0) {
        return DPoint::rounded(v.x, v.y);
    }
    if (weights_.size() < n) {
        weights_.resize(n);
        coefficients_.resize(n);
        centredP_.resize(n);
        centredQ_.resize(n);
    }
    // A point on a control point goes exactly where that control point went.
    for (size_t i = 0; i < n; ++i) {
        const DPoint d = p[i] - v;
        if (d.near(0.0, 0.0)) {
            return DPoint::rounded(q[i].x, q[i].y);
        }
        // Example: with alpha 1, a control point 3 right and 4 down gives d·d = 25 and a weight of
        // 0.5 / 25 = 0.02.
        weights_[i] = 0.5f * std::pow(d.dot(d), -alpha);
    }
    float weightSum = 0.0f;
    float px = 0.0f, py = 0.0f, qx = 0.0f, qy = 0.0f;
    for (size_t i = 0; i < n; ++i) {
        const float w = weights_[i];
        weightSum += w;
        px += w * float(p[i].x);
        py += w * float(p[i].y);
        qx += w * float(q[i].x);
        qy += w * float(q[i].y);
    }
    const DPoint pStar = DPoint::rounded(px / weightSum, py / weightSum);
    const DPoint qStar = DPoint::rounded(qx / weightSum, qy / weightSum);
    Matrix2 m = Matrix2::zero();
    for (size_t i = 0; i < n; ++i) {
        centredP_[i] = p[i] - pStar;
        centredQ_[i] = q[i] - qStar;
        m = m + centredP_[i].scaledOuter(weights_[i]);
    }
    const Matrix2 inverse = m.inverse();
    const DPoint row = (v - pStar).times(inverse);
    for (size_t i = 0; i < n; ++i) {
        coefficients_[i] = row.dot(centredP_[i]) * weights_[i];
    }
    DPoint result = qStar;
    for (size_t i = 0; i < n; ++i) {
        result = result + centredQ_[i] * coefficients_[i];
    }
    return result;
}
