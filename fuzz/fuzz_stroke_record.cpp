// A stroke record (LineAndBrush, as drafts, documents and room peers carry
// strokes with their brushes) through the stroke smoother, the sampler on the
// largest canvas and the dab placement, batch by batch as the surface draws.
#include <cstdint>
#include <cstdlib>

#include "engine/protobuf/LayerAction.pb.h"
#include "engine/render/dab_placer.h"
#include "engine/render/paint_surface.h"
#include "engine/render/stroke_sampler.h"
#include "engine/render/stroke_smoother.h"
#include "engine/render/vertex_array_pool.h"

namespace {

// Passed as both width and height to setCanvasBounds, so every input is sampled against the same
// square bounds.
constexpr int kCanvasSide = 6000;  // the largest canvas

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    LineAndBrush record;
    // ParseFromArray takes an int size, and a record with no points is skipped because points(0)
    // is read unconditionally further down.
    if (!record.ParseFromArray(data, int(size)) || record.line().points_size() == 0) {
        return 0;
    }
    const DrawLine& line = record.line();
    const Brush& brush = record.brush();

    DrawLine smoothed = line;
    // The smoother runs over a copy of the line, with the unchanged record passed as its last
    // argument.
    StrokeSmoother::smooth(true, line.ver(), &smoothed, &line);

    // Static, so the sampler outlives each input: it is given bounds, reset and re-seeded before
    // moveTo on every call. Being static is also what lets the capture-less lambdas passed to
    // place reach it.
    static StrokeSampler sampler;
    sampler.setCanvasBounds(kCanvasSide, kCanvasSide);
    sampler.reset();
    sampler.setRandomSeed(line.randomseed(), brush.usetexoffset());
    const DrawPoint& first = line.points(0);
    sampler.moveTo(first.x(), first.y(), first.pressure(), 1);
    const int lineType = line.linetype();
    // Line types from LINE to ELLIPSE inclusive are shapes; then every later point goes to shapeTo
    // and none to quadTo or lineTo.
    const bool shape = lineType >= DrawLine_LineType_LINE && lineType <= DrawLine_LineType_ELLIPSE;
    for (int i = 1; i < line.points_size(); ++i) {
        const DrawPoint& p = line.points(i);
        if (shape) {
            sampler.shapeTo(brush.ver(), lineType, 1, p.x(), p.y());
        } else if (i + 1 < line.points_size() && (i % 2) == 1 && brush.ver() >= 2) {
            const DrawPoint& end = line.points(++i);
            sampler.quadTo(p.x(), p.y(), end.x(), end.y(), end.pressure(), brush.ver());
        } else {
            sampler.lineTo(p.x(), p.y(), p.pressure());
        }
    }
    // Both the sample count and the allocation must stay within maxStrokeSamples; abort makes the
    // fuzzer report the input.
    if (sampler.count() > sampler.maxStrokeSamples() ||
        sampler.allocated() > sampler.maxStrokeSamples()) {
        std::abort();
    }

    // Static, so its capacity grows over all inputs, and the bound checked at the end holds for
    // the whole run.
    static VertexArrayPool pool;
    DabPlacer::Stroke stroke;
    stroke.end = sampler.end();
    stroke.count = sampler.count();
    stroke.spacing = sampler.spacing();
    stroke.strokeRandom = sampler.strokeRandom();
    const DabPlacer::Params params = PaintSurface::dabParams(brush);
    const DabPlacer::Mirror mirror = PaintSurface::dabMirror(&line.mirror());
    DabPlacer::Result placed;
    // Each place call yields one batch, checked to hold at most kBatchCopies copies; the loop
    // repeats while the result says more remain.
    do {
        placed = DabPlacer::place(
            params, mirror, 1, stroke,
            [](int i) {
                const SamplePoint* p = sampler.pointAt(i);
                // pointAt may return null, and then a default Sample stands for that index.
                return p ? DabPlacer::Sample{p->x, p->y, p->pressure} : DabPlacer::Sample{};
            },
            [] { return sampler.nextRandom(); }, &pool);
        if (placed.copies > DabPlacer::kBatchCopies) {
            std::abort();
        }
    } while (placed.more);
    if (pool.positionsCapacity() > 2 * DabPlacer::kBatchCopies * 18) {
        std::abort();
    }
    return 0;
}
