#pragma once

#include <QtGlobal>
#include <vector>

// The paint bucket on the CPU. Buffers are 32-bit pixels, rows of `width`
// one after another in GL order (bottom row first), bytes R, G, B, A in
// memory. The connected area of pixels within the tolerance of the seed
// colour gets the fill colour; the first failing pixel at each border gets
// the fill colour underneath it (the edge blend), which smooths the seam
// against anti-aliased outlines. Scan lines with a breadth-first span queue,
// one mask byte per pixel, no recursion.
class FloodFill {
public:
    struct Rect {
        int left = 0;
        int top = 0;
        int right = 0;
        int bottom = 0;
    };

    // minX..maxX and minY..maxY limit the fill (maximums exclusive); they are
    // cut to the buffer. `edgeMode` is the fill record's version.
    FloodFill(quint32 seedColor, quint32 fillColor, int width, int height, int minX, int minY,
              int maxX, int maxY, int edgeMode);

    void setTolerance(int tolerance);

    // Fills from the seed (x, y) in buffer coordinates and returns the
    // changed area grown by 2 pixels, clamped to the limits, with rows turned
    // top-down (y = height - buffer row). `pixelCount` is the size of both
    // buffers and must be at least width * height.
    //
    // A seed exactly on the far edge (x == maxX or y == maxY, which a click on
    // the canvas's right or top border gives) is moved onto the last pixel;
    // any other seed outside the limits, or too small a buffer, fills nothing
    // and answers the empty rectangle (0, 0, 0, 0).
    const Rect& fill(const quint32* sample, quint32* target, int x, int y, bool sampleSeparately,
                     int pixelCount);

    bool withinTolerance(const quint32* pixels, int index) const;
    static quint32 blendColor(quint32 pixel, quint32 fillColor);
    void fillSpan(const quint32* sample, quint32* target, int x, int y, bool sampleSeparately);

    // The seed correction fill() applies, for callers that read the seed
    // colour before they construct the fill: false when the seed is refused.
    static bool clampSeed(int* x, int* y, int minX, int minY, int maxX, int maxY);

private:
    struct Span {
        int x0;
        int x1;
        int y;
    };

    bool passes(quint32 pixel) const;
    void makeEdge(const quint32* sample, quint32* target, int index, bool sampleSeparately);

    int tolerance_[4] = {0, 0, 0, 0};
    bool exactPasses_ = true;
    quint32 seedColor_;
    quint32 fillColor_;
    int seed_[4];  // alpha-weighted channels 0..2, then alpha
    int width_;
    int height_;
    int minX_;
    int minY_;
    int maxX_;
    int maxY_;
    int edgeMode_;
    std::vector<quint8> visited_;
    std::vector<Span> queue_;
    size_t queueHead_ = 0;
    Rect bounds_;
};
