// Export speed beside the outside tools, on the same input in the same run:
// 20 layers or frames of 2000 x 2000 RGBA.
//   PSD: our writer (20 layers and the composite) beside ImageMagick writing
//        the same raw RGBA layers to a layered PSD;
//   GIF: our encoder (20 frames) beside ImageMagick (no dithering);
//   MP4: our adapter's encode beside the ffmpeg command line with the same
//        codec (libx264 where present, else mpeg4) on the same raw frames.
// Each peer reads its raw input from files written before the timing starts
// (in the page cache). The ratios (ours / peer, below 1 is faster) are
// printed at the end.

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLibrary>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "engine/api/ffmpeg_helper.h"
#include "engine/api/gif_encoder.h"
#include "engine/api/psd_writer.h"
#include "platform/quillbridge/ffmpeg_codec.h"

namespace {

// Each frame is 2000 x 2000 x 4 = 16,000,000 bytes, so the 20 frames hold 320,000,000 bytes in
// memory, and all.raw on disk is the same size.
constexpr int kSide = 2000;
constexpr int kCount = 20;
constexpr size_t kFrameBytes = size_t(kSide) * kSide * 4;

// g_dir points at main's QTemporaryDir, and every raw input and output file goes under it;
// g_frames is made by makeFrames and deleted at the end of main; g_seconds is filled by note and
// read by printRatio.
QTemporaryDir* g_dir = nullptr;
std::vector<std::vector<uchar>>* g_frames = nullptr;
std::map<std::string, double> g_seconds;

// Painting-like frames: a soft gradient ground, a few flat shapes that move
// from frame to frame, and some brush-like noise in one corner.
void makeFrames() {
    // This must run before writeRawFiles and before any benchmark, since all of them dereference
    // g_frames.
    g_frames = new std::vector<std::vector<uchar>>(kCount);
    for (int f = 0; f < kCount; ++f) {
        std::vector<uchar>& frame = (*g_frames)[size_t(f)];
        frame.resize(kFrameBytes);
        // The noise seed differs per frame, so the frames differ, but it is fixed, so every run
        // encodes identical input.
        quint32 seed = 17u + quint32(f);
        for (int y = 0; y < kSide; ++y) {
            uchar* row = frame.data() + size_t(y) * kSide * 4;
            for (int x = 0; x < kSide; ++x) {
                uchar* p = row + size_t(x) * 4;
                // The gradient stays inside a byte: at x = y = 1999, red is 200 - 99 = 101, green
                // 180 - 79 = 101 and blue 120 + 3998 / 40 = 219.
                p[0] = uchar(200 - y / 20);
                p[1] = uchar(180 - x / 25);
                p[2] = uchar(120 + (x + y) / 40);
                p[3] = 255;
                // The red disc of radius 300 is centred on y = 900 and moves 40 pixels right per
                // frame, from x = 500 in frame 0 to x = 1260 in frame 19.
                const int cx = 500 + f * 40;
                const int dx = x - cx;
                const int dy = y - 900;
                if (dx * dx + dy * dy < 300 * 300) {
                    p[0] = 220, p[1] = 60, p[2] = 40;
                }
                // The blue rectangle slides 20 pixels down per frame, which gives the GIF and
                // video encoders changing regions between frames.
                if (x > 1200 && x < 1700 && y > 300 + f * 20 && y < 700 + f * 20) {
                    p[0] = 30, p[1] = 90, p[2] = 200;
                }
                if (x < 400 && y > 1500) {
                    // This is a linear congruential step; seed >> 27 keeps the top 5 bits, so n is
                    // 0..31. The seed carries from pixel to pixel, so the noise depends on the
                    // loop order.
                    seed = seed * 1664525u + 1013904223u;
                    const int n = int(seed >> 27);
                    p[0] = uchar(p[0] ^ n);
                    p[1] = uchar(p[1] ^ n);
                }
            }
        }
    }
}

QString rawPath(int index) {
    return g_dir->filePath(QStringLiteral("f%1.raw").arg(index));
}

void writeRawFiles() {
    // all.raw joins every frame in order as the single rawvideo input for ffmpeg, while the
    // per-frame files feed ImageMagick.
    QFile all(g_dir->filePath("all.raw"));
    all.open(QIODevice::WriteOnly);
    for (int i = 0; i < kCount; ++i) {
        QFile file(rawPath(i));
        file.open(QIODevice::WriteOnly);
        file.write(reinterpret_cast<const char*>((*g_frames)[size_t(i)].data()),
                   qint64(kFrameBytes));
        all.write(reinterpret_cast<const char*>((*g_frames)[size_t(i)].data()),
                  qint64(kFrameBytes));
    }
}

// This is true only when the shell reports exit status 0.
bool run(const QString& command) {
    return std::system(command.toLocal8Bit().constData()) == 0;
}

QString rawInputs() {
    QStringList inputs;
    for (int i = 0; i < kCount; ++i) {
        // The "rgba:" prefix makes convert read headerless bytes shaped by the -size and -depth
        // given before it.
        inputs << "rgba:" + rawPath(i);
    }
    return inputs.join(' ');
}

void note(benchmark::State& state, const char* name, double seconds) {
    // This stores the mean seconds per iteration under `name`, and a later call with the same name
    // overwrites it.
    g_seconds[name] = seconds / double(state.iterations());
}

void BM_PsdOurs(benchmark::State& state) {
    std::vector<PsdLayerSource> layers;
    for (int i = 0; i < kCount; ++i) {
        PsdLayerSource layer;
        layer.name = QStringLiteral("layer %1").arg(i);
        const uchar* pixels = (*g_frames)[size_t(i)].data();
        // Each call copies a whole frame into the writer's buffer; the lambda holds a raw pointer
        // into g_frames, which must outlive `layers`.
        layer.readPixels = [pixels](uchar* rgba) {
            std::memcpy(rgba, pixels, kFrameBytes);
            return true;
        };
        layers.push_back(layer);
    }
    // The composite wraps frame 0's bytes without copying them.
    const QImage merged((*g_frames)[0].data(), kSide, kSide, kSide * 4, QImage::Format_RGBA8888);
    double total = 0;
    for (auto _ : state) {
        // Only writeFile is timed; building the layer list stays outside the clock.
        const auto start = std::chrono::steady_clock::now();
        if (!psd::writeFile(g_dir->filePath("ours.psd"), kSide, kSide, layers, merged, nullptr)) {
            state.SkipWithError("PSD export failed");
        }
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    note(state, "psd ours", total);
    // The iteration-invariant rate multiplies 21 images x 16 MB = 336 MB by the iteration count
    // and divides by the time.
    state.counters["MB/s"] = benchmark::Counter(double(kFrameBytes) * (kCount + 1) / 1e6,
                                                benchmark::Counter::kIsIterationInvariantRate);
}

void BM_PsdImageMagick(benchmark::State& state) {
    // rawPath(0) comes first as the composite, then the 20 layers, matching our writer's 20 layers
    // plus composite.
    const QString command =
        QStringLiteral("convert -size %1x%1 -depth 8 rgba:%2 %3 -compress RLE %4")
            .arg(kSide)
            .arg(rawPath(0), rawInputs(), g_dir->filePath("im.psd"));
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (!run(command)) {
            state.SkipWithError("convert failed");
        }
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    note(state, "psd imagemagick", total);
}

void BM_GifOurs(benchmark::State& state) {
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        // The writer is built inside the timed region, so its setup counts. The `ok` chain stops
        // at the first failed frame, and end() runs only when every step succeeded.
        GifWriter writer(GifWriter::Mode::Opaque);
        bool ok = writer.begin(g_dir->filePath("ours.gif"), kSide, kSide, 10);
        for (int i = 0; i < kCount && ok; ++i) {
            ok = writer.writeFrame((*g_frames)[size_t(i)].data(), kSide, kSide, 10);
        }
        if (!ok || !writer.end()) {
            state.SkipWithError("GIF export failed");
        }
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    note(state, "gif ours", total);
}

void BM_GifImageMagick(benchmark::State& state) {
    // -delay is in hundredths of a second, +dither turns dithering off and -loop 0 repeats
    // forever.
    const QString command =
        QStringLiteral("convert -size %1x%1 -depth 8 -delay 10 %2 +dither -loop 0 %3")
            .arg(kSide)
            .arg(rawInputs(), g_dir->filePath("im.gif"));
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (!run(command)) {
            state.SkipWithError("convert failed");
        }
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    note(state, "gif imagemagick", total);
}

// Serves the frames straight from memory: the codec alone is measured.
class MemoryFrames : public FFMpegImageProvider {
public:
    bool hasNext() override { return index_ < kCount; }
    // This serves the frames in order with no copy; index_ only grows, so each iteration needs a
    // fresh instance.
    unsigned char* nextImage() override { return (*g_frames)[size_t(index_++)].data(); }
    int currentIndex() override { return index_; }
    void finish(bool success) override { ok = success; }
    // ok stays false unless the codec calls finish(true), so an encode that never finishes counts
    // as failed.
    bool ok = false;
};

FFMpegCodec* codec() {
    // The static lambda resolves the entry point once; QLibrary's destructor does not unload the
    // library, so the codec stays usable. It is nullptr when the symbol is missing, and that
    // result is cached too.
    static FFMpegCodec* c = [] {
        QLibrary library(FFMpegHelper::libraryPath());
        auto entry = reinterpret_cast<QuillbridgeFfmpegExport>(library.resolve("ffmpeg"));
        return entry ? entry() : nullptr;
    }();
    return c;
}

void BM_VideoOurs(benchmark::State& state) {
    if (!codec()) {
        state.SkipWithError("adapter library missing");
        return;
    }
    // The path is converted once, outside the loop, and constData stays valid while `path` lives.
    const QByteArray path = g_dir->filePath("ours.mp4").toLocal8Bit();
    double total = 0;
    for (auto _ : state) {
        MemoryFrames frames;
        const auto start = std::chrono::steady_clock::now();
        codec()->encode(path.constData(), kSide, kSide, 10, &frames);
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // encode's own return is not used; success comes only from what the provider was told
        // through finish.
        if (!frames.ok) {
            state.SkipWithError("video export failed");
        }
    }
    note(state, "video ours", total);
}

void BM_VideoFfmpeg(benchmark::State& state) {
    // The probe runs once, untimed; grep -q exits 0 only when libx264 is listed.
    const bool h264 = run("ffmpeg -hide_banner -encoders 2>/dev/null | grep -q libx264");
    const QString command =
        QStringLiteral(
            "ffmpeg -v error -y -f rawvideo -pix_fmt rgba -s %1x%1 -r 10 -i %2 "
            "-c:v %3 -pix_fmt yuv420p %4")
            .arg(kSide)
            .arg(g_dir->filePath("all.raw"), h264 ? "libx264" : "mpeg4 -q:v 4 -g 12",
                 g_dir->filePath("ff.mp4"));
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (!run(command)) {
            state.SkipWithError("ffmpeg failed");
        }
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    note(state, "video ffmpeg", total);
}

void printRatio(const char* what, const char* ours, const char* peer) {
    // A line is printed only when both sides recorded a time and the peer's is positive; for
    // example, BM_VideoOurs returns early without the adapter, so no MP4 line appears.
    if (g_seconds.count(ours) && g_seconds.count(peer) && g_seconds[peer] > 0) {
        std::printf("%-6s ours %8.3f s  peer %8.3f s  ratio ours/peer %.2f\n", what,
                    g_seconds[ours], g_seconds[peer], g_seconds[ours] / g_seconds[peer]);
    }
}

}  // namespace

BENCHMARK(BM_PsdOurs)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_PsdImageMagick)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_GifOurs)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_GifImageMagick)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_VideoOurs)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_VideoFfmpeg)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);  // the program folder, where the adapter lies
    benchmark::Initialize(&argc, argv);
    // The temporary directory and its files are removed when main returns.
    QTemporaryDir dir;
    g_dir = &dir;
    makeFrames();
    // The raw files are written before any timing, so the peers read them from the page cache.
    writeRawFiles();
    benchmark::RunSpecifiedBenchmarks();
    std::printf("\n");
    printRatio("PSD", "psd ours", "psd imagemagick");
    printRatio("GIF", "gif ours", "gif imagemagick");
    printRatio("MP4", "video ours", "video ffmpeg");
    delete g_frames;
    return 0;
}
