#include "engine/render/stroke_sampler.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Two coordinates count as the same when they differ by at most a
// hundred-thousandth of the smaller magnitude; only 0 equals 0.
bool same(float a, float b) {
    return std::fabs(a - b) * 100000.0f <= std::min(std::fabs(a), std::fabs(b));
}

bool finite(float a, float b) {
    return std::isfinite(a) && std::isfinite(b);
}

float clampPressure(float p) {
    if (std::isnan(p)) {
        return 0.0f;
    }
    return std::clamp(p, 0.0f, 100.0f);
}

// The negligible-move append keeps the pressure as given, except that a
// value that is no number becomes 0.
float keepPressure(float p) {
    return std::isnan(p) ? 0.0f : p;
}

// 32-bit wrapping arithmetic for the integer ellipse of old brushes: their
// outlines were computed in int32 and overflowed for large radii, and stored
// works replay what that produced. Any chain of +, - and * taken modulo 2^64
// and cut to 32 bits gives the same bits as wrapping at every step.
qint32 wrap32(quint64 v) {
    return qint32(quint32(v));
}
quint64 u64(qint64 v) {
    return quint64(v);
}

// Double to int32 the way the original compiler's truncating conversion
// behaves: out of range and NaN give INT_MIN.
qint32 truncToInt32(double v) {
    if (!(v >= -2147483648.0 && v < 2147483648.0)) {
        return std::numeric_limits<qint32>::min();
    }
    return qint32(v);
}

struct Interval {
    double from;
    double to;
};

// Parameter ranges [from, to] within [0, 1] in which the quadratic curve
// a t^2 + b t + c of each axis lies inside [lo, hi] for both axes.
std::vector<Interval> insideIntervals(const double ax[3], const double ay[3], double left,
                                      double top, double right, double bottom) {
    std::vector<double> cuts{0.0, 1.0};
    auto addRoots = [&cuts](double a, double b, double c) {
        if (std::fabs(a) < 1e-300) {
            if (std::fabs(b) > 1e-300) {
                cuts.push_back(-c / b);
            }
            return;
        }
        const double disc = b * b - 4.0 * a * c;
        if (disc < 0.0) {
            return;
        }
        const double root = std::sqrt(disc);
        cuts.push_back((-b - root) / (2.0 * a));
        cuts.push_back((-b + root) / (2.0 * a));
    };
    addRoots(ax[0], ax[1], ax[2] - left);
    addRoots(ax[0], ax[1], ax[2] - right);
    addRoots(ay[0], ay[1], ay[2] - top);
    addRoots(ay[0], ay[1], ay[2] - bottom);
    std::vector<double> ts;
    for (double t : cuts) {
        if (std::isfinite(t) && t >= 0.0 && t <= 1.0) {
            ts.push_back(t);
        }
    }
    std::sort(ts.begin(), ts.end());
    std::vector<Interval> out;
    for (size_t i = 0; i + 1 < ts.size(); ++i) {
        const double mid = 0.5 * (ts[i] + ts[i + 1]);
        const double x = (ax[0] * mid + ax[1]) * mid + ax[2];
        const double y = (ay[0] * mid + ay[1]) * mid + ay[2];
        if (x >= left && x <= right && y >= top && y <= bottom) {
            if (!out.empty() && out.back().to >= ts[i]) {
                out.back().to = ts[i + 1];
            } else {
                out.push_back({ts[i], ts[i + 1]});
            }
        }
    }
    return out;
}

}  // namespace

StrokeSampler::StrokeSampler() {
    setCanvasBounds(kDefaultBoundsSide, kDefaultBoundsSide);
}

void StrokeSampler::reset() {
    count_ = 0;
    end_ = 0;
    carried_ = 0.0;
    phase_ = 1;
    shapeType_ = 0;
    strokeRandom_ = 0.0f;
    dab_ = DabState();
}

void StrokeSampler::setRandomSeed(qint32 seed, bool drawStrokeRandom) {
    seed_ = seed;
    generator_.setSeed(qint64(quint32(seed)));
    strokeRandom_ = drawStrokeRandom ? generator_.nextFloat() : 0.0f;
}

void StrokeSampler::restart(bool reseed) {
    if (reseed) {
        generator_.setSeed(qint64(quint32(seed_)));
    }
    dab_ = DabState();
}

float StrokeSampler::nextRandom() {
    return generator_.nextFloat();
}

void StrokeSampler::setCanvasBounds(int width, int height) {
    // Sides beyond any texture the GPU can hold are cut so that the limits
    // below stay far inside int and float precision.
    const int w = std::clamp(width, 1, 1 << 18);
    const int h = std::clamp(height, 1, 1 << 18);
    regionLeft_ = -double(w);
    regionTop_ = -double(h);
    regionRight_ = 2.0 * w;
    regionBottom_ = 2.0 * h;
    // A path inside the grown canvas crosses it at most twice around its
    // perimeter of 6 (w + h): nothing that can be seen is ever cut.
    maxSegmentSamples_ = std::max(kMinSegmentSamples, 12 * (w + h));
    maxStrokeSamples_ = std::min(kStrokeSegmentBudgets * maxSegmentSamples_, kMaxStrokeSamples);
}

SamplePoint* StrokeSampler::pointAt(int index) {
    if (index < 0 || index >= int(points_.size())) {
        return nullptr;
    }
    return &points_[size_t(index)];
}

const SamplePoint* StrokeSampler::pointAt(int index) const {
    return const_cast<StrokeSampler*>(this)->pointAt(index);
}

void StrokeSampler::reserve(int n) {
    n = std::min(n, maxStrokeSamples_);
    if (n > int(points_.size())) {
        points_.resize(size_t(n));
    }
}

int StrokeSampler::appendPoint(float x, float y, float pressure) {
    appendSample(x, y, pressure);
    return count_;
}

void StrokeSampler::appendSample(double x, double y, double pressure) {
    if (full()) {
        return;
    }
    reserve(count_ + 1);
    SamplePoint& p = points_[size_t(count_)];
    p.x = float(x);
    p.y = float(y);
    p.pressure = float(pressure);
    ++count_;
    end_ = count_;
}

bool StrokeSampler::reserveSegment(double length) {
    const double n = length / spacing_ + count_ + 1;
    reserve(int(std::min(n, double(maxStrokeSamples_))));
    return true;
}

// A full stroke takes no more samples; its path still moves on, so that the
// shape tools see where it went.
void StrokeSampler::skipTo(float x, float y, float pressure) {
    lastX_ = x;
    lastY_ = y;
    lastPressure_ = pressure;
}

void StrokeSampler::moveTo(float x, float y, float pressure, int phase) {
    phase_ = phase;
    if (!finite(x, y)) {
        return;
    }
    if (phase == 1) {
        lastX_ = x;
        lastY_ = y;
        lastPressure_ = clampPressure(pressure);
    } else {
        anchor_ = QPointF(x, y);
    }
}

void StrokeSampler::lineTo(float x, float y, float pressure) {
    if (!finite(x, y)) {
        return;  // a damaged point is skipped; the path goes on from the last one
    }
    if (same(x, lastX_) && same(y, lastY_)) {
        appendPoint(x, y, keepPressure(pressure));
        return;
    }
    const float p = clampPressure(pressure);
    if (full()) {
        skipTo(x, y, p);
        return;
    }
    const double dx = double(x) - lastX_;
    const double dy = double(y) - lastY_;
    const double length = std::sqrt(dx * dx + dy * dy);
    if (!(length / spacing_ <= maxSegmentSamples_)) {
        lineToFarAway(x, y, p, length);
        return;
    }
    reserveSegment(length);
    double s = spacing_ - carried_;
    while (s <= length && !full()) {
        const double q = s / length;
        appendSample((1.0 - q) * lastX_ + q * x, (1.0 - q) * lastY_ + q * y,
                     (1.0 - q) * lastPressure_ + q * p);
        s += spacing_;
    }
    end_ = count_;
    carried_ = length - (s - spacing_);
    lastX_ = x;
    lastY_ = y;
    lastPressure_ = p;
}

// A segment longer than anything that fits in the sampling area: only its
// part inside the area gets samples, at the places the whole walk puts them.
void StrokeSampler::lineToFarAway(float x, float y, float p, double length) {
    const double s0 = spacing_ - carried_;
    if (std::isfinite(length)) {
        const double x0 = lastX_;
        const double y0 = lastY_;
        const double dx = double(x) - x0;
        const double dy = double(y) - y0;
        double u0 = 0.0;
        double u1 = 1.0;
        // Liang-Barsky: keep the parameter range inside each of the four sides.
        const double pk[4] = {-dx, dx, -dy, dy};
        const double qk[4] = {x0 - regionLeft_, regionRight_ - x0, y0 - regionTop_,
                              regionBottom_ - y0};
        for (int i = 0; i < 4 && u0 <= u1; ++i) {
            if (pk[i] == 0.0) {
                if (qk[i] < 0.0) {
                    u1 = -1.0;
                }
                continue;
            }
            const double r = qk[i] / pk[i];
            if (pk[i] < 0.0) {
                u0 = std::max(u0, r);
            } else {
                u1 = std::min(u1, r);
            }
        }
        if (u0 <= u1) {
            const double first = std::max(0.0, std::ceil((u0 * length - s0) / spacing_));
            const double last = std::floor((std::min(u1 * length, length) - s0) / spacing_);
            const double n = std::min(last - first + 1.0, double(maxSegmentSamples_));
            if (n > 0.0) {
                reserveSegment(n * spacing_);
                for (int k = 0; k < int(n); ++k) {
                    const double q = (s0 + (first + k) * spacing_) / length;
                    appendSample((1.0 - q) * x0 + q * x, (1.0 - q) * y0 + q * y,
                                 (1.0 - q) * lastPressure_ + q * p);
                }
            }
        }
        carried_ = std::fmod(length - s0, spacing_);
    } else {
        carried_ = 0.0;
    }
    end_ = count_;
    lastX_ = x;
    lastY_ = y;
    lastPressure_ = p;
}

float StrokeSampler::quadLength(float x0, float cx, float ex, float y0, float cy, float ey) {
    float sum = 0.0f;
    double px = x0;
    double py = y0;
    for (int i = 1; i <= 10; ++i) {
        const double t = i / 10.0;
        const double mt = 1.0 - t;
        const double bx = mt * mt * x0 + 2.0 * t * mt * cx + t * t * ex;
        const double by = mt * mt * y0 + 2.0 * t * mt * cy + t * t * ey;
        sum += std::sqrt((bx - px) * (bx - px) + (by - py) * (by - py));
        px = bx;
        py = by;
    }
    return sum;
}

void StrokeSampler::quadTo(float cx, float cy, float ex, float ey, float endPressure, int version) {
    if (!finite(cx, cy) || !finite(ex, ey)) {
        return;
    }
    if (same(ex, lastX_) && same(ey, lastY_)) {
        appendPoint(ex, ey, keepPressure(endPressure));
        return;
    }
    const double x0 = lastX_;
    const double y0 = lastY_;
    const double length = quadLength(lastX_, cx, ex, lastY_, cy, ey);
    const float pEnd = clampPressure(endPressure);
    if (full()) {
        skipTo(ex, ey, pEnd);
        return;
    }
    if (!(length / spacing_ <= maxSegmentSamples_)) {
        quadToFarAway(cx, cy, ex, ey, pEnd, length);
        return;
    }
    reserveSegment(length);

    float ax = 0.0f, bx = 0.0f, ay = 0.0f, by = 0.0f;
    if (version >= 2) {
        ax = float(2.0 * x0 - 4.0 * cx + 2.0 * ex);
        bx = float(-2.0 * x0 + 2.0 * cx);
        ay = float(2.0 * y0 - 4.0 * cy + 2.0 * ey);
        by = float(-2.0 * y0 + 2.0 * cy);
    }

    double s = spacing_ - carried_;
    double prev = 0.0;
    double t = 0.0;
    bool done = false;
    while (s <= length && !full()) {
        if (!done) {
            if (version <= 1) {
                t = s / length;
            } else {
                // Walk the parameter along the arc: dt/ds = 1 / |B'(t)|, in ten
                // steps from the previous sample, continuing from its t.
                for (int i = 0; i < 10; ++i) {
                    const double vx = bx + ax * t;
                    const double vy = by + ay * t;
                    const double v = std::sqrt(vx * vx + vy * vy);
                    if (v <= 1e-12) {
                        if (version < 6) {
                            t = 1.0;
                        } else {
                            t = s / length;
                            if (t > 1.0) {
                                done = true;
                                t = 1.0;
                            }
                        }
                        break;
                    }
                    t += ((s - prev) / 10.0) / v;
                }
                if (version >= 5 && t > 1.0) {
                    done = true;
                    t = 1.0;
                }
            }
            const double mt = 1.0 - t;
            appendSample(mt * mt * x0 + 2.0 * t * mt * cx + t * t * ex,
                         mt * mt * y0 + 2.0 * t * mt * cy + t * t * ey,
                         mt * lastPressure_ + t * pEnd);
            prev = s;
        }
        s += spacing_;
    }
    end_ = count_;
    carried_ = length - (s - spacing_);
    lastX_ = ex;
    lastY_ = ey;
    lastPressure_ = pEnd;
}

// The curve counterpart of lineToFarAway. Such a segment cannot come from a
// pointer, so its samples inside the area are placed by equal parameter steps
// rather than by arc length.
void StrokeSampler::quadToFarAway(float cx, float cy, float ex, float ey, float pEnd,
                                  double length) {
    const double s0 = spacing_ - carried_;
    if (std::isfinite(length)) {
        const double x0 = lastX_;
        const double y0 = lastY_;
        const double ax[3] = {x0 - 2.0 * cx + ex, 2.0 * (cx - x0), x0};
        const double ay[3] = {y0 - 2.0 * cy + ey, 2.0 * (cy - y0), y0};
        int budget = maxSegmentSamples_;
        for (const Interval& in :
             insideIntervals(ax, ay, regionLeft_, regionTop_, regionRight_, regionBottom_)) {
            const double first = std::max(0.0, std::ceil((in.from * length - s0) / spacing_));
            const double last = std::floor((in.to * length - s0) / spacing_);
            const double n = std::min(last - first + 1.0, double(budget));
            if (n <= 0.0) {
                continue;
            }
            budget -= int(n);
            reserveSegment(n * spacing_);
            for (int k = 0; k < int(n); ++k) {
                const double t = (s0 + (first + k) * spacing_) / length;
                const double mt = 1.0 - t;
                appendSample(mt * mt * x0 + 2.0 * t * mt * cx + t * t * ex,
                             mt * mt * y0 + 2.0 * t * mt * cy + t * t * ey,
                             mt * lastPressure_ + t * pEnd);
            }
        }
        carried_ = std::fmod(length - s0, spacing_);
    } else {
        carried_ = 0.0;
    }
    end_ = count_;
    lastX_ = ex;
    lastY_ = ey;
    lastPressure_ = pEnd;
}

void StrokeSampler::shapeTo(int brushVersion, int lineType, int phase, float x, float y) {
    shapeType_ = lineType;
    phase_ = phase;
    if (phase == 1) {
        switch (lineType) {
            case DrawLine_LineType_LINE:
                lineTo(x, y, 100.0f);
                return;
            case DrawLine_LineType_RECTANGLE:
                rectTo(x, y);
                return;
            case DrawLine_LineType_ELLIPSE:
                ellipseTo(brushVersion, x, y);
                return;
            default:
                break;
        }
    }
    pendingEnd_ = QPointF(x, y);
}

void StrokeSampler::rectTo(float x, float y) {
    if (!finite(x, y)) {
        return;
    }
    const float ax = lastX_;
    const float ay = lastY_;
    if (same(x, ax) && same(y, ay)) {
        return;
    }
    lineTo(x, ay, 100.0f);
    lineTo(x, y, 100.0f);
    lineTo(ax, y, 100.0f);
    lineTo(ax, ay, 100.0f);
}

void StrokeSampler::ellipseTo(int brushVersion, float x, float y) {
    if (!finite(x, y)) {
        return;
    }
    const float ax = lastX_;
    const float ay = lastY_;
    if (same(x, ax) && same(y, ay)) {
        return;
    }
    // Each quarter holds at most rx + ry + 3 points. An outline that cannot
    // fit in the sampling area comes only from a damaged record: refused.
    const double rx = std::fabs(double(x) - ax) * 0.5;
    const double ry = std::fabs(double(y) - ay) * 0.5;
    if (!(4.0 * (rx + ry + 3.0) <= maxSegmentSamples_) || full()) {
        return;
    }
    if (brushVersion > 2) {
        ellipseFloat(ax, ay, x, y);
    } else {
        ellipseInteger(ax, ay, x, y);
    }
    end_ = count_;
}

void StrokeSampler::ellipseFloat(float ax, float ay, float x, float y) {
    const float cx = (x + ax) * 0.5f;
    const float cy = (y + ay) * 0.5f;
    const float rx = std::fabs(x - ax) * 0.5f;
    const float ry = std::fabs(y - ay) * 0.5f;
    const float a2 = rx * rx;
    const float b2 = ry * ry;
    const float t2 = b2 + b2;
    const int xEnd = truncToInt32(std::floor(rx * rx / std::sqrt(rx * rx + ry * ry)));

    for (auto& q : quadrants_) {
        q.clear();
    }
    auto emit = [&](float px, float py) {
        quadrants_[0].push_back({cx + px, cy + py, 100.0f});
        quadrants_[1].push_back({cx + px, cy - py, 100.0f});
        quadrants_[2].push_back({cx - px, cy - py, 100.0f});
        quadrants_[3].push_back({cx - px, cy + py, 100.0f});
    };

    float px = 0.0f;
    float py = ry;
    float d = a2 + (t2 - 2.0f * ry * a2);
    do {
        float step = (2.0f * px + 3.0f) * t2;
        if (d >= 0.0f) {
            py = py - 1.0f;
            step = step - 4.0f * a2 * py;
        }
        d = d + step;
        px = px + 1.0f;
        emit(px, py);
    } while (!(px > float(xEnd)));

    const float xx = px * px + px;
    const float yy = py * py;
    if (py >= 0.0f) {
        d = (yy - py) * a2 + xx * b2 - b2 * a2;
        do {
            py = py - 1.0f;
            float n = d - 2.0f * a2 * py - a2;
            if (d < 0.0f) {
                px = px + 1.0f;
                n = n + t2 + t2 * px;
            }
            emit(px, py);
            d = n;
        } while (!(py < 0.0f));
    }

    reserve(count_ + int(4 * quadrants_[0].size()));
    for (int q = 0; q < 4; ++q) {
        std::vector<SamplePoint>& list = quadrants_[q];
        if (q % 2 == 1) {
            std::reverse(list.begin(), list.end());
        }
        for (const SamplePoint& p : list) {
            appendSample(p.x, p.y, p.pressure);
        }
        list.clear();
    }
}

void StrokeSampler::ellipseInteger(float ax, float ay, float x, float y) {
    // A centre beyond the int32 range (a damaged record) converts the way
    // the old outlines did, not through an undefined conversion.
    const qint32 cx = truncToInt32((x + ax) * 0.5f);
    const qint32 cy = truncToInt32((y + ay) * 0.5f);
    const qint32 rx = truncToInt32(std::fabs(x - ax) * 0.5f);
    const qint32 ry = truncToInt32(std::fabs(y - ay) * 0.5f);
    // Beyond this the squares themselves wrap and the loop counts lose their
    // bound; such outlines never drew anything usable.
    if (rx > 46340 || ry > 46340) {
        return;
    }
    const qint32 a2 = rx * rx;
    const qint32 b2 = ry * ry;
    const qint32 t2 = wrap32(u64(2) * u64(b2));  // wraps for radii above 32767
    const qint32 xEnd = truncToInt32(std::floor(double(a2) / std::sqrt(double(a2) + double(b2))));

    for (int q = 1; q <= 4; ++q) {
        const int start = count_;
        auto append = [&](qint32 px, qint32 py) {
            const bool right = q == 1 || q == 2;
            const bool below = q == 1 || q == 4;
            appendSample(double(right ? qint64(cx) + px : qint64(cx) - px),
                         double(below ? qint64(cy) + py : qint64(cy) - py), 100.0);
        };
        qint32 px = 0;
        qint32 py = ry;
        qint32 corner = 0;
        if (xEnd >= 0) {
            qint32 d = wrap32(u64(t2) + u64(a2) - u64(2) * u64(ry) * u64(a2));
            qint32 step = wrap32(u64(6) * u64(b2));
            for (qint64 k = 1; k <= qint64(xEnd) + 1; ++k) {
                if (d >= 0) {
                    py = py - 1;
                    d = wrap32(u64(d) + u64(step) - u64(4) * u64(a2) * u64(py));
                } else {
                    d = wrap32(u64(d) + u64(step));
                }
                step = wrap32(u64(step) + u64(4) * u64(b2));
                append(qint32(k), py);
            }
            px = wrap32(u64(xEnd) + 1);
            corner = wrap32((u64(xEnd) + 1) * (u64(xEnd) + 2) * u64(b2));
        }
        if (py >= 0) {
            qint32 d = wrap32(u64(corner) + u64(py - 1) * u64(py) * u64(a2) - u64(a2) * u64(b2));
            qint32 b = wrap32(u64(2) * u64(a2) * u64(py - 1));
            for (qint32 n = py; n >= 0; --n) {
                append(px, n);
                const qint32 dd = wrap32(u64(d) - u64(b) - u64(a2));
                if (d < 0) {
                    px = px + 1;
                    d = wrap32(u64(dd) + u64(t2) * u64(px) + u64(t2));
                } else {
                    d = dd;
                }
                b = wrap32(u64(b) - u64(2) * u64(a2));
            }
        }
        if (q == 2 || q == 4) {
            std::reverse(points_.begin() + start, points_.begin() + count_);
        }
    }
}
