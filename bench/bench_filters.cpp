// GPU time of the filters on a 4096 x 4096 surface: the Gaussian blur as a
// record applies it (blurStep 7, the dialog's preset, and 15, the largest:
// 8 and 16 two-direction passes), emboss, invert, mosaic (cells of 10
// pixels, the preset), the glow (spread 5 and 20) and dispersion (15). Each run ends with glFinish;
// the time column is ms per filter. Beside each figure: floor_ms, a memcpy of the surface's bytes
// (4096 x 4096 RGBA, 64 MiB) measured in the same run, and ratio = filter /
// floor; the blur also gives pass_ms and pass_ratio, one two-direction pass
// against the same floor. Needs a display with OpenGL: run it under xvfb-run.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QSurfaceFormat>
#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/protobuf/LayerAction.pb.h"
#include "engine/render/filters/filter_math.h"
#include "engine/render/filters/filter_renderer.h"
#include "engine/render/paint_surface.h"
#include "engine/render/vertex_array_pool.h"
#include "tests/engine/render/canvas_view_fixture.h"

namespace {

constexpr int kSide = 4096;

// The context of the GPU part: the program's format, in the share group of
// the dialog part's canvases. The filter programs are made once, in the
// first context that runs a filter; made in a context outside the group they
// would be no program at all in the canvases, whose previews would then time
// an empty pass.
class SharedGl {
public:
    bool create() {
        QSurfaceFormat format;
        format.setVersion(3, 0);
        format.setProfile(QSurfaceFormat::CompatibilityProfile);
        format.setOption(QSurfaceFormat::DeprecatedFunctions);
        format.setAlphaBufferSize(8);
        context_.setFormat(format);
        context_.setShareContext(QOpenGLContext::globalShareContext());
        if (!context_.create()) {
            return false;
        }
        surface_.setFormat(context_.format());
        surface_.create();
        return context_.makeCurrent(&surface_);
    }
    void destroy() { context_.doneCurrent(); }
    QOpenGLFunctions* gl() { return context_.functions(); }

private:
    QOpenGLContext context_;
    QOffscreenSurface surface_;
};

SharedGl* gl = nullptr;

// The view, the renderer and two surfaces, the source holding an opaque
// picture with colour everywhere (so no filter can skip work).
struct Scene {
    std::unique_ptr<CanvasView> view = canvasViewOf(kSide, kSide);
    FilterRenderer renderer{view.get(), nullptr};
    PaintSurface source{view.get(), nullptr, nullptr, VertexArrayPool::instance()};
    PaintSurface temp{view.get(), nullptr, nullptr, VertexArrayPool::instance()};
    // The layer the glow restores the source from.
    PaintSurface layer{view.get(), nullptr, nullptr, VertexArrayPool::instance()};

    Scene() {
        source.setSize(kSide, kSide);
        temp.setSize(kSide, kSide);
        layer.setSize(kSide, kSide);
        uchar* pixels = new uchar[size_t(kSide) * kSide * 4];
        for (int y = 0; y < kSide; ++y) {
            uchar* p = pixels + size_t(y) * kSide * 4;
            for (int x = 0; x < kSide; ++x, p += 4) {
                p[0] = uchar(x * 255 / kSide);
                p[1] = uchar(y * 255 / kSide);
                p[2] = uchar((x ^ y) & 0xff);
                p[3] = 255;
            }
        }
        uchar* copy = new uchar[size_t(kSide) * kSide * 4];
        std::memcpy(copy, pixels, size_t(kSide) * kSide * 4);
        source.writePixels(pixels);
        layer.writePixels(copy);
    }
};

double msSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

// memcpy of one surface's bytes: what a pass that reads and writes every
// pixel once cannot beat.
double floorMs() {
    const size_t bytes = size_t(kSide) * kSide * 4;
    static std::vector<char> src(bytes, 1), dst(bytes, 0);
    const auto start = std::chrono::steady_clock::now();
    std::memcpy(dst.data(), src.data(), bytes);
    benchmark::DoNotOptimize(dst.data());
    return msSince(start);
}

// `passes`: how many passes the filter makes, for pass_ms (0: none given).
template <typename Apply>
void run(benchmark::State& st, Apply apply, int passes = 0) {
    Scene scene;
    QOpenGLFunctions* f = gl->gl();
    // One untimed run first: the software rasterizer compiles a shader
    // variant on first use of each program and sampler state.
    apply(scene);
    f->glFinish();
    double total = 0;
    double floor = 0;
    for (auto _ : st) {
        const auto start = std::chrono::steady_clock::now();
        apply(scene);
        f->glFinish();
        const double ms = msSince(start);
        st.SetIterationTime(ms / 1000.0);
        total += ms;
        floor += floorMs();
    }
    const double n = double(st.iterations());
    st.counters["floor_ms"] = floor / n;
    st.counters["ratio"] = floor > 0 ? total / floor : 0;
    if (passes > 0) {
        st.counters["pass_ms"] = total / n / passes;
        st.counters["pass_ratio"] = floor > 0 ? total / floor / passes : 0;
    }
    st.SetLabel("time = ms per filter");
}

void BM_GaussianBlur(benchmark::State& st) {
    const int passes = FilterMath::blurPassCount(int(st.range(0)));
    run(
        st,
        [passes](Scene& s) {
            for (int i = 0; i < passes; ++i) {
                s.renderer.gaussianBlur(&s.source, &s.temp, 2 * i, 1, i == passes - 1);
            }
        },
        passes);
}
BENCHMARK(BM_GaussianBlur)
    ->ArgName("blurStep")
    ->Arg(7)
    ->Arg(FilterMath::kMaxBlurStep)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(2);

void BM_Emboss(benchmark::State& st) {
    FilterAction_SimpleParams params;
    params.set_strength(1.0f);
    run(st, [&params](Scene& s) { s.renderer.emboss(&s.source, &s.temp, params, kSide, kSide); });
}
BENCHMARK(BM_Emboss)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

void BM_Invert(benchmark::State& st) {
    run(st, [](Scene& s) { s.renderer.opposition(&s.source, &s.temp); });
}
BENCHMARK(BM_Invert)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

void BM_Mosaic(benchmark::State& st) {
    const float cell = float(st.range(0));
    run(st, [cell](Scene& s) { s.renderer.mosaic(&s.source, &s.temp, cell); });
}
BENCHMARK(BM_Mosaic)
    ->ArgName("size")
    ->Arg(10)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);

// The glow at the dialog's smallest and largest spread (6 and 21 blur steps
// of size 1), strength 0.6: bright pass, spread, restore from the layer and
// the additive draw, as the preview runs it.
void BM_Bloom(benchmark::State& st) {
    FilterAction_BloomParams params;
    params.set_lighten(0.6f);
    params.set_spreadten(int(st.range(0)));
    run(st, [&params](Scene& s) { s.renderer.bloom(&s.layer, &s.source, &s.temp, params, false); });
}
BENCHMARK(BM_Bloom)
    ->ArgName("spread")
    ->Arg(5)
    ->Arg(20)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(2);

void BM_Dispersion(benchmark::State& st) {
    run(st, [](Scene& s) {
        s.renderer.dispersion(&s.source, &s.temp, 15.0f, 0.5f, 0.5f, float(kSide), float(kSide));
    });
}
BENCHMARK(BM_Dispersion)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    // The dialog part below shows canvases, which share GL objects as in
    // the program.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    SharedGl fixture;
    if (!fixture.create()) {
        fprintf(stderr, "bench_filters: no OpenGL 3.0 context (run it under xvfb-run)\n");
        return 1;
    }
    gl = &fixture;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    fixture.destroy();
    return 0;
}

// ---- The filter dialog's preview latency -------------------------------------------
//
// On a 4000 x 4000 work with one fully painted layer, shown in a canvas of
// 1280 x 800 (a painter's window), each filter page is opened through
// UIFilterDialog::run. For every slider row of every page, inside the modal
// dialog, the row's slider is pressed, dragged and released at the chosen
// place (at = 50: the middle of the slider, at = 100: its right end, the
// largest value and for the blur and the glow the most work), and the time
// runs from the release until the canvas has drawn and swapped the preview
// frame (glFinish included). Before each timed release an untimed one at
// another place (waited for in the same way) makes the timed one send new
// values. The pages without a slider (亮度转透明度, 反相) preview once as
// the dialog opens: for them the time runs from the menu's call to the
// swapped preview frame. Beside each figure: goal_ms (500), worst_ms (the
// slowest of the runs) and within_goal (1 when worst_ms is at most the
// goal). ms per release, by page and row.

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>

#include "tests/engine/api/work_fixture.h"
#include "ui/dialogs/filter_rules.h"
#include "ui/dialogs/ui_filter_dialog.h"
#include "ui/dialogs/ui_filter_slider_item.h"
#include "ui/kit/modal_answerer.h"
#include "ui/kit/zov_slider.h"

namespace {

constexpr int kWorkSide = 4000;
constexpr double kGoalMs = 500.0;

EngineWork* dialogWork() {
    static QTemporaryDir home;
    static EngineWork* work = [] {
        work_fixture::startRuntime(home);
        EngineWork* w =
            EngineRuntime::instance()->newWork(QStringLiteral("bench"), kWorkSide, kWorkSide, 300);
        if (!work_fixture::show(w)) {
            return static_cast<EngineWork*>(nullptr);
        }
        CoreFunctionWidget* c = w->canvasWidget();
        c->resize(1280, 800);
        QTest::qWait(200);
        EngineRuntime::instance()->setCurrentWork(w);
        GlContextGuard guard(c);
        std::unique_ptr<QList<Layer*>> stack(c->layersOf(0));
        // The layer takes the buffer and frees it.
        uchar* pixels = new uchar[size_t(kWorkSide) * kWorkSide * 4];
        for (int y = 0; y < kWorkSide; ++y) {
            uchar* p = pixels + size_t(y) * kWorkSide * 4;
            for (int x = 0; x < kWorkSide; ++x, p += 4) {
                p[0] = uchar(x * 255 / kWorkSide);
                p[1] = uchar(y * 255 / kWorkSide);
                p[2] = uchar((x ^ y) & 0xff);
                p[3] = 255;
            }
        }
        stack->last()->writePixels(pixels);
        return w;
    }();
    return work;
}

// Waits for the canvas's next swapped frame after `trigger` ran, then for
// the GL work behind it; ms from the trigger.
template <typename Trigger>
double triggerToFrame(CoreFunctionWidget* canvas, Trigger trigger) {
    QEventLoop loop;
    QObject::connect(canvas, &QOpenGLWidget::frameSwapped, &loop, &QEventLoop::quit);
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    QElapsedTimer timer;
    timer.start();
    trigger();
    loop.exec();
    {
        GlContextGuard guard(canvas);
        canvas->context()->functions()->glFinish();
    }
    return timer.nsecsElapsed() / 1e6;
}

// Press off the handle, move to x, release there; then wait for the frame.
double releaseToFrame(ZovSlider* slider, CoreFunctionWidget* canvas, int x) {
    const int y = slider->height() / 2;
    const int start = x < slider->width() / 2 ? slider->width() - 3 : 3;
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(start, y), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(slider, &press);
    QMouseEvent move(QEvent::MouseMove, QPointF(x, y), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(slider, &move);
    return triggerToFrame(canvas, [&] {
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(x, y), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QApplication::sendEvent(slider, &release);
    });
}

void report(benchmark::State& st, const std::vector<double>& runs, const std::string& what) {
    const double worst = runs.empty() ? 0 : *std::max_element(runs.begin(), runs.end());
    st.counters["goal_ms"] = kGoalMs;
    st.counters["worst_ms"] = worst;
    st.counters["within_goal"] = worst <= kGoalMs ? 1 : 0;
    st.SetLabel(what);
}

void BM_FilterDialogPreview(benchmark::State& st) {
    const int type = int(st.range(0));
    const int rowIndex = int(st.range(1));
    const int at = int(st.range(2));
    EngineWork* work = dialogWork();
    if (!work) {
        st.SkipWithError("no 4000 x 4000 canvas");
        return;
    }
    CoreFunctionWidget* canvas = work->canvasWidget();
    bool ran = false;
    std::vector<double> runs;
    ModalAnswerer answer;
    answer.arm(QStringLiteral("cancel"), 600000, [&](QWidget* dialog) {
        auto* row = dialog->findChild<UIFilterSliderItem*>(QStringLiteral("row-%1").arg(rowIndex));
        if (!row) {
            return;
        }
        ZovSlider* slider = row->slider();
        const int target = at >= 100 ? slider->width() - 1 : slider->width() * at / 100;
        const int other = at >= 100 ? slider->width() / 2 : slider->width() / 4;
        for (auto _ : st) {
            releaseToFrame(slider, canvas, other);
            const double ms = releaseToFrame(slider, canvas, target);
            runs.push_back(ms);
            st.SetIterationTime(ms / 1000.0);
        }
        ran = true;
    });
    UIFilterDialog dialog;
    dialog.run(type);
    if (!ran) {
        st.SkipWithError("the dialog or its row did not open");
        return;
    }
    const filter_rules::Page& page = filter_rules::page(type);
    report(st, runs,
           page.title.toStdString() + " / " + page.rows.at(rowIndex).label.toStdString() +
               ", time = ms from release to preview frame");
}

void previewCases(benchmark::internal::Benchmark* b) {
    for (int type = 0; type < filter_rules::kPageCount; ++type) {
        for (int row = 0; row < filter_rules::page(type).rows.size(); ++row) {
            b->Args({type, row, 50});
            b->Args({type, row, 100});
        }
    }
}
BENCHMARK(BM_FilterDialogPreview)
    ->ArgNames({"page", "row", "at"})
    ->Apply(previewCases)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The pages without a slider: from the menu's call to the preview frame.
void BM_FilterDialogOpenPreview(benchmark::State& st) {
    const int type = int(st.range(0));
    EngineWork* work = dialogWork();
    if (!work) {
        st.SkipWithError("no 4000 x 4000 canvas");
        return;
    }
    CoreFunctionWidget* canvas = work->canvasWidget();
    std::vector<double> runs;
    for (auto _ : st) {
        bool swapped = false;
        QElapsedTimer timer;
        double ms = 0;
        QMetaObject::Connection c =
            QObject::connect(canvas, &QOpenGLWidget::frameSwapped, canvas, [&] {
                if (!swapped) {
                    swapped = true;
                    GlContextGuard guard(canvas);
                    canvas->context()->functions()->glFinish();
                    ms = timer.nsecsElapsed() / 1e6;
                }
            });
        ModalAnswerer answer;
        answer.arm(QStringLiteral("cancel"), 600000, [&](QWidget*) {
            for (int i = 0; i < 6000 && !swapped; ++i) {
                QTest::qWait(10);
            }
        });
        UIFilterDialog dialog;
        timer.start();
        dialog.run(type);
        QObject::disconnect(c);
        // Let the cancelled preview's frame go by untimed.
        QTest::qWait(300);
        runs.push_back(ms);
        st.SetIterationTime(ms / 1000.0);
    }
    report(
        st, runs,
        filter_rules::page(type).title.toStdString() + ", time = ms from opening to preview frame");
}
BENCHMARK(BM_FilterDialogOpenPreview)
    ->ArgName("page")
    ->Arg(0)
    ->Arg(7)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
