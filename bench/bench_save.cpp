// Saving a work from the canvas: a 4000 × 4000 draft of 20 painted layers in
// which one layer changed since the last save, saved with
// CoreFunctionWidget::saveDraft (cover, records, that layer's file read back
// from the GPU and compressed, and the ".zov" document with all 20 layers),
// beside the peer: writing that one layer's raw bytes to a file and flushing
// it to the disk, the least a save of the change must do. Both in ms per
// save; the ratio is printed at the end.
//
// Needs a display with OpenGL (xvfb-run -a). The canvas, its layers and the
// first full save are set up before the timed runs; they take about 2.5 GB
// (llvmpipe keeps textures in system memory) and, on Mesa's software GL, a
// minute or two. It works in a scratch folder under the current folder, so
// run it from a disk-backed folder.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>
#include <cstring>
#include <memory>

#include "bench/bench_gl.h"
#include "bench/bench_painted_layer.h"
#include "engine/canvas/compose/layer_compositor.h"
#include "engine/canvas/widget/core_function_widget.h"
#include "engine/canvas/widget/gl_context_guard.h"
#include "engine/history/draft_data.h"
#include "engine/render/layer.h"
#include "engine/render/vertex_array_pool.h"
#include "foundation/replace_file.h"

namespace {

constexpr int kSide = 4000;
constexpr int kLayers = 20;

QMap<QString, double>& seconds() {
    static QMap<QString, double> s;
    return s;
}

struct Scene {
    QTemporaryDir dir{QDir::currentPath() + QStringLiteral("/bench_save-XXXXXX")};
    std::unique_ptr<CoreFunctionWidget> canvas;
    QByteArray pixels = paintedLayerPixels(kSide);
    QString document;
    int changed = 0;
    bool ready = false;

    Scene() {
        qputenv("XDG_DATA_HOME", QFile::encodeName(dir.path() + "/home"));
        qputenv("XDG_CACHE_HOME", QFile::encodeName(dir.path() + "/home"));
        document = dir.path() + "/work.zov";
        canvas =
            std::make_unique<CoreFunctionWidget>(ImageDraftParams(kSide, kSide, 300, QString()));
        canvas->setAttribute(Qt::WA_DeleteOnClose, false);
        canvas->resize(1280, 960);
        canvas->show();
        if (!QTest::qWaitForWindowExposed(canvas.get())) {
            return;
        }
        for (int i = 0; i < 500 && !canvas->canvasReady(); ++i) {
            QTest::qWait(20);
        }
        if (!canvas->canvasReady()) {
            return;
        }
        const QString data = dir.path() + "/draft/data";
        QDir().mkpath(data);
        auto draft = DraftData::create(nullptr, QStringLiteral("bench"));
        draft->setDataPath(data);
        canvas->adoptDraftData(std::move(draft));
        canvas->setupCanvas(kSide, kSide, 7, false);
        {
            GlContextGuard guard(canvas.get());
            canvas->compositor()->clear();
            for (int i = 0; i < kLayers; ++i) {
                Layer* layer =
                    canvas->compositor()->appendNewLayer(0, VertexArrayPool::instance(), QString());
                auto* copy = new uchar[size_t(pixels.size())];
                std::memcpy(copy, pixels.constData(), size_t(pixels.size()));
                layer->writePixels(copy);  // takes the buffer; whole layer changed
            }
            canvas->compositor()->setCurrentLayer(0, canvas->compositor()->layerAt(0, 0));
        }
        canvas->refreshAll();
        // The first save writes every layer; the timed ones find one changed.
        ready = canvas->saveDraft(document, QStringLiteral("bench"));
    }
};

Scene& scene() {
    static Scene s;
    return s;
}

void BM_SaveOneChangedLayer(benchmark::State& st) {
    Scene& s = scene();
    if (!s.ready) {
        st.SkipWithError("the canvas could not be set up or saved");
        return;
    }
    QElapsedTimer t;
    double total = 0;
    for (auto _ : st) {
        st.PauseTiming();
        Layer* layer = s.canvas->compositor()->layerAt(0, s.changed++ % kLayers);
        layer->setModified(true);  // its changed rectangle is the whole layer
        st.ResumeTiming();
        t.start();
        if (!s.canvas->saveDraft(s.document, QStringLiteral("bench"))) {
            st.SkipWithError("save failed");
            return;
        }
        total += t.nsecsElapsed() / 1e9;
    }
    seconds()["save"] = total / double(st.iterations());
    st.counters["document_MB"] = double(QFileInfo(s.document).size()) / 1e6;
}

// The peer: the changed layer's raw bytes written to a file beside the
// draft, flushed and renamed into place as a save's files are.
void BM_WriteLayerBytes(benchmark::State& st) {
    Scene& s = scene();
    const QString path = s.dir.path() + "/layer.raw";
    QElapsedTimer t;
    double total = 0;
    for (auto _ : st) {
        t.start();
        ReplaceFile file(path);
        if (!file.open() || !file.write(s.pixels.constData(), s.pixels.size()) || !file.commit()) {
            st.SkipWithError("write failed");
            return;
        }
        total += t.nsecsElapsed() / 1e9;
    }
    seconds()["layer bytes"] = total / double(st.iterations());
    st.counters["MB"] = double(s.pixels.size()) / 1e6;
}

BENCHMARK(BM_SaveOneChangedLayer)->Unit(benchmark::kMillisecond)->MinTime(5.0);
BENCHMARK(BM_WriteLayerBytes)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
    useBenchGlFormat();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    scene();  // set up before any timing
    benchmark::RunSpecifiedBenchmarks();
    const QMap<QString, double>& s = seconds();
    if (s.contains("save") && s.value("layer bytes") > 0) {
        std::printf(
            "\nsave with one of %d layers changed / writing that layer's bytes: %.2fx "
            "(%.1f ms against %.1f ms)\n",
            kLayers, s["save"] / s["layer bytes"], s["save"] * 1e3, s["layer bytes"] * 1e3);
    }
    scene().canvas.reset();
    return 0;
}
