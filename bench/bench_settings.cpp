// Cost of one settings write on the writer thread: serialise, compress, and
// decode again, on a settings tree of realistic size.
#include <benchmark/benchmark.h>

#include <QJsonArray>

#include "foundation/setting_storage.h"

namespace {

// Builds a settings tree with two sections: 100 recent-file paths that carry non-ASCII characters,
// and 500 colour strings, so each encode works on several kilobytes of mixed text.
QJsonObject sampleState() {
    QJsonArray recent;
    for (int i = 0; i < 100; ++i) {
        recent.append(QStringLiteral("/home/painter/works/作品-%1.zov").arg(i));
    }
    QJsonArray colors;
    for (int i = 0; i < 500; ++i) {
        // Each colour is i * 7919 modulo 0xffffff, written as six hex digits padded with zeros.
        // For example, i = 1 gives 7919, which is written "#001eef".
        colors.append(QStringLiteral("#%1").arg(i * 7919 % 0xffffff, 6, 16, QLatin1Char('0')));
    }
    return {{"setting.Menu", QJsonObject{{"recentOpens", recent}}},
            {"setting.ColorPanel", QJsonObject{{"colors", colors}}}};
}

void BM_EncodeSettings(benchmark::State& st) {
    const QJsonObject state = sampleState();
    qint64 bytes = 0;
    for (auto _ : st) {
        const QByteArray out = SettingStorage::encode(state);
        // The sizes are summed over all iterations, so SetBytesProcessed reports encoded output
        // bytes per second.
        bytes += out.size();
        benchmark::DoNotOptimize(out.constData());
    }
    st.SetBytesProcessed(bytes);
}
BENCHMARK(BM_EncodeSettings)->Unit(benchmark::kMicrosecond);

void BM_DecodeSettings(benchmark::State& st) {
    // Encoded once, outside the loop, so only decode is timed. Throughput below counts the encoded
    // input size once per iteration.
    const QByteArray file = SettingStorage::encode(sampleState());
    for (auto _ : st) {
        benchmark::DoNotOptimize(SettingStorage::decode(file));
    }
    st.SetBytesProcessed(qint64(st.iterations()) * file.size());
}
BENCHMARK(BM_DecodeSettings)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
