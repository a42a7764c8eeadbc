#include "engine/render/stroke_smoother.h"

#include <cmath>
#include <cstdint>
#include <map>
#include <mutex>
#include <utility>

namespace {

using Matrix = std::vector<std::vector<double>>;

// LU decomposition in place with partial pivoting and implicit row scaling
// (each row weighed by the reciprocal of its largest element when the pivot
// is chosen). False for a singular matrix.
bool luDecompose(Matrix& a, std::vector<int>& index) {
    const int n = int(a.size());
    std::vector<double> scale(size_t(n), 0.0);
    for (int i = 0; i < n; ++i) {
        double big = 0.0;
        for (int j = 0; j < n; ++j) {
            big = std::max(big, std::fabs(a[i][j]));
        }
        if (big == 0.0) {
            return false;
        }
        scale[size_t(i)] = 1.0 / big;
    }
    index.assign(size_t(n), 0);
    for (int j = 0; j < n; ++j) {
        for (int i = 0; i < j; ++i) {
            double sum = a[i][j];
            for (int k = 0; k < i; ++k) {
                sum -= a[i][k] * a[k][j];
            }
            a[i][j] = sum;
        }
        double big = 0.0;
        int pivot = j;
        for (int i = j; i < n; ++i) {
            double sum = a[i][j];
            for (int k = 0; k < j; ++k) {
                sum -= a[i][k] * a[k][j];
            }
            a[i][j] = sum;
            const double weighed = scale[size_t(i)] * std::fabs(sum);
            if (weighed >= big) {
                big = weighed;
                pivot = i;
            }
        }
        if (pivot != j) {
            std::swap(a[pivot], a[j]);
            scale[size_t(pivot)] = scale[size_t(j)];
        }
        index[size_t(j)] = pivot;
        if (a[j][j] == 0.0) {
            return false;
        }
        for (int i = j + 1; i < n; ++i) {
            a[i][j] /= a[j][j];
        }
    }
    return true;
}

void luSolve(const Matrix& lu, const std::vector<int>& index, std::vector<double>& b) {
    const int n = int(lu.size());
    for (int i = 0; i < n; ++i) {
        const int p = index[size_t(i)];
        double sum = b[size_t(p)];
        b[size_t(p)] = b[size_t(i)];
        for (int k = 0; k < i; ++k) {
            sum -= lu[i][k] * b[size_t(k)];
        }
        b[size_t(i)] = sum;
    }
    for (int i = n - 1; i >= 0; --i) {
        double sum = b[size_t(i)];
        for (int k = i + 1; k < n; ++k) {
            sum -= lu[i][k] * b[size_t(k)];
        }
        b[size_t(i)] = sum / lu[i][i];
    }
}

// The weights of one window: row j (j = 0 .. h) is the fit of the unit
// vector with 1 at j, so the fitted value at j of any window is the row's
// dot product with it. The stabiliser asks for the same few (h, degree)
// pairs at every pointer move, hence the cache.
const Matrix& windowWeights(int h, int degree, Matrix& scratch) {
    static std::mutex mutex;
    static std::map<std::pair<int, int>, Matrix> cache;
    auto compute = [h, degree](Matrix& rows) {
        const int size = 2 * h + 1;
        rows.assign(size_t(h + 1), {});
        for (int j = 0; j <= h; ++j) {
            std::vector<double> unit(size_t(size), 0.0);
            unit[size_t(j)] = 1.0;
            rows[size_t(j)] = StrokeSmoother::fitPolynomial(unit, degree);
        }
    };
    // Only the levels the stabiliser offers are kept; other calls compute.
    if (h > 64) {
        compute(scratch);
        return scratch;
    }
    std::lock_guard<std::mutex> lock(mutex);
    auto it = cache.find({h, degree});
    if (it == cache.end()) {
        Matrix rows;
        compute(rows);
        it = cache.emplace(std::make_pair(h, degree), std::move(rows)).first;
    }
    return it->second;  // entries are never removed, so the reference stays valid
}

}  // namespace

std::vector<double> StrokeSmoother::fitPolynomial(const std::vector<double>& values, int degree) {
    const int m = int(values.size());
    if (degree < 0) {
        return std::vector<double>(size_t(m), 0.0);
    }
    // More coefficients than points (degree + 1 > m, written so that it
    // cannot overflow).
    if (degree >= m) {
        return values;
    }
    const int p = degree + 1;
    // Design matrix X[i][k] = u_i^k and the normal equations X^T X b = X^T v.
    // The positions i enter as u = (i - centre) / half width, in -1..1: the
    // same polynomials, so the same fitted values, but with raw powers up to
    // 24^20 the normal matrix of degree 10 is so ill-conditioned that the
    // fit is off by a tenth of a pixel; in -1..1 it stays at rounding level.
    const double centre = 0.5 * (m - 1);
    const double half = std::max(centre, 1.0);
    Matrix x(size_t(m), std::vector<double>(size_t(p), 0.0));
    for (int i = 0; i < m; ++i) {
        for (int k = 0; k < p; ++k) {
            x[i][k] = std::pow((i - centre) / half, double(k));
        }
    }
    Matrix normal(size_t(p), std::vector<double>(size_t(p), 0.0));
    std::vector<double> rhs(size_t(p), 0.0);
    for (int r = 0; r < p; ++r) {
        for (int c = 0; c < p; ++c) {
            double sum = 0.0;
            for (int i = 0; i < m; ++i) {
                sum += x[i][r] * x[i][c];
            }
            normal[r][c] = sum;
        }
        double sum = 0.0;
        for (int i = 0; i < m; ++i) {
            sum += x[i][r] * values[size_t(i)];
        }
        rhs[size_t(r)] = sum;
    }
    std::vector<int> index;
    if (!luDecompose(normal, index)) {
        return values;  // does not happen for distinct positions and p <= m
    }
    // b = (X^T X)^-1 (X^T v), the inverse taken column by column.
    Matrix inverse(size_t(p), std::vector<double>(size_t(p), 0.0));
    for (int c = 0; c < p; ++c) {
        std::vector<double> column(size_t(p), 0.0);
        column[size_t(c)] = 1.0;
        luSolve(normal, index, column);
        for (int r = 0; r < p; ++r) {
            inverse[r][c] = column[size_t(r)];
        }
    }
    std::vector<double> beta(size_t(p), 0.0);
    for (int r = 0; r < p; ++r) {
        double sum = 0.0;
        for (int c = 0; c < p; ++c) {
            sum += inverse[r][c] * rhs[size_t(c)];
        }
        beta[size_t(r)] = sum;
    }
    std::vector<double> result(size_t(m), 0.0);
    for (int i = 0; i < m; ++i) {
        double sum = beta[0];
        for (int k = 1; k < p; ++k) {
            sum += beta[size_t(k)] * x[i][k];
        }
        result[size_t(i)] = sum;
    }
    return result;
}

std::vector<double> StrokeSmoother::filterWindow(const std::vector<double>& values, int h,
                                                 int degree) {
    const int m = int(values.size());
    std::vector<double> result(size_t(m), 0.0);
    if (h <= 0 || degree < 0 || std::int64_t(m) < 2 * std::int64_t(h) + 1) {
        return result;
    }
    const int size = 2 * h + 1;
    if (degree == 0) {
        // Moving average; the ends average what lies between them and the end.
        for (int j = 0; j < h; ++j) {
            double head = 0.0;
            double tail = 0.0;
            for (int i = 0; i <= j; ++i) {
                head += values[size_t(i)];
                tail += values[size_t(m - 1 - i)];
            }
            result[size_t(j)] += head / (j + 1);
            result[size_t(m - 1 - j)] += tail / (j + 1);
        }
        for (int p = 0; p + size <= m; ++p) {
            double sum = 0.0;
            for (int i = 0; i < size; ++i) {
                sum += values[size_t(p + i)];
            }
            result[size_t(p + h)] += sum / size;
        }
        return result;
    }
    Matrix scratch;
    const Matrix& w = windowWeights(h, degree, scratch);
    for (int j = 0; j < h; ++j) {
        double head = 0.0;
        double tail = 0.0;
        for (int i = 0; i < size; ++i) {
            head += w[j][i] * values[size_t(i)];
            tail += w[j][i] * values[size_t(m - 1 - i)];
        }
        result[size_t(j)] += head;
        result[size_t(m - 1 - j)] += tail;
    }
    const std::vector<double>& centre = w[size_t(h)];
    for (int p = 0; p + size <= m; ++p) {
        double sum = 0.0;
        for (int i = 0; i < size; ++i) {
            sum += centre[size_t(i)] * values[size_t(p + i)];
        }
        result[size_t(p + h)] += sum;
    }
    return result;
}
