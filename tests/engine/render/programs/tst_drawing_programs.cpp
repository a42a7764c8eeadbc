/*
 * Draws with each drawing program from ProgramCache and probes the result at a few pixels: blits
 * and their copy variant, stroke and eraser canvases, selection, backdrop, colour fill, the
 * two-pass stencil leaf fill, brush dabs and the plain brush variant, the eyedropper loupe, the
 * mirror guide, dashes, transform handles and the brush outline. Each test makes its own
 * RenderTarget, binds a program, sets its uniforms and attributes through chained setters, draws,
 * releases the program and reads the target back. init() runs before every test and turns blending
 * off with the over function, and cleanup() fails any test that leaves a GL error behind. Where a
 * specialised variant exists, the test requires the same bytes as the full program.
 */
#include <QOpenGLExtraFunctions>
#include <QtTest>
#include <cmath>

#include "engine/render/blend_reference.h"
#include "engine/render/gl_test_context.h"
#include "engine/render/programs/bg_shader.h"
#include "engine/render/programs/blit_program.h"
#include "engine/render/programs/blit_with_canvas_program.h"
#include "engine/render/programs/blit_with_eraser_canvas_program.h"
#include "engine/render/programs/brush_circle_program.h"
#include "engine/render/programs/brush_program.h"
#include "engine/render/programs/color_program.h"
#include "engine/render/programs/controller_program.h"
#include "engine/render/programs/dot_line_program.h"
#include "engine/render/programs/merge_eraser_canvas_program.h"
#include "engine/render/programs/mirror_program.h"
#include "engine/render/programs/pick_color_program.h"
#include "engine/render/programs/program_cache.h"
#include "engine/render/programs/selection_program.h"
#include "engine/render/programs/stencil_program.h"

// What each drawing program draws, probed at a few pixels; the meanings are
// written down in shader_semantics.md.
namespace {

using Bytes = QVector<uchar>;

// Concatenates `pixel` `count` times. Given one byte and a count of 4, it makes a grey RGBA texel
// out of that byte.
Bytes repeat(const Bytes& pixel, int count) {
    Bytes out;
    for (int i = 0; i < count; ++i) {
        out << pixel;
    }
    return out;
}

// Rows are in GL order, so y = 0 is the bottom row.
Bytes pixelAt(const Bytes& image, int width, int x, int y) {
    return image.mid((y * width + x) * 4, 4);
}

// The quad of a rectangle in the order of the canvas passes.
QVector<float> quadOf(float l, float t, float r, float b) {
    return {l, t, 0, l, b, 0, r, t, 0, r, t, 0, l, b, 0, r, b, 0};
}

// Each default gives a 1 x 1 opaque-over copy, so every row sets only the fields it tests.
struct BlitCase {
    int sourceWidth = 1, sourceHeight = 1;
    Bytes source;
    int targetSize = 1;
    int blitType = 0;
    float opacity = 1;
    bool useBotColor = false;
    QVector<float> botColor = {0, 0, 0, 0};
    bool needAA = false;
    float scal = 1;
    Bytes expected;  // every target pixel
};

// `program` picks which of the three programs strokeOverLayer binds. Empty `edge` and `clip`
// become transparent texels.
struct CanvasCase {
    int program = 0;  // 0 stroke over layer, 1 eraser, 2 eraser merge
    bool useAaTex = false, isColorMask = false, isLockAlpha = false, useClipMask = false;
    bool shapeColor = false, useShape = false, isHollow = false;
    QVector<float> maskColor = {0, 0, 0, 0};
    float opacity = 1, brushOpacity = 1;
    Bytes layer, stroke, edge, clip;
    Bytes expected;
};

}  // namespace

Q_DECLARE_METATYPE(BlitCase)
Q_DECLARE_METATYPE(CanvasCase)

class TestDrawingPrograms : public QObject, protected QOpenGLExtraFunctions {
    Q_OBJECT
private Q_SLOTS:
    // The context must exist, and the functions must be resolved against it, before any test makes
    // textures.
    void initTestCase() {
        QVERIFY2(gl_.create(), "no OpenGL 3.0 compatibility context (run under Xvfb)");
        initializeOpenGLFunctions();
    }
    // Several tests turn blending on or change the blend function. Resetting here means each test
    // starts with blending off and the premultiplied over function.
    void init() {
        glDisable(GL_BLEND);
        glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    }
    // Runs after every test, so a GL error raised anywhere in a test fails that test.
    void cleanup() { QCOMPARE(glGetError(), GLenum(GL_NO_ERROR)); }

    void blitTypesAndOptions_data() {
        QTest::addColumn<BlitCase>("c");
        BlitCase c;
        // At opacity 0.5 each channel halves: 200 gives 100, and alpha 255 gives 127.5, which
        // rounds to 128.
        c.source = {200, 100, 50, 255};
        c.opacity = 0.5f;
        c.expected = {100, 50, 25, 128};
        QTest::newRow("copy at half opacity") << c;
        c = {};
        // Type 1 premultiplies a straight source: 200 x 128 / 255 = 100.4 gives 100, then 50 and
        // 25.
        c.source = {200, 100, 50, 128};
        c.blitType = 1;
        c.expected = {100, 50, 25, 128};
        QTest::newRow("straight colour premultiplied") << c;
        c = {};
        c.source = {250, 40, 10, 100};
        c.blitType = 2;
        c.expected = {100, 40, 10, 100};
        QTest::newRow("read-back keeps colour within alpha") << c;
        c = {};
        c.source = {250, 40, 10, 100};
        c.blitType = 7;
        c.expected = {250, 40, 10, 100};
        QTest::newRow("unknown type copies") << c;
        c = {};
        // Premultiplied red at half alpha over white: red 128 + 255 x (1 - 128/255) = 255, and
        // green and blue 0 + 127 = 127.
        c.source = {128, 0, 0, 128};
        c.useBotColor = true;
        c.botColor = {1, 1, 1, 1};
        c.expected = {255, 127, 127, 255};
        QTest::newRow("over the bottom colour") << c;
        // A 4 x 4 checkerboard drawn at half size: plain sampling picks one
        // texel, anti-aliasing averages the four a target pixel covers.
        c = {};
        // Each texel is 0 or 255 in all four channels. Every 2 x 2 block holds two of each, so the
        // averaged target pixel is 127.5, which rounds to 128.
        c.sourceWidth = c.sourceHeight = 4;
        for (int y = 0; y < 4; ++y) {
            for (int x = 0; x < 4; ++x) {
                c.source << repeat({uchar((x + y) % 2 ? 255 : 0)}, 4);
            }
        }
        c.targetSize = 2;
        c.needAA = true;
        c.scal = 0.5f;
        c.expected = repeat({128, 128, 128, 128}, 4);
        QTest::newRow("reduced with anti-aliasing") << c;
    }
    void blitTypesAndOptions() {
        QFETCH(BlitCase, c);
        // The texture is nearest-filtered, and the grid's texture coordinates stretch the whole
        // source over the target.
        const GLuint source = makeTexture(this, c.sourceWidth, c.sourceHeight, c.source);
        RenderTarget target(this, c.targetSize, c.targetSize);
        const PixelGrid grid{c.targetSize, c.targetSize};
        BlitProgram* blit = ProgramCache::instance()->blitProgram();
        blit->bind(nullptr);
        const QVector<float> positions = grid.positions(), coords = PixelGrid::texCoords();
        blit->setMvpMatrix(grid.matrix())
            ->setSrcImage(source)
            ->setOpacity(c.opacity)
            ->setBlitType(c.blitType)
            ->setUseBotColor(c.useBotColor)
            ->setBotColor(c.botColor.constData())
            ->setNeedAA(c.needAA)
            ->setScal(c.scal)
            ->setNeedBorderAA(false)
            ->setSrcImgSize(c.sourceWidth, c.sourceHeight)
            ->setHighQuality(false)
            ->setInPosition(positions.constData(), 18)
            ->setInTexcoord(coords.constData(), 12);
        glDrawArrays(GL_TRIANGLES, 0, 6);
        blit->release();
        QString message;
        const Bytes actual = target.read();
        // The comparison runs before the texture is deleted, and the check comes after it, because
        // a failing QVERIFY2 returns from the test at once.
        const bool same = sameWithin(c.expected, actual, c.targetSize, c.targetSize, 1,
                                     QTest::currentDataTag(), &message);
        glDeleteTextures(1, &source);
        QVERIFY2(same, qPrintable(message));
    }

    // The copy variant stands in for the full blit wherever copyCovers says
    // so, and must give the same bytes there: a 37 x 29 source of varied
    // premultiplied texels drawn 1:1 (nearest) and reduced (linear), at
    // several opacities, onto a target that already holds a colour.
    void copyVariantGivesTheFullBlitsBytes_data() {
        QTest::addColumn<int>("blitType");
        QTest::addColumn<float>("opacity");
        QTest::addColumn<bool>("needAA");
        QTest::addColumn<float>("scal");
        QTest::addColumn<int>("targetSize");
        QTest::addColumn<bool>("linear");
        QTest::newRow("copy") << 0 << 1.0f << false << 1.0f << 37 << false;
        QTest::newRow("opacity 0.37") << 0 << 0.37f << false << 1.0f << 37 << false;
        QTest::newRow("opacity 0.5, smoothing asked at 1:1")
            << 0 << 0.5f << true << 1.0f << 37 << false;
        QTest::newRow("blit type 3 copies like 0") << 3 << 0.8f << false << 1.0f << 37 << false;
        QTest::newRow("reduced, linear, no smoothing") << 0 << 0.7f << false << 0.5f << 20 << true;
    }
    void copyVariantGivesTheFullBlitsBytes() {
        QFETCH(int, blitType);
        QFETCH(float, opacity);
        QFETCH(bool, needAA);
        QFETCH(float, scal);
        QFETCH(int, targetSize);
        QFETCH(bool, linear);
        const int w = 37, h = 29;
        // Unless copyCovers accepts the row's settings, a matching result would say nothing, so
        // the row is checked first.
        QVERIFY(BlitProgram::copyCovers(blitType, false, needAA, scal, false, w, h));
        Bytes texels;
        for (int i = 0; i < w * h; ++i) {
            // Alpha steps by 37 modulo 256, and each colour is reduced modulo (a + 1), so every
            // channel stays at or below alpha. For example, i = 1 gives (13, 7, 29, 37).
            const uchar a = uchar((i * 37) % 256);
            texels << uchar((i * 13) % (a + 1)) << uchar((i * 7) % (a + 1))
                   << uchar((i * 29) % (a + 1)) << a;
        }
        const GLuint source = makeTexture(this, w, h, texels);
        // Linear rows switch filtering after the upload, because makeTexture always sets nearest
        // filtering.
        if (linear) {
            glBindTexture(GL_TEXTURE_2D, source);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            glBindTexture(GL_TEXTURE_2D, 0);
        }
        Bytes results[2];
        BlitProgram* programs[2] = {ProgramCache::instance()->blitProgram(),
                                    ProgramCache::instance()->blitCopyProgram()};
        QCOMPARE(programs[1]->variant(), BlitProgram::Variant::Copy);
        for (int k = 0; k < 2; ++k) {
            RenderTarget target(this, targetSize, targetSize);
            // The target starts from one premultiplied colour in both passes, so blending over it
            // is part of what is compared. The clear colour is then set back to zero.
            glClearColor(0.2f, 0.1f, 0.3f, 0.6f);
            glClear(GL_COLOR_BUFFER_BIT);
            glClearColor(0, 0, 0, 0);
            glEnable(GL_BLEND);
            glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
            const PixelGrid grid{targetSize, targetSize};
            const QVector<float> positions = grid.positions(), coords = PixelGrid::texCoords();
            const float none[4] = {0, 0, 0, 0};
            BlitProgram* blit = programs[k];
            blit->bind(nullptr);
            blit->setMvpMatrix(grid.matrix())
                ->setSrcImage(source)
                ->setOpacity(opacity)
                ->setBlitType(blitType)
                ->setUseBotColor(false)
                ->setBotColor(none)
                ->setNeedAA(needAA)
                ->setScal(scal)
                ->setNeedBorderAA(false)
                ->setSrcImgSize(w, h)
                ->setHighQuality(true)
                ->setInPosition(positions.constData(), 18)
                ->setInTexcoord(coords.constData(), 12);
            glDrawArrays(GL_TRIANGLES, 0, 6);
            blit->release();
            glDisable(GL_BLEND);
            results[k] = target.read();
        }
        glDeleteTextures(1, &source);
        // Exact equality: the copy variant may not differ by even one step.
        QCOMPARE(results[1], results[0]);
    }

    // What the copy variant leaves to the full blit.
    void copyVariantCoversOnlyPlainDraws() {
        // Type 0 is accepted, with smoothing asked at scal 0 as well as 1, the latter per the data
        // rows above. Types 1 and 2 are refused, and so is true as the second or fifth argument.
        // Smoothing asked at scal 0.5 is refused too.
        QVERIFY(BlitProgram::copyCovers(0, false, false, 0.3f, false, 8, 8));
        QVERIFY(BlitProgram::copyCovers(0, false, true, 0.0f, false, 8, 8));
        QVERIFY(!BlitProgram::copyCovers(1, false, false, 1.0f, false, 8, 8));
        QVERIFY(!BlitProgram::copyCovers(2, false, false, 1.0f, false, 8, 8));
        QVERIFY(!BlitProgram::copyCovers(0, true, false, 1.0f, false, 8, 8));
        QVERIFY(!BlitProgram::copyCovers(0, false, false, 1.0f, true, 8, 8));
        QVERIFY(!BlitProgram::copyCovers(0, false, true, 0.5f, false, 8, 8));
    }

    // One texel per case: layer, stroke buffer, edge buffer and clip mask.
    void strokeOverLayer_data() {
        QTest::addColumn<CanvasCase>("c");
        const Bytes layer = {60, 120, 30, 200};
        const Bytes stroke = {150, 30, 60, 180};
        // Puts the reference stroke over the layer in the same brush colour the program gets, then
        // scales all four channels by the layer opacity.
        auto over = [](const Bytes& layerTexel, const Bytes& strokeTexel, bool locked, bool hollow,
                       bool shape, float brushOpacity, float opacity) {
            blendref::Stroke s;
            s.buffer = blendref::fromBytes(strokeTexel.constData());
            s.color = {0.5f, 0.25f, 0.125f, 1.0f};
            s.brushOpacity = brushOpacity;
            s.srcLockAlpha = locked;
            s.isHollow = hollow;
            s.shapeColor = s.useShape = shape;
            const blendref::Rgba r =
                blendref::layerWithStroke(blendref::fromBytes(layerTexel.constData()), s);
            uchar out[4];
            blendref::toBytes({r.r * opacity, r.g * opacity, r.b * opacity, r.a * opacity}, out);
            return Bytes{out[0], out[1], out[2], out[3]};
        };
        CanvasCase c;
        c.layer = layer;
        c.stroke = stroke;
        c.opacity = 0.8f;
        c.brushOpacity = 0.6f;
        c.expected = over(layer, stroke, false, false, false, 0.6f, 0.8f);
        QTest::newRow("stroke in the brush colour over the layer") << c;
        // Rows reuse `c`, so a flag set for one row carries into the next until it is cleared or
        // `c = {}` resets everything.
        c.isLockAlpha = true;
        c.expected = over(layer, stroke, true, false, false, 0.6f, 0.8f);
        QTest::newRow("alpha locked") << c;
        c.isLockAlpha = false;
        c.shapeColor = c.useShape = true;
        c.expected = over(layer, stroke, false, false, true, 0.6f, 0.8f);
        QTest::newRow("shape colours") << c;
        c = {};
        c.layer = layer;
        c.stroke = {128, 128, 128, 255};  // half of it inside the hollow core
        c.isHollow = true;
        c.expected = over(layer, c.stroke, false, true, false, 1, 1);
        QTest::newRow("hollow") << c;
        c = {};
        c.layer = layer;
        c.stroke = {0, 0, 0, 0};
        c.edge = {0, 0, 0, 255};
        c.useAaTex = true;
        // A stroke with only a full edge, in brush colour (0.5, 0.25, 0.125), gives 127.5, 63.75
        // and 31.875, which round to 128, 64 and 32 at alpha 255.
        c.expected = {128, 64, 32, 255};
        QTest::newRow("leaf edge in the brush colour") << c;
        c = {};
        c.layer = layer;
        c.stroke = stroke;
        c.useClipMask = true;
        // A clip texel with alpha 0 removes the whole result, the layer included.
        c.clip = {0, 0, 0, 0};
        c.expected = {0, 0, 0, 0};
        QTest::newRow("clipped away") << c;
        // The brush preview shows the stroke alone.
        c = {};
        c.layer = layer;
        // Alpha 102 in brush colour (0.5, 0.25, 0.125) gives 51, 25.5 and 12.75, which round to
        // 51, 26 and 13.
        c.stroke = {0, 0, 0, 102};
        c.isColorMask = true;
        c.expected = {51, 26, 13, 102};
        QTest::newRow("preview in the brush colour") << c;
        c.maskColor = {0, 0, 0, 1};
        c.expected = {0, 0, 0, 102};
        QTest::newRow("preview in the mask colour") << c;
        // The eraser program with the same mask colour is expected to give the same preview bytes.
        c.program = 1;
        QTest::newRow("eraser preview in the mask colour") << c;
        c = {};
        c.program = 1;
        c.layer = layer;
        c.stroke = {0, 0, 0, 128};
        c.edge = {0, 0, 0, 128};
        c.useAaTex = true;
        c.brushOpacity = 0.5f;
        c.opacity = 0.5f;
        // United coverage 0.5 + 0.5 x 0.5 = 0.75, at half brush opacity: 0.375
        // of the layer goes, and the eraser pass shows the rest at half opacity.
        c.expected = {19, 37, 9, 62};
        QTest::newRow("eraser takes the stroke out") << c;
        c.program = 2;
        // The merge program takes no opacity, so 0.625 of the layer stays at full strength: 60,
        // 120, 30 and 200 become 37.5, 75, 18.75 and 125.
        c.expected = {37, 75, 19, 125};
        QTest::newRow("eraser merge") << c;
    }
    // Every texture is 1 x 1, so the single pixel is the whole result. The three programs take
    // different setters, and the merge program gets no clip, opacity or colour uniforms.
    void strokeOverLayer() {
        QFETCH(CanvasCase, c);
        const Bytes none = {0, 0, 0, 0};
        const GLuint layer = makeTexture(this, 1, 1, c.layer);
        const GLuint stroke = makeTexture(this, 1, 1, c.stroke);
        const GLuint edge = makeTexture(this, 1, 1, c.edge.isEmpty() ? none : c.edge);
        const GLuint clip = makeTexture(this, 1, 1, c.clip.isEmpty() ? none : c.clip);
        RenderTarget target(this, 1, 1);
        const PixelGrid grid{1, 1};
        const QVector<float> positions = grid.positions(), coords = PixelGrid::texCoords();
        ProgramCache* cache = ProgramCache::instance();
        // Holds whichever program was bound, so that it can be released after the draw.
        Program* used = nullptr;
        if (c.program == 0) {
            BlitWithCanvasProgram* p = cache->blitWithCanvasProgram();
            const float color[4] = {0.5f, 0.25f, 0.125f, 1.0f};
            p->bind(nullptr);
            p->setMvpMatrix(grid.matrix())
                ->setMTex(layer)
                ->setMask(stroke)
                ->setAaTex(edge)
                ->setClipMaskImg(clip)
                ->setUseAaTex(c.useAaTex)
                ->setOpacity(c.opacity)
                ->setBrushOpacity(c.brushOpacity)
                ->setColor(color)
                ->setIsColorMask(c.isColorMask)
                ->setMaskColor(c.maskColor.constData())
                ->setIsLockAlpha(c.isLockAlpha)
                ->setUseClipMask(c.useClipMask)
                ->setShapeColor(c.shapeColor)
                ->setUseShape(c.useShape)
                ->setIsHollow(c.isHollow)
                ->setInPosition(positions.constData(), 18)
                ->setInTexcoord(coords.constData(), 12);
            used = p;
        } else if (c.program == 1) {
            BlitWithEraserCanvasProgram* p = cache->blitWithEraserCanvasProgram();
            p->bind(nullptr);
            p->setMvpMatrix(grid.matrix())
                ->setMTex(layer)
                ->setMask(stroke)
                ->setAaTex(edge)
                ->setClipMaskImg(clip)
                ->setUseAaTex(c.useAaTex)
                ->setOpacity(c.opacity)
                ->setBrushOpacity(c.brushOpacity)
                ->setIsColorMask(c.isColorMask)
                ->setMaskColor(c.maskColor.constData())
                ->setUseClipMask(c.useClipMask)
                ->setInPosition(positions.constData(), 18)
                ->setInTexcoord(coords.constData(), 12);
            used = p;
        } else {
            MergeEraserCanvasProgram* p = cache->mergeEraserCanvasProgram();
            p->bind(nullptr);
            p->setMvpMatrix(grid.matrix())
                ->setMTex(layer)
                ->setMask(stroke)
                ->setAaTex(edge)
                ->setUseAaTex(c.useAaTex)
                ->setBrushOpacity(c.brushOpacity)
                ->setInPosition(positions.constData(), 18)
                ->setInTexcoord(coords.constData(), 12);
            used = p;
        }
        glDrawArrays(GL_TRIANGLES, 0, 6);
        used->release();
        const Bytes actual = target.read();
        GLuint textures[] = {layer, stroke, edge, clip};
        glDeleteTextures(4, textures);
        QString message;
        QVERIFY2(sameWithin(c.expected, actual, 1, 1, 1, QTest::currentDataTag(), &message),
                 qPrintable(message));
    }

    // Judging by the expected bytes, the inside mode scales the layer by (1 - mask alpha) and the
    // outside mode by the mask alpha. With alpha 64 (0.251), inside gives 200 x 0.749 = 150 and
    // 255 x 0.749 = 191, and outside gives 50, 25, 13 and 64.
    void selectionKeepsInsideOrOutside() {
        const GLuint layer = makeTexture(this, 2, 1, {200, 100, 50, 255, 200, 100, 50, 255});
        const GLuint mask = makeTexture(this, 2, 1, {0, 0, 0, 255, 0, 0, 0, 64});
        // Each pass gets a fresh target, bound by its constructor, so the two modes do not draw
        // over each other.
        for (bool inside : {true, false}) {
            RenderTarget target(this, 2, 1);
            const PixelGrid grid{2, 1};
            const QVector<float> positions = grid.positions(), coords = PixelGrid::texCoords();
            SelectionProgram* p = ProgramCache::instance()->selectionProgram();
            p->bind(nullptr);
            p->setMvpMatrix(grid.matrix())
                ->setTex(layer)
                ->setTexMask(mask)
                ->setIsSel(inside)
                ->setInPosition(positions.constData(), 18)
                ->setInTexcoord(coords.constData(), 12);
            glDrawArrays(GL_TRIANGLES, 0, 6);
            p->release();
            // The mask is a selection overlay: transparent where selected.
            const Bytes expected = inside ? Bytes{0, 0, 0, 0, 150, 75, 37, 191}
                                          : Bytes{200, 100, 50, 255, 50, 25, 13, 64};
            QString message;
            QVERIFY2(sameWithin(expected, target.read(), 2, 1, 1, "selection", &message),
                     qPrintable(message));
        }
        GLuint textures[] = {layer, mask};
        glDeleteTextures(2, textures);
    }

    // With the backdrop hidden, a 10-pixel checkerboard of white and 204 grey appears. The second
    // draw reuses the same target without clearing it, which works because blending is off and the
    // draw replaces every pixel.
    void backdropIsColourOrCheckerboard() {
        RenderTarget target(this, 40, 20);
        const PixelGrid grid{40, 20};
        const QVector<float> positions = grid.positions();
        BgShader* bg = ProgramCache::instance()->bgShader();
        bg->bind(nullptr);
        bg->setMvpMatrix(grid.matrix())
            ->setColor(0.2f, 0.4f, 0.6f, 1.0f)
            ->setBgVisible(false)
            ->setUnitSize(10.0f)
            ->setInPosition(positions.constData(), 18);
        glDrawArrays(GL_TRIANGLES, 0, 6);
        Bytes image = target.read();
        QCOMPARE(pixelAt(image, 40, 5, 5), Bytes({255, 255, 255, 255}));
        QCOMPARE(pixelAt(image, 40, 15, 5), Bytes({204, 204, 204, 255}));
        QCOMPARE(pixelAt(image, 40, 15, 15), Bytes({255, 255, 255, 255}));
        bg->setBgVisible(true);
        glDrawArrays(GL_TRIANGLES, 0, 6);
        bg->release();
        image = target.read();
        // With the backdrop visible, the colour (0.2, 0.4, 0.6) gives 51, 102 and 153.
        QCOMPARE(pixelAt(image, 40, 15, 5), Bytes({51, 102, 153, 255}));
    }

    // The colour is written as given, without being multiplied by its alpha again: 0.25 and 0.5
    // become 63.75 and 127.5, which round to 64 and 128.
    void colourFill() {
        RenderTarget target(this, 2, 2);
        const PixelGrid grid{2, 2};
        const QVector<float> positions = grid.positions();
        const float color[4] = {0.25f, 0.0f, 0.5f, 0.5f};
        ColorProgram* p = ProgramCache::instance()->colorProgram();
        p->bind(nullptr);
        p->setMvpMatrix(grid.matrix())->setVColor(color)->setInPosition(positions.constData(), 18);
        glDrawArrays(GL_TRIANGLES, 0, 6);
        p->release();
        QCOMPARE(pixelAt(target.read(), 2, 1, 1), Bytes({64, 0, 128, 128}));
    }

    // An arch fanned from its first point, as the leaf pen draws it: the solid
    // fill takes the bar and both legs and leaves the opening between the
    // legs, which the fan covers once each way, empty.
    void solidLeafFillWinds() {
        // The fill target starts opaque black, so the probes show which pixels the resolve pass
        // cleared and which it left.
        const int size = 40;
        const QVector<float> path = {5,  5, 0, 5,  35, 0, 35, 35, 0, 35, 5, 0,
                                     25, 5, 0, 25, 25, 0, 15, 25, 0, 15, 5, 0};
        RenderTarget cover(this, size, size);
        RenderTarget fill(this, size, size, repeat({0, 0, 0, 255}, size * size));
        countAndResolve({size, size}, path, cover, fill, false);
        const Bytes image = fill.read();
        QCOMPARE(pixelAt(image, size, 10, 15), Bytes({0, 0, 0, 255}));  // a leg
        QCOMPARE(pixelAt(image, size, 20, 30), Bytes({0, 0, 0, 255}));  // the bar
        QCOMPARE(pixelAt(image, size, 20, 15), Bytes({0, 0, 0, 0}));    // the opening
        QCOMPARE(pixelAt(image, size, 38, 38), Bytes({0, 0, 0, 255}));  // outside the fan
    }

    // Runs once with mirror off and once with mirror on, each with fresh targets.
    void solidLeafFillMirrorCopiesOnlyAdd() {
        const int size = 20;
        // Once round a square, then back again: winding zero everywhere.
        const QVector<float> path = {2, 2,  0, 2, 18, 0,  18, 18, 0,  18, 2, 0, 2, 2,
                                     0, 18, 2, 0, 18, 18, 0,  2,  18, 0,  2, 2, 0};
        for (bool mirror : {false, true}) {
            RenderTarget cover(this, size, size);
            RenderTarget fill(this, size, size, repeat({0, 0, 0, 255}, size * size));
            countAndResolve({size, size}, path, cover, fill, mirror);
            // The first copy empties the cancelled area; a mirrored copy
            // leaves what another copy put there.
            QCOMPARE(pixelAt(fill.read(), size, 12, 6),
                     mirror ? Bytes({0, 0, 0, 255}) : Bytes({0, 0, 0, 0}));
        }
    }

    void dabShapes_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("y");
        QTest::addColumn<Bytes>("expected");
        // A 40-pixel dab centred at (32, 32) with flow 0.5 in opaque red.
        QTest::newRow("hard centre") << "hard" << 32 << 32 << Bytes{128, 0, 0, 128};
        QTest::newRow("hard outside the disc") << "hard" << 14 << 14 << Bytes{0, 0, 0, 0};
        QTest::newRow("square corner") << "square" << 14 << 14 << Bytes{128, 0, 0, 128};
        QTest::newRow("pixel pen corner") << "pixel" << 13 << 13 << Bytes{128, 0, 0, 128};
        QTest::newRow("hollow core") << "hollow" << 32 << 32 << Bytes{255, 255, 255, 128};
        QTest::newRow("hollow rim") << "hollow" << 32 << 50 << Bytes{0, 0, 0, 128};
    }
    // The dab quad runs from 12 to 52, centre 32 with half-width 20. The z of each vertex carries
    // the flow. Corner (14, 14) lies about 25.5 pixels from the centre, outside the disc but
    // inside the square.
    void dabShapes() {
        QFETCH(QString, kind);
        QFETCH(int, x);
        QFETCH(int, y);
        QFETCH(Bytes, expected);
        RenderTarget target(this, 64, 64);
        const PixelGrid grid{64, 64};
        QVector<float> positions = quadOf(12, 12, 52, 52);
        // Indices 2, 5, 8, 11, 14 and 17 are the z components of the six vertices.
        for (int i = 2; i < 18; i += 3) {
            positions[i] = 0.5f;  // the flow
        }
        const float coords[12] = {0, 0, 0, 1, 1, 0, 1, 0, 0, 1, 1, 1};
        const float offsets[6] = {};
        const float halves[6] = {20, 20, 20, 20, 20, 20};
        const float red[4] = {1, 0, 0, 1};
        BrushProgram* p = ProgramCache::instance()->brushProgram();
        glEnable(GL_BLEND);
        // For the hollow dab, colour adds while alpha composites over, and the state is put back
        // after the draw.
        if (kind == "hollow") {
            glBlendFuncSeparate(GL_ONE, GL_ONE, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        }
        p->bind(nullptr);
        p->setMvpMatrix(grid.matrix())
            ->setInPosition(positions.constData(), 18)
            ->setInTexcoord(coords, 12)
            ->setInTexOffset(offsets, 6)
            ->setHalfLineWidth(halves, 6)
            ->setRoundness(0.5f)
            ->setTexWidth(512)
            ->setHardness(1)
            ->setTexScale(1)
            ->setUseTex(false)
            ->setReverseTex(false)
            ->setUseShape(false)
            ->setReverseShape(false)
            ->setContrast(100)
            ->setDepth(15)
            ->setVer(8)
            ->setPixelPen(kind == "pixel")
            ->setShapeColor(false)
            ->setIsSquare(kind == "square")
            ->setRgbToAlpha(false)
            ->setBrushColor(red)
            ->setHollowVal(kind == "hollow" ? 0.5f : 0.0f);
        glDrawArrays(GL_TRIANGLES, 0, 6);
        p->release();
        // Puts the blend state back to what init() sets, so the next draws in this process see the
        // default.
        glDisable(GL_BLEND);
        glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        const Bytes actual = pixelAt(target.read(), 64, x, y);
        QString message;
        QVERIFY2(sameWithin(expected, actual, 1, 1, 1, QTest::currentDataTag(), &message),
                 qPrintable(message));
    }

    // A fully soft dab at flow 1. The probes sit at the centre, 10 pixels out, and at 19 pixels
    // out, one pixel inside the quad's edge at 52.
    void softDabFadesTowardsItsEdge() {
        RenderTarget target(this, 64, 64);
        const PixelGrid grid{64, 64};
        QVector<float> positions = quadOf(12, 12, 52, 52);
        for (int i = 2; i < 18; i += 3) {
            positions[i] = 1.0f;
        }
        const float coords[12] = {0, 0, 0, 1, 1, 0, 1, 0, 0, 1, 1, 1};
        const float zeros[6] = {}, halves[6] = {20, 20, 20, 20, 20, 20};
        const float black[4] = {0, 0, 0, 1};
        BrushProgram* p = ProgramCache::instance()->brushProgram();
        p->bind(nullptr);
        p->setMvpMatrix(grid.matrix())
            ->setInPosition(positions.constData(), 18)
            ->setInTexcoord(coords, 12)
            ->setInTexOffset(zeros, 6)
            ->setHalfLineWidth(halves, 6)
            ->setRoundness(0.5f)
            ->setHardness(0)
            ->setPixelPen(false)
            ->setIsSquare(false)
            ->setUseShape(false)
            ->setUseTex(false)
            ->setBrushColor(black)
            ->setHollowVal(0);
        glDrawArrays(GL_TRIANGLES, 0, 6);
        p->release();
        const Bytes image = target.read();
        const int centre = pixelAt(image, 64, 32, 32)[3];
        const int halfway = pixelAt(image, 64, 42, 32)[3];
        const int rim = pixelAt(image, 64, 51, 32)[3];
        QVERIFY(centre > 240);
        QVERIFY(halfway > 20 && halfway < 235);
        QVERIFY(rim < 10);
    }

    // The plain brush program draws the common dab byte for byte as the full
    // one does: overlapping dabs of every tip kind, size, flow and colour.
    void plainBrushMatchesFullBrush_data() {
        QTest::addColumn<float>("hardness");
        QTest::addColumn<float>("roundness");
        QTest::addColumn<bool>("square");
        QTest::addColumn<bool>("pixel");
        QTest::addColumn<float>("half");
        QTest::addColumn<float>("angle");
        QTest::addColumn<quint32>("argb");
        QTest::addColumn<float>("hollow");
        QTest::newRow("hard 0.8") << 0.8f << 0.5f << false << false << 9.3f << 0.f << 0xff3060c0u
                                  << 0.f;
        QTest::newRow("soft") << 0.f << 0.5f << false << false << 17.f << 0.f << 0xff102030u << 0.f;
        QTest::newRow("hard 1, tiny")
            << 1.f << 0.5f << false << false << 1.f << 0.f << 0xffffffffu << 0.f;
        QTest::newRow("narrow roundness")
            << 0.6f << 0.2f << false << false << 12.f << 0.f << 0xff00ff00u << 0.f;
        QTest::newRow("square, turned")
            << 0.5f << 0.5f << true << false << 11.f << 0.7f << 0xff804020u << 0.f;
        QTest::newRow("pixel pen")
            << 1.f << 0.5f << false << true << 4.f << 0.f << 0xff000000u << 0.f;
        QTest::newRow("translucent colour")
            << 0.8f << 0.5f << false << false << 8.f << 0.3f << 0x80ff8040u << 0.f;
        QTest::newRow("negative hollow value")
            << 0.8f << 0.5f << false << false << 8.f << 0.f << 0xff3060c0u << -0.2f;
    }
    void plainBrushMatchesFullBrush() {
        QFETCH(float, hardness);
        QFETCH(float, roundness);
        QFETCH(bool, square);
        QFETCH(bool, pixel);
        QFETCH(float, half);
        QFETCH(float, angle);
        QFETCH(quint32, argb);
        QFETCH(float, hollow);
        // Hollow values 0 and -0.2 are both accepted, but 0.1 is refused, as is true in either of
        // the first two arguments.
        QVERIFY(BrushProgram::plainCovers(false, false, hollow));
        QVERIFY(!BrushProgram::plainCovers(true, false, 0));
        QVERIFY(!BrushProgram::plainCovers(false, true, 0));
        QVERIFY(!BrushProgram::plainCovers(false, false, 0.1f));

        // A row of overlapping dabs with varying flow, turned about their centres.
        const int size = 96;
        QVector<float> positions, coords, offsets, halves;
        const float corner[4][2] = {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}};
        const float uv[4][2] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}};
        const int order[6] = {0, 1, 2, 2, 1, 3};
        // Twelve dabs step 6.61 pixels along x on a sine in y. Flow rises from 0.15 to 0.15 + 0.07
        // x 11 = 0.92.
        for (int d = 0; d < 12; ++d) {
            const float cx = 10.37f + d * 6.61f, cy = 40.2f + 15 * std::sin(d * 0.7f);
            const float flow = 0.15f + 0.07f * d;
            // Corners 0, 1, 2 and then 2, 1, 3 make the two triangles of each dab.
            for (int v : order) {
                // Each corner offset is turned by `angle` about the dab's centre.
                const float ox = corner[v][0] * half, oy = corner[v][1] * half;
                positions << cx + ox * std::cos(angle) - oy * std::sin(angle)
                          << cy + oy * std::cos(angle) + ox * std::sin(angle) << flow;
                coords << uv[v][0] << uv[v][1];
                offsets << 0.25f;
                halves << half;
            }
        }
        // Three floats per vertex, so 12 dabs x 6 vertices = 72 vertices.
        const int vertices = positions.size() / 3;
        // Premultiplies the ARGB colour. For 0x80ff8040, alpha 128/255 = 0.502 scales red 1.0 to
        // 0.502.
        const float color[4] = {float((argb >> 16) & 0xff) / 255 * float(argb >> 24) / 255,
                                float((argb >> 8) & 0xff) / 255 * float(argb >> 24) / 255,
                                float(argb & 0xff) / 255 * float(argb >> 24) / 255,
                                float(argb >> 24) / 255};
        const PixelGrid grid{size, size};
        // Each call gets a fresh target and identical inputs, and blending is on so overlapping
        // dabs build up the same way for both programs.
        auto draw = [&](BrushProgram* p) {
            RenderTarget target(this, size, size);
            glEnable(GL_BLEND);
            glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
            p->bind(nullptr);
            p->setMvpMatrix(grid.matrix())
                ->setInPosition(positions.constData(), positions.size())
                ->setInTexcoord(coords.constData(), coords.size())
                ->setInTexOffset(offsets.constData(), offsets.size())
                ->setHalfLineWidth(halves.constData(), halves.size())
                ->setBaseImage(0)
                ->setShapeTex(0)
                ->setRoundness(roundness)
                ->setTexWidth(512)
                ->setHardness(hardness)
                ->setTexScale(1)
                ->setHollowVal(hollow)
                ->setContrast(0)
                ->setDepth(0)
                ->setUseTex(false)
                ->setReverseTex(false)
                ->setUseShape(false)
                ->setReverseShape(false)
                ->setShapeColor(false)
                ->setIsSquare(square)
                ->setRgbToAlpha(false)
                ->setVer(6)
                ->setPixelPen(pixel)
                ->setBrushColor(color);
            glDrawArrays(GL_TRIANGLES, 0, vertices);
            p->release();
            glDisable(GL_BLEND);
            return target.read();
        };
        BrushProgram* plain = ProgramCache::instance()->brushPlainProgram();
        // The plain program must have linked, report its variant, load its own fragment shader,
        // use four buffers and resolve every location, before its output is compared.
        QVERIFY(plain->isLinked());
        QCOMPARE(plain->variant(), BrushProgram::Variant::Plain);
        QCOMPARE(plain->fragmentShaderPath(),
                 QStringLiteral(":/engine/resource/shader/brushplain.fsh"));
        QCOMPARE(plain->bufferCount(), 4);
        for (const Program::Location& location : plain->locations()) {
            QVERIFY2(location.location >= 0, location.name.constData());
        }
        const Bytes full = draw(ProgramCache::instance()->brushProgram());
        const Bytes fast = draw(plain);
        // Counting covered pixels keeps the equality from passing on two empty images.
        int covered = 0;
        for (int i = 3; i < full.size(); i += 4) {
            covered += full[i] > 0;
        }
        QVERIFY(covered > 20);
        QVERIFY(full == fast);
    }

    // In a 160-pixel target with pick size 80 and ring width 18, the new colour must sit near the
    // top, the old colour near the bottom, and the centre and corners must stay transparent.
    void eyedropperLoupe() {
        const int size = 160;
        RenderTarget target(this, size, size);
        const PixelGrid grid{size, size};
        const QVector<float> positions = grid.positions(), coords = PixelGrid::texCoords();
        const float oldColor[4] = {1, 0, 0, 1}, newColor[4] = {0, 0, 1, 1};
        PickColorProgram* p = ProgramCache::instance()->pickColorProgram();
        glEnable(GL_BLEND);
        p->bind(nullptr);
        p->setMvpMatrix(grid.matrix())
            ->setPickSize(80)
            ->setCircW(18)
            ->setOldColor(oldColor)
            ->setNewColor(newColor)
            ->setInPosition(positions.constData(), 18)
            ->setInTexcoord(coords.constData(), 12);
        glDrawArrays(GL_TRIANGLES, 0, 6);
        p->release();
        glDisable(GL_BLEND);
        const Bytes image = target.read();
        // GL rows run upwards: the ring's top holds the picked colour.
        QCOMPARE(pixelAt(image, size, 80, 150), Bytes({0, 0, 255, 255}));
        QCOMPARE(pixelAt(image, size, 80, 9), Bytes({255, 0, 0, 255}));
        QCOMPARE(pixelAt(image, size, 80, 80), Bytes({0, 0, 0, 0}));
        QCOMPARE(pixelAt(image, size, 2, 2), Bytes({0, 0, 0, 0}));
    }

    // A guide with one vertical ray upwards from the middle.
    void symmetryGuideRays() {
        const int size = 100;
        RenderTarget target(this, size, size);
        const PixelGrid grid{size, size};
        const QVector<float> positions = grid.positions(), coords = PixelGrid::texCoords();
        const float angle = 90.0f;
        // Converts the angle to radians before tan, which gives a very steep slope. With b = 0.5 -
        // k x 0.5, the line y = kx + b passes through the centre (0.5, 0.5).
        const float k = std::tan(angle * 0.017453292f);
        // Only the first of the eight entries is set; the others start at zero, and
        // setLineCount(1) sets one line.
        float lineK[8] = {k}, lineB[8] = {0.5f - k * 0.5f}, rot[8] = {angle};
        MirrorProgram* p = ProgramCache::instance()->mirrorProgram();
        glEnable(GL_BLEND);
        p->bind(nullptr);
        p->setMvpMatrix(grid.matrix())
            ->setLineK(lineK)
            ->setLineB(lineB)
            ->setRotAngle(rot)
            ->setLineCount(1)
            ->setCenterPt(0.5f, 0.5f)
            ->setMaxSideLen(size)
            ->setInPosition(positions.constData(), 18)
            ->setInTexcoord(coords.constData(), 12);
        glDrawArrays(GL_TRIANGLES, 0, 6);
        p->release();
        glDisable(GL_BLEND);
        const Bytes image = target.read();
        QVERIFY(pixelAt(image, size, 50, 75)[3] > 150);       // on the ray
        QCOMPARE(pixelAt(image, size, 60, 75)[3], uchar(0));  // beside it
        QCOMPARE(pixelAt(image, size, 50, 25)[3], uchar(0));  // behind the centre
    }

    void dashesAlternate() {
        RenderTarget target(this, 40, 1);
        const PixelGrid grid{40, 1};
        // A line through the middle of the single row, from x 0 to 40. Its per-vertex numbers 0
        // and 40 with distance 10 should switch colour every 10 pixels: 5 and 25 white, 15 black.
        const float line[6] = {0, 0.5f, 0, 40, 0.5f, 0};
        const float numbers[2] = {0, 40};
        const float white[4] = {1, 1, 1, 1}, black[4] = {0, 0, 0, 1};
        DotLineProgram* p = ProgramCache::instance()->dotLineProgram();
        p->bind(nullptr);
        p->setMvpMatrix(grid.matrix())
            ->setVColor(white)
            ->setVColor2(black)
            ->setVDist(10)
            ->setAPosition(line, 6)
            ->setANumber(numbers, 2);
        glDrawArrays(GL_LINES, 0, 2);
        p->release();
        const Bytes image = target.read();
        QCOMPARE(pixelAt(image, 40, 5, 0), Bytes({255, 255, 255, 255}));
        QCOMPARE(pixelAt(image, 40, 15, 0), Bytes({0, 0, 0, 255}));
        QCOMPARE(pixelAt(image, 40, 25, 0), Bytes({255, 255, 255, 255}));
    }

    // Two handles of different kinds; the pressed one is tinted.
    void handlesPickTheirImageAndShowThePress() {
        // Five 1 x 1 images in distinct colours, so the colour read back shows which image each
        // handle sampled.
        const GLuint images[5] = {
            makeTexture(this, 1, 1, {255, 0, 0, 255}), makeTexture(this, 1, 1, {0, 255, 0, 255}),
            makeTexture(this, 1, 1, {0, 0, 255, 255}), makeTexture(this, 1, 1, {255, 255, 0, 255}),
            makeTexture(this, 1, 1, {255, 255, 255, 255})};
        RenderTarget target(this, 20, 10);
        const PixelGrid grid{20, 10};
        const QVector<float> left = quadOf(0, 0, 10, 10), right = quadOf(10, 0, 20, 10);
        const QVector<float> positions = left + right;
        const QVector<float> coords = PixelGrid::texCoords() + PixelGrid::texCoords();
        // The left quad's six vertices use kind 3 and point 0, and the right quad's use kind 4 and
        // point 1, which matches press index 1.
        const float kinds[12] = {3, 3, 3, 3, 3, 3, 4, 4, 4, 4, 4, 4};
        const float indices[12] = {0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1};
        ControllerProgram* p = ProgramCache::instance()->controllerProgram();
        p->bind(nullptr);
        p->setMvpMatrix(grid.matrix())
            ->setScaTex(images[0])
            ->setVscaTex(images[1])
            ->setHscaTex(images[2])
            ->setRotTex(images[3])
            ->setCommonTex(images[4])
            ->setPressIndex(1)
            ->setInPosition(positions.constData(), 36)
            ->setInTexcoord(coords.constData(), 24)
            ->setATexType(kinds, 12)
            ->setAPtIndex(indices, 12);
        glDrawArrays(GL_TRIANGLES, 0, 12);
        p->release();
        const Bytes image = target.read();
        glDeleteTextures(5, images);
        QCOMPARE(pixelAt(image, 20, 5, 5), Bytes({255, 255, 0, 255}));  // rotate, not pressed
        const Bytes pressed = pixelAt(image, 20, 15, 5);                // plain, pressed
        QVERIFY(pressed[2] > pressed[0]);
        QCOMPARE(pressed[3], uchar(255));
    }

    void brushOutlineContrastsWithThePicture() {
        const GLuint white = makeTexture(this, 1, 1, {255, 255, 255, 255});
        const GLuint black = makeTexture(this, 1, 1, {0, 0, 0, 255});
        // Each pass gets a fresh target. The pixel at (20, 1) lies on the ring near the bottom
        // edge of the 40-pixel circle.
        for (GLuint under : {white, black}) {
            RenderTarget target(this, 40, 40);
            const PixelGrid grid{40, 40};
            const QVector<float> positions = grid.positions(), coords = PixelGrid::texCoords();
            BrushCircleProgram* p = ProgramCache::instance()->brushCircleProgram();
            glEnable(GL_BLEND);
            p->bind(nullptr);
            p->setMvpMatrix(grid.matrix())
                ->setRoundness(0.5f)
                ->setBrushWidth(40)
                ->setBrushTex(under)
                ->setInPosition(positions.constData(), 18)
                ->setInTexcoord(coords.constData(), 12)
                ->setBrushTexCoord(coords.constData(), 12);
            glDrawArrays(GL_TRIANGLES, 0, 6);
            p->release();
            glDisable(GL_BLEND);
            const Bytes image = target.read();
            const Bytes ring = pixelAt(image, 40, 20, 1);
            QCOMPARE(ring[3], uchar(255));
            QVERIFY(under == white ? ring[0] < 64 : ring[0] > 192);
            QCOMPARE(pixelAt(image, 40, 20, 20), Bytes({0, 0, 0, 0}));
        }
        GLuint textures[] = {white, black};
        glDeleteTextures(2, textures);
    }

private:
    // The two passes of the solid leaf fill over one fan, as the paint
    // surface runs them: coverage added into `cover`, then resolved into
    // `fill` with replacing blending.
    void countAndResolve(const PixelGrid& grid, const QVector<float>& fan, RenderTarget& cover,
                         RenderTarget& fill, bool mirror) {
        // Draws the fan twice with the stencil program. mType 1 adds coverage into `cover` with
        // GL_ONE, GL_ONE blending. mType 2 reads `cover` as a texture and replaces `fill` with
        // GL_ONE, GL_ZERO blending. It then checks that the fill pass leaves inTexcoord disabled,
        // and puts blending back the way init() sets it.
        StencilProgram* p = ProgramCache::instance()->stencilProgram();
        const int count = fan.size() / 3;
        glEnable(GL_BLEND);
        cover.bind();
        p->bind(nullptr);
        // Additive blending makes overlapping fan triangles sum into `cover` instead of
        // overwriting each other.
        glBlendFunc(GL_ONE, GL_ONE);
        p->setMvpMatrix(grid.matrix())->setInPosition(fan.constData(), fan.size())->setMType(1);
        // Three floats per point, so the arch gives 8 fan vertices and the square path 9.
        glDrawArrays(GL_TRIANGLE_FAN, 0, count);
        fill.bind();
        // Replacing blending writes the resolve output into `fill` as it is, which is how an
        // uncovered area can go from opaque black to transparent.
        glBlendFunc(GL_ONE, GL_ZERO);
        p->setMvpMatrix(grid.matrix())
            ->setInPosition(fan.constData(), fan.size())
            ->setTex(cover.texture())
            ->setCanvasSize(grid.width, grid.height)
            ->setMirror(mirror)
            ->setMType(2);
        glDrawArrays(GL_TRIANGLE_FAN, 0, count);
        // The fill feeds positions only: the texture coordinates stay disabled.
        for (const Program::Location& location : p->locations()) {
            if (location.name == "inTexcoord") {
                GLint enabled = 1;
                glGetVertexAttribiv(location.location, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
                QCOMPARE(enabled, 0);
            }
        }
        p->release();
        glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glDisable(GL_BLEND);
    }

    // Owns the context for every test in this class.
    GlTestContext gl_;
};

QTEST_MAIN(TestDrawingPrograms)
#include "tst_drawing_programs.moc"
