// Event-to-frame latency of painting: synthesised tablet moves on a
// 4000 x 4000 canvas with 20 layers, each move followed by the frame it
// causes (paintGL, then glFinish). Prints the median and 99th percentile in
// ms for brush radii 16 and 128. Needs a display (xvfb-run -a).

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTabletEvent>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "bench_brush.h"
#include "bench_gl.h"
#include "engine/canvas/compose/layer_compositor.h"
#include "engine/canvas/view/canvas_view.h"
#include "engine/canvas/widget/core_function_widget.h"
#include "engine/canvas/widget/gl_context_guard.h"
#include "engine/protobuf/BrushModel.pb.h"
#include "engine/render/brush_registry.h"
#include "engine/render/vertex_array_pool.h"

namespace {

// With kMoves = 120, each stroke gives 120 timed frames.
constexpr int kSide = 4000;
constexpr int kLayers = 20;
constexpr int kMoves = 120;

std::unique_ptr<CoreFunctionWidget> widget;

// Builds the widget on first use only. It waits up to 200 × 20 ms = 4 s for canvasReady. The layer
// loop starts at 1, so it appends 19 layers while the widget's GL context is current.
// WA_DeleteOnClose is off so the unique_ptr stays the only owner.
CoreFunctionWidget* canvas() {
    if (!widget) {
        widget =
            std::make_unique<CoreFunctionWidget>(ImageDraftParams(kSide, kSide, 300, QString()));
        widget->setAttribute(Qt::WA_DeleteOnClose, false);
        widget->resize(1280, 960);
        widget->show();
        QTest::qWaitForWindowExposed(widget.get());
        for (int i = 0; i < 200 && !widget->canvasReady(); ++i) {
            QTest::qWait(20);
        }
        GlContextGuard guard(widget.get());
        for (int i = 1; i < kLayers; ++i) {
            widget->compositor()->appendNewLayer(0, VertexArrayPool::instance(), QString());
        }
        widget->setZoom(1.0f);
    }
    return widget.get();
}

// The left button is held for press and move and released on release. It is reported as the
// changed button only for press and release. sendEvent delivers synchronously, so the handler has
// finished before frame() draws.
void send(CoreFunctionWidget* c, QEvent::Type type, QPointF p, double pressure) {
    const Qt::MouseButtons held = type == QEvent::TabletRelease ? Qt::NoButton : Qt::LeftButton;
    QTabletEvent e(type, p, c->mapToGlobal(p.toPoint()), QTabletEvent::Stylus, QTabletEvent::Pen,
                   pressure, 0, 0, 0, 0, 0, Qt::NoModifier, 1,
                   type == QEvent::TabletMove ? Qt::NoButton : Qt::LeftButton, held);
    QApplication::sendEvent(c, &e);
}

// The frame the event causes, drawn into the widget's framebuffer as paintGL
// draws it, and finished.
void frame(CoreFunctionWidget* c) {
    // glFinish blocks until the GPU has finished the frame, so the timed span includes GPU work
    // and not just command submission.
    GlContextGuard guard(c);
    c->drawFrame();
    c->context()->functions()->glFinish();
}

// The benchmark argument is the brush radius. Each iteration draws one stroke from centre −300 to
// +300 in x along one sine period of amplitude 150, with pressure rising from 0.3 to 0.9. For
// example, at i = 60, t = 0.5, so the point is about the centre and pressure is 0.6. The press and
// release frames are drawn but not timed.
void BM_PaintLatency(benchmark::State& state) {
    const int radius = int(state.range(0));
    CoreFunctionWidget* c = canvas();
    Brush brush = benchBrush(radius);
    BrushRegistry::instance()->setMemberBrush(0, &brush);
    c->setWorkMode(0);
    std::vector<double> ms;
    for (auto _ : state) {
        // Cleared per stroke, so the statistics describe the last stroke; Iterations(1) makes that
        // the only one.
        ms.clear();
        const QPointF centre(c->width() / 2.0, c->height() / 2.0);
        send(c, QEvent::TabletPress, centre + QPointF(-300, 0), 0.5);
        frame(c);
        for (int i = 1; i <= kMoves; ++i) {
            const double t = double(i) / kMoves;
            const QPointF p = centre + QPointF(-300 + 600 * t, 150 * std::sin(t * 6.283));
            QElapsedTimer timer;
            timer.start();
            send(c, QEvent::TabletMove, p, 0.3 + 0.6 * t);
            frame(c);
            ms.push_back(timer.nsecsElapsed() / 1e6);
        }
        send(c, QEvent::TabletRelease, centre + QPointF(300, 0), 0.3);
        frame(c);
    }
    std::sort(ms.begin(), ms.end());
    state.counters["median_ms"] = ms[ms.size() / 2];
    // With 120 samples, ceil(118.8) − 1 = 118, which is the second-largest value. The median index
    // is 60.
    state.counters["p99_ms"] = ms[std::min(ms.size() - 1, size_t(std::ceil(ms.size() * 0.99)) - 1)];
    state.counters["moves"] = double(ms.size());
    state.counters["strokes"] = double(c->submittedStrokes());
    // The registry was given the address of a local Brush, so it is cleared before that object
    // goes out of scope.
    BrushRegistry::instance()->setMemberBrush(0, nullptr);
}

BENCHMARK(BM_PaintLatency)->Arg(16)->Arg(128)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    useBenchGlFormat();
    // Qt requires this attribute and the default surface format to be set before the QApplication
    // is constructed.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    // The canvas widget must be destroyed while the QApplication still exists.
    widget.reset();
    return 0;
}
