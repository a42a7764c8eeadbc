/*
 * Turns one recorded point of a freehand stroke into at most one sampler call, following the
 * version table in the header. of picks a line, a quad or nothing from the point, its predecessor
 * and the line's version, and applyTo feeds that to the sampler.
 */
#include "engine/history/replay_stroke_segment.h"

#include "engine/protobuf/DrawModel.pb.h"
#include "engine/render/stroke_sampler.h"

// For example, with points (0,0), (4,2), (8,8), (9,9) at version 6, index 2 is a middle point. It
// gives a quad with control (4,2) to the midpoint (6,5), at the mean of both pressures.
ReplaySegment ReplaySegment::of(const DrawLine& line, int index) {
    ReplaySegment s;
    const int n = line.points_size();
    if (index < 1 || index >= n) {
        return s;
    }
    const int ver = line.ver();
    const DrawPoint& p = line.points(index - 1);
    const DrawPoint& c = line.points(index);
    const float mx = (p.x() + c.x()) / 2;
    const float my = (p.y() + c.y()) / 2;
    const float meanPressure = (p.pressure() + c.pressure()) / 2;
    auto toLine = [&s](float x, float y, float pressure) {
        s.kind = Line;
        s.x = x;
        s.y = y;
        s.pressure = pressure;
    };
    auto quad = [&s, &p](float x, float y, float pressure) {
        s.kind = Quad;
        s.controlX = p.x();
        s.controlY = p.y();
        s.x = x;
        s.y = y;
        s.pressure = pressure;
    };
    // Index 1 is tested before the last-point case, so in a two-point stroke the second point
    // follows the first-point rule.
    if (index == 1) {
        if (ver <= 2) {
            toLine(mx, my, c.pressure());
        }
    } else if (index == n - 1) {
        if (ver <= 3) {
            toLine(c.x(), c.y(), c.pressure());
        } else {
            quad(c.x(), c.y(), c.pressure());
        }
    } else {
        quad(mx, my, ver >= 6 ? meanPressure : c.pressure());
    }
    return s;
}

void ReplaySegment::applyTo(StrokeSampler& sampler, int version) const {
    switch (kind) {
        case Line:
            sampler.lineTo(x, y, pressure);
            break;
        case Quad:
            sampler.quadTo(controlX, controlY, x, y, pressure, version);
            break;
        case None:
            break;
    }
}
