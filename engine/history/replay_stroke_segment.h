#pragma once

class DrawLine;
class StrokeSampler;

// The sampler call that redraws point `index` (>= 1) of a recorded freehand
// stroke. Strokes recorded under older smoothing rules keep them: the line's
// version picks the rule (version 6 and above is the smoothing of live input).
//
//   index              ver <= 2          ver 3        ver 4, 5        ver >= 6
//   1                  line to m, pc     nothing      nothing         nothing
//   middle             quad p -> m, pc   same         same            quad p -> m, (pp + pc) / 2
//   last (index >= 2)  line to c, pc     line to c    quad p -> c     quad p -> c, pc
//
// p is the previous point, c this one, m their midpoint; the rule for index 1
// holds even when it is the last point. Live input draws nothing at its first
// move (the first curve starts at the press point), so neither does the
// replay of a version 6 stroke: a replayed stroke matches the painted one.
struct ReplaySegment {
    enum Kind { None, Line, Quad };
    Kind kind = None;
    float controlX = 0;
    float controlY = 0;
    float x = 0;
    float y = 0;
    float pressure = 0;

    // Index outside 1 .. points - 1 gives None.
    static ReplaySegment of(const DrawLine& line, int index);
    // Feeds the segment to the sampler (quads with the line's version).
    void applyTo(StrokeSampler& sampler, int version) const;
};
