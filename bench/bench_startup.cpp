// Start-up of `zov` to the first frame of its main window (the program marks
// it on the standard error under ZOV_LOG_STDERR=1), beside a minimal Qt
// widgets program that shows one window, in the same run: 10 starts of each
// kind, alternating, the median of each and their ratios. Two kinds of `zov`
// start: a first start (empty user folders, made afresh for every start) and
// a warm start (the user folders a previous start made). Run it under a
// display:
//   xvfb-run -a -s "-screen 0 1920x1080x24 -dpi 96" build/bin/bench_startup
// Its OpenGL probe runs as usual. Beside the totals it prints the median
// time of every start-up step `zov` logs ("startup: <step> <ms> ms", counted
// from the start of the process), so the slow step is seen.
#include <benchmark/benchmark.h>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <vector>

namespace {

constexpr int kStarts = 10;

enum Kind { FirstStart, WarmStart, MinimalQt, KindCount };
const char* const kKindNames[KindCount] = {"zov first start", "zov warm start",
                                           "minimal Qt program"};

double g_median[KindCount] = {0, 0, 0};
// Step name -> times (ms) over the starts, for the two kinds of `zov` start.
std::vector<std::pair<QString, std::vector<double>>> g_steps[2];

void addStep(int kind, const QString& name, double ms) {
    auto& steps = g_steps[kind];
    auto it = std::find_if(steps.begin(), steps.end(),
                           [&](const auto& entry) { return entry.first == name; });
    if (it == steps.end()) {
        steps.emplace_back(name, std::vector<double>());
        it = steps.end() - 1;
    }
    it->second.push_back(ms);
}

// User folders of one start, made under `root`.
QProcessEnvironment environmentFor(const QString& root) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* sub : {"runtime", "data", "cache", "config", "home"}) {
        QDir().mkpath(root + "/" + sub);
    }
    QFile::setPermissions(root + "/runtime",
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    env.insert("XDG_RUNTIME_DIR", root + "/runtime");
    env.insert("XDG_DATA_HOME", root + "/data");
    env.insert("XDG_CACHE_HOME", root + "/cache");
    env.insert("XDG_CONFIG_HOME", root + "/config");
    env.insert("HOME", root + "/home");
    env.insert("ZOV_LOG_STDERR", "1");
    return env;
}

// Milliseconds from the start of `program` to its first-frame mark; -1 when
// it never came. The program's step lines seen on the way go to `steps`.
double timeToFirstFrame(const QString& program, const QProcessEnvironment& env,
                        std::vector<std::pair<QString, double>>* steps) {
    QProcess process;
    process.setProcessEnvironment(env);
    process.setReadChannel(QProcess::StandardError);
    QElapsedTimer timer;
    timer.start();
    process.start(program, QStringList());
    QByteArray seen;
    double ms = -1;
    if (process.waitForStarted(30000)) {
        while (process.state() == QProcess::Running && process.waitForReadyRead(30000)) {
            seen += process.readAllStandardError();
            if (seen.contains("startup: first frame")) {
                ms = timer.nsecsElapsed() / 1e6;
                break;
            }
        }
    }
    process.terminate();
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished();
    }
    if (steps) {
        static const QRegularExpression line(QStringLiteral("startup: (.+) (\\d+) ms$"));
        for (const QByteArray& text : seen.split('\n')) {
            const QRegularExpressionMatch m = line.match(QString::fromUtf8(text).trimmed());
            if (m.hasMatch()) {
                steps->emplace_back(m.captured(1), m.captured(2).toDouble());
                // Steps after the first frame are not always read before the
                // program is stopped; their medians would mislead.
                if (m.captured(1) == QLatin1String("first frame")) {
                    break;
                }
            }
        }
    }
    return ms;
}

double median(std::vector<double> values) {
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

void BM_Startup(benchmark::State& state) {
    const QString dir = QCoreApplication::applicationDirPath();
    const QString zov = dir + "/zov";
    const QString peer = dir + "/bench_startup_peer";
    QTemporaryDir scratch;
    // The warm start's folders are made by one start before the timed ones.
    const QProcessEnvironment warmEnv = environmentFor(scratch.filePath("warm"));
    if (timeToFirstFrame(zov, warmEnv, nullptr) < 0) {
        state.SkipWithError("no first-frame mark (is there a display?)");
        return;
    }
    std::vector<double> times[KindCount];
    for (auto _ : state) {
        for (auto& t : times) {
            t.clear();
        }
        // Alternating, so that all see the same state of the machine.
        for (int i = 0; i < kStarts; ++i) {
            for (int kind = 0; kind < KindCount; ++kind) {
                std::vector<std::pair<QString, double>> steps;
                double ms = -1;
                if (kind == FirstStart) {
                    const QString root = scratch.filePath(QStringLiteral("first%1").arg(i));
                    ms = timeToFirstFrame(zov, environmentFor(root), &steps);
                    QDir(root).removeRecursively();
                } else if (kind == WarmStart) {
                    ms = timeToFirstFrame(zov, warmEnv, &steps);
                } else {
                    ms = timeToFirstFrame(peer, warmEnv, nullptr);
                }
                if (ms < 0) {
                    state.SkipWithError("no first-frame mark (is there a display?)");
                    return;
                }
                times[kind].push_back(ms);
                for (const auto& step : steps) {
                    addStep(kind, step.first, step.second);
                }
            }
        }
        state.SetIterationTime(median(times[WarmStart]) / 1000.0);
    }
    for (int kind = 0; kind < KindCount; ++kind) {
        g_median[kind] = median(times[kind]);
    }
    state.counters["first_start_median_ms"] = g_median[FirstStart];
    state.counters["warm_start_median_ms"] = g_median[WarmStart];
    state.counters["minimal_qt_median_ms"] = g_median[MinimalQt];
    state.counters["first_ratio"] = g_median[FirstStart] / g_median[MinimalQt];
    state.counters["warm_ratio"] = g_median[WarmStart] / g_median[MinimalQt];
}
BENCHMARK(BM_Startup)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    if (g_median[MinimalQt] <= 0) {
        return 0;
    }
    std::printf("\nStart-up steps of zov (median ms since the process started):\n");
    std::printf("  %-34s %10s %10s\n", "step", "first", "warm");
    for (const auto& entry : g_steps[FirstStart]) {
        double warm = -1;
        for (const auto& w : g_steps[WarmStart]) {
            if (w.first == entry.first) {
                warm = median(w.second);
            }
        }
        std::printf("  %-34s %10.0f %10.0f\n", entry.first.toUtf8().constData(),
                    median(entry.second), warm);
    }
    std::printf("\n");
    for (int kind = 0; kind < KindCount; ++kind) {
        std::printf("%-20s %8.1f ms (median of %d starts)\n", kKindNames[kind], g_median[kind],
                    kStarts);
    }
    std::printf("ratio first start / minimal Qt %.2f (goal 1.6 or under)\n",
                g_median[FirstStart] / g_median[MinimalQt]);
    std::printf("ratio warm start / minimal Qt  %.2f (goal 1.3 or under)\n",
                g_median[WarmStart] / g_median[MinimalQt]);
    return 0;
}
