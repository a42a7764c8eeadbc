#pragma once

// A 2 x 2 matrix with the rows (a, b) and (c, d), in single precision, for the
// moving-least-squares warp.
struct Matrix2 {
    float a = 0.0f;
    float b = 0.0f;
    float c = 0.0f;
    float d = 0.0f;

    static Matrix2 zero() { return Matrix2{}; }

    Matrix2 operator+(const Matrix2& o) const {
        return Matrix2{a + o.a, b + o.b, c + o.c, d + o.d};
    }
    Matrix2 adjugate() const { return Matrix2{d, -b, -c, a}; }
    float determinant() const { return a * d - b * c; }
    // The adjugate over the determinant. A singular matrix gives non-finite
    // entries; the warp's lattice never is one.
    Matrix2 inverse() const {
        const float s = 1.0f / determinant();
        const Matrix2 j = adjugate();
        return Matrix2{j.a * s, j.b * s, j.c * s, j.d * s};
    }
};
