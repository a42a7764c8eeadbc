/*
 * Implements the CPU paint bucket. fill() checks its inputs, corrects the seed, and clears the
 * visited mask and span queue. fillSpan() then grows one row run from the seed leftwards and
 * rightwards and queues it. Each queued span tests the rows on either side and starts new spans
 * from passing, unvisited pixels, while makeEdge() treats the first failing pixel. bounds_
 * collects the reached area, which fill() finally widens and flips to top-down rows.
 */
#include "engine/render/flood_fill.h"

#include <algorithm>
#include <limits>

namespace {

// This is byte c of v counted from the low end; the code reads c = 3 as alpha.
inline int channel(quint32 v, int c) {
    return int((v >> (8 * c)) & 0xffu);
}

// trunc(b * a / 255): the quotient of two small integers, which floating
// point gives exactly when it is whole, so integer division is the same.
inline int weighed(int b, int a) {
    // For example, b = 200 with a = 128 gives 25600 / 255 = 100, and a = 0 gives 0 for any b.
    return b * a / 255;
}

}  // namespace

FloodFill::FloodFill(quint32 seedColor, quint32 fillColor, int width, int height, int minX,
                     int minY, int maxX, int maxY, int edgeMode)
    : seedColor_(seedColor),
      fillColor_(fillColor),
      width_(std::max(width, 0)),
      height_(std::max(height, 0)),
      minX_(std::max(minX, 0)),
      minY_(std::max(minY, 0)),
      maxX_(std::min(maxX, width_)),
      maxY_(std::min(maxY, height_)),
      edgeMode_(edgeMode) {
    // The seed is alpha-weighted like every tested pixel, so fully transparent pixels of any
    // colour weigh to 0 and differ only in alpha.
    const int a = channel(seedColor, 3);
    for (int c = 0; c < 3; ++c) {
        seed_[c] = weighed(channel(seedColor, c), a);
    }
    seed_[3] = a;
}

void FloodFill::setTolerance(int tolerance) {
    // Channels and their alpha-weighted values lie in 0..255, so 255 already
    // lets every pixel pass and -1 none; beyond that the bounds in passes()
    // would only overflow.
    tolerance = std::clamp(tolerance, -1, 255);
    std::fill(tolerance_, tolerance_ + 4, tolerance);
    // Below zero not even the seed colour itself passes the test.
    exactPasses_ = tolerance >= 0;
}

bool FloodFill::withinTolerance(const quint32* pixels, int index) const {
    return passes(pixels[index]);
}

inline bool FloodFill::passes(quint32 v) const {
    // Most pixels of a filled area are the seed colour itself.
    if (v == seedColor_ && exactPasses_) {
        return true;
    }
    // Each colour channel is weighted by the pixel's own alpha. With seed (100, 50, 0, 255) and
    // tolerance 10, pixel (105, 50, 0, 255) passes, while (115, 50, 0, 255) fails on red.
    const int a = channel(v, 3);
    for (int c = 0; c < 3; ++c) {
        const int p = weighed(channel(v, c), a);
        if (p < seed_[c] - tolerance_[c] || p > seed_[c] + tolerance_[c]) {
            return false;
        }
    }
    return a >= seed_[3] - tolerance_[3] && a <= seed_[3] + tolerance_[3];
}

quint32 FloodFill::blendColor(quint32 pixel, quint32 fillColor) {
    // Each channel, alpha included, is the pixel's value times its alpha fraction plus the fill's
    // value times the rest, truncated. A transparent pixel gives the fill colour, and red 200 at
    // alpha 128 over fill red 0 gives 100.
    const float k = float(channel(pixel, 3)) / 255.0f;
    quint32 out = 0;
    for (int c = 0; c < 4; ++c) {
        const int v = int(float(channel(pixel, c)) * k + float(channel(fillColor, c)) * (1.0f - k));
        out |= quint32(std::clamp(v, 0, 255)) << (8 * c);
    }
    return out;
}

bool FloodFill::clampSeed(int* x, int* y, int minX, int minY, int maxX, int maxY) {
    // At the lowest int there is no pixel before the edge; the seed is then
    // refused below without computing one.
    if (*x == maxX && maxX > std::numeric_limits<int>::min()) {
        *x = maxX - 1;
    }
    if (*y == maxY && maxY > std::numeric_limits<int>::min()) {
        *y = maxY - 1;
    }
    return *x >= minX && *x < maxX && *y >= minY && *y < maxY;
}

void FloodFill::makeEdge(const quint32* sample, quint32* target, int index, bool sampleSeparately) {
    // Modes below 2 blend the target's own pixel. Above 2, with a separate sample buffer, the edge
    // gets the plain fill colour; otherwise the sample's pixel is blended into the target.
    if (edgeMode_ < 2) {
        target[index] = blendColor(target[index], fillColor_);
    } else if (edgeMode_ > 2 && sampleSeparately) {
        target[index] = fillColor_;
    } else {
        target[index] = blendColor(sample[index], fillColor_);
    }
    // Marking the edge visited keeps neighbouring spans from testing and blending it a second
    // time.
    visited_[size_t(index)] = 1;
}

void FloodFill::fillSpan(const quint32* sample, quint32* target, int x, int y,
                         bool sampleSeparately) {
    if (x < minX_ || x >= maxX_ || y < minY_ || y >= maxY_) {
        return;
    }
    // fillSpan can be called without fill(), so the mask is grown here when it is shorter than the
    // buffer.
    const size_t pixels = size_t(width_) * size_t(height_);
    if (visited_.size() < pixels) {
        visited_.resize(pixels, 0);
    }
    const int row = y * width_;

    // The walk goes left from x, filling as it goes. It stops at minX, at a visited pixel, or at
    // the first failing pixel, which gets the edge treatment. bounds_.left reaches one past the
    // leftmost filled pixel.
    int left = x;
    for (;;) {
        target[row + left] = fillColor_;
        visited_[size_t(row + left)] = 1;
        const int next = left - 1;
        bounds_.left = std::min(bounds_.left, next);
        if (next < minX_ || visited_[size_t(row + next)]) {
            break;
        }
        if (!passes(sample[row + next])) {
            makeEdge(sample, target, row + next, sampleSeparately);
            break;
        }
        left = next;
    }

    int right = x;
    for (;;) {
        target[row + right] = fillColor_;
        visited_[size_t(row + right)] = 1;
        const int next = right + 1;
        bounds_.right = std::max(bounds_.right, next);
        if (next >= maxX_ || visited_[size_t(row + next)]) {
            break;
        }
        if (!passes(sample[row + next])) {
            makeEdge(sample, target, row + next, sampleSeparately);
            break;
        }
        right = next;
    }

    // The run left..right, both ends inclusive, is queued so the rows on either side get tested.
    queue_.push_back({left, right, y});
}

const FloodFill::Rect& FloodFill::fill(const quint32* sample, quint32* target, int x, int y,
                                       bool sampleSeparately, int pixelCount) {
    bounds_ = Rect();
    // width * height is taken in 64 bits so the size check cannot overflow.
    if (!sample || !target || width_ <= 0 || height_ <= 0 || minX_ >= maxX_ || minY_ >= maxY_ ||
        qint64(pixelCount) < qint64(width_) * height_ ||
        !clampSeed(&x, &y, minX_, minY_, maxX_, maxY_)) {
        return bounds_;
    }
    visited_.assign(size_t(width_) * size_t(height_), 0);
    queue_.clear();
    queueHead_ = 0;
    bounds_ = {x, y, x, y};

    fillSpan(sample, target, x, y, sampleSeparately);
    while (queueHead_ < queue_.size()) {
        const Span span = queue_[queueHead_++];
        bounds_.top = std::min(bounds_.top, span.y - 1);
        bounds_.bottom = std::max(bounds_.bottom, span.y + 1);
        // A passing pixel starts a new span whose walks cover its run, so later sx in that run
        // find those pixels visited and skip them.
        for (int sx = span.x0; sx <= span.x1; ++sx) {
            if (span.y > minY_) {
                const int index = (span.y - 1) * width_ + sx;
                if (!visited_[size_t(index)]) {
                    if (passes(sample[index])) {
                        fillSpan(sample, target, sx, span.y - 1, sampleSeparately);
                    } else {
                        makeEdge(sample, target, index, sampleSeparately);
                    }
                }
            }
            if (span.y + 1 < maxY_) {
                const int index = (span.y + 1) * width_ + sx;
                if (!visited_[size_t(index)]) {
                    if (passes(sample[index])) {
                        fillSpan(sample, target, sx, span.y + 1, sampleSeparately);
                    } else {
                        makeEdge(sample, target, index, sampleSeparately);
                    }
                }
            }
        }
        // Spans already worked off are dropped now and then, so the queue
        // holds about one front of the fill, not every span of it.
        if (queueHead_ >= 4096 && queueHead_ * 2 >= queue_.size()) {
            queue_.erase(queue_.begin(), queue_.begin() + std::ptrdiff_t(queueHead_));
            queueHead_ = 0;
        }
    }

    // The area is grown by 2, clamped, and flipped to top-down rows. With height 100, raw.top 10
    // and raw.bottom 20, top becomes 100 - 22 = 78 and bottom becomes 100 - 8 = 92.
    const Rect raw = bounds_;
    bounds_.right = std::min(maxX_, raw.right + 2);
    bounds_.left = std::max(minX_, raw.left - 2);
    bounds_.top = height_ - std::min(maxY_, raw.bottom + 2);
    bounds_.bottom = height_ - std::max(minY_, raw.top - 2);
    return bounds_;
}
