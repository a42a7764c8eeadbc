// Composition of a 4000 x 4000 canvas by LayerCompositor::compose, the
// region phase (the stacks into the canvas layer, the tile cache) and the
// screen phase (the picture into a 1600 x 1000 framebuffer):
//   BM_FullRecompose/N/S   the whole canvas with N of 100 layers visible
//                          (1, 10, 50, 100), the top layer current and
//                          nothing kept below it: ms per frame;
//   BM_StrokeStep/N/L/S    one step of a stroke in progress on layer L (the
//                          current layer) with N visible: the 256 x 256
//                        rectangle of the step recomposed with the stroke
//                        buffer over layer L, the screen scissored to it.
//                        Cases: 1 layer, and 100 layers with the stroke on
//                        the middle (50) and the top (99) layer. The canvas
//                        was composed whole once since the layer became
//                        current, as after opening the work or any change
//                        of the whole picture.
// S: 1 composes as the canvas of a work made by this version does, the
// blend modes through their shaders (with the blend scratch surface); 0 as
// for works of version 24 and before, which blend by fixed-function blending.
// below_kept: the share of timed frames that started from the picture the
// compositor keeps below the current layer (drawing only the current layer
// and those above it).
// Every layer covers the whole canvas with a half-transparent colour, so no
// layer can be skipped. Beside each figure: floor_ms, a memcpy of the bytes
// the frame reads (N layer areas of the composed rectangle) measured in the
// same run, and ratio = frame / floor. Each frame ends with glFinish; an
// untimed frame before the timed ones leaves shader compilation out.
// Needs a display with OpenGL: run it under xvfb-run. The scene takes about
// 6.5 GB of memory (llvmpipe keeps textures in system memory).
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_brush.h"
#include "engine/canvas/compose/layer_compositor.h"
#include "engine/canvas/compose/tiled_texture.h"
#include "engine/canvas/members/canvas_member_table.h"
#include "engine/canvas/members/member_paint_state.h"
#include "engine/canvas/view/canvas_view.h"
#include "engine/render/brush_registry.h"
#include "engine/render/framebuffer_binding.h"
#include "engine/render/layer.h"
#include "engine/render/paint_surface.h"
#include "engine/render/render_texture.h"
#include "engine/render/stroke_sampler.h"
#include "engine/render/vertex_array_pool.h"
#include "tests/engine/render/gl_fixture.h"

namespace {

constexpr int kSide = 4000;
constexpr int kLayers = 100;
constexpr int kScreenW = 1600;
constexpr int kScreenH = 1000;

GlFixture* gl = nullptr;

struct Scene {
    std::unique_ptr<CanvasView> view;
    std::unique_ptr<LayerCompositor> compositor;
    std::unique_ptr<PaintSurface> merge;
    std::unique_ptr<PaintSurface> stroke;
    std::unique_ptr<PaintSurface> coverage;
    std::unique_ptr<PaintSurface> blend;
    BrushRegistry brushes;
    Brush brush = benchBrush(24);
    CanvasMemberTable table;
    Layer* canvas = nullptr;

    Scene() {
        view = std::make_unique<CanvasView>();
        view->setSizes(kSide, kSide, kScreenW, kScreenH, 0, 0, true);
        // Fitted to the window (zoom 0.2375), as a 4000 x 4000 work opens: the
        // screen draws from the tiles.
        view->resetView(1, true);
        compositor =
            std::make_unique<LayerCompositor>(view.get(), int(0xFFCACACCu), nullptr, nullptr);
        compositor->setCanvasSize(kSide, kSide);
        VertexArrayPool* pool = VertexArrayPool::instance();
        for (int i = 0; i < kLayers; ++i) {
            Layer* layer = compositor->appendNewLayer(0, pool, {});
            layer->surface()->fill(0x80000000u | quint32((i * 2654435761u) & 0xFFFFFFu));
            layer->setBlendMode(i % 4);  // normal, multiply, screen, linear dodge
        }
        merge = std::make_unique<PaintSurface>(view.get(), nullptr, nullptr, pool);
        merge->setSize(kSide, kSide);
        // The stroke in progress: a diagonal through the middle of the canvas,
        // in the stroke buffer as the canvas paints it.
        stroke = std::make_unique<PaintSurface>(view.get(), nullptr, nullptr, pool);
        stroke->setSize(kSide, kSide);
        coverage = std::make_unique<PaintSurface>(view.get(), nullptr, nullptr, pool);
        coverage->setSize(kSide, kSide);
        brushes.setMemberBrush(0, &brush);
        compositor->setBrushRegistry(&brushes);
        StrokeSampler sampler;
        sampler.moveTo(kSide / 2 - 100, kSide / 2 - 100, 1.0f, 1);
        sampler.lineTo(kSide / 2 + 100, kSide / 2 + 100, 1.0f);
        stroke->drawStroke(&sampler, &brush, QString(), 1.0f, nullptr);
        FramebufferBinding::bindDefault(gl->gl());
        canvas = Layer::create(view.get(), nullptr, pool);
        canvas->setSize(kSide, kSide);
        auto* state = new MemberPaintState();
        state->displayLayer = canvas;
        state->strokeBuffer = stroke.get();
        state->secondBuffer = coverage.get();
        table.states.insert(0, state);
        table.canvasLayer = canvas;
        table.sharedSurface = merge.get();
        blend = std::make_unique<PaintSurface>(view.get(), nullptr, nullptr, pool);
        blend->setSize(kSide, kSide);
        table.tileCache = new TiledTexture(kSide, kSide);
        table.canvasWidth = kSide;
        table.canvasHeight = kSide;
        table.viewportWidth = kScreenW;
        table.viewportHeight = kScreenH;
        table.targetWidth = kScreenW;
        table.targetHeight = kScreenH;
        gl->gl()->glFinish();
    }
    ~Scene() {
        table.canvasLayer = nullptr;
        table.free();  // the state deletes the canvas layer
    }

    void showLayers(int visible) {
        const QList<Layer*>* stack = compositor->findLayers(0);
        for (int i = 0; i < stack->size(); ++i) {
            stack->at(i)->setVisible(i < visible);
        }
    }
};

Scene* scene = nullptr;

// memcpy of `layers` copies of a w x h RGBA area: the bytes the frame reads.
double floorMs(int layers, int w, int h) {
    const size_t bytes = size_t(w) * h * 4;
    static std::vector<char> src, dst;
    if (src.size() < bytes) {
        src.assign(bytes, 1);
        dst.assign(bytes, 0);
    }
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < layers; ++i) {
        std::memcpy(dst.data(), src.data(), bytes);
        benchmark::DoNotOptimize(dst.data());
    }
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

void recompose(benchmark::State& st, int side, bool stroking) {
    if (!scene) {
        scene = new Scene();
    }
    const int visible = int(st.range(0));
    scene->showLayers(visible);
    const bool shaders = st.range(stroking ? 2 : 1) != 0;
    scene->table.blendSurface = shaders ? scene->blend.get() : nullptr;
    const int left = (kSide - side) / 2;
    const IntRect rect(left, left, left + side, left + side);
    MemberPaintState* state = scene->table.state(0);
    // The current layer: the stroke's, or the top one for the full
    // recompose (a work always has one). Before every full frame the bottom
    // layer counts as changed, so the picture kept below the current layer
    // is out of date: each frame draws every layer and keeps the picture
    // anew.
    const int strokeLayer = stroking ? int(st.range(1)) : -1;
    scene->compositor->setCurrentLayer(
        0, scene->compositor->layerAt(0, strokeLayer >= 0 ? strokeLayer : kLayers - 1));
    state->operationState = 0;
    if (stroking) {
        // The picture as it stands when the stroke begins: composed whole.
        state->pendingRect = IntRect(0, 0, kSide, kSide);
        scene->compositor->compose(&scene->table);
        gl->gl()->glFinish();
    }
    // A stroke step: the member is stroking, so the screen is scissored to
    // the changed area.
    state->operationState = stroking ? 1 : 0;
    // One untimed frame first: the software rasterizer compiles a shader
    // variant on first use of each program and sampler state, a one-off that
    // the canvas pays once per session, not per frame.
    state->pendingRect = rect;
    scene->compositor->compose(&scene->table);
    gl->gl()->glFinish();
    const int hitsBefore = scene->compositor->belowCacheHits();
    double frameMs = 0;
    double floor = 0;
    for (auto _ : st) {
        if (!stroking) {
            // What a change of the bottom layer's pixels does.
            scene->compositor->layerAt(0, 0)->surface()->renderTexture()->touch();
        }
        scene->table.state(0)->pendingRect = rect;
        const auto start = std::chrono::steady_clock::now();
        scene->compositor->compose(&scene->table);
        gl->gl()->glFinish();
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count();
        st.SetIterationTime(ms / 1000.0);
        frameMs += ms;
        floor += floorMs(visible, side, side);
    }
    const double n = double(st.iterations());
    st.counters["frame_ms"] = frameMs / n;
    st.counters["floor_ms"] = floor / n;
    st.counters["ratio"] = floor > 0 ? frameMs / floor : 0;
    // The frames that started from the kept picture below the current layer.
    st.counters["below_kept"] = double(scene->compositor->belowCacheHits() - hitsBefore) / n;
    const std::string blending = shaders ? ", blend shaders" : ", fixed blending";
    st.SetLabel(stroking
                    ? "time = ms per stroke step on layer " + std::to_string(strokeLayer) + blending
                    : "time = ms per frame" + blending);
    state->operationState = 0;
}

void BM_FullRecompose(benchmark::State& st) {
    recompose(st, kSide, false);
}

void BM_StrokeStep(benchmark::State& st) {
    recompose(st, 256, true);
}

}  // namespace

BENCHMARK(BM_FullRecompose)
    ->ArgsProduct({{1, 10, 50, 100}, {0, 1}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(BM_StrokeStep)
    ->ArgsProduct({{1}, {0}, {0, 1}})
    ->ArgsProduct({{100}, {50, 99}, {0, 1}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    GlFixture fixture;
    if (!fixture.create()) {
        fprintf(stderr, "bench_compose: no OpenGL 3.0 context (run it under xvfb-run)\n");
        return 1;
    }
    gl = &fixture;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    delete scene;
    fixture.destroy();
    return 0;
}
