// The warp transform recomputes its whole grid on every render: grid points
// times 16 control points through the moving-least-squares deformation.
// Reports grid points per second and the time of one grid update.

#include <benchmark/benchmark.h>

#include "engine/canvas/deform/all_img_deformation.h"
#include "engine/canvas/view/canvas_view.h"
#include "engine/protobuf/LayerAction.pb.h"

namespace {

void BM_WarpGridUpdate(benchmark::State& state) {
    const float side = float(state.range(0));
    CanvasView view;
    view.setSizes(int(side), int(side), int(side), int(side), 0, 0, false);
    view.resetView(1, false);
    DeformationParams params;
    params.set_right(side);
    params.set_bottom(side);
    params.set_canvasw(side);
    params.set_canvash(side);
    params.set_bmw(side);
    params.set_bmh(side);
    params.set_type(Deformation);
    AllImgDeformation warp(&view, nullptr);
    warp.setup(nullptr, 15.0f, params);
    // One inner point dragged, as during a warp.
    warp.press(side / 3, side / 3);
    warp.move(side / 3 + 20, side / 3 + 10);
    warp.release();
    for (auto _ : state) {
        warp.updateVertices();
        benchmark::DoNotOptimize(warp.vertices().data());
    }
    const double points = double(warp.grid().size());
    state.counters["grid_points"] = points;
    state.counters["points_per_s"] =
        benchmark::Counter(points, benchmark::Counter::kIsIterationInvariantRate);
}

}  // namespace

// Bitmaps of 1000 and 4000 pixels: about 40 cells along the side either way.
BENCHMARK(BM_WarpGridUpdate)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
