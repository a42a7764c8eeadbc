/*
 * Drives libmypaint with one configured brush on a fixed tiled surface and counts the dabs a
 * stroke produces. The constructor saves the surface's dab function and puts countingDrawDab in
 * its place; countingDrawDab adds to a file-wide counter and forwards to the saved function.
 * drawStroke zeroes the counter, feeds the points as timed events in begin/end groups and returns
 * the count.
 */
#include "bench/mypaint_peer.h"

#include <cmath>

extern "C" {
#include <mypaint-brush.h>
#include <mypaint-fixed-tiled-surface.h>
}

namespace {

// The surface's own dab function, wrapped by the counting one.
MyPaintSurfaceDrawDabFunction gDrawDab = nullptr;
// Zeroed by each drawStroke; the callback receives only the surface, so the count is kept here.
long gDabs = 0;

// Input events of a painting program about 120 times a second.
constexpr double kEventSeconds = 1.0 / 120.0;

}  // namespace

MyPaintPeer::MyPaintPeer(int side, float radius, float hardness, float opacity) {
    fixed_ = mypaint_fixed_tiled_surface_new(side, side);
    surface_ = mypaint_fixed_tiled_surface_interface(fixed_);
    gDrawDab = surface_->draw_dab;
    surface_->draw_dab = &MyPaintPeer::countingDrawDab;

    brush_ = mypaint_brush_new();
    mypaint_brush_from_defaults(brush_);
    // The brush takes the radius as a natural log: radius 8 gives about 2.08.
    mypaint_brush_set_base_value(brush_, MYPAINT_BRUSH_SETTING_RADIUS_LOGARITHMIC,
                                 std::log(radius));
    mypaint_brush_set_base_value(brush_, MYPAINT_BRUSH_SETTING_HARDNESS, hardness);
    mypaint_brush_set_base_value(brush_, MYPAINT_BRUSH_SETTING_OPAQUE, opacity);
    // Every dab at the given opacity (no pressure curve, no compensation for
    // how densely the dabs overlap), as the other side draws them.
    mypaint_brush_set_base_value(brush_, MYPAINT_BRUSH_SETTING_OPAQUE_MULTIPLY, 1.0f);
    mypaint_brush_set_mapping_n(brush_, MYPAINT_BRUSH_SETTING_OPAQUE_MULTIPLY,
                                MYPAINT_BRUSH_INPUT_PRESSURE, 0);
    mypaint_brush_set_base_value(brush_, MYPAINT_BRUSH_SETTING_OPAQUE_LINEARIZE, 0.0f);
    // Spacing depends on the actual radius alone; with the other spacing inputs and slow tracking
    // at 0, dabs follow only the distance moved.
    mypaint_brush_set_base_value(brush_, MYPAINT_BRUSH_SETTING_DABS_PER_ACTUAL_RADIUS, 4.0f);
    mypaint_brush_set_base_value(brush_, MYPAINT_BRUSH_SETTING_DABS_PER_BASIC_RADIUS, 0.0f);
    mypaint_brush_set_base_value(brush_, MYPAINT_BRUSH_SETTING_DABS_PER_SECOND, 0.0f);
    mypaint_brush_set_base_value(brush_, MYPAINT_BRUSH_SETTING_SLOW_TRACKING, 0.0f);
    mypaint_brush_set_base_value(brush_, MYPAINT_BRUSH_SETTING_COLOR_H, 0.6f);
    mypaint_brush_set_base_value(brush_, MYPAINT_BRUSH_SETTING_COLOR_S, 0.75f);
    mypaint_brush_set_base_value(brush_, MYPAINT_BRUSH_SETTING_COLOR_V, 0.75f);
}

MyPaintPeer::~MyPaintPeer() {
    mypaint_brush_unref(brush_);
    mypaint_surface_unref(surface_);
}

// Static so that its address fits the surface's C function pointer.
int MyPaintPeer::countingDrawDab(MyPaintSurface* self, float x, float y, float radius, float r,
                                 float g, float b, float opaque, float hardness, float alphaEraser,
                                 float aspectRatio, float angle, float lockAlpha, float colorize) {
    ++gDabs;
    return gDrawDab(self, x, y, radius, r, g, b, opaque, hardness, alphaEraser, aspectRatio, angle,
                    lockAlpha, colorize);
}

long MyPaintPeer::drawStroke(const std::vector<QPointF>& points, int eventsPerFrame) {
    gDabs = 0;
    mypaint_brush_reset(brush_);
    mypaint_brush_new_stroke(brush_);
    // An eventsPerFrame below 1 counts as 1, which gives one begin/end per point.
    const size_t perFrame = size_t(eventsPerFrame > 1 ? eventsPerFrame : 1);
    for (size_t i = 0; i < points.size(); ++i) {
        if (i % perFrame == 0) {
            mypaint_surface_begin_atomic(surface_);
        }
        const QPointF& p = points[i];
        // Pressure 1, no tilt, and a fixed 1/120-second step per event.
        mypaint_brush_stroke_to(brush_, surface_, float(p.x()), float(p.y()), 1.0f, 0, 0,
                                kEventSeconds);
        // With 5 points at 2 per frame, the groups are 0-1, 2-3 and 4, so each begin meets its
        // end.
        if ((i + 1) % perFrame == 0 || i + 1 == points.size()) {
            MyPaintRectangle roi;
            mypaint_surface_end_atomic(surface_, &roi);
        }
    }
    // An empty point list returns 0.
    return gDabs;
}
