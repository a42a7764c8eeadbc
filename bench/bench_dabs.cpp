// Dab throughput of the brush pass: one fixed curved stroke of about 20,000
// dabs (spacing a quarter of the radius, hardness 0.8, flow 0.5, no texture)
// into a 2048 x 2048 stroke buffer, fed one input event (about 6 pixels of
// path) at a time as a live stroke is, for dab radii 4, 16, 64 and 256 pixels.
// BM_StrokeDabsPerFrame models the canvas as it paints: input events come
// about 120 times a second (the rate the libmypaint side is fed at) and the
// screen shows 60 frames a second, so the canvas draws the dabs of two events
// in one pass when it composes a frame; libmypaint likewise updates its
// surface once per frame (one begin/end around two events).
// Each stroke ends with glFinish; one untimed stroke of each side comes first,
// so neither the first use of a buffer nor shader compilation is counted.
// Where libmypaint was found, it draws the same curve with the same hardness,
// opacity and spacing in the same iteration, one begin/end of its surface per
// event, and each line prints both figures and zov's figure divided by
// libmypaint's ("ratio").
// Needs a display with OpenGL: run it under xvfb-run.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

#include "bench_brush.h"
#include "engine/protobuf/BrushModel.pb.h"
#include "engine/render/dab_placer.h"
#include "engine/render/paint_surface.h"
#include "engine/render/stroke_sampler.h"
#include "engine/render/vertex_array_pool.h"
#include "tests/engine/render/canvas_view_fixture.h"
#include "tests/engine/render/gl_fixture.h"

#ifdef ZOV_HAVE_MYPAINT
#include "bench/mypaint_peer.h"
#endif

namespace {

constexpr int kSide = 2048;
constexpr int kTargetDabs = 20000;
// Input events per displayed frame: 120 events a second on a 60 Hz screen.
constexpr int kEventsPerFrame = 2;

GlFixture* gl = nullptr;

// Input points of a wandering curve inside the buffer, about 6 pixels apart,
// long enough for kTargetDabs dabs at this radius.
std::vector<QPointF> curve(int radius) {
    const double length = kTargetDabs * std::max(1.0, 0.25 * radius);
    std::vector<QPointF> pts;
    double walked = 0, t = 0;
    QPointF last(1024 + 900 * std::sin(0.0), 1024 + 900 * std::cos(0.0));
    pts.push_back(last);
    while (walked < length) {
        t += 0.0005;
        const QPointF p(1024 + 700 * std::sin(t) + 200 * std::sin(7.3 * t),
                        1024 + 700 * std::cos(1.3 * t) + 200 * std::cos(5.1 * t));
        const double d = std::hypot(p.x() - last.x(), p.y() - last.y());
        if (d >= 6) {
            walked += d;
            pts.push_back(p);
            last = p;
        }
    }
    return pts;
}

void feed(StrokeSampler* sampler, const std::vector<QPointF>& pts, size_t i) {
    if (i == 0) {
        sampler->reset();
        sampler->setRandomSeed(99, false);
        sampler->moveTo(float(pts[0].x()), float(pts[0].y()), 100, 1);
    } else {
        sampler->lineTo(float(pts[i].x()), float(pts[i].y()), 100);
    }
}

// The dabs the stroke places (the pure walk, no GL).
int countDabs(const Brush& brush, const std::vector<QPointF>& pts) {
    StrokeSampler sampler;
    for (size_t i = 0; i < pts.size(); ++i) {
        feed(&sampler, pts, i);
    }
    VertexArrayPool pool;
    DabPlacer::Stroke stroke;
    stroke.end = sampler.end();
    stroke.count = sampler.count();
    const DabPlacer::Params params = PaintSurface::dabParams(brush);
    return DabPlacer::place(
               params, {}, 1, stroke,
               [&](int i) {
                   const SamplePoint* p = sampler.pointAt(i);
                   return DabPlacer::Sample{p->x, p->y, p->pressure};
               },
               [&] { return sampler.nextRandom(); }, &pool)
        .copies;
}

// The stroke fed one input event at a time, as a live stroke is, its dabs
// drawn after every `eventsPerDraw` events and after the last.
[[gnu::noinline]] void paintStroke(PaintSurface* surface, StrokeSampler* sampler,
                                   const Brush& brush, const std::vector<QPointF>& pts,
                                   int eventsPerDraw) {
    for (size_t i = 0; i < pts.size(); ++i) {
        feed(sampler, pts, i);
        if ((i + 1) % size_t(eventsPerDraw) == 0 || i + 1 == pts.size()) {
            surface->drawStroke(sampler, &brush, QString(), 1, nullptr);
        }
    }
}

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void strokeDabs(benchmark::State& st, int eventsPerFrame) {
    const int radius = int(st.range(0));
    const Brush brush = benchBrush(radius);
    const std::vector<QPointF> pts = curve(radius);
    const int dabs = countDabs(brush, pts);
    auto view = canvasViewOf(kSide, kSide);
    PaintSurface surface(view.get(), nullptr, nullptr, VertexArrayPool::instance());
    surface.setSize(kSide, kSide);
    StrokeSampler sampler;
    QOpenGLFunctions* f = gl->gl();
#ifdef ZOV_HAVE_MYPAINT
    MyPaintPeer peer(kSide, float(radius), brush.hardness(), brush.brushflow());
    double peerSeconds = 0;
    long peerDabs = 0;
#endif
    // One stroke of each before timing: the first use of the stroke buffer
    // makes its storage and the driver compiles its shaders, and libmypaint's
    // surface is made before its timing starts too.
    paintStroke(&surface, &sampler, brush, pts, eventsPerFrame);
    f->glFinish();
#ifdef ZOV_HAVE_MYPAINT
    peer.drawStroke(pts, eventsPerFrame);
#endif
    double zovSeconds = 0;
    for (auto _ : st) {
        surface.clear(nullptr, true, true);
        f->glFinish();
        const auto start = std::chrono::steady_clock::now();
        paintStroke(&surface, &sampler, brush, pts, eventsPerFrame);
        f->glFinish();
        zovSeconds += secondsSince(start);
#ifdef ZOV_HAVE_MYPAINT
        const auto peerStart = std::chrono::steady_clock::now();
        peerDabs += peer.drawStroke(pts, eventsPerFrame);
        peerSeconds += secondsSince(peerStart);
#endif
    }
    const double zovRate = double(dabs) * double(st.iterations()) / zovSeconds;
    st.counters["dabs"] = dabs;
    // Dabs rendered per second of wall time, each side timed on its own.
    st.counters["dabs/s"] = zovRate;
#ifdef ZOV_HAVE_MYPAINT
    const double peerRate = double(peerDabs) / peerSeconds;
    st.counters["mypaint_dabs"] = double(peerDabs) / double(st.iterations());
    st.counters["mypaint_dabs/s"] = peerRate;
    st.counters["ratio"] = zovRate / peerRate;
    st.SetLabel("time = ms per iteration (both strokes)");
#else
    st.SetLabel("time = ms per stroke; libmypaint not found, no peer figures");
#endif
}
// Dabs drawn after every input event.
void BM_StrokeDabs(benchmark::State& st) {
    strokeDabs(st, 1);
}
// Dabs drawn once per displayed frame, as the canvas does.
void BM_StrokeDabsPerFrame(benchmark::State& st) {
    strokeDabs(st, kEventsPerFrame);
}
BENCHMARK(BM_StrokeDabs)
    ->ArgName("radius")
    ->Arg(4)
    ->Arg(16)
    ->Arg(64)
    ->Arg(256)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_StrokeDabsPerFrame)
    ->ArgName("radius")
    ->Arg(4)
    ->Arg(16)
    ->Arg(64)
    ->Arg(256)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    GlFixture fixture;
    if (!fixture.create()) {
        fprintf(stderr, "bench_dabs: no OpenGL 3.0 context (run it under xvfb-run)\n");
        return 1;
    }
    gl = &fixture;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    fixture.destroy();
    return 0;
}
