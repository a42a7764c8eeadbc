// Layer-data files and ".zov" documents, each beside the work it cannot avoid:
// writing and reading a painted 4000×4000 layer against LZ4 alone on the same
// bands, and exporting and importing a draft of 20 such layers against copying
// the same bytes. Figures are MB/s of raw pixels (layer) or of document bytes
// (package); the ratios are printed at the end.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <lz4.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <cmath>
#include <cstdio>

#include "bench/bench_painted_layer.h"
#include "engine/history/document_draft_matcher.h"
#include "engine/history/draft_data.h"
#include "engine/history/draft_package.h"
#include "engine/history/layer_data_bands.h"
#include "engine/history/layer_data_file.h"
#include "foundation/file_utils.h"

namespace {

// Each layer is kSide × kSide pixels stored as rows of kSide * 4 bytes, which is how bandPixels
// steps through the painted buffer.
constexpr int kSide = 4000;
// The number of layer files written into the shared draft that the export, import and copy
// benchmarks all package or copy.
constexpr int kLayers = 20;

// Seconds per iteration of each benchmark, for the ratios.
QMap<QString, double>& seconds() {
    // A function-local static, so it exists before any benchmark's finish() writes to it and still
    // holds every entry when main's ratio lines read it afterwards.
    static QMap<QString, double> s;
    return s;
}

// The scratch environment for the whole run: a temporary folder under the current folder, both XDG
// homes pointed inside it, and this object installed as the draft matcher.
struct Scratch : DocumentDraftMatcher {
    // dir is declared before root because members are initialised in declaration order, and root
    // is read from dir's path.
    QTemporaryDir dir{QDir::currentPath() + QStringLiteral("/bench_layer_data-XXXXXX")};
    QString root = dir.path();
    QString target;
    Scratch() {
        qputenv("XDG_DATA_HOME", QFile::encodeName(root + "/home"));
        qputenv("XDG_CACHE_HOME", QFile::encodeName(root + "/home"));
        // From here on every draft match is answered by matchDraftForFile below, which returns
        // target whatever it is asked; target stays empty until BM_ImportPackage sets it.
        DocumentDraftMatcher::install(this);
    }
    QString matchDraftForFile(const QString&, const QString&) override { return target; }
};

Scratch& scratch() {
    // Built on the first call and kept until exit. QTemporaryDir removes its folder when this
    // static is destroyed.
    static Scratch s;
    return s;
}

const QByteArray& paintedLayer() {
    // Painted once and shared by every layer benchmark, so all of them compress and write
    // identical pixels.
    static const QByteArray px = paintedLayerPixels(kSide);
    return px;
}

const QVector<LayerDataBand>& bands() {
    // One band list for both the LayerDataFile benchmarks and their LZ4-only peers, so both sides
    // work on the same pieces.
    static const QVector<LayerDataBand> b = layerDataBands(IntRect(0, 0, kSide, kSide), kSide);
    return b;
}

const char* bandPixels(const LayerDataBand& b) {
    // Rows are kSide * 4 bytes apart, so with kSide 4000 a band starting at y = 128 begins 128 ×
    // 16000 = 2,048,000 bytes in.
    return paintedLayer().constData() + size_t(b.y) * kSide * 4;
}

void writeLayer(const QString& path, LayerDataFile& f) {
    f.create(path, {QString(), LayerDataHeader::kVersion, kSide, kSide, true});
    for (const LayerDataBand& b : bands()) {
        f.writeBlock(bandPixels(b), b.width * b.height * 4, b.x, b.y, b.width, b.height);
    }
    // A failed close aborts the run, so no rate is ever reported for a file that was not written.
    if (!f.close()) {
        std::abort();
    }
}

// A fresh LayerDataFile for each call, for the untimed set-up writes.
void writeLayer(const QString& path) {
    LayerDataFile f;
    writeLayer(path, f);
}

void finish(benchmark::State& st, const char* name, double bytes, double totalSeconds) {
    // The counter is bytes times iterations flagged kIsRate, which Google Benchmark divides by the
    // run's time: 64e6 bytes over 10 iterations in 2 s gives 320 MB/s.
    st.counters["MB"] =
        benchmark::Counter(bytes / 1e6 * double(st.iterations()), benchmark::Counter::kIsRate);
    // Seconds per iteration are stored under name for ratio(), measured by the benchmark's own
    // timer over only the timed work.
    seconds()[name] = totalSeconds / double(st.iterations());
}

void BM_LayerDataWrite(benchmark::State& st) {
    const QString path = scratch().root + "/layer";
    // Paints the shared layer here, before the loop, so its one-off cost stays out of the timing.
    paintedLayer();
    // One object for every layer, as a save uses one buffer for all its layers.
    LayerDataFile f;
    QElapsedTimer t;
    double total = 0;
    for (auto _ : st) {
        t.start();
        writeLayer(path, f);
        total += t.nsecsElapsed() / 1e9;
    }
    finish(st, "write", double(paintedLayer().size()), total);
    // The size of the last written file, so the compressed size can be read beside the raw rate.
    st.counters["file_MB"] = double(QFileInfo(path).size()) / 1e6;
}

void BM_Lz4Compress(benchmark::State& st) {
    paintedLayer();
    // Allocated once, sized for the tallest band of kLayerDataBandRows rows, so every band fits in
    // it.
    QByteArray out(LZ4_compressBound(kSide * kLayerDataBandRows * 4), '\0');
    QElapsedTimer t;
    double total = 0;
    for (auto _ : st) {
        t.start();
        for (const LayerDataBand& b : bands()) {
            const int n =
                LZ4_compress_default(bandPixels(b), out.data(), b.width * b.height * 4, out.size());
            benchmark::DoNotOptimize(n);
        }
        total += t.nsecsElapsed() / 1e9;
    }
    finish(st, "compress", double(paintedLayer().size()), total);
}

void BM_LayerDataRead(benchmark::State& st) {
    const QString path = scratch().root + "/layer-read";
    // An untimed write of the file the loop reads back.
    writeLayer(path);
    QElapsedTimer t;
    double total = 0;
    // One object for every layer, each block handed back once uploaded, as
    // the loader does.
    LayerDataFile f;
    for (auto _ : st) {
        t.start();
        f.open(path);
        // readBlock returns null once every block has been read, ending the loop; recycle hands
        // each block back so its buffer can be reused for a later read.
        while (std::unique_ptr<LayerDataBlock> b = f.readBlock()) {
            benchmark::DoNotOptimize(b->pixels.get());
            f.recycle(std::move(b));
        }
        f.close();
        total += t.nsecsElapsed() / 1e9;
    }
    finish(st, "read", double(paintedLayer().size()), total);
}

void BM_Lz4Decompress(benchmark::State& st) {
    QList<QByteArray> packed;
    // Every band is compressed once before timing, and resize trims each buffer to its compressed
    // length, so the loop times decompression alone.
    for (const LayerDataBand& b : bands()) {
        QByteArray out(LZ4_compressBound(b.width * b.height * 4), '\0');
        out.resize(
            LZ4_compress_default(bandPixels(b), out.data(), b.width * b.height * 4, out.size()));
        packed << out;
    }
    QByteArray raw(kSide * kLayerDataBandRows * 4, '\0');
    QElapsedTimer t;
    double total = 0;
    for (auto _ : st) {
        t.start();
        for (int i = 0; i < packed.size(); ++i) {
            const LayerDataBand& b = bands()[i];
            const int n = LZ4_decompress_safe(packed[i].constData(), raw.data(), packed[i].size(),
                                              b.width * b.height * 4);
            // A band that does not come back at exactly its raw size stops the run.
            if (n != b.width * b.height * 4) {
                std::abort();
            }
        }
        total += t.nsecsElapsed() / 1e9;
    }
    finish(st, "decompress", double(paintedLayer().size()), total);
}

DraftData& twentyLayerDraft() {
    // Built on the first call: a 5-byte paint file, a 5-byte brush file and kLayers layer files,
    // then shared by the four package benchmarks.
    static std::unique_ptr<DraftData> d;
    if (!d) {
        d = DraftData::create(nullptr, QStringLiteral("bench"));
        d->setDataPath(scratch().root + "/draft");
        QDir().mkpath(d->dataPath());
        writeRawFile(d->paintPath(), "paint", 5);
        writeRawFile(d->brushPath(), "brush", 5);
        for (int i = 0; i < kLayers; ++i) {
            writeLayer(d->layersPath() + QStringLiteral("/layer-%1").arg(i));
        }
    }
    return *d;
}

double documentBytes() {
    // The draft folder's total size, the byte count all four package figures are rated on.
    return double(dirSize(twentyLayerDraft().dataPath()));
}

// Copies files into one file in 256 KiB chunks, flushed to the disk at the
// end when `durable` (an export is; an import is not).
void concatenate(const QList<QFileInfo>& files, const QString& target, bool durable) {
    const int out =
        ::open(QFile::encodeName(target).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // One 256 KiB buffer is reused for every file; read returns 0 at each file's end and the loop
    // moves on to the next file.
    QByteArray chunk(256 * 1024, Qt::Uninitialized);
    for (const QFileInfo& file : files) {
        const int in = ::open(QFile::encodeName(file.filePath()).constData(), O_RDONLY);
        ssize_t n;
        while ((n = ::read(in, chunk.data(), size_t(chunk.size()))) > 0) {
            if (::write(out, chunk.constData(), size_t(n)) != n) {
                std::abort();
            }
        }
        ::close(in);
    }
    // Only the export peer calls fsync, matching an export that flushes its document; the import
    // peer does not.
    if (durable) {
        ::fsync(out);
    }
    ::close(out);
}

void BM_ExportPackage(benchmark::State& st) {
    DraftData& d = twentyLayerDraft();
    const QString target = scratch().root + "/doc.zov";
    QElapsedTimer t;
    double total = 0;
    for (auto _ : st) {
        t.start();
        if (!exportPackage(target, {&d})) {
            std::abort();
        }
        total += t.nsecsElapsed() / 1e9;
    }
    finish(st, "export", documentBytes(), total);
}

void BM_CopyDraftBytes(benchmark::State& st) {
    DraftData& d = twentyLayerDraft();
    const QList<QFileInfo> files = listFilesRecursive(d.dataPath());
    const QString target = scratch().root + "/copy.bin";
    QElapsedTimer t;
    double total = 0;
    for (auto _ : st) {
        t.start();
        // The export's peer: the same files appended into one file and flushed, with no package
        // format around them.
        concatenate(files, target, true);
        total += t.nsecsElapsed() / 1e9;
    }
    finish(st, "copy out", documentBytes(), total);
}

void BM_ImportPackage(benchmark::State& st) {
    DraftData& d = twentyLayerDraft();
    const QString doc = scratch().root + "/import.zov";
    exportPackage(doc, {&d});
    // Set before the import so that the installed matcher returns this folder for the document.
    scratch().target = scratch().root + "/imported";
    QElapsedTimer t;
    double total = 0;
    for (auto _ : st) {
        t.start();
        QString error;
        // The import must yield exactly one draft, or the run stops.
        if (importPackageSimple(doc, scratch().root + "/extract", error).size() != 1) {
            std::abort();
        }
        total += t.nsecsElapsed() / 1e9;
    }
    finish(st, "import", documentBytes(), total);
}

// Copies each member file of the draft to a new file: the least an import
// must do.
void BM_CopyFilesIn(benchmark::State& st) {
    DraftData& d = twentyLayerDraft();
    const QList<QFileInfo> files = listFilesRecursive(d.dataPath());
    const QString folder = scratch().root + "/copied";
    QDir().mkpath(folder);
    QElapsedTimer t;
    double total = 0;
    int i = 0;
    for (auto _ : st) {
        t.start();
        for (const QFileInfo& file : files) {
            // i counts across iterations and the names wrap at files.size(), so with 22 files the
            // second pass writes 22..43 and reuses names 0..21, overwriting earlier copies.
            concatenate({file}, folder + QStringLiteral("/%1").arg(i++ % files.size()), false);
        }
        total += t.nsecsElapsed() / 1e9;
    }
    finish(st, "copy in", documentBytes(), total);
}

// The layer benchmarks run for at least 2 s each; the package benchmarks keep Google Benchmark's
// default.
BENCHMARK(BM_LayerDataWrite)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Lz4Compress)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_LayerDataRead)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Lz4Decompress)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ExportPackage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyDraftBytes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportPackage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyFilesIn)->Unit(benchmark::kMillisecond);

void ratio(const char* what, const char* a, const char* b) {
    const QMap<QString, double>& s = seconds();
    // Prints nothing unless both benchmarks ran, for example when a filter skipped one, or when
    // the divisor is zero. With write at 0.12 s and compress at 0.10 s it prints 1.20x.
    if (s.contains(a) && s.contains(b) && s[b] > 0) {
        std::printf("%-28s %.2fx (%s %.1f ms, %s %.1f ms)\n", what, s[a] / s[b], a, s[a] * 1e3, b,
                    s[b] * 1e3);
    }
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Unknown flags end the program with status 1 before any benchmark runs.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    std::printf("\nTime against the unavoidable work (goal for the layer file: at most 1.20x):\n");
    ratio("layer write / LZ4 alone", "write", "compress");
    ratio("layer read / LZ4 alone", "read", "decompress");
    ratio("export / copying the bytes", "export", "copy out");
    ratio("import / copying the bytes", "import", "copy in");
    return 0;
}
