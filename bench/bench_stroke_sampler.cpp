// Samples per second of the stroke sampler on a long curved stroke, fed the
// way the canvas feeds a live stroke: one quadratic segment per input point.
#include <benchmark/benchmark.h>

#include <cmath>

#include "engine/render/stroke_sampler.h"

namespace {

// A spiral of 4000 input points, about 184 000 samples.
void drawSpiral(StrokeSampler& s, int version) {
    s.reset();
    s.setRandomSeed(987654321, true);
    s.moveTo(2048.0f, 2048.0f, 20.0f, 1);
    float px = 2048.0f, py = 2048.0f;
    for (int i = 1; i <= 4000; ++i) {
        const float a = i * 0.05f;
        const float r = 20.0f + i * 0.45f;
        const float x = 2048.0f + r * std::cos(a);
        const float y = 2048.0f + r * std::sin(a);
        // The canvas uses the previous input point as the control point and
        // the midpoint to the next one as the end.
        s.quadTo(px, py, (px + x) * 0.5f, (py + y) * 0.5f, 20.0f + (i % 80), version);
        px = x;
        py = y;
    }
}

void BM_SampleCurvedStroke(benchmark::State& st) {
    const int version = int(st.range(0));
    StrokeSampler s;
    s.setCanvasBounds(4096, 4096);
    qint64 samples = 0;
    for (auto _ : st) {
        drawSpiral(s, version);
        samples += s.count();
        benchmark::DoNotOptimize(s.pointAt(s.count() - 1));
    }
    st.SetItemsProcessed(samples);
    st.SetLabel("items = samples");
}
BENCHMARK(BM_SampleCurvedStroke)->Arg(6)->Arg(1)->ArgName("version")->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
