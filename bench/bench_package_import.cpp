// Refusing a hostile document of the older zip form: an archive of about
// 2 MB whose one entry inflates to 2 GiB - 1 zero bytes, opened with
// importPackage, beside the floor of merely reading the archive's bytes in
// the same run. The ratio of the two times is printed at the end.
#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>
#include <cstdio>

#include "engine/history/draft_data.h"
#include "engine/history/draft_package.h"
#include "tests/engine/history/package_fixture.h"

namespace {

// Owns the bomb archive and the extraction folder; null until the first makeBomb call, and deleted
// at the end of main.
QTemporaryDir* scratch = nullptr;
QString bombPath;
TestDraftMatcher matcher;
double refuseSeconds = 0;
double readSeconds = 0;

// Runs its body once per process, because the scratch check returns early on later calls, so both
// benchmarks share one archive built before either timing loop starts. The entry's inflated size
// is (1 << 31) - 1 = 2147483647 bytes, one byte under 2 GiB. The installed matcher points draft
// lookups into the same scratch folder.
void makeBomb() {
    if (scratch) {
        return;
    }
    scratch = new QTemporaryDir;
    bombPath = scratch->filePath(QStringLiteral("bomb.zov"));
    makeZeroBombZip(scratch->filePath(QStringLiteral("bomb.zov")), QByteArray(),
                    (qint64(1) << 31) - 1);
    matcher.folder = scratch->filePath(QStringLiteral("draft"));
    DocumentDraftMatcher::install(&matcher);
}

// Each iteration must end with no drafts and exactly the error text compared below. Any other
// outcome skips the run with an error and leaves the loop, so a slow refusal is never timed as a
// success.
void BM_RefuseZipBomb(benchmark::State& state) {
    makeBomb();
    const QString extraction = scratch->filePath(QStringLiteral("extract"));
    for (auto _ : state) {
        QString error;
        auto drafts = importPackageSimple(bombPath, extraction, error);
        if (!drafts.empty() || error != QStringLiteral("错误的文件格式2")) {
            state.SkipWithError("the bomb was not refused as no package");
            break;
        }
    }
    // Throughput counts the compressed archive bytes, as BM_ReadArchiveBytes does, so the two
    // rates describe the same input.
    state.SetBytesProcessed(int64_t(state.iterations()) * QFile(bombPath).size());
    state.counters["archive_bytes"] = double(QFile(bombPath).size());
}

void BM_ReadArchiveBytes(benchmark::State& state) {
    makeBomb();
    for (auto _ : state) {
        QFile f(bombPath);
        f.open(QIODevice::ReadOnly);
        benchmark::DoNotOptimize(f.readAll());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * QFile(bombPath).size());
}

// Records each run's adjusted real time in seconds for main's ratio. Runs are matched by substring
// of the benchmark name, and every run is still passed to the console output.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            // Both benchmarks are registered with kMillisecond, so dividing by 1e3 gives seconds.
            const double seconds = run.GetAdjustedRealTime() / 1e3;  // reported in ms
            if (run.benchmark_name().find("RefuseZipBomb") != std::string::npos) {
                refuseSeconds = seconds;
            } else if (run.benchmark_name().find("ReadArchiveBytes") != std::string::npos) {
                readSeconds = seconds;
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace

BENCHMARK(BM_RefuseZipBomb)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadArchiveBytes)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Prints only when both benchmarks ran, which a name filter can prevent. For example, 40 ms to
    // refuse against 2 ms to read prints a ratio of 20.0.
    if (refuseSeconds > 0 && readSeconds > 0) {
        std::printf("refusing the 2 GiB zip bomb takes %.1f ms, %.1f times reading its archive\n",
                    refuseSeconds * 1e3, refuseSeconds / readSeconds);
    }
    // Deleting the QTemporaryDir removes the archive and the extraction folder with it.
    delete scratch;
    return 0;
}
