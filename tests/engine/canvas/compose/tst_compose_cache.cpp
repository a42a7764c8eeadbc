// The picture kept below the current layer: a stroke step that starts from it
// gives the bytes of a full recompose (a stack with blend modes and a clip
// group, the stroke on a layer in the middle), and every change of what lies
// below the current layer - pixels, visibility, opacity, blend mode, order,
// clip groups, the onion skin, another current layer - is honoured even when
// the whole canvas is recomposed during the stroke. Driven through the
// canvas: mouse strokes, the canvas's own compose.

#include <QApplication>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>
#include <memory>

#include "engine/canvas/canvas_fixture.h"
#include "engine/canvas/compose/layer_compositor.h"
#include "engine/canvas/members/canvas_member_table.h"
#include "engine/canvas/view/canvas_view.h"
#include "engine/canvas/widget/core_function_widget.h"
#include "engine/canvas/widget/gl_context_guard.h"
#include "engine/protobuf/BrushModel.pb.h"
#include "engine/render/brush_registry.h"
#include "engine/render/layer.h"
#include "engine/render/paint_surface.h"
#include "engine/render/programs/layer_batch_program.h"
#include "engine/render/programs/program_cache.h"
#include "engine/render/texture_barrier.h"
#include "support/fresh_data_home.h"

namespace {

constexpr int kSide = 96;
constexpr int kMiddle = 4;  // the stroke's layer, with four layers below and two above

using Change = std::function<void(CoreFunctionWidget*, QList<Layer*>*)>;

// A layer's pixels: a diagonal ramp of a colour with alpha growing to the
// right, so blends and rounding differ from pixel to pixel.
void paintRamp(Layer* layer, quint32 rgb, int seed) {
    auto* buffer = new uchar[kSide * kSide * 4];
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            const int a = (x * 255 / (kSide - 1) + seed * 37) % 256;
            const int k = (x + y + seed) % 64 + 192;
            uchar* p = buffer + 4 * (y * kSide + x);
            p[0] = uchar(((rgb >> 16) & 0xFF) * k / 255 * a / 255);
            p[1] = uchar(((rgb >> 8) & 0xFF) * k / 255 * a / 255);
            p[2] = uchar((rgb & 0xFF) * k / 255 * a / 255);
            p[3] = uchar(a);
        }
    }
    layer->setPixelsIn(buffer, 0, 0, kSide, kSide);
}

// Premultiplied noise: every pixel its own colour and coverage, so a read
// of a neighbouring texel or a rounding step anywhere shows.
// Premultiplied noise in a block of the layer (x, y from the bottom left, as
// the layer's pixels are addressed), the whole layer by default; alphas
// below `alphaLimit`.
void paintNoise(Layer* layer, quint32 seed, int x = 0, int y = 0, int w = kSide, int h = kSide,
                quint32 alphaLimit = 256) {
    auto* buffer = new uchar[w * h * 4];
    quint32 state = seed * 2654435761u + 1u;
    auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        return state >> 24;
    };
    for (int i = 0; i < w * h; ++i) {
        uchar* p = buffer + 4 * i;
        const quint32 a = next() % alphaLimit;
        for (int c = 0; c < 3; ++c) {
            p[c] = uchar(next() * a / 255);
        }
        p[3] = uchar(a);
    }
    layer->setPixelsIn(buffer, x, y, w, h);
}

}  // namespace

Q_DECLARE_METATYPE(Change)

class TestComposeCache : public QObject {
    Q_OBJECT

private:
    QTemporaryDir home_;
    int folder_ = 0;
    Brush pen_ = testRoundBrush(9, 0xFF2080E0u);

    static QPointF at(CoreFunctionWidget* c, double x, double y) {
        return c->view()->mapToScreen(float(x), float(y));
    }

    static void mouse(CoreFunctionWidget* c, QEvent::Type type, QPointF p) {
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease
                                          ? Qt::MouseButtons()
                                          : Qt::MouseButtons(Qt::LeftButton);
        QMouseEvent e(type, p, c->mapToGlobal(p.toPoint()),
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, held,
                      Qt::NoModifier);
        QApplication::sendEvent(c, &e);
    }

    // Composes what is pending as a frame does and returns the canvas's
    // picture.
    static QByteArray composeAndRead(CoreFunctionWidget* c) {
        GlContextGuard guard(c);
        c->composeFrame(c->width(), c->height(), nullptr);
        uchar* pixels = c->memberTable()->canvasLayer->readRectInto(0, 0, kSide, kSide);
        const QByteArray bytes(reinterpret_cast<const char*>(pixels), kSide * kSide * 4);
        delete[] pixels;
        return bytes;
    }

    // Seven layers: normal, multiply, a screen clip group base with a
    // clipped normal layer that closes it, the current layer (normal), then
    // linear dodge and normal above it.
    std::unique_ptr<CoreFunctionWidget> makeStack() {
        auto canvas = makeTestCanvas(home_, kSide, &folder_);
        if (!canvas) {
            return nullptr;
        }
        const int modes[] = {0, 1, 2, 0, 0, 3, 0};
        const int clips[] = {0, 0, 3, 1, 0, 0, 0};
        const quint32 colours[] = {0x3070A0, 0xC08040, 0x40C070, 0xE03060,
                                   0x806020, 0x2040C0, 0x90A0B0};
        for (int i = 0; i < 7; ++i) {
            Layer* layer = appendCurrentTestLayer(canvas.get());
            GlContextGuard guard(canvas.get());
            paintRamp(layer, colours[i], i);
            layer->setBlendMode(modes[i]);
            layer->setClipMaskType(clips[i]);
        }
        QList<Layer*>* stack = canvas->compositor()->layers(0);
        canvas->compositor()->setCurrentLayer(0, stack->at(kMiddle));
        return canvas;
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(home_.isValid());
        freshDataHome(home_);
        BrushRegistry::instance()->setMemberBrush(0, &pen_);
        BrushRegistry::instance()->setCurrentBrushColor(int(pen_.color()));
    }

    void strokeStepMatchesFullRecompose_data() {
        QTest::addColumn<Change>("change");
        QTest::addColumn<bool>("keeps");  // whether the kept picture stays valid
        QTest::newRow("nothing") << Change([](CoreFunctionWidget*, QList<Layer*>*) {}) << true;
        QTest::newRow("a layer above changes") << Change([](CoreFunctionWidget*, QList<Layer*>* s) {
            paintRamp(s->at(kMiddle + 1), 0x10F010, 9);
        }) << true;
        QTest::newRow("pixels below") << Change([](CoreFunctionWidget*, QList<Layer*>* s) {
            paintRamp(s->at(1), 0xF0F020, 5);
        }) << false;
        QTest::newRow("a few pixels below") << Change([](CoreFunctionWidget*, QList<Layer*>* s) {
            auto* block = new uchar[4 * 4 * 4];
            std::fill(block, block + 64, uchar(200));
            s->at(0)->setPixelsIn(block, 40, 40, 4, 4);
        }) << false;
        QTest::newRow("visibility below")
            << Change([](CoreFunctionWidget*, QList<Layer*>* s) { s->at(1)->setVisible(false); })
            << false;
        QTest::newRow("opacity below")
            << Change([](CoreFunctionWidget*, QList<Layer*>* s) { s->at(0)->setOpacity(0.4f); })
            << false;
        QTest::newRow("blend mode below")
            << Change([](CoreFunctionWidget*, QList<Layer*>* s) { s->at(0)->setBlendMode(2); })
            << false;
        QTest::newRow("order below")
            << Change([](CoreFunctionWidget*, QList<Layer*>* s) { s->move(0, 1); }) << false;
        QTest::newRow("clip group below")
            << Change([](CoreFunctionWidget*, QList<Layer*>* s) { s->at(3)->setClipMaskType(0); })
            << false;
        QTest::newRow("onion skin")
            << Change([](CoreFunctionWidget* c, QList<Layer*>*) { c->setOnionSkin(true, 0.5f); })
            << false;
        QTest::newRow("another current layer")
            << Change([](CoreFunctionWidget* c, QList<Layer*>* s) {
                   c->compositor()->setCurrentLayer(0, s->at(kMiddle + 1));
               })
            << false;
    }

    void cheaperPathsKeepTheBytes_data() {
        QTest::addColumn<bool>("blendShaders");
        QTest::addColumn<int>("current");  // 6 is a normal layer, 7 a blend mode at 70 %
        // Without the background the picture's alpha varies and shows.
        QTest::addColumn<bool>("background");
        QTest::newRow("blend shaders (newer works)") << true << 6 << true;
        QTest::newRow("blend shaders, stroke on a blend mode") << true << 7 << true;
        QTest::newRow("blend shaders, no background") << true << 6 << false;
        QTest::newRow("fixed blending (older works)") << false << 6 << true;
        QTest::newRow("fixed blending, no background") << false << 6 << false;
    }

    // The picture and every step of a stroke on a middle layer, composed with
    // the canvas's cheaper paths (blend modes blended straight into the
    // picture, layers read texel by texel, runs of plain layers laid in one
    // pass) and with the plain ones (through the blend scratch and back,
    // linear sampling, a pass a layer): the same bytes. Noise layers in every
    // blend mode, with opacities and a clip group.
    void cheaperPathsKeepTheBytes() {
        QFETCH(bool, blendShaders);
        QFETCH(int, current);
        QFETCH(bool, background);
        bool barrier = false;
        bool built = false;
        bool fetchOffered = false;
        auto run = [&](bool cheap, bool fetch) {
            QList<QByteArray> frames;
            auto canvas = makeTestCanvas(home_, kSide, &folder_);
            if (!canvas) {
                return frames;
            }
            CoreFunctionWidget* c = canvas.get();
            // Normal layers among the blend modes on both sides of the current one.
            const int modes[] = {0, 1,  2, 3, 4, 5, 0, 6, 0, 7, 8, 0,
                                 9, 10, 0, 1, 2, 0, 3, 4, 5, 0, 6, 7};
            const int clips[] = {0, 0, 0, 3, 2, 1, 0, 0, 0, 0, 0, 0,
                                 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
            const float opacity[] = {1,   .8f, 1,   .6f,  1, .9f, 1, .7f,  .9f, .5f, .75f, 1,
                                     .3f, 1,   .6f, .85f, 1, .4f, 1, .95f, .2f, 1,   .65f, 1};
            // Sixteen more, so that more than one batch lies above the
            // current layer even where a batch takes thirty-one layers; the
            // top ten have paint only in the top right corner, away from the
            // stroke, so that its steps find batches where some layers, or
            // all, have nothing in the rectangle.
            for (int i = 0; i < 40; ++i) {
                Layer* layer = appendCurrentTestLayer(c);
                GlContextGuard guard(c);
                // Without the background, faint layers: forty of them leave
                // the picture's alpha short of opaque, so that it shows.
                const quint32 alphas = background ? 256 : 16;
                if (i < 30) {
                    paintNoise(layer, quint32(i + 1), 0, 0, kSide, kSide, alphas);
                } else {
                    paintNoise(layer, quint32(i + 1), kSide - 16, kSide - 16, 16, 16, alphas);
                }
                layer->setBlendMode(i < 24 ? modes[i] : (i * 5) % 11);
                layer->setClipMaskType(i < 24 ? clips[i] : 0);
                layer->setOpacity(i < 24 ? opacity[i] : 0.5f + 0.05f * float(i % 10));
            }
            c->compositor()->setCurrentLayer(0, c->compositor()->layers(0)->at(current));
            {
                GlContextGuard guard(c);
                barrier = texture_barrier::available();
                fetchOffered = LayerBatchProgram::framebufferFetch();
            }
            LayerBatchProgram::setFramebufferFetchAllowed(fetch);
            PaintSurface* blendSurface = c->memberTable()->blendSurface;
            if (!blendShaders) {
                c->memberTable()->blendSurface = nullptr;
            }
            if (!background) {
                c->setBackgroundHidden(0, 0, 0, true, false, false);
            }
            PaintSurface::setInPlaceBlending(cheap);
            c->compositor()->setWholeTexelSampling(cheap);
            c->compositor()->setLayerBatching(cheap);
            c->refreshAll();
            frames << composeAndRead(c);
            // The stroke's steps lay the batches the whole picture laid: no
            // program is built while the button is held.
            const int programs = ProgramCache::instance()->layerBatchProgramCount();
            mouse(c, QEvent::MouseButtonPress, at(c, 21.5, 30));
            for (int i = 1; i <= 5; ++i) {
                mouse(c, QEvent::MouseMove, at(c, 21.5 + 9 * i, 30 + 7 * i));
                frames << composeAndRead(c);
            }
            mouse(c, QEvent::MouseButtonRelease, at(c, 66.5, 65));
            c->refreshAll();
            frames << composeAndRead(c);
            if (ProgramCache::instance()->layerBatchProgramCount() != programs) {
                frames.clear();  // fails the comparison below, with its message
                built = true;
            }
            PaintSurface::setInPlaceBlending(true);
            LayerBatchProgram::setFramebufferFetchAllowed(true);
            c->memberTable()->blendSurface = blendSurface;
            return frames;
        };
        const QList<QByteArray> plain = run(false, false);
        // Batches read the picture by framebuffer fetch where the context
        // has it, else from its texture behind a barrier: both ways.
        const QList<QByteArray> fetched = run(true, true);
        const QList<QByteArray> sampled = run(true, false);
        QVERIFY2(!built, "a batch program was built during the stroke");
        QCOMPARE(plain.size(), 7);
        // The in-place and batch paths need the barrier or the fetch; without
        // them the canvas keeps the scratch path and this compares it with itself.
        QVERIFY2(barrier, "no texture barrier in the canvas's context");
        QVERIFY2(fetchOffered, "no framebuffer fetch in the canvas's context");
        for (const QList<QByteArray>* cheap : {&fetched, &sampled}) {
            QCOMPARE(cheap->size(), plain.size());
            for (int i = 0; i < plain.size(); ++i) {
                QVERIFY2(cheap->at(i) == plain[i],
                         qPrintable(QStringLiteral("frame %1 differs (%2)")
                                        .arg(i)
                                        .arg(cheap == &fetched ? "fetched" : "sampled")));
            }
        }
        QVERIFY(plain.first() != plain.last());  // the stroke painted
    }

    // A work of normal layers only (an opened work's first frame): the whole
    // picture lays them in one batch pass, with the bytes of a pass a layer.
    void wholePictureOfNormalLayersInOneBatch() {
        auto canvas = makeTestCanvas(home_, kSide, &folder_);
        QVERIFY(canvas);
        CoreFunctionWidget* c = canvas.get();
        for (int i = 0; i < 9; ++i) {
            Layer* layer = appendCurrentTestLayer(c);
            GlContextGuard guard(c);
            paintNoise(layer, quint32(100 + i));
            layer->setOpacity(i % 3 == 0 ? 1.0f : 0.35f + 0.07f * float(i));
        }
        c->compositor()->setCurrentLayer(0, c->compositor()->layers(0)->at(0));
        const int programs = ProgramCache::instance()->layerBatchProgramCount();
        c->refreshAll();
        const QByteArray batched = composeAndRead(c);
        QCOMPARE(ProgramCache::instance()->layerBatchProgramCount(), programs + 1);
        c->compositor()->setLayerBatching(false);
        c->refreshAll();
        const QByteArray single = composeAndRead(c);
        c->compositor()->setLayerBatching(true);
        QVERIFY(batched == single);
    }

    // The stack is composed whole (which keeps the picture below the current
    // layer), a stroke begins on the middle layer and its steps start from
    // the kept picture: what they leave must be the bytes of a full
    // recompose. Then the change, the whole canvas marked out of date and
    // composed during the stroke: again the bytes of a full recompose
    // without the kept picture.
    void strokeStepMatchesFullRecompose() {
        QFETCH(Change, change);
        QFETCH(bool, keeps);
        auto canvas = makeStack();
        QVERIFY(canvas);
        CoreFunctionWidget* c = canvas.get();
        QVERIFY(c->memberTable()->blendSurface);  // blend modes take the shader path
        LayerCompositor* compositor = c->compositor();
        QList<Layer*>* stack = compositor->layers(0);

        c->refreshAll();
        composeAndRead(c);
        const int before = compositor->belowCacheHits();

        mouse(c, QEvent::MouseButtonPress, at(c, 30, 30));
        QByteArray stepped;
        for (int i = 1; i <= 6; ++i) {
            mouse(c, QEvent::MouseMove, at(c, 30 + 6 * i, 30 + 5 * i));
            stepped = composeAndRead(c);
        }
        QVERIFY2(compositor->belowCacheHits() > before, "the stroke steps drew every layer");
        // The steps composed only the stroke's rectangles: the picture they
        // left is that of a full recompose, which keeps the picture anew.
        {
            GlContextGuard guard(c);
            compositor->dropBelowCache();
        }
        c->refreshAll();
        const int steps = compositor->belowCacheHits();
        QVERIFY(composeAndRead(c) == stepped);
        QCOMPARE(compositor->belowCacheHits(), steps);

        {
            GlContextGuard guard(c);
            change(c, stack);
        }
        mouse(c, QEvent::MouseMove, at(c, 70, 64));
        c->refreshAll();
        const int hits = compositor->belowCacheHits();
        const QByteArray kept = composeAndRead(c);
        QCOMPARE(compositor->belowCacheHits() > hits, keeps);

        {
            GlContextGuard guard(c);
            compositor->dropBelowCache();
        }
        c->refreshAll();
        const QByteArray full = composeAndRead(c);
        QCOMPARE(compositor->belowCacheHits(), hits + (keeps ? 1 : 0));
        QVERIFY(kept == full);

        mouse(c, QEvent::MouseButtonRelease, at(c, 70, 64));
    }
};

int main(int argc, char** argv) {
    // As the program does: every GL context shares one group, so the
    // process-wide programs and views serve each canvas.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    TestComposeCache test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_compose_cache.moc"
