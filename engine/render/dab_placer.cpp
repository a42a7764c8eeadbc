#include "engine/render/dab_placer.h"

#include <algorithm>
#include <cmath>

#include "engine/render/vertex_array_pool.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// Pixel brushes of the built-in package that were published without the flag.
const char* const kPixelPenIds[] = {"1oNhw_4wTjiSLwJOxwp4qA", "g1SmMcEeTEOlQTTIQkZgvQ"};

// Texture coordinates of the six vertices: (TL, BL, TR) and (TR, BL, BR).
const float kDabTexCoords[12] = {0, 0, 0, 1, 1, 0, 1, 0, 0, 1, 1, 1};

// Rectangle edges from dab corners. Coordinates come from records, so NaN and
// far-away values are kept inside the int range instead of converting blindly.
qint32 edge(float v, bool up) {
    if (!(v == v)) {
        return 0;
    }
    const double e = up ? std::ceil(double(v)) : std::trunc(double(v));
    return qint32(std::min(std::max(e, -1073741824.0), 1073741824.0));
}

}  // namespace

bool DabPlacer::Params::isPixelPen() const {
    if (pixelPen) {
        return true;
    }
    for (const char* pixelId : kPixelPenIds) {
        if (id == QLatin1String(pixelId)) {
            return true;
        }
    }
    return false;
}

int DabPlacer::Mirror::clampSections(int count) {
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
    const bool flipX = type == 2 || (type == 3 && (k == 1 || k == 3));
    const bool flipY = type == 1 || (type == 3 && (k == 2 || k == 3));
    if (type == 4) {
        const float dx = *x - centerX;
        const float dy = *y - centerY;
        if (dx == 0 && dy == 0) {
            return;
        }
        const double r = std::sqrt(double(dx) * dx + double(dy) * dy);
        const double a = std::atan2(double(dy), double(dx)) + 2.0 * kPi * k / n;
        *x = float(centerX + r * std::cos(a));
        *y = float(centerY + r * std::sin(a));
        return;
    }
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
    Result result;
    const int n = mirror.copies();

    // Per-call brush values.
    float w = brush.width;
    float sw = brush.pressUsePercent ? brush.width * brush.smallWidthPercent : brush.smallWidth;
    const float f = brush.brushFlow;
    const float sf = brush.pressUsePercent ? brush.brushFlow * brush.smallBrushFlowPercent
                                           : brush.smallBrushFlow;
    const double rot = double(brush.rotation) * kPi / 180.0;
    const double drot = double(brush.dynamicRot) * kPi / 180.0;
    if (brush.ver >= 3) {
        // From version 3 tiny-but-visible sizes are lifted to 2.5; sizes below 2
        // stay (they are drawn at the 2-pixel floor anyway).
        if (sw >= 2) {
            sw = std::max(sw, 2.5f);
        }
        if (w >= 2) {
            w = std::max(w, 2.5f);
        }
    }
    const bool pixelPen = brush.isPixelPen();

    const int first = std::max(stroke.dabCursor, 0);
    const int last = stroke.end;  // exclusive
    if (last <= first || n < 1) {
        return result;
    }
    const double spacing = stroke.spacing > 0 ? stroke.spacing : 1.0;
    // Dabs fall on samples, so the samples bound them; the batch bounds both.
    const double bound = ((last - first) / spacing + 1.0) * n;
    const qint64 maxCopies = bound < kBatchCopies ? qint64(bound) : kBatchCopies;
    pool->reservePositions(int(maxCopies * 18));
    pool->reserveTexCoords(int(maxCopies * 12));
    pool->reserveTexOffsets(int(maxCopies * 6));
    pool->reserveHalfLineWidths(int(maxCopies * 6));
    float* positions = pool->positions();
    float* texCoords = pool->texCoords();
    float* texOffsets = pool->texOffsets();
    float* halfWidths = pool->halfLineWidths();
    int written = 0;

    double d = stroke.distanceSinceDab;
    for (int i = first; i < last; ++i) {
        const bool dab = (i == 0 && !stroke.hasDab) || d >= stroke.nextDabDistance;
        if (dab && written + n > maxCopies) {
            // The cursor stays at the last dab written; the next call walks
            // on from there and reaches this dab again.
            result.more = true;
            break;
        }
        if (dab) {
            const Sample s = sampleAt(i);
            const float p = s.pressure;

            // 1-2. Size.
            float size;
            if (brush.ver >= 8 && !brush.supportPressure) {
                size = w;
            } else {
                const float base = sw + (w - sw) * p / 100.0f;
                const float r1 = nextRandom();
                size = base + (2.0f * r1 - 1.0f) * brush.dynamicWidth * base;
            }
            if (size < brush.minWidth) {
                size = brush.minWidth;
            } else if (size > brush.maxWidth && brush.ver < 4) {
                size = brush.maxWidth;
            }
            const float side = std::max(size, 2.0f) * scale;
            const float half = side / 2.0f;

            // 3-4. Flow, and the opacity draw that no longer reaches the dab.
            const float r2 = nextRandom();
            float flow = sf + (f - sf) * p / 100.0f + (2.0f * r2 - 1.0f) * brush.dynamicBrushFlow;
            flow = std::min(std::max(flow, 0.0f), 1.0f);
            nextRandom();

            // 5-6. Angle.
            double phi = 0;
            if (brush.rotFlowFinger && stroke.count != 1) {
                if (i > 0) {
                    const Sample prev = sampleAt(i - 1);
                    phi = std::atan2(double(s.y - prev.y), double(s.x - prev.x));
                } else if (stroke.count > 1) {
                    const Sample next = sampleAt(1);
                    phi = std::atan2(double(next.y - s.y), double(next.x - s.x));
                }
            }
            const float r4 = nextRandom();
            const double theta = rot + (2.0 * r4 - 1.0) * drot + phi;

            // 7. Texture offset.
            float texOffset;
            if (brush.ver >= 8) {
                texOffset = brush.useTexOffset ? nextRandom() : 0.0f;
            } else {
                texOffset = stroke.strokeRandom;
            }

            // 8. The square (or pixel-grid cell), rotated about the sample.
            float left, top, right, bottom;
            if (pixelPen) {
                const float cellX = float(std::trunc(s.x / side));
                const float cellY = float(std::trunc(s.y / side));
                left = cellX * side;
                top = cellY * side;
                right = (cellX + 1) * side;
                bottom = (cellY + 1) * side;
            } else {
                left = s.x - half;
                top = s.y - half;
                right = s.x + half;
                bottom = s.y + half;
            }
            // Corners in vertex order TL, BL, TR, BR.
            float cx[4] = {left, left, right, right};
            float cy[4] = {top, bottom, top, bottom};
            if (theta != 0) {
                const double c = std::cos(theta);
                const double sn = std::sin(theta);
                for (int k = 0; k < 4; ++k) {
                    const double ox = double(cx[k]) - s.x;
                    const double oy = double(cy[k]) - s.y;
                    cx[k] = float(ox * c - oy * sn + s.x);
                    cy[k] = float(oy * c + ox * sn + s.y);
                }
            }

            // 9. Copies, six vertices each: (TL, BL, TR), (TR, BL, BR).
            static const int kOrder[6] = {0, 1, 2, 2, 1, 3};
            for (int k = 0; k < n; ++k) {
                float mx[4], my[4];
                for (int c = 0; c < 4; ++c) {
                    mx[c] = cx[c];
                    my[c] = cy[c];
                    mirror.transform(k, n, &mx[c], &my[c]);
                }
                float* pos = positions + size_t(written) * 18;
                for (int v = 0; v < 6; ++v) {
                    pos[v * 3] = mx[kOrder[v]];
                    pos[v * 3 + 1] = my[kOrder[v]];
                    pos[v * 3 + 2] = flow;
                }
                std::copy(kDabTexCoords, kDabTexCoords + 12, texCoords + size_t(written) * 12);
                std::fill(texOffsets + size_t(written) * 6, texOffsets + size_t(written) * 6 + 6,
                          texOffset);
                std::fill(halfWidths + size_t(written) * 6, halfWidths + size_t(written) * 6 + 6,
                          half);
                ++written;
            }

            // 10. Area of copy 0.
            const float minX = std::min(std::min(cx[0], cx[1]), std::min(cx[2], cx[3]));
            const float maxX = std::max(std::max(cx[0], cx[1]), std::max(cx[2], cx[3]));
            const float minY = std::min(std::min(cy[0], cy[1]), std::min(cy[2], cy[3]));
            const float maxY = std::max(std::max(cy[0], cy[1]), std::max(cy[2], cy[3]));
            result.rect.unite(
                IntRect(edge(minX, false), edge(minY, false), edge(maxX, true), edge(maxY, true)));

            // 11. Cursor.
            stroke.dabCursor = i;
            if (d >= stroke.nextDabDistance) {
                d -= stroke.nextDabDistance;
            }
            stroke.distanceSinceDab = d;
            stroke.hasDab = true;

            // 12. Next interval.
            const float r6 = nextRandom();
            float g = brush.spacing + (2.0f * r6 - 1.0f) * brush.dynamicSpa;
            if (g < 0) {
                g = 0;
            } else {
                g = std::min(g, brush.ver <= 1 ? 1.0f : 2.5f);
            }
            // The product is taken in float, so 0.1 x 20 is exactly two samples.
            stroke.nextDabDistance = std::max(1.0, double(g * brush.roundness * side));
        }
        d += spacing;
    }
    result.copies = written;
    return result;
}
