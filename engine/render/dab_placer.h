#pragma once

#include <QString>
#include <algorithm>
#include <cmath>
#include <functional>

#include "engine/render/int_rect.h"
#include "engine/render/vertex_array_pool.h"

// Decides where the dabs of a stroke fall and writes their vertex streams into
// a VertexArrayPool: samples + brush + the stroke's random generator in,
// positions / texture coordinates / texture offsets / half sides out (six
// vertices a dab, or four corners a dab; see TriangleStreams). Pure CPU
// code: it reads no clock, zoom or window, so a recorded stroke places the same
// dabs live, on undo rebuilds, in replay and for every member of a team room.
class DabPlacer {
public:
    // The brush values the placement reads (taken from the Brush record once
    // per call, so the walk does no record look-ups).
    struct Params {
        float width = 0;
        float smallWidth = 0;
        float dynamicWidth = 0;
        float minWidth = 0;
        float maxWidth = 0;
        bool pressUsePercent = false;
        float smallWidthPercent = 0;
        float smallBrushFlowPercent = 0;
        float brushFlow = 0;
        float smallBrushFlow = 0;
        float dynamicBrushFlow = 0;
        float rotation = 0;    // degrees
        float dynamicRot = 0;  // degrees
        bool rotFlowFinger = false;
        float spacing = 0;
        float dynamicSpa = 0;
        float roundness = 0;
        bool supportPressure = false;
        bool useTexOffset = false;
        int ver = 0;
        bool pixelPen = false;
        QString id;

        // The flag, or one of the built-in pixel brushes that may lack it.
        bool isPixelPen() const;
    };

    // Symmetry of a stroke. A radial count below 1 gives no copies at all (the
    // stroke draws nothing); above 8 it is clamped to 8, as more copies do not
    // fit the fixed per-section arrays downstream.
    struct Mirror {
        int type = 0;  // 0 off, 1 horizontal axis, 2 vertical axis, 3 both, 4 radial
        int sectionCount = 1;
        float centerX = 0;
        float centerY = 0;

        static constexpr int kMaxSections = 8;
        static int clampSections(int count);
        // Number of copies of every dab (1 when off, 0 for a radial count
        // below 1).
        int copies() const;
        // Copy k of the point (x, y); copy 0 is the point itself.
        void transform(int k, int n, float* x, float* y) const;
    };

    struct Sample {
        float x = 0;
        float y = 0;
        float pressure = 0;
    };

    // The sampler values the walk reads, and the dab cursor it advances. The
    // cursor lives in the sampler between calls, so a stroke drawn piece by
    // piece gets the same dabs as one drawn at once.
    struct Stroke {
        int end = 0;
        int count = 0;
        double spacing = 1.0;
        float strokeRandom = 0;
        int dabCursor = 0;
        double nextDabDistance = 0;
        double distanceSinceDab = 0;
        bool hasDab = false;
    };

    using SampleAt = std::function<Sample(int index)>;
    using NextRandom = std::function<float()>;

    struct Result {
        int copies = 0;     // dab copies written (in the layout's vertices)
        IntRect rect;       // area of copy 0 of every dab; the caller mirrors it
        bool more = false;  // the batch is full: call again to place the rest
    };

    // Dab copies one call writes at most. A stroke with more is placed in
    // batches of this size, so the vertex arrays stay the same size however
    // long the stroke (a damaged record can ask for hundreds of millions).
    static constexpr int kBatchCopies = 1 << 15;

    // Walks the samples from stroke.dabCursor to stroke.end - 1 and writes six
    // vertices per dab copy into the pool, starting at its first element.
    // When the next dab's copies would not fit in the batch the walk stops
    // before it and sets `more`: the caller draws what was written and calls
    // again with the same stroke, which goes on from its cursor and gives the
    // same dabs as one walk would.
    static Result place(const Params& brush, const Mirror& mirror, float scale, Stroke& stroke,
                        const SampleAt& sampleAt, const NextRandom& nextRandom,
                        VertexArrayPool* pool);
    // How a walk writes the dab copies it places into the pool.
    //
    // TriangleStreams: six vertices per copy, (TL, BL, TR), (TR, BL, BR), in
    // four streams (positions with the flow as third component, texture
    // coordinates, texture offsets, half sides); what every brush program can
    // draw as plain triangles, and what place() writes.
    struct TriangleStreams {
        TriangleStreams(VertexArrayPool* pool, int maxCopies);
        void write(int copy, const float* x, const float* y, float flow, float texOffset,
                   float half);
        float* positions;
        float* texCoords;
        float* texOffsets;
        float* halfWidths;
    };
    // CornerStream: the four corners of every copy, TL, BL, TR, BR, as
    // (x, y, flow, half side) each, one after the other in the pool's dab
    // corners; for the indexed quad draw of the common dab
    // (BrushProgram::Variant::Quad). Four vertices instead of six, and a
    // quarter of the floats to write and upload.
    struct CornerStream {
        static constexpr int kFloatsPerCopy = 16;
        CornerStream(VertexArrayPool* pool, int maxCopies);
        void write(int copy, const float* x, const float* y, float flow, float texOffset,
                   float half);
        float* corners;
    };

    // The same walk with the sample and random callables inlined (a lambda
    // each), for the live dab pass where the walk runs for every frame. The
    // walk, and so every dab, is the same whatever the layout.
    template <class Layout = TriangleStreams, class SampleAtFn, class NextRandomFn>
    static Result placeWith(const Params& brush, const Mirror& mirror, float scale, Stroke& stroke,
                            SampleAtFn&& sampleAt, NextRandomFn&& nextRandom,
                            VertexArrayPool* pool);
};

namespace dab_placer_detail {

constexpr double kPi = 3.14159265358979323846;

// Texture coordinates of the six vertices: (TL, BL, TR) and (TR, BL, BR).
constexpr float kDabTexCoords[12] = {0, 0, 0, 1, 1, 0, 1, 0, 0, 1, 1, 1};

// Rectangle edges from dab corners. Coordinates come from records, so NaN and
// far-away values are kept inside the int range instead of converting blindly.
inline qint32 edge(float v, bool up) {
    if (!(v == v)) {
        return 0;
    }
    const double e = up ? std::ceil(double(v)) : std::trunc(double(v));
    return qint32(std::min(std::max(e, -1073741824.0), 1073741824.0));
}

// The extremes of the dab squares whose area is united at the end of a call
// rather than dab by dab. Edges round monotonically, so the union of their
// rectangles is the rectangle of their extremes. Only squares of ordinary
// numbers at least two pixels wide and high are taken: their rectangles are
// never empty (an empty one would be left out of the union) and never reach
// the limits edge() keeps to. Any other square is united on its own, as before.
struct Span {
    static constexpr float kLimit = 1073741824.0f;
    float minX = 0;
    float minY = 0;
    float maxX = 0;
    float maxY = 0;
    bool any = false;

    static bool takes(float x0, float y0, float x1, float y1) {
        return x1 - x0 >= 2.0f && y1 - y0 >= 2.0f && x0 > -kLimit && y0 > -kLimit && x1 < kLimit &&
               y1 < kLimit;
    }
    void add(float x0, float y0, float x1, float y1) {
        if (!any) {
            minX = x0;
            minY = y0;
            maxX = x1;
            maxY = y1;
            any = true;
            return;
        }
        minX = std::min(minX, x0);
        minY = std::min(minY, y0);
        maxX = std::max(maxX, x1);
        maxY = std::max(maxY, y1);
    }
};

}  // namespace dab_placer_detail

inline DabPlacer::TriangleStreams::TriangleStreams(VertexArrayPool* pool, int maxCopies) {
    pool->reservePositions(maxCopies * 18);
    pool->reserveTexCoords(maxCopies * 12);
    pool->reserveTexOffsets(maxCopies * 6);
    pool->reserveHalfLineWidths(maxCopies * 6);
    positions = pool->positions();
    texCoords = pool->texCoords();
    texOffsets = pool->texOffsets();
    halfWidths = pool->halfLineWidths();
}

inline void DabPlacer::TriangleStreams::write(int copy, const float* x, const float* y, float flow,
                                              float texOffset, float half) {
    using dab_placer_detail::kDabTexCoords;
    static const int kOrder[6] = {0, 1, 2, 2, 1, 3};
    float* pos = positions + size_t(copy) * 18;
    for (int v = 0; v < 6; ++v) {
        pos[v * 3] = x[kOrder[v]];
        pos[v * 3 + 1] = y[kOrder[v]];
        pos[v * 3 + 2] = flow;
    }
    std::copy(kDabTexCoords, kDabTexCoords + 12, texCoords + size_t(copy) * 12);
    std::fill(texOffsets + size_t(copy) * 6, texOffsets + size_t(copy) * 6 + 6, texOffset);
    std::fill(halfWidths + size_t(copy) * 6, halfWidths + size_t(copy) * 6 + 6, half);
}

inline DabPlacer::CornerStream::CornerStream(VertexArrayPool* pool, int maxCopies) {
    pool->reserveDabCorners(maxCopies * kFloatsPerCopy);
    corners = pool->dabCorners();
}

inline void DabPlacer::CornerStream::write(int copy, const float* x, const float* y, float flow,
                                           float /*texOffset*/, float half) {
    float* c = corners + size_t(copy) * kFloatsPerCopy;
    for (int k = 0; k < 4; ++k) {
        c[k * 4] = x[k];
        c[k * 4 + 1] = y[k];
        c[k * 4 + 2] = flow;
        c[k * 4 + 3] = half;
    }
}

template <class Layout, class SampleAtFn, class NextRandomFn>
DabPlacer::Result DabPlacer::placeWith(const Params& brush, const Mirror& mirror, float scale,
                                       Stroke& stroke, SampleAtFn&& sampleAt,
                                       NextRandomFn&& nextRandom, VertexArrayPool* pool) {
    using dab_placer_detail::edge;
    using dab_placer_detail::kPi;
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
    Layout out(pool, int(maxCopies));
    int written = 0;
    dab_placer_detail::Span span;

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

            // 9. Copies, in the layout's vertex order.
            out.write(written++, cx, cy, flow, texOffset, half);
            for (int k = 1; k < n; ++k) {  // copy 0 is the dab itself
                float mx[4], my[4];
                for (int c = 0; c < 4; ++c) {
                    mx[c] = cx[c];
                    my[c] = cy[c];
                    mirror.transform(k, n, &mx[c], &my[c]);
                }
                out.write(written++, mx, my, flow, texOffset, half);
            }

            // 10. Area of copy 0.
            const float minX = std::min(std::min(cx[0], cx[1]), std::min(cx[2], cx[3]));
            const float maxX = std::max(std::max(cx[0], cx[1]), std::max(cx[2], cx[3]));
            const float minY = std::min(std::min(cy[0], cy[1]), std::min(cy[2], cy[3]));
            const float maxY = std::max(std::max(cy[0], cy[1]), std::max(cy[2], cy[3]));
            if (span.takes(minX, minY, maxX, maxY)) {
                span.add(minX, minY, maxX, maxY);
            } else {
                result.rect.unite(IntRect(edge(minX, false), edge(minY, false), edge(maxX, true),
                                          edge(maxY, true)));
            }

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
    if (span.any) {
        result.rect.unite(IntRect(edge(span.minX, false), edge(span.minY, false),
                                  edge(span.maxX, true), edge(span.maxY, true)));
    }
    result.copies = written;
    return result;
}
