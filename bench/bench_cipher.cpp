// Deciphering speed of the enciphered-resource reader (brush textures are the large ones)
// and the cost of one draw of the stroke random generator.
#include <benchmark/benchmark.h>

#include "foundation/encrypted_file.h"
#include "foundation/rand48.h"

namespace {

// Deciphers an in-memory 16 MiB resource through the reader's own path.
void BM_DecryptResource(benchmark::State& st) {
    const bool asText = st.range(0) != 0;
    QByteArray plain(16 * 1024 * 1024, Qt::Uninitialized);
    Rand48 rand(1);
    for (int i = 0; i < plain.size(); ++i) {
        plain[i] = char(asText ? 'a' + rand.next(4) : rand.next(8));
    }
    const QByteArray cipher = encryptResourceData(plain);
    for (auto _ : st) {
        const QByteArray out = decryptResourceData(cipher, asText);
        benchmark::DoNotOptimize(out.constData());
    }
    // Printed as "MB=<n>/s": megabytes (10^6) of cipher text per second.
    st.counters["MB"] = benchmark::Counter(double(cipher.size()) / 1e6 * double(st.iterations()),
                                           benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DecryptResource)->ArgName("asText")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_Rand48NextFloat(benchmark::State& st) {
    Rand48 rand(42);
    for (auto _ : st) {
        benchmark::DoNotOptimize(rand.nextFloat());
    }
    // One draw per iteration, so the time column is the time per draw.
    st.SetLabel("time = ns per draw");
}
BENCHMARK(BM_Rand48NextFloat)->Unit(benchmark::kNanosecond);

}  // namespace

BENCHMARK_MAIN();
