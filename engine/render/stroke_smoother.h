#pragma once

#include <algorithm>
#include <vector>

// The stroke stabiliser: a Savitzky-Golay filter. Each point's position is
// replaced by the value at its place of the least-squares polynomial fitted
// to the raw points around it. The level sets both the half width of the
// window and the polynomial's degree (at most 10).
class StrokeSmoother {
public:
    // Levels above this are refused: the brush bar offers far fewer, and a
    // larger value can only come from damaged settings.
    static constexpr int kMaxLevel = 64;

    // Smooths point c = n - level - 1 of `line` from the raw points (n = the
    // raw point count) and returns c; with `final` the last `level` points
    // take the fitted values of the last window too. Answers -1 and changes
    // nothing when the level is 0 or below or above kMaxLevel, when there are
    // not 2 * level + 1 raw points, or when `line` holds fewer points than
    // `raw`. Pressures are never touched.
    //
    // `Line` is the stroke record (points_size, points(i).x()/y(),
    // mutable_points(i)->set_x/set_y).
    template <class Line>
    static int smooth(bool final, int level, Line* line, const Line* raw);

    // The filtered sequence, as long as `values`; all zeros unless h > 0,
    // degree >= 0 and there are at least 2h + 1 values.
    static std::vector<double> filterWindow(const std::vector<double>& values, int h, int degree);

    // The least-squares polynomial of the degree through (i, values[i]),
    // evaluated at every i. With more coefficients than points every
    // polynomial through the points fits, and the values come back as given.
    static std::vector<double> fitPolynomial(const std::vector<double>& values, int degree);

    static int degreeForLevel(int level) { return std::min(level, 10); }
};

template <class Line>
int StrokeSmoother::smooth(bool final, int level, Line* line, const Line* raw) {
    if (!line || !raw) {
        return -1;
    }
    const int n = raw->points_size();
    if (level <= 0 || level > kMaxLevel || 2 * level >= n || line->points_size() < n) {
        return -1;
    }
    const int c = n - level - 1;
    const int degree = degreeForLevel(level);
    auto window = [raw](int first, int size, bool wantX) {
        std::vector<double> v(size_t(size), 0.0);
        for (int i = 0; i < size; ++i) {
            const auto& p = raw->points(first + i);
            v[size_t(i)] = wantX ? double(p.x()) : double(p.y());
        }
        return v;
    };
    auto write = [line](int index, double x, double y) {
        auto* p = line->mutable_points(index);
        p->set_x(float(x));
        p->set_y(float(y));
    };
    if (n == 4) {
        // Only level 1 gets here: the second point also gets its first fit.
        const std::vector<double> fx = filterWindow(window(0, 3, true), 1, degree);
        const std::vector<double> fy = filterWindow(window(0, 3, false), 1, degree);
        write(1, fx[1], fy[1]);
    }
    const int size = 2 * level + 1;
    const std::vector<double> fx = filterWindow(window(c - level, size, true), level, degree);
    const std::vector<double> fy = filterWindow(window(c - level, size, false), level, degree);
    write(c, fx[size_t(level)], fy[size_t(level)]);
    if (final) {
        for (int k = 1; k <= level; ++k) {
            write(c + k, fx[size_t(level + k)], fy[size_t(level + k)]);
        }
    }
    return c;
}
