// The autosave's cost on the GUI thread (making a snapshot of the draft and
// handing it to the worker) and on the worker (writing it), for drafts with
// 100, 1,000 and 10,000 recorded strokes. Goal: at most 1 ms on the GUI
// thread at 10,000, not growing with the count (the snapshot shares the
// history records instead of copying them). BM_CanvasPostAutoSave measures the canvas's own
// hand-off (collecting its history and posting the snapshot) with 10,000 recorded strokes; the
// canvas is never shown, so no display is needed.
#include <benchmark/benchmark.h>

#include <google/protobuf/any.pb.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <memory>

#include "engine/canvas/widget/core_function_widget.h"
#include "engine/history/action_fragment.h"
#include "engine/history/action_manager.h"
#include "engine/history/auto_save_manager.h"
#include "engine/history/auto_save_snapshot.h"
#include "engine/history/draft_data.h"
#include "engine/history/layer_stack_source.h"
#include "engine/protobuf/BrushModel.pb.h"
#include "engine/protobuf/DrawModel.pb.h"

namespace {

class Layers : public LayerStackSource {
public:
    Layers() {
        for (int i = 0; i < 20; ++i) {
            infos_.append(LayerInfo());
            infos_.last().set_id("layer-" + std::to_string(i));
        }
    }
    QList<int> memberKeys() const override { return {0}; }
    QList<const LayerInfo*> layerInfos(int) const override {
        QList<const LayerInfo*> out;
        for (const LayerInfo& i : infos_)
            out.append(&i);
        return out;
    }
    bool hasStack(int key) const override { return key == 0; }
    std::string currentLayerId(int) const override { return "layer-3"; }

private:
    QList<LayerInfo> infos_;
};

// A stroke of 60 points, about the size of a short brush stroke.
google::protobuf::Any* stroke(int n) {
    DrawLine line;
    line.set_layerid("layer-3");
    line.set_penid("pen-" + std::to_string(n % 8));
    for (int i = 0; i < 60; ++i) {
        DrawPoint* p = line.add_points();
        p->set_x(float(i + n));
        p->set_y(float(i));
        p->set_pressure(50);
    }
    auto* any = new google::protobuf::Any;
    any->PackFrom(line);
    return any;
}

struct Fixture {
    QTemporaryDir dir;
    std::unique_ptr<DraftData> draft = DraftData::create();
    QList<ActionFragment*> entries;
    Layers layers;
    GifAllFrameData frames;

    explicit Fixture(int count) {
        const QString data = dir.filePath("data");
        QDir().mkpath(data);
        draft->setDataPath(data);
        for (int i = 0; i < count; ++i)
            entries.append(new ActionFragment(i + 1, stroke(i)));
        for (int i = 0; i < 8; ++i)
            draft->addBrushInfo("pen-" + std::to_string(i), Brush());
    }
    ~Fixture() { qDeleteAll(entries); }
    std::unique_ptr<AutoSaveSnapshot> snapshot() {
        return draft->makeSnapshot(0, &entries, &entries, nullptr, &frames, &layers, true);
    }
};

// Make and post while the worker is busy, as when painting goes on during a
// save: the worker stands in for a 20 ms write, so most posts replace a
// waiting snapshot.
void BM_GuiThreadHandOver(benchmark::State& state) {
    Fixture f(int(state.range(0)));
    AutoSaveManager worker(nullptr, [](const AutoSaveSnapshot&) {
        QThread::msleep(20);
        return 0;
    });
    worker.start();
    for (auto _ : state)
        worker.postSnapshot(f.snapshot());
    state.SetLabel(std::to_string(state.range(0)) + " strokes");
}

// Making the snapshot alone (freed outside the timing).
void BM_MakeSnapshot(benchmark::State& state) {
    Fixture f(int(state.range(0)));
    for (auto _ : state) {
        std::unique_ptr<AutoSaveSnapshot> s = f.snapshot();
        state.PauseTiming();
        s.reset();
        state.ResumeTiming();
    }
    state.SetLabel(std::to_string(state.range(0)) + " strokes");
}

void BM_WorkerWrite(benchmark::State& state) {
    Fixture f(int(state.range(0)));
    const std::unique_ptr<AutoSaveSnapshot> s = f.snapshot();
    double bytes = double(s->drawData->ByteSizeLong() + s->brushData->ByteSizeLong());
    for (const auto& run : s->records) {
        for (const auto& record : *run)
            bytes += double(record->ByteSizeLong());
    }
    for (auto _ : state) {
        if (writeDraftSnapshot(*s) != 0)
            state.SkipWithError("write failed");
    }
    state.counters["MB/s"] =
        benchmark::Counter(bytes / 1e6, benchmark::Counter::kIsIterationInvariantRate);
    state.SetLabel(std::to_string(state.range(0)) + " strokes");
}

}  // namespace

void BM_CanvasPostAutoSave(benchmark::State& state) {
    QTemporaryDir dir;
    ImageDraftParams params(1000, 1000, 300, QString());
    CoreFunctionWidget canvas(params);
    auto draft = DraftData::create(nullptr, QStringLiteral("bench"));
    draft->setDataPath(dir.filePath("data"));
    QDir().mkpath(dir.filePath("data"));
    canvas.adoptDraftData(std::move(draft));
    ActionManager* history = canvas.history();
    for (int i = 0; i < int(state.range(0)); ++i) {
        std::unique_ptr<google::protobuf::Any> any(stroke(i));
        DrawLine line;
        any->UnpackTo(&line);
        const IntRect rect(0, 0, 16, 16);
        history->addPaintAction(0, 1, 0, canvas.draftData(), line, &rect, false);
    }
    for (auto _ : state) {
        canvas.postAutoSave();
    }
    canvas.autoSaveManager()->join(AutoSaveManager::kDefaultJoinMs);
    state.counters["actions"] = double(state.range(0));
}

BENCHMARK(BM_CanvasPostAutoSave)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GuiThreadHandOver)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MakeSnapshot)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WorkerWrite)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    // New drafts read the signed-in user from the settings: keep them away
    // from the real home.
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.filePath("data")));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(home.filePath("cache")));
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
