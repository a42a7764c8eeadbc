#pragma once

#include <QPointF>
#include <vector>

#include "engine/protobuf/DrawModel.pb.h"
#include "foundation/rand48.h"

// One sample of a resampled stroke, in canvas pixels; pressure 0..100.
struct SamplePoint {
    float x = 0.0f;
    float y = 0.0f;
    float pressure = 0.0f;
};

// Turns the points of a stroke into samples one spacing apart along the path
// and generates the outlines of the shape tools. Live painting, replay and the
// brush preview all go through this one class, so a stored stroke (points,
// seed, versions) always yields the same samples: nothing here reads the
// clock, the zoom or the window once the seed is set.
class StrokeSampler {
public:
    // Read and written only by the dab renderer, which carries its position
    // here so that a stroke can be drawn bit by bit while the pointer moves.
    struct DabState {
        int dabCursor = 0;  // index of the sample that received the last dab
        double nextDabDistance = 0.0;
        double distanceSinceDab = 0.0;
        bool hasDab = false;
    };

    // Canvas side assumed until setCanvasBounds is called.
    static constexpr int kDefaultBoundsSide = 16384;
    // Samples per segment that are always allowed, whatever the canvas size.
    static constexpr int kMinSegmentSamples = 1 << 16;
    // Segment budgets one whole stroke may use (see setCanvasBounds).
    static constexpr int kStrokeSegmentBudgets = 4;
    // Samples one stroke may hold at most whatever the canvas; later samples
    // are dropped.
    static constexpr int kMaxStrokeSamples = 1 << 25;

    // The generator starts clock-seeded; strokes call setRandomSeed.
    StrokeSampler();

    void reset();
    void setRandomSeed(qint32 seed, bool drawStrokeRandom);
    void restart(bool reseed);
    float nextRandom();

    // Samples far outside the canvas are never drawn, but a damaged record can
    // put points anywhere. A segment longer than any path that fits in the
    // canvas grown by one canvas on each side is sampled only inside that
    // area (at the positions the whole walk would give), so memory and time
    // stay bounded. The whole stroke is bounded too: many segments, each
    // inside its budget, could otherwise cover the canvas thousands of times
    // over, which no painter's stroke does. Samples beyond
    // maxStrokeSamples() (kStrokeSegmentBudgets segment budgets) are dropped.
    void setCanvasBounds(int width, int height);
    int maxSegmentSamples() const { return maxSegmentSamples_; }
    int maxStrokeSamples() const { return maxStrokeSamples_; }

    // The point at index, or null beyond the allocated list. The pointer is
    // valid until the next append.
    SamplePoint* pointAt(int index);
    const SamplePoint* pointAt(int index) const;
    void reserve(int n);
    int appendPoint(float x, float y, float pressure);

    void moveTo(float x, float y, float pressure, int phase);
    void lineTo(float x, float y, float pressure);
    void lineToFull(float x, float y) { lineTo(x, y, 100.0f); }
    void quadTo(float controlX, float controlY, float endX, float endY, float endPressure,
                int version);
    static float quadLength(float x0, float cx, float ex, float y0, float cy, float ey);
    void shapeTo(int brushVersion, int lineType, int phase, float x, float y);
    void rectTo(float x, float y);
    void ellipseTo(int brushVersion, float x, float y);

    int count() const { return count_; }
    int end() const { return end_; }
    int allocated() const { return int(points_.size()); }
    float lastX() const { return lastX_; }
    float lastY() const { return lastY_; }
    float lastPressure() const { return lastPressure_; }
    double spacing() const { return spacing_; }
    double carried() const { return carried_; }
    int phase() const { return phase_; }
    int shapeType() const { return shapeType_; }
    QPointF anchor() const { return anchor_; }
    QPointF pendingEnd() const { return pendingEnd_; }
    qint32 seed() const { return seed_; }
    float strokeRandom() const { return strokeRandom_; }
    DabState& dabState() { return dab_; }
    const DabState& dabState() const { return dab_; }

private:
    void appendSample(double x, double y, double pressure);
    bool full() const { return count_ >= maxStrokeSamples_; }
    void skipTo(float x, float y, float pressure);
    bool reserveSegment(double length);
    void lineToFarAway(float x, float y, float pressure, double length);
    void quadToFarAway(float cx, float cy, float ex, float ey, float pEnd, double length);
    void ellipseFloat(float ax, float ay, float x, float y);
    void ellipseInteger(float ax, float ay, float x, float y);

    std::vector<SamplePoint> points_;
    int count_ = 0;
    int end_ = 0;
    float lastX_ = 0.0f;
    float lastY_ = 0.0f;
    float lastPressure_ = 0.0f;
    double spacing_ = 1.0;
    double carried_ = 0.0;
    int phase_ = 1;
    int shapeType_ = 0;
    QPointF anchor_;
    QPointF pendingEnd_;
    qint32 seed_ = 0;
    Rand48 generator_;
    float strokeRandom_ = 0.0f;
    DabState dab_;
    // Only used while an ellipse is generated; kept to reuse their storage.
    std::vector<SamplePoint> quadrants_[4];

    // Sampling area: the canvas grown by one canvas on each side.
    double regionLeft_ = 0.0;
    double regionTop_ = 0.0;
    double regionRight_ = 0.0;
    double regionBottom_ = 0.0;
    int maxSegmentSamples_ = kMinSegmentSamples;
    int maxStrokeSamples_ = kStrokeSegmentBudgets * kMinSegmentSamples;
};
