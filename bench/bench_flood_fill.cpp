// Time of one paint-bucket fill on a 4096 x 4096 layer: the background
// around a pattern of closed outlines (rings and squares, anti-aliased), and
// an empty layer for comparison.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/render/flood_fill.h"

namespace {

constexpr int kSide = 4096;

constexpr quint32 rgba(int r, int g, int b, int a) {
    return quint32(r) | quint32(g) << 8 | quint32(b) << 16 | quint32(a) << 24;
}

// Premultiplied dark ink with the given coverage, over nothing.
quint32 ink(float coverage) {
    const int a = int(std::clamp(coverage, 0.0f, 1.0f) * 255.0f);
    return rgba(20 * a / 255, 30 * a / 255, 40 * a / 255, a);
}

std::vector<quint32> drawPattern() {
    std::vector<quint32> px(size_t(kSide) * kSide, rgba(0, 0, 0, 0));
    auto plot = [&px](int x, int y, float coverage) {
        if (x < 0 || y < 0 || x >= kSide || y >= kSide) {
            return;
        }
        quint32& p = px[size_t(y) * kSide + x];
        if (int(p >> 24) < int(coverage * 255.0f)) {
            p = ink(coverage);
        }
    };
    // A 24 x 24 grid of cells, each with a ring or a square outline 3 px
    // wide and a soft one-pixel rim, some shapes nested.
    const int cell = kSide / 24;
    for (int gy = 0; gy < 24; ++gy) {
        for (int gx = 0; gx < 24; ++gx) {
            const int cx = gx * cell + cell / 2;
            const int cy = gy * cell + cell / 2;
            const float radius = cell * (0.25f + 0.15f * float((gx * 7 + gy * 3) % 5) / 4.0f);
            const bool ring = (gx + gy) % 2 == 0;
            for (int y = cy - cell / 2; y < cy + cell / 2; ++y) {
                for (int x = cx - cell / 2; x < cx + cell / 2; ++x) {
                    const float dx = float(x - cx), dy = float(y - cy);
                    const float d = ring ? std::sqrt(dx * dx + dy * dy)
                                         : std::max(std::fabs(dx), std::fabs(dy));
                    const float edge = std::fabs(d - radius);
                    plot(x, y, 2.5f - edge);
                    if ((gx * gy) % 3 == 0) {
                        plot(x, y, 2.0f - std::fabs(d - radius * 0.5f));
                    }
                }
            }
        }
    }
    return px;
}

void runFill(benchmark::State& st, const std::vector<quint32>& sample) {
    std::vector<quint32> target(sample);
    const quint32 fill = rgba(200, 40, 40, 255);
    for (auto _ : st) {
        FloodFill f(sample[0], fill, kSide, kSide, 0, 0, kSide, kSide, 3);
        f.setTolerance(10);
        const FloodFill::Rect& r = f.fill(sample.data(), target.data(), 0, 0, true, kSide * kSide);
        benchmark::DoNotOptimize(r.right);
    }
    st.SetItemsProcessed(qint64(st.iterations()) * kSide * kSide);
    st.SetLabel("items = pixels of the layer");
}

void BM_FloodFillAroundShapes(benchmark::State& st) {
    static const std::vector<quint32> pattern = drawPattern();
    runFill(st, pattern);
}
BENCHMARK(BM_FloodFillAroundShapes)->Unit(benchmark::kMillisecond);

void BM_FloodFillEmptyLayer(benchmark::State& st) {
    static const std::vector<quint32> empty(size_t(kSide) * kSide, rgba(0, 0, 0, 0));
    runFill(st, empty);
}
BENCHMARK(BM_FloodFillEmptyLayer)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
