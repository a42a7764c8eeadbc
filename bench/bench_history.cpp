// The history's two costs: filing a stroke entry at the end of every stroke
// (µs per entry, over 100,000 entries), and the history writer thread
// writing 4 MB before-state files (MB/s), beside writing the same bytes by a
// plain write and rename in the same run. The ratio of the two rates is
// printed at the end.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>

#include "engine/history/action_fragment.h"
#include "engine/history/action_manager.h"
#include "engine/history/draft_data.h"
#include "engine/history/paint_cache_manager.h"
#include "engine/history/paint_data_helper.h"
#include "engine/protobuf/DrawModel.pb.h"

namespace {

constexpr int kEntries = 100000;
constexpr quint32 kEntryBytes = 4u << 20;  // a 1024 × 1024 area
constexpr int kFilesPerRound = 16;

QTemporaryDir* scratch = nullptr;

DrawLine sampleStroke() {
    DrawLine line;
    line.set_layerid("0b4c2f3e-9a1d-4e5f-8a7b-6c5d4e3f2a1b");
    line.set_penid("-1946392870");
    line.set_randomseed(123456);
    line.set_ver(6);
    for (int i = 0; i < 32; ++i) {
        DrawPoint* p = line.add_points();
        p->set_x(100.0f + i * 1.5f);
        p->set_y(200.0f + i * 0.75f);
        p->set_pressure(40 + i);
    }
    return line;
}

void BM_FileStrokeEntries(benchmark::State& st) {
    const DrawLine stroke = sampleStroke();
    auto draft = DraftData::create();
    draft->setDataPath(scratch->filePath(QStringLiteral("draft")));
    double micros = 0;
    for (auto _ : st) {
        auto manager = std::make_unique<ActionManager>(false, 0);
        manager->userRecord(0);
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kEntries; ++i) {
            benchmark::DoNotOptimize(
                manager->addPaintAction(0, 1, 0, draft.get(), stroke, nullptr, false));
        }
        const auto end = std::chrono::steady_clock::now();
        micros += std::chrono::duration<double, std::micro>(end - start).count();
        st.PauseTiming();
        manager.reset();
        st.ResumeTiming();
    }
    st.counters["us_per_entry"] = micros / (double(kEntries) * double(st.iterations()));
}
BENCHMARK(BM_FileStrokeEntries)->Unit(benchmark::kMillisecond)->Iterations(3);

std::unique_ptr<unsigned char[]> entryPixels() {
    std::unique_ptr<unsigned char[]> data(new unsigned char[kEntryBytes]);
    std::memset(data.get(), 0x5a, kEntryBytes);
    return data;
}

// One round's buffers, each fresh, as the canvas hands over a new one per
// entry.
std::vector<std::unique_ptr<unsigned char[]>> roundPixels() {
    std::vector<std::unique_ptr<unsigned char[]>> buffers;
    for (int i = 0; i < kFilesPerRound; ++i) {
        buffers.push_back(entryPixels());
    }
    return buffers;
}

void removeRound(const QString& dir, int round) {
    for (int i = 0; i < kFilesPerRound; ++i) {
        removeCacheFile(QDir(dir).filePath(QStringLiteral("%1-%2.dat").arg(round).arg(i)));
    }
}

// The caller's side is what the canvas does: hand over a buffer and go on;
// the round ends when the writer has written every file.
void BM_WriterThread(benchmark::State& st) {
    PaintDataHelper* helper = PaintDataHelper::instance();
    ActionManager manager(false, 0);
    const QString dir = historyCachePath();
    int round = 0;
    for (auto _ : st) {
        st.PauseTiming();
        auto buffers = roundPixels();
        ++round;
        st.ResumeTiming();
        for (int i = 0; i < kFilesPerRound; ++i) {
            helper->saveDataAsync(nullptr, &manager,
                                  QDir(dir).filePath(QStringLiteral("%1-%2.dat").arg(round).arg(i)),
                                  std::move(buffers[size_t(i)]), kEntryBytes, 0, true);
        }
        helper->waitForIdle();
        st.PauseTiming();
        removeRound(dir, round);
        st.ResumeTiming();
    }
    st.SetBytesProcessed(qint64(st.iterations()) * kFilesPerRound * kEntryBytes);
}
BENCHMARK(BM_WriterThread)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// The peer: the same bytes from the same kind of fresh buffers, written by
// the calling thread to a temporary name and renamed, with nothing around it.
void BM_PlainWriteRename(benchmark::State& st) {
    const QString dir = historyCachePath();
    int round = 0;
    for (auto _ : st) {
        st.PauseTiming();
        auto buffers = roundPixels();
        ++round;
        st.ResumeTiming();
        for (int i = 0; i < kFilesPerRound; ++i) {
            const QByteArray target = QFile::encodeName(
                QDir(dir).filePath(QStringLiteral("%1-%2.dat").arg(round).arg(i)));
            const QByteArray temp = target + ".tmp";
            const int fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
            if (fd < 0 ||
                ::write(fd, buffers[size_t(i)].get(), kEntryBytes) != ssize_t(kEntryBytes) ||
                ::close(fd) != 0 || ::rename(temp.constData(), target.constData()) != 0) {
                st.SkipWithError("plain write failed");
                return;
            }
            buffers[size_t(i)].reset();
        }
        st.PauseTiming();
        removeRound(dir, round);
        st.ResumeTiming();
    }
    st.SetBytesProcessed(qint64(st.iterations()) * kFilesPerRound * kEntryBytes);
}
BENCHMARK(BM_PlainWriteRename)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// Prints the runs as usual, then the writer's rate against the peer's.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            const auto it = run.counters.find("bytes_per_second");
            if (it != run.counters.end()) {
                rates_[run.benchmark_name()] = it->second.value;
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        const double writer = rate("BM_WriterThread");
        const double plain = rate("BM_PlainWriteRename");
        if (writer > 0 && plain > 0) {
            std::printf("writer thread %.0f MB/s, plain write+rename %.0f MB/s, ratio %.2f\n",
                        writer / 1e6, plain / 1e6, writer / plain);
        }
    }

private:
    double rate(const std::string& prefix) const {
        for (const auto& [name, value] : rates_) {
            if (name.rfind(prefix, 0) == 0) {
                return value;
            }
        }
        return 0;
    }
    std::map<std::string, double> rates_;
};

}  // namespace

int main(int argc, char** argv) {
    // The history cache goes into a scratch cache home in the working folder,
    // so both writers hit the same disk and nothing of the user's is touched.
    QTemporaryDir home(QDir::current().filePath(QStringLiteral("bench_history-XXXXXX")));
    if (!home.isValid()) {
        std::fprintf(stderr, "no scratch folder\n");
        return 1;
    }
    scratch = &home;
    qputenv("XDG_CACHE_HOME", QFile::encodeName(home.filePath(QStringLiteral("cache"))));
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
