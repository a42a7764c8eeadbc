#pragma once

#include <QMatrix4x4>
#include <QPointF>

// A 3 x 3 projective matrix, its nine values in the order scaleX, skewX,
// transX, skewY, scaleY, transY, persp0, persp1, persp2. Built from four
// point pairs the way the deformation tools and the canvas resize expect:
// the unit square is mapped onto each quad with persp2 = 1, and the result is
// the destination map times the exact inverse of the source map, so a source
// quad with a corner at the origin yields persp2 = 1 as well.
class PerspectiveMatrix {
public:
    enum Index {
        kScaleX = 0,
        kSkewX,
        kTransX,
        kSkewY,
        kScaleY,
        kTransY,
        kPersp0,
        kPersp1,
        kPersp2,
    };

    PerspectiveMatrix();  // identity

    void reset();
    // The matrix that maps (0, 0), (1, 0), (1, 1), (0, 1) onto quad[0..3].
    // False, leaving the matrix as it was, when three of the points lie on
    // one line (which includes two equal points).
    bool setSquareToQuad(const QPointF quad[4]);
    // The matrix that maps src[i] onto dst[i] for i = 0..3. False, leaving
    // the matrix as it was, when either quad is degenerate.
    bool setPolyToPoly(const QPointF src[4], const QPointF dst[4]);

    QPointF map(const QPointF& p) const;
    // Maps `count` points with the perspective divide; dst may be src. A
    // point on the vanishing line (w = 0) maps to (0, 0).
    void mapPoints(QPointF* dst, const QPointF* src, int count) const;

    double value(int index) const { return m_[index]; }
    void setValue(int index, double v) { m_[index] = v; }
    void values(float out[9]) const;
    bool isIdentity() const;

    // The 4 x 4 form used by the vertex programs: rows (m0, m1, 0, m2),
    // (m3, m4, 0, m5), (0, 0, 1, 0), (m6, m7, 0, 1). persp2 is left out; it is
    // 1 for the source rectangles the callers use.
    QMatrix4x4 toMatrix4x4() const;

    // Three points on one line (twice the triangle's area, relative to the
    // squared size of its sides, at most a rounding error).
    static bool collinear(const QPointF& a, const QPointF& b, const QPointF& c);
    static bool degenerate(const QPointF quad[4]);

private:
    bool invert(double out[9]) const;
    static void multiply(const double a[9], const double b[9], double out[9]);

    double m_[9];
};
