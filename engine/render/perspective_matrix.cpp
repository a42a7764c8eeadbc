/*
 * Builds and applies 3 × 3 projective maps stored as nine row-major doubles. setPolyToPoly maps
 * each quad from the unit square with setSquareToQuad, inverts the source map and multiplies the
 * two. A failed degeneracy, inversion or finiteness check at any step therefore leaves the stored
 * matrix untouched. map and mapPoints apply the matrix with the perspective divide, and values and
 * toMatrix4x4 pass it to GL code as floats.
 */
#include "engine/render/perspective_matrix.h"

#include <algorithm>
#include <cmath>

namespace {

double lengthSquared(const QPointF& p) {
    return p.x() * p.x() + p.y() * p.y();
}

}  // namespace

PerspectiveMatrix::PerspectiveMatrix() {
    reset();
}

void PerspectiveMatrix::reset() {
    std::fill(m_, m_ + 9, 0.0);
    m_[kScaleX] = m_[kScaleY] = m_[kPersp2] = 1.0;
}

// The cross product is twice the triangle's area. Comparing it with 1e-9 of the largest squared
// side keeps the test independent of scale, and non-finite input counts as collinear. Example:
// (0,0), (1,0), (2,0) gives cross 0 and is collinear.
bool PerspectiveMatrix::collinear(const QPointF& a, const QPointF& b, const QPointF& c) {
    const QPointF ab = b - a;
    const QPointF ac = c - a;
    const double cross = ab.x() * ac.y() - ab.y() * ac.x();
    const double size = std::max({lengthSquared(ab), lengthSquared(ac), lengthSquared(c - b)});
    if (!std::isfinite(cross) || !std::isfinite(size)) {
        return true;
    }
    return std::fabs(cross) <= 1e-9 * size;
}

// Walking the corners cyclically tests triples 012, 123, 230 and 301, which are all four ways of
// choosing three of the four points.
bool PerspectiveMatrix::degenerate(const QPointF quad[4]) {
    for (int i = 0; i < 4; ++i) {
        if (collinear(quad[i], quad[(i + 1) % 4], quad[(i + 2) % 4])) {
            return true;
        }
    }
    return false;
}

bool PerspectiveMatrix::setSquareToQuad(const QPointF quad[4]) {
    if (degenerate(quad)) {
        return false;
    }
    const double x0 = quad[0].x(), y0 = quad[0].y();
    const double x1 = quad[1].x(), y1 = quad[1].y();
    const double x2 = quad[2].x(), y2 = quad[2].y();
    const double x3 = quad[3].x(), y3 = quad[3].y();
    // How far the quad is from a parallelogram decides the perspective terms.
    const double sx = x0 - x1 + x2 - x3;
    const double sy = y0 - y1 + y2 - y3;
    double g = 0.0;
    double h = 0.0;
    if (sx != 0.0 || sy != 0.0) {
        const double dx1 = x1 - x2, dx2 = x3 - x2;
        const double dy1 = y1 - y2, dy2 = y3 - y2;
        const double den = dx1 * dy2 - dx2 * dy1;
        // A zero denominator means the two sides meeting at quad[2] are parallel.
        if (den == 0.0) {
            return false;
        }
        g = (sx * dy2 - dx2 * sy) / den;
        h = (dx1 * sy - sx * dy1) / den;
    }
    // The fields are written only after every check has passed, so a false return never leaves a
    // half-set matrix.
    m_[kScaleX] = x1 - x0 + g * x1;
    m_[kSkewX] = x3 - x0 + h * x3;
    m_[kTransX] = x0;
    m_[kSkewY] = y1 - y0 + g * y1;
    m_[kScaleY] = y3 - y0 + h * y3;
    m_[kTransY] = y0;
    m_[kPersp0] = g;
    m_[kPersp1] = h;
    m_[kPersp2] = 1.0;
    return true;
}

bool PerspectiveMatrix::setPolyToPoly(const QPointF src[4], const QPointF dst[4]) {
    PerspectiveMatrix fromSquare;
    PerspectiveMatrix toSquare;
    double inverse[9];
    if (!toSquare.setSquareToQuad(src) || !toSquare.invert(inverse) ||
        !fromSquare.setSquareToQuad(dst)) {
        return false;
    }
    double product[9];
    // product = fromSquare × inverse: a point is carried from src to the unit square, then onto
    // dst.
    multiply(fromSquare.m_, inverse, product);
    for (double v : product) {
        if (!std::isfinite(v)) {
            return false;
        }
    }
    std::copy(product, product + 9, m_);
    return true;
}

// Inverse by cofactors. c0 to c2 are the cofactors of the first row and also give the determinant.
// A zero or non-finite determinant returns false with out unwritten.
bool PerspectiveMatrix::invert(double out[9]) const {
    const double* m = m_;
    const double c0 = m[4] * m[8] - m[5] * m[7];
    const double c1 = m[5] * m[6] - m[3] * m[8];
    const double c2 = m[3] * m[7] - m[4] * m[6];
    const double det = m[0] * c0 + m[1] * c1 + m[2] * c2;
    if (det == 0.0 || !std::isfinite(det)) {
        return false;
    }
    const double r = 1.0 / det;
    out[0] = c0 * r;
    out[1] = (m[2] * m[7] - m[1] * m[8]) * r;
    out[2] = (m[1] * m[5] - m[2] * m[4]) * r;
    out[3] = c1 * r;
    out[4] = (m[0] * m[8] - m[2] * m[6]) * r;
    out[5] = (m[2] * m[3] - m[0] * m[5]) * r;
    out[6] = c2 * r;
    out[7] = (m[1] * m[6] - m[0] * m[7]) * r;
    out[8] = (m[0] * m[4] - m[1] * m[3]) * r;
    return true;
}

// Row-major 3 × 3 product a × b. out must be a different array from a and b, since entries are
// written while the inputs are still being read.
void PerspectiveMatrix::multiply(const double a[9], const double b[9], double out[9]) {
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            out[r * 3 + c] = a[r * 3] * b[c] + a[r * 3 + 1] * b[3 + c] + a[r * 3 + 2] * b[6 + c];
        }
    }
}

QPointF PerspectiveMatrix::map(const QPointF& p) const {
    const double x = m_[kScaleX] * p.x() + m_[kSkewX] * p.y() + m_[kTransX];
    const double y = m_[kSkewY] * p.x() + m_[kScaleY] * p.y() + m_[kTransY];
    double w = m_[kPersp0] * p.x() + m_[kPersp1] * p.y() + m_[kPersp2];
    // When w is 0 it stays 0, so the point maps to the origin. Example: persp0 0.5 and p = (1, 0)
    // give w = 1.5, so x and y are divided by 1.5.
    if (w != 0.0) {
        w = 1.0 / w;
    }
    return QPointF(x * w, y * w);
}

void PerspectiveMatrix::mapPoints(QPointF* dst, const QPointF* src, int count) const {
    if (!dst || !src) {
        return;
    }
    for (int i = 0; i < count; ++i) {
        dst[i] = map(src[i]);
    }
}

void PerspectiveMatrix::values(float out[9]) const {
    for (int i = 0; i < 9; ++i) {
        out[i] = float(m_[i]);
    }
}

bool PerspectiveMatrix::isIdentity() const {
    // The comparison is exact, so any rounding left by setPolyToPoly makes the matrix count as
    // non-identity.
    return m_[kScaleX] == 1.0 && m_[kSkewX] == 0.0 && m_[kTransX] == 0.0 && m_[kSkewY] == 0.0 &&
           m_[kScaleY] == 1.0 && m_[kTransY] == 0.0 && m_[kPersp0] == 0.0 && m_[kPersp1] == 0.0 &&
           m_[kPersp2] == 1.0;
}

QMatrix4x4 PerspectiveMatrix::toMatrix4x4() const {
    float v[9];
    values(v);
    return QMatrix4x4(v[0], v[1], 0.0f, v[2],  //
                      v[3], v[4], 0.0f, v[5],  //
                      0.0f, 0.0f, 1.0f, 0.0f,  //
                      v[6], v[7], 0.0f, 1.0f);
}
