/*
 * Implements the non-template parts of DabPlacer: the pixel-pen test, the count of mirror copies,
 * and the point transform that placeWith applies to every corner of each copy after copy 0.
 * place() runs placeWith with its default triangle layout.
 */
#include "engine/render/dab_placer.h"

#include <algorithm>
#include <cmath>

#include "engine/render/vertex_array_pool.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// Pixel brushes of the built-in package that were published without the flag.
const char* const kPixelPenIds[] = {"1oNhw_4wTjiSLwJOxwp4qA", "g1SmMcEeTEOlQTTIQkZgvQ"};

}  // namespace

bool DabPlacer::Params::isPixelPen() const {
    if (pixelPen) {
        return true;
    }
    // The ids are compared exactly against the record's id.
    for (const char* pixelId : kPixelPenIds) {
        if (id == QLatin1String(pixelId)) {
            return true;
        }
    }
    return false;
}

int DabPlacer::Mirror::clampSections(int count) {
    // Examples: 0 gives 0, 12 gives 8, and -3 gives 0.
    return std::min(std::max(count, 0), kMaxSections);
}

int DabPlacer::Mirror::copies() const {
    switch (type) {
        case 1:
        case 2:
            return 2;
        case 3:
            return 4;
        case 4:
            return clampSections(sectionCount);
        default:
            return 1;
    }
}

void DabPlacer::Mirror::transform(int k, int n, float* x, float* y) const {
    if (k == 0) {
        return;
    }
    // For type 3, copy 1 flips x, copy 2 flips y, and copy 3 flips both.
    const bool flipX = type == 2 || (type == 3 && (k == 1 || k == 3));
    const bool flipY = type == 1 || (type == 3 && (k == 2 || k == 3));
    if (type == 4) {
        const float dx = *x - centerX;
        const float dy = *y - centerY;
        // A point at the centre has no angle, so it stays where it is.
        if (dx == 0 && dy == 0) {
            return;
        }
        const double r = std::sqrt(double(dx) * dx + double(dy) * dy);
        // Copy k is turned by 2πk/n about the centre; with n = 4 and k = 1 that is a quarter turn.
        const double a = std::atan2(double(dy), double(dx)) + 2.0 * kPi * k / n;
        *x = float(centerX + r * std::cos(a));
        *y = float(centerY + r * std::sin(a));
        return;
    }
    // Reflects about the centre line: x = 3 with centerX = 10 becomes 17.
    if (flipX) {
        *x = 2.0f * centerX - *x;
    }
    if (flipY) {
        *y = 2.0f * centerY - *y;
    }
}

DabPlacer::Result DabPlacer::place(const Params& brush, const Mirror& mirror, float scale,
                                   Stroke& stroke, const SampleAt& sampleAt,
                                   const NextRandom& nextRandom, VertexArrayPool* pool) {
    return placeWith(brush, mirror, scale, stroke, sampleAt, nextRandom, pool);
}
