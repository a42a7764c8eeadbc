// Loading hostile "shortcuts" files through Shortcuts::load: each must end in
// well under 100 ms (it runs while the main window is built). Prints ms per load.
#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>

#include "app/shortcut_table.h"
#include "app/shortcuts.h"

namespace {

QByteArray element(int id) {
    return QByteArray("{\"id\": ") + QByteArray::number(id) +
           ", \"keys\": {\"k1\": 16777249, \"k2\": 78, \"k3\": 0, \"k4\": 0}}";
}

QByteArray contents(int which) {
    const int limit = shortcut_table::kMaxFileBytes;
    QByteArray bytes;
    switch (which) {
        case 0: {  // as many distinct ids as fit under the limit
            bytes = "[";
            for (int id = 1000; bytes.size() < limit - 200; ++id) {
                bytes += element(id) + ",";
            }
            bytes += element(1) + "]";
            break;
        }
        case 1: {  // one id repeated up to the limit
            bytes = "[";
            while (bytes.size() < limit - 200) {
                bytes += element(4) + ",";
            }
            bytes += element(4) + "]";
            break;
        }
        case 2:  // nested arrays up to the limit
            bytes = QByteArray(limit / 2, '[') + QByteArray(limit / 2, ']');
            break;
        case 3:  // not UTF-8
            bytes = "[\"" + QByteArray(limit - 4, '\xff') + "\"]";
            break;
        default:  // 64 MB: read no further than the limit
            bytes = "[" + QByteArray(64 << 20, ' ') + "]";
            break;
    }
    return bytes;
}

void BM_LoadHostileShortcuts(benchmark::State& state) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("shortcuts"));
    {
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(contents(int(state.range(0))));
    }
    for (auto _ : state) {
        Shortcuts table;
        benchmark::DoNotOptimize(table.load(path));
    }
    state.SetLabel(QFile(path).size() > shortcut_table::kMaxFileBytes ? "over the limit"
                                                                      : "under the limit");
}

}  // namespace

// 0 many ids, 1 repeated ids, 2 nested, 3 not UTF-8, 4 oversized
BENCHMARK(BM_LoadHostileShortcuts)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
