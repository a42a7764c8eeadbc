// Start-up of `zov` to the first frame of its main window (the program marks
// it on the standard error under ZOV_LOG_STDERR=1), beside a minimal Qt
// widgets program that shows one window, in the same run: 10 starts each,
// alternating, the median of each and their ratio. Run it under a display:
//   xvfb-run -a -s "-screen 0 1920x1080x24 -dpi 96" build/bin/bench_startup
// `zov` runs with throw-away user folders; its OpenGL probe runs as usual.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <vector>

namespace {

constexpr int kStarts = 10;

QProcessEnvironment g_env;
double g_median[2] = {0, 0};

// Milliseconds from the start of `program` to its first-frame mark; -1 when
// it never came.
double timeToFirstFrame(const QString& program) {
    QProcess process;
    process.setProcessEnvironment(g_env);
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
    return ms;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

void BM_Startup(benchmark::State& state) {
    const QString dir = QCoreApplication::applicationDirPath();
    const QString programs[2] = {dir + "/zov", dir + "/bench_startup_peer"};
    std::vector<double> times[2];
    for (auto _ : state) {
        times[0].clear();
        times[1].clear();
        // Alternating, so that both see the same state of the machine.
        for (int i = 0; i < kStarts; ++i) {
            for (int p = 0; p < 2; ++p) {
                const double ms = timeToFirstFrame(programs[p]);
                if (ms < 0) {
                    state.SkipWithError("no first-frame mark (is there a display?)");
                    return;
                }
                times[p].push_back(ms);
            }
        }
        state.SetIterationTime(median(times[0]) / 1000.0);
    }
    g_median[0] = median(times[0]);
    g_median[1] = median(times[1]);
    state.counters["zov_median_ms"] = g_median[0];
    state.counters["minimal_qt_median_ms"] = g_median[1];
    state.counters["ratio"] = g_median[0] / g_median[1];
}
BENCHMARK(BM_Startup)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir home;
    g_env = QProcessEnvironment::systemEnvironment();
    for (const char* sub : {"runtime", "data", "cache", "config", "home"}) {
        QDir().mkpath(home.filePath(sub));
    }
    QFile::setPermissions(home.filePath("runtime"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    g_env.insert("XDG_RUNTIME_DIR", home.filePath("runtime"));
    g_env.insert("XDG_DATA_HOME", home.filePath("data"));
    g_env.insert("XDG_CACHE_HOME", home.filePath("cache"));
    g_env.insert("XDG_CONFIG_HOME", home.filePath("config"));
    g_env.insert("HOME", home.filePath("home"));
    g_env.insert("ZOV_LOG_STDERR", "1");

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    if (g_median[1] > 0) {
        std::printf("zov %.1f ms, minimal Qt program %.1f ms (medians of %d starts), ratio %.2f"
                    " (goal under 1.5)\n",
                    g_median[0], g_median[1], kStarts, g_median[0] / g_median[1]);
    }
    return 0;
}
