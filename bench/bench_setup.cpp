// Extraction of the built installer file `setup` into a fresh folder, by the
// installer's own worker beside Info-ZIP's `unzip -o -qq` and libarchive's
// `bsdtar -xf` on the same file (peers run as programs; the process start is
// part of their time). The ratios to each peer are printed at the end.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>
#include <map>
#include <string>

#include "setup/payload.h"

namespace {

// Path of the installer file that all three benchmarks extract. It comes from the ZOV_SETUP_FILE
// macro.
const QString kSetup = QStringLiteral(ZOV_SETUP_FILE);
// Maps a benchmark name to its real time in seconds. RatioReporter fills it during the runs, and
// main reads it after all runs end. Runs that ended in an error get no entry.
std::map<std::string, double> seconds;

// A fresh, empty target folder per iteration, made outside the timing.
QString freshFolder(QTemporaryDir& scratch, int n) {
    // Numbering the folder by the iteration count gives each iteration an empty target, even if a
    // removal left something behind.
    const QString path = scratch.filePath(QString::number(n));
    QDir().mkpath(path);
    return path;
}

void BM_InstallThread(benchmark::State& state) {
    QTemporaryDir scratch;
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QString folder = freshFolder(scratch, ++n);
        state.ResumeTiming();
        InstallThread worker(kSetup, folder);
        bool ok = false;
        // The worker lives on this thread, so the connection is direct. ok is set during extract()
        // only if done is emitted there; there is no event loop to deliver it later.
        QObject::connect(&worker, &InstallThread::done, [&] { ok = true; });
        worker.extract();
        if (!ok) {
            state.SkipWithError("the worker did not extract the installer");
            return;
        }
        // Removal is kept out of the timing, so deleting the extracted files never counts toward
        // extraction.
        state.PauseTiming();
        QDir(folder).removeRecursively();
        state.ResumeTiming();
    }
    // Throughput counts the installer file's size once per iteration, the same way as the peers,
    // so the rates compare.
    state.SetBytesProcessed(int64_t(state.iterations()) * QFileInfo(kSetup).size());
}

void runPeer(benchmark::State& state, const char* program,
             const std::function<QStringList(const QString&)>& args) {
    // A peer missing from PATH makes its row an error. RatioReporter then stores no time for it,
    // and main prints no ratio for it.
    if (QStandardPaths::findExecutable(QString::fromLatin1(program)).isEmpty()) {
        state.SkipWithError("peer not installed");
        return;
    }
    QTemporaryDir scratch;
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QString folder = freshFolder(scratch, ++n);
        state.ResumeTiming();
        QProcess p;
        p.setWorkingDirectory(folder);
        p.start(QString::fromLatin1(program), args(folder));
        // -1 waits without a timeout. The process start, the extraction and the exit all fall
        // inside the timed region.
        p.waitForFinished(-1);
        // unzip answers 1 for the warning about the program before the archive.
        if (p.exitStatus() != QProcess::NormalExit || p.exitCode() > 1) {
            state.SkipWithError("the peer failed");
            return;
        }
        state.PauseTiming();
        QDir(folder).removeRecursively();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * QFileInfo(kSetup).size());
}

void BM_Unzip(benchmark::State& state) {
    runPeer(state, "unzip", [](const QString& folder) {
        return QStringList{"-o", "-qq", kSetup, "-d", folder};
    });
}

void BM_Bsdtar(benchmark::State& state) {
    runPeer(state, "bsdtar", [](const QString& folder) {
        return QStringList{"-xf", kSetup, "-C", folder};
    });
}

// Keeps each successful run's time before printing it as the plain console reporter does.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (!run.error_occurred) {
                // GetAdjustedRealTime is in the run's unit, milliseconds here, so dividing by 1e3
                // gives seconds. For example, 250 ms is stored as 0.25.
                seconds[run.benchmark_name()] = run.GetAdjustedRealTime() / 1e3;
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace

BENCHMARK(BM_InstallThread)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Unzip)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Bsdtar)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Returns the first stored time whose name begins with prefix; rfind at position 0 is a prefix
    // test. Matching by prefix covers any suffix the library adds to a name. Returns 0.0 when
    // nothing matches.
    auto find = [](const char* prefix) {
        for (const auto& entry : seconds) {
            if (entry.first.rfind(prefix, 0) == 0) {
                return entry.second;
            }
        }
        return 0.0;
    };
    const double own = find("BM_InstallThread");
    for (const char* peer : {"BM_Unzip", "BM_Bsdtar"}) {
        const double other = find(peer);
        // A zero means the run failed or was skipped, so no ratio is printed for that peer.
        if (own > 0 && other > 0) {
            // peer + 3 skips the "BM_" prefix, so the line names "Unzip" or "Bsdtar". For example,
            // 120 ms against 80 ms prints 1.50 times.
            std::printf("InstallThread takes %.1f ms, %.2f times %s (%.1f ms)\n", own * 1e3,
                        own / other, peer + 3, other * 1e3);
        }
    }
    return 0;
}
