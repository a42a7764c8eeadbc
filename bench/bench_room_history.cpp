// A late joiner's catch-up from a room history file: 20,000 records packed by
// the service's own packer, read back by the client's history reader (member by
// member in memory, every record handed on as the canvas would get it), beside
// `unzip -p` writing the same archive's members to /dev/null. Printed: both
// times, records per second, MB/s of record bytes and the ratio.
#include "service/relay/history_archive.h"
#include "team/history_reader.h"

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>

using Clock = std::chrono::steady_clock;

namespace {

constexpr int kRecords = 20000;

// Chunks as members send them: mostly small stroke batches, some full 5120-byte
// pieces of a larger payload, the bytes of a compressible protobuf payload.
std::vector<zov::service::HistoryRecord> makeRecords(qint64* bytes) {
    QRandomGenerator random(20000);
    std::vector<zov::service::HistoryRecord> records;
    records.reserve(kRecords);
    *bytes = 0;
    for (int i = 0; i < kRecords; ++i) {
        const int n = random.bounded(10) == 0 ? 5120 : 200 + random.bounded(1800);
        QByteArray chunk(1 + n, '\0');
        chunk[0] = 4;
        for (int k = 1; k < chunk.size(); ++k)
            chunk[k] = char(k % 7 == 0 ? random.bounded(256) : (k * 31) & 0x3f);
        records.push_back(
            {static_cast<std::uint32_t>(i + 1), static_cast<std::uint32_t>(1 + i % 16), chunk});
        *bytes += 12 + chunk.size();
    }
    return records;
}

void BM_RoomHistoryCatchUp20k(benchmark::State& state) {
    QTemporaryDir dir;
    qint64 recordBytes = 0;
    const QByteArray archive = zov::service::packHistoryArchive(makeRecords(&recordBytes));
    const QString path = dir.filePath(QStringLiteral("history.zip"));
    {
        QFile f(path);
        if (archive.isEmpty() || !f.open(QIODevice::WriteOnly) ||
            f.write(archive) != archive.size()) {
            state.SkipWithError("archive not written");
            return;
        }
    }
    double readerMs = 0, unzipMs = 0;
    int delivered = 0;
    for (auto _ : state) {
        // The catch-up read: the downloaded file opened and read record by record.
        const auto t0 = Clock::now();
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        delivered = 0;
        qint64 checksum = 0;
        const auto result = readHistoryArchive(&file, [&](std::unique_ptr<HisPData> r) {
            ++delivered;
            checksum += r->seq + r->data.size();
        });
        benchmark::DoNotOptimize(checksum);
        const auto t1 = Clock::now();
        if (result != HistoryArchiveResult::Read || delivered != kRecords) {
            state.SkipWithError("the reader did not read every record");
            return;
        }
        // The same archive through unzip, members to /dev/null.
        QProcess unzip;
        unzip.setStandardOutputFile(QProcess::nullDevice());
        const auto t2 = Clock::now();
        unzip.start(QStringLiteral("unzip"), {QStringLiteral("-p"), path});
        if (!unzip.waitForFinished(60000) || unzip.exitCode() != 0) {
            state.SkipWithError("unzip -p failed (is unzip installed?)");
            return;
        }
        const auto t3 = Clock::now();
        readerMs = std::chrono::duration<double, std::milli>(t1 - t0).count();
        unzipMs = std::chrono::duration<double, std::milli>(t3 - t2).count();
        state.SetIterationTime((t1 - t0).count() / 1e9);
    }
    state.counters["reader_ms"] = readerMs;
    state.counters["unzip_ms"] = unzipMs;
    state.counters["ratio"] = unzipMs > 0 ? readerMs / unzipMs : 0;
    std::printf(
        "history catch-up: %d records (%.1f MB of records, %.1f MB archive): reader %.1f ms "
        "(%.0f records/s, %.1f MB/s), unzip -p %.1f ms (process start included); "
        "reader / unzip = %.2f\n",
        delivered, recordBytes / 1e6, archive.size() / 1e6, readerMs,
        readerMs > 0 ? delivered / (readerMs / 1000) : 0,
        readerMs > 0 ? recordBytes / 1e6 / (readerMs / 1000) : 0, unzipMs,
        unzipMs > 0 ? readerMs / unzipMs : 0);
}

BENCHMARK(BM_RoomHistoryCatchUp20k)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
