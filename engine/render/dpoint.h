#pragma once

#include <cmath>

#include "engine/render/matrix2.h"

// A point of the deformation editors, in canvas pixels (x right, y down).
// Coordinates are doubles, but every operation rounds its result to single
// precision: the editors store what they compute as floats would hold it, so
// a recorded deformation replays onto the same positions.
struct DPoint {
    double x = 0.0;
    double y = 0.0;

    DPoint() = default;
    DPoint(double px, double py) : x(px), y(py) {}

    static double single(double v) { return double(float(v)); }
    static DPoint rounded(double px, double py) { return DPoint(single(px), single(py)); }

    DPoint operator+(const DPoint& o) const {
        return rounded(float(x) + float(o.x), float(y) + float(o.y));
    }
    DPoint operator-(const DPoint& o) const {
        return rounded(float(x) - float(o.x), float(y) - float(o.y));
    }
    DPoint operator*(float s) const { return rounded(float(x) * s, float(y) * s); }
    float dot(const DPoint& o) const { return float(x) * float(o.x) + float(y) * float(o.y); }
    // The row vector times the matrix: (x a + y c, x b + y d).
    DPoint times(const Matrix2& m) const {
        return rounded(float(x) * m.a + float(y) * m.c, float(x) * m.b + float(y) * m.d);
    }
    // w (x^2, xy; xy, y^2).
    Matrix2 scaledOuter(float w) const {
        const float fx = float(x), fy = float(y);
        return Matrix2{w * fx * fx, w * fx * fy, w * fx * fy, w * fy * fy};
    }
    // Both coordinates within 0.00001 of (x0, y0).
    bool near(double x0, double y0) const {
        return std::fabs(float(x) - float(x0)) < 0.00001f &&
               std::fabs(float(y) - float(y0)) < 0.00001f;
    }
    bool operator==(const DPoint& o) const { return x == o.x && y == o.y; }
    bool operator!=(const DPoint& o) const { return !(*this == o); }
};
