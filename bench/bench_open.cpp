// Opening and saving a work the way the program does, through the engine
// facade: a 4000 × 4000 ".zov" document of 20 painted layers opened with
// EngineRuntime::openWorkFile until the canvas has drawn its first frame,
// and the open work saved back into the document with EngineWork::saveTo
// after one stroke. Beside each, in the same run, the least the work needs:
// reading the document's bytes from the file, and writing that many bytes
// to a flushed file. To show where the rest of an open goes, the document's
// unpacking into a draft folder (the package import alone) is timed too.
// Beside them too, ImageMagick reading the layered PSD `zov` exports of the
// same work; and a new work of 2480 × 3508 made and shown to its first frame,
// and the first stroke on it.
// All figures in ms per operation; the ratios are printed at the end.
//
// Needs a display with OpenGL (xvfb-run -a). The set-up paints and saves
// the document first; it takes about 3 GB (llvmpipe keeps textures in
// system memory) and a minute or two. It works in a scratch folder under
// the current folder, so run it from a disk-backed folder. `--side=<px>`
// (before Google Benchmark's own flags) makes the layers that size instead
// of 4000 × 4000, for a quick run on a loaded machine; the figures of record
// are those of the default size.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QMouseEvent>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "bench/bench_gl.h"
#include "bench/bench_painted_layer.h"
#include "engine/api/engine_runtime.h"
#include "engine/api/work/engine_work.h"
#include "engine/canvas/compose/layer_compositor.h"
#include "engine/canvas/view/canvas_view.h"
#include "engine/canvas/widget/core_function_widget.h"
#include "engine/canvas/widget/gl_context_guard.h"
#include "engine/history/draft_data.h"
#include "engine/history/draft_package.h"
#include "engine/protobuf/BrushModel.pb.h"
#include "engine/render/brush_registry.h"
#include "engine/render/layer.h"
#include "engine/render/vertex_array_pool.h"
#include "foundation/file_utils.h"
#include "foundation/replace_file.h"

namespace {

int kSide = 4000;
constexpr int kLayers = 20;

QMap<QString, double>& seconds() {
    static QMap<QString, double> s;
    return s;
}

Brush benchBrush() {
    Brush b;
    b.set_id("bench");
    b.set_width(24);
    b.set_smallwidth(24);
    b.set_maxwidth(1000);
    b.set_alpha(1);
    b.set_brushflow(1);
    b.set_smallbrushflow(1);
    b.set_roundness(1);
    b.set_hardness(0.9f);
    b.set_spacing(0.1f);
    b.set_ver(6);
    b.set_color(int(0xFF2040C0u));
    return b;
}

// Shows the work's canvas and waits for the first frame drawn after it has
// loaded every layer. `shownNs` (may be null) gets the time show() took: the
// canvas's GL set-up, the draft's load (every layer's file read, decoded and
// uploaded) and the first composition all run inside it; the rest until the
// frame is on screen is the swap.
bool showUntilFirstFrame(EngineWork* work, qint64* shownNs = nullptr) {
    CoreFunctionWidget* c = work ? work->canvasWidget() : nullptr;
    if (!c) {
        return false;
    }
    bool swapped = false;
    QObject::connect(c, &QOpenGLWidget::frameSwapped, c, [&swapped, c] {
        if (c->isLoaded() && c->canvasReady()) {
            swapped = true;
        }
    });
    c->resize(1280, 960);
    QElapsedTimer shown;
    shown.start();
    c->show();
    if (shownNs) {
        *shownNs = shown.nsecsElapsed();
    }
    for (int i = 0; i < 6000 && !swapped; ++i) {
        QTest::qWait(1);
    }
    QObject::disconnect(c, &QOpenGLWidget::frameSwapped, c, nullptr);
    return swapped;
}

struct Scene {
    QTemporaryDir dir{QDir::currentPath() + QStringLiteral("/bench_open-XXXXXX")};
    QString document;
    QString psd;
    Brush brush = benchBrush();
    qint64 documentBytes = 0;
    bool ready = false;

    Scene() {
        qputenv("XDG_DATA_HOME", QFile::encodeName(dir.path() + "/home"));
        qputenv("XDG_CACHE_HOME", QFile::encodeName(dir.path() + "/home"));
        const QString cache = dir.path() + "/cache";
        EngineRuntime::instance()->startUp(1.0, cache, cache + "/brushes", dir.path() + "/icons");
        BrushRegistry::instance()->setMemberBrush(0, &brush);
        document = dir.path() + "/work.zov";

        EngineWork* work = EngineRuntime::instance()->newWork("bench", kSide, kSide, 300);
        if (!showUntilFirstFrame(work)) {
            return;
        }
        CoreFunctionWidget* c = work->canvasWidget();
        {
            const QByteArray pixels = paintedLayerPixels(kSide);
            GlContextGuard guard(c);
            c->compositor()->clear();
            for (int i = 0; i < kLayers; ++i) {
                Layer* layer =
                    c->compositor()->appendNewLayer(0, VertexArrayPool::instance(), QString());
                auto* copy = new uchar[size_t(pixels.size())];
                std::memcpy(copy, pixels.constData(), size_t(pixels.size()));
                layer->writePixels(copy);  // takes the buffer
            }
            c->compositor()->setCurrentLayer(0, c->compositor()->layerAt(0, 0));
        }
        c->refreshAll();
        // A stroke gives the draft a record, so closing keeps its folder.
        stroke(work, 0);
        work->saveTo(document);
        ready = QFileInfo::exists(document) && !work->isModified();
        documentBytes = QFileInfo(document).size();
        // The same work as a layered PSD, for ImageMagick to read beside us.
        psd = dir.path() + "/work.psd";
        if (!work->exportAs(QStringLiteral("psd"), psd)) {
            psd.clear();
        }
        for (int i = 0; i < 600 && !psd.isEmpty() && !QFileInfo::exists(psd); ++i) {
            QTest::qWait(50);
        }
        work->closeWork();
        EngineRuntime::instance()->deleteWork(work);
    }

    static void mouse(CoreFunctionWidget* c, QEvent::Type type, QPointF canvasPoint) {
        const QPointF p = c->view()->mapToScreen(float(canvasPoint.x()), float(canvasPoint.y()));
        QMouseEvent e(type, p, c->mapToGlobal(p.toPoint()),
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                      Qt::NoModifier);
        QApplication::sendEvent(c, &e);
    }

    // One stroke across the middle of the canvas, by mouse.
    static void stroke(EngineWork* work, int n) {
        CoreFunctionWidget* c = work->canvasWidget();
        work->setWorkMode(2, false);
        const double y = 1000 + 50 * (n % 40);
        mouse(c, QEvent::MouseButtonPress, QPointF(800, y));
        for (int x = 900; x <= 3200; x += 100) {
            mouse(c, QEvent::MouseMove, QPointF(x, y));
        }
        mouse(c, QEvent::MouseButtonRelease, QPointF(3200, y));
    }
};

Scene& scene() {
    static Scene s;
    return s;
}

void closeWork(EngineWork* work) {
    work->closeWork();
    EngineRuntime::instance()->deleteWork(work);
}

void BM_OpenDocument(benchmark::State& st) {
    Scene& s = scene();
    if (!s.ready) {
        st.SkipWithError("the document could not be made");
        return;
    }
    QElapsedTimer t;
    double total = 0;
    double opener = 0;
    double shownTotal = 0;
    for (auto _ : st) {
        t.start();
        QString error;
        EngineWork* work = EngineRuntime::instance()->openWorkFile(s.document, &error, false);
        opener += t.nsecsElapsed() / 1e9;
        qint64 shown = 0;
        if (!work || !showUntilFirstFrame(work, &shown)) {
            st.SkipWithError("open failed");
            return;
        }
        total += t.nsecsElapsed() / 1e9;
        shownTotal += shown / 1e9;
        st.PauseTiming();
        closeWork(work);
        st.ResumeTiming();
    }
    seconds()["open"] = total / double(st.iterations());
    seconds()["opener"] = opener / double(st.iterations());
    seconds()["show"] = shownTotal / double(st.iterations());
    st.counters["opener_ms"] = opener * 1e3 / double(st.iterations());
    st.counters["load_and_compose_ms"] = shownTotal * 1e3 / double(st.iterations());
    st.counters["document_MB"] = double(s.documentBytes) / 1e6;
}

// Where an open spends on the package alone: the document unpacked into a
// folder of its own (the replay's way, so no draft is touched).
void BM_ImportPackage(benchmark::State& st) {
    Scene& s = scene();
    const QString folder = s.dir.path() + "/unpacked";
    QElapsedTimer t;
    double total = 0;
    for (auto _ : st) {
        st.PauseTiming();
        removePath(folder);
        ensureDir(folder);
        st.ResumeTiming();
        t.start();
        EngineRuntime::ScratchImport scratch(folder);
        QString error;
        auto drafts = importPackage(s.document, exportDraftTempDir(), error, QString());
        if (drafts.size() != 1) {
            st.SkipWithError("import failed");
            return;
        }
        total += t.nsecsElapsed() / 1e9;
    }
    seconds()["import"] = total / double(st.iterations());
}

void BM_ReadDocumentBytes(benchmark::State& st) {
    Scene& s = scene();
    QElapsedTimer t;
    double total = 0;
    for (auto _ : st) {
        t.start();
        QFile file(s.document);
        if (!file.open(QIODevice::ReadOnly)) {
            st.SkipWithError("read failed");
            return;
        }
        const QByteArray bytes = file.readAll();
        benchmark::DoNotOptimize(bytes.constData());
        total += t.nsecsElapsed() / 1e9;
    }
    seconds()["read bytes"] = total / double(st.iterations());
}

void BM_SaveAfterStroke(benchmark::State& st) {
    Scene& s = scene();
    QString error;
    EngineWork* work = EngineRuntime::instance()->openWorkFile(s.document, &error, false);
    if (!work || !showUntilFirstFrame(work)) {
        st.SkipWithError("open failed");
        return;
    }
    QElapsedTimer t;
    double total = 0;
    int n = 0;
    for (auto _ : st) {
        st.PauseTiming();
        Scene::stroke(work, ++n);
        st.ResumeTiming();
        t.start();
        work->saveTo(s.document);
        if (work->isModified()) {
            st.SkipWithError("save failed");
            break;
        }
        total += t.nsecsElapsed() / 1e9;
    }
    closeWork(work);
    seconds()["save"] = total / double(st.iterations());
}

void BM_WriteDocumentBytes(benchmark::State& st) {
    Scene& s = scene();
    QFile in(s.document);
    if (!in.open(QIODevice::ReadOnly)) {
        st.SkipWithError("read failed");
        return;
    }
    const QByteArray bytes = in.readAll();
    const QString path = s.dir.path() + "/bytes.raw";
    QElapsedTimer t;
    double total = 0;
    for (auto _ : st) {
        t.start();
        ReplaceFile file(path);
        if (!file.open() || !file.write(bytes.constData(), bytes.size()) || !file.commit()) {
            st.SkipWithError("write failed");
            return;
        }
        total += t.nsecsElapsed() / 1e9;
    }
    seconds()["write bytes"] = total / double(st.iterations());
}

// The environment of this benchmark's own `convert` run. Debian's resource
// policy caps ImageMagick at 256 MiB of memory and 1 GiB of disk, too little
// to decode the 21 full-size layers of the exported PSD; a policy file of our
// own, found first through MAGICK_CONFIGURE_PATH, raises the limits for this
// one command and leaves the system's policy alone.
QProcessEnvironment magickEnvironment(const QString& dir) {
    const QString folder = dir + QStringLiteral("/magick");
    QDir().mkpath(folder);
    QFile policy(folder + QStringLiteral("/policy.xml"));
    if (policy.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        policy.write(
            "<policymap>\n"
            "  <policy domain=\"resource\" name=\"memory\" value=\"8GiB\"/>\n"
            "  <policy domain=\"resource\" name=\"map\" value=\"16GiB\"/>\n"
            "  <policy domain=\"resource\" name=\"area\" value=\"4GP\"/>\n"
            "  <policy domain=\"resource\" name=\"disk\" value=\"64GiB\"/>\n"
            "</policymap>\n");
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("MAGICK_CONFIGURE_PATH"), folder);
    return env;
}

// ImageMagick reading the PSD `zov` exports of the same work (every layer
// decoded), the command's whole run.
void BM_MagickReadsPsd(benchmark::State& st) {
    Scene& s = scene();
    if (s.psd.isEmpty() || !QFileInfo::exists(s.psd)) {
        st.SkipWithError("no PSD export");
        return;
    }
    const QProcessEnvironment magick = magickEnvironment(s.dir.path());
    QElapsedTimer t;
    double total = 0;
    for (auto _ : st) {
        t.start();
        QProcess convert;
        convert.setProcessEnvironment(magick);
        convert.start(QStringLiteral("convert"), {s.psd, QStringLiteral("null:")});
        if (!convert.waitForFinished(600000) || convert.exitCode() != 0) {
            // The machine may not have the memory or disk the raised limits
            // allow; ImageMagick's own words say which.
            std::fprintf(stderr, "convert: %s\n",
                         convert.readAllStandardError().left(400).constData());
            st.SkipWithError(
                "convert failed (is ImageMagick installed, and does its resource "
                "policy allow a work this size?)");
            return;
        }
        total += t.nsecsElapsed() / 1e9;
    }
    seconds()["magick psd"] = total / double(st.iterations());
    st.counters["psd_MB"] = double(QFileInfo(s.psd).size()) / 1e6;
}

// A new work of an A4 page at 300 dpi (2480 × 3508) made and shown until its
// first frame is drawn.
void BM_NewWorkFirstFrame(benchmark::State& st) {
    scene();
    QElapsedTimer t;
    double total = 0;
    for (auto _ : st) {
        t.start();
        EngineWork* work = EngineRuntime::instance()->newWork("a4", 2480, 3508, 300);
        if (!work || !showUntilFirstFrame(work)) {
            st.SkipWithError("new work failed");
            return;
        }
        total += t.nsecsElapsed() / 1e9;
        st.PauseTiming();
        closeWork(work);
        st.ResumeTiming();
    }
    seconds()["new work"] = total / double(st.iterations());
}

// The first stroke on a new work: the work shown to its first frame, a
// moment's pause as a painter reaches for the canvas, then the press and the
// first moves of a stroke until their frame is drawn and finished.
void BM_NewWorkFirstStroke(benchmark::State& st) {
    scene();
    double total = 0;
    for (auto _ : st) {
        st.PauseTiming();
        EngineWork* work = EngineRuntime::instance()->newWork("a4", 2480, 3508, 300);
        if (!work || !showUntilFirstFrame(work)) {
            st.SkipWithError("new work failed");
            return;
        }
        QTest::qWait(300);
        CoreFunctionWidget* c = work->canvasWidget();
        work->setWorkMode(2, false);
        st.ResumeTiming();
        fprintf(stderr, "TIMED START\n");
        QElapsedTimer t;
        t.start();
        Scene::mouse(c, QEvent::MouseButtonPress, QPointF(800, 1000));
        for (int x = 900; x <= 1300; x += 100) {
            Scene::mouse(c, QEvent::MouseMove, QPointF(x, 1000));
        }
        {
            GlContextGuard guard(c);
            c->drawFrame();
            c->context()->functions()->glFinish();
        }
        total += t.nsecsElapsed() / 1e9;
        st.PauseTiming();
        Scene::mouse(c, QEvent::MouseButtonRelease, QPointF(1300, 1000));
        closeWork(work);
        st.ResumeTiming();
    }
    seconds()["first stroke"] = total / double(st.iterations());
}

BENCHMARK(BM_OpenDocument)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ImportPackage)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ReadDocumentBytes)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_MagickReadsPsd)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_NewWorkFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_NewWorkFirstStroke)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_SaveAfterStroke)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_WriteDocumentBytes)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
    // Our own flag first, so Google Benchmark does not refuse it.
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--side=", 7) == 0) {
            kSide = std::max(64, std::atoi(argv[i] + 7));
            for (int j = i; j + 1 < argc; ++j) {
                argv[j] = argv[j + 1];
            }
            --argc;
            --i;
        }
    }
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
    if (s.value("read bytes") > 0 && s.contains("open")) {
        std::printf(
            "\nopen to the first frame / reading the document's bytes: %.1fx "
            "(%.0f ms against %.0f ms)\n  of it: EngineRuntime::openWorkFile %.0f ms (the package "
            "import alone %.0f ms), the canvas's load and first composition %.0f ms, "
            "the frame's swap %.0f ms\n",
            s["open"] / s["read bytes"], s["open"] * 1e3, s["read bytes"] * 1e3,
            s.value("opener") * 1e3, s.value("import") * 1e3, s.value("show") * 1e3,
            (s["open"] - s.value("opener") - s.value("show")) * 1e3);
    }
    if (s.value("magick psd") > 0 && s.contains("open")) {
        std::printf(
            "open to the first frame / ImageMagick reading the exported PSD: %.2fx (%.0f ms "
            "against %.0f ms)\n",
            s["open"] / s["magick psd"], s["open"] * 1e3, s["magick psd"] * 1e3);
    }
    if (s.contains("open") && s.value("read bytes") > 0) {
        std::printf("goal: open to the first frame 5x reading the bytes or under: %s\n",
                    s["open"] / s["read bytes"] <= 5 ? "met" : "not met");
    }
    if (s.contains("new work")) {
        std::printf("new 2480x3508 work to its first frame: %.0f ms (goal 300 ms or under)\n",
                    s["new work"] * 1e3);
    }
    if (s.contains("first stroke")) {
        std::printf("its first stroke, press and first moves to their frame: %.0f ms\n",
                    s["first stroke"] * 1e3);
    }
    if (s.value("write bytes") > 0 && s.contains("save")) {
        std::printf(
            "save after one stroke / writing the document's bytes: %.1fx (%.0f ms against "
            "%.0f ms)\n",
            s["save"] / s["write bytes"], s["save"] * 1e3, s["write bytes"] * 1e3);
    }
    return 0;
}
