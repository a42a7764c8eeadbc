// Writes what the slow filters (blur, glow, oil) make of a few pictures, one
// raw RGBA file a case, into the folder given as the first argument. Two
// builds' dumps compared byte for byte (cmp) show whether a change to those
// filters keeps their pixels. Pictures: a painted layer (soft strokes with
// partial coverage over transparency), random bytes (every tap triple the
// blur's shader can meet) and the benchmark's opaque ramp. Needs a display
// with OpenGL: run it under xvfb-run.
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QSurfaceFormat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

#include "engine/protobuf/LayerAction.pb.h"
#include "engine/render/filters/filter_math.h"
#include "engine/render/filters/filter_renderer.h"
#include "engine/render/paint_surface.h"
#include "engine/render/vertex_array_pool.h"
#include "tests/engine/render/canvas_view_fixture.h"

// Builds before the whole-blur call ran the pass pairs one by one.
#if __has_include("engine/render/filters/blur_on_cpu.h")
#define ZOV_HAS_BLUR_PAIRS 1
#else
// Chooses at compile time between one gaussianBlurPairs call and a loop of single gaussianBlur
// passes. The same source then builds against either renderer.
#define ZOV_HAS_BLUR_PAIRS 0
#endif

namespace {

using Bytes = std::vector<uchar>;

// Paints 400 round dabs with random centre, radius (4 to 4 + w/12), colour and opacity. About 30%
// have hard edges; the rest fade as 1 - d². The fixed seed repeats the picture run to run with the
// same standard library.
Bytes paintedLayer(int w, int h, unsigned seed) {
    Bytes px(size_t(w) * h * 4, 0);
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    for (int s = 0; s < 400; ++s) {
        const float cx = u(rng) * w;
        const float cy = u(rng) * h;
        const float r = 4.0f + u(rng) * w / 12.0f;
        const float col[3] = {u(rng), u(rng), u(rng)};
        const float opacity = 0.2f + 0.8f * u(rng);
        const bool hard = u(rng) < 0.3f;
        // The dab's bounding box is clamped to the picture, so dabs near an edge are cut off
        // instead of indexing outside px.
        const int x0 = std::max(0, int(cx - r)), x1 = std::min(w - 1, int(cx + r));
        const int y0 = std::max(0, int(cy - r)), y1 = std::min(h - 1, int(cy + r));
        for (int y = y0; y <= y1; ++y) {
            for (int x = x0; x <= x1; ++x) {
                // d is the distance from the pixel centre to the dab centre, measured in radii.
                // For a soft dab of opacity 0.5 at d = 0.5, a = 0.5 * (1 - 0.25) = 0.375.
                const float d = std::hypot(x + 0.5f - cx, y + 0.5f - cy) / r;
                if (d >= 1.0f) {
                    continue;
                }
                const float a = opacity * (hard ? 1.0f : (1.0f - d * d));
                uchar* p = &px[(size_t(y) * w + x) * 4];
                // Source over, premultiplied, rounded to bytes.
                for (int k = 0; k < 3; ++k) {
                    // With colour 1.0 and a = 0.375 over a transparent pixel, the channel becomes
                    // lround(95.625) = 96. Alpha is combined the same way.
                    p[k] = uchar(std::lround(col[k] * a * 255.0f + p[k] * (1.0f - a)));
                }
                p[3] = uchar(std::lround(a * 255.0f + p[3] * (1.0f - a)));
            }
        }
    }
    return px;
}

// Takes the top 8 bits of each 32-bit generator output. Colour bytes can therefore exceed alpha,
// and any byte value can appear in any channel.
Bytes randomBytes(int w, int h, unsigned seed) {
    Bytes px(size_t(w) * h * 4);
    std::mt19937 rng(seed);
    for (auto& b : px) {
        b = uchar(rng() >> 24);
    }
    return px;
}

// Opaque test picture: red grows with x, green with y, and blue is the low byte of x xor y. For
// example, x = 2000 of 4000 gives red 2000 * 255 / 4000 = 127.
Bytes ramp(int w, int h) {
    Bytes px(size_t(w) * h * 4);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            uchar* p = &px[(size_t(y) * w + x) * 4];
            p[0] = uchar(x * 255 / w);
            p[1] = uchar(y * 255 / h);
            p[2] = uchar((x ^ y) & 0xff);
            p[3] = 255;
        }
    }
    return px;
}

// writePixels is handed a fresh heap copy, never pic.px's own storage, so the same source bytes
// are reloaded unchanged for every case.
void upload(PaintSurface& s, const Bytes& px) {
    uchar* buffer = new uchar[px.size()];
    std::memcpy(buffer, px.data(), px.size());
    s.writePixels(buffer);
}

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        fprintf(stderr, "usage: filters_exact_dump <folder>\n");
        return 2;
    }
    QDir out(QString::fromLocal8Bit(argv[1]));
    out.mkpath(".");
    // Asks for an OpenGL 3.0 compatibility context with deprecated functions and an 8-bit alpha
    // buffer. Without a context the program exits with 1; without a folder argument it exits with
    // 2.
    QSurfaceFormat format;
    format.setVersion(3, 0);
    format.setProfile(QSurfaceFormat::CompatibilityProfile);
    format.setOption(QSurfaceFormat::DeprecatedFunctions);
    format.setAlphaBufferSize(8);
    QOpenGLContext context;
    context.setFormat(format);
    if (!context.create()) {
        fprintf(stderr, "no OpenGL context\n");
        return 1;
    }
    QOffscreenSurface surface;
    surface.setFormat(context.format());
    surface.create();
    // The context stays current on the offscreen surface for all the rendering below, and is
    // released only at the end.
    context.makeCurrent(&surface);

    struct Picture {
        const char* name;
        int w, h;
        Bytes px;
    };
    std::vector<Picture> pictures;
    pictures.push_back({"painted", 1500, 1100, paintedLayer(1500, 1100, 1)});
    pictures.push_back({"random", 1024, 1024, randomBytes(1024, 1024, 2)});
    pictures.push_back({"painted4000", 4000, 4000, paintedLayer(4000, 4000, 3)});
    pictures.push_back({"ramp4000", 4000, 4000, ramp(4000, 4000)});
    // Random bytes on 4096 x 4096: the first blur pass meets nearly every
    // triple of bytes a channel's three taps can hold.
    pictures.push_back({"random4096", 4096, 4096, randomBytes(4096, 4096, 4)});

    for (const Picture& pic : pictures) {
        // Every picture gets its own view and three surfaces of its size. s holds the input and
        // the result for blur and oil, t is a cleared second surface, and layer is bloom's other
        // input.
        auto view = canvasViewOf(pic.w, pic.h);
        FilterRenderer renderer(view.get(), nullptr);
        PaintSurface s(view.get(), nullptr, nullptr, VertexArrayPool::instance());
        PaintSurface t(view.get(), nullptr, nullptr, VertexArrayPool::instance());
        PaintSurface layer(view.get(), nullptr, nullptr, VertexArrayPool::instance());
        s.setSize(pic.w, pic.h);
        t.setSize(pic.w, pic.h);
        layer.setSize(pic.w, pic.h);
        // Pictures 4000 wide or more get one parameter set per filter. The 4096 picture runs only
        // the step 0 blurs and then skips bloom and oil.
        const bool big = pic.w >= 4000;
        const bool triples = pic.w == 4096;
        // Reads the surface back and writes w * h * 4 bytes to "<picture>_<case>.rgba". It prints
        // the case name so progress is visible.
        auto dump = [&](const QString& name, PaintSurface& from) {
            uchar* px = from.readPixels();
            QFile f(out.filePath(QString::fromLatin1(pic.name) + "_" + name + ".rgba"));
            f.open(QIODevice::WriteOnly);
            f.write(reinterpret_cast<const char*>(px), qint64(pic.w) * pic.h * 4);
            delete[] px;
            printf("%s %s\n", pic.name, qPrintable(name));
            fflush(stdout);
        };
        // Before every case, s and layer are reloaded from the source and t is cleared, so no case
        // sees another case's output.
        auto run = [&](const QString& name, const std::function<PaintSurface&()>& apply) {
            upload(s, pic.px);
            upload(layer, pic.px);
            t.clear(nullptr, true, true);
            PaintSurface& result = apply();
            dump(name, result);
        };
        // For example, "painted" (1500 wide) runs steps 0, 1, 7 and 15 at sizes 0 and 1, giving 8
        // blur files. "painted4000" gets only blur_15_1.
        for (int step : triples ? std::vector<int>{0}
                        : big   ? std::vector<int>{15}
                                : std::vector<int>{0, 1, 7, 15}) {
            for (int size : {0, 1}) {
                if (big && size == 0) {
                    continue;
                }
                run(QString("blur_%1_%2").arg(step).arg(size), [&]() -> PaintSurface& {
                    const int passes = FilterMath::blurPassCount(step);
#if ZOV_HAS_BLUR_PAIRS
                    renderer.gaussianBlurPairs(&s, &t, passes, size, 2);
#else
                    // Pass i gets 2 * i, and only the final pass gets true as its last argument.
                    for (int i = 0; i < passes; ++i) {
                        renderer.gaussianBlur(&s, &t, 2 * i, size, i == passes - 1);
                    }
#endif
                    return s;
                });
            }
        }
        if (triples) {
            continue;
        }
        // Small pictures run 3 spreads × 4 lighten values × 2 targets, which is 24 bloom files.
        // Big pictures run 1 × 1 × 2, which is 2.
        for (int spread : big ? std::vector<int>{20} : std::vector<int>{0, 3, 20}) {
            for (float lighten :
                 big ? std::vector<float>{0.6f} : std::vector<float>{0.0f, 0.3f, 0.6f, 1.0f}) {
                for (bool onto : {false, true}) {
                    run(QString("bloom_%1_%2_%3").arg(spread).arg(lighten).arg(onto),
                        [&]() -> PaintSurface& {
                            FilterAction_BloomParams p;
                            p.set_spreadten(spread);
                            p.set_lighten(lighten);
                            renderer.bloom(&layer, &s, &t, p, onto);
                            // With onto set, the result is read from layer; otherwise it is read
                            // from s.
                            return onto ? layer : s;
                        });
                }
            }
        }
        for (float strength :
             big ? std::vector<float>{10.0f} : std::vector<float>{0.0f, 1.0f, 2.6f, 5.0f, 10.0f}) {
            // Small pictures dump five strengths from 0 to 10; big ones dump only 10. Together
            // with the blur and bloom cases, "painted" writes 37 files.
            run(QString("oil_%1").arg(strength), [&]() -> PaintSurface& {
                FilterAction_SimpleParams p;
                p.set_strength(strength);
                renderer.oil(&s, &t, p, float(pic.w), float(pic.h));
                return s;
            });
        }
    }
    context.doneCurrent();
    return 0;
}
