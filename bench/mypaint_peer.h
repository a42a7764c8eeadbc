#pragma once

#include <QPointF>
#include <vector>

struct MyPaintBrush;
struct MyPaintFixedTiledSurface;
struct MyPaintSurface;

// libmypaint drawing the benchmark's stroke on a tiled surface of its own, fed
// as a painting program feeds it: one stroke_to per input event, each inside
// its own begin/end of the surface (or one begin/end per displayed frame).
// Counts the dabs the brush places.
class MyPaintPeer {
public:
    // A round brush of the radius, hardness and per-dab opacity, a dab every
    // quarter radius, on a side x side surface.
    MyPaintPeer(int side, float radius, float hardness, float opacity);
    ~MyPaintPeer();

    MyPaintPeer(const MyPaintPeer&) = delete;
    MyPaintPeer& operator=(const MyPaintPeer&) = delete;

    // Draws the whole stroke through the points and returns its dab count;
    // the surface is updated (one begin/end) once per `eventsPerFrame` points.
    long drawStroke(const std::vector<QPointF>& points, int eventsPerFrame = 1);

private:
    static int countingDrawDab(MyPaintSurface* self, float x, float y, float radius, float r,
                               float g, float b, float opaque, float hardness, float alphaEraser,
                               float aspectRatio, float angle, float lockAlpha, float colorize);

    MyPaintBrush* brush_ = nullptr;
    MyPaintFixedTiledSurface* fixed_ = nullptr;
    MyPaintSurface* surface_ = nullptr;
};
