#pragma once

#include <QString>
#include <functional>

#include "engine/render/int_rect.h"

class VertexArrayPool;

// Decides where the dabs of a stroke fall and writes their vertex streams into
// a VertexArrayPool: samples + brush + the stroke's random generator in,
// positions / texture coordinates / texture offsets / half sides out. Pure CPU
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
        int copies = 0;     // dab copies written (6 vertices each)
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
};
