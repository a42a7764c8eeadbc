/*
 * Checks the blend program against the CPU reference in blendref, pixel by pixel. Each data-driven
 * test lays out a grid whose columns are layer colours and whose rows are backdrops or stroke
 * texels. It computes the expected bytes with blendref::blendProgram, draws the same grid with the
 * program ProgramCache hands out for the mode, and compares the two within 1 per channel. render()
 * owns the GL side: it uploads the textures, binds the program, runs the test's uniform setup,
 * draws one full-target quad and reads the result back. A third test checks that the blend shader
 * files share their text outside the marked formula section. initTestCase must create the context
 * before anything else runs.
 */
#include <QOpenGLExtraFunctions>
#include <QtTest>

#include "engine/render/blend_reference.h"
#include "engine/render/gl_test_context.h"
#include "engine/render/programs/blend_program.h"
#include "engine/render/programs/program_cache.h"
#include "foundation/encrypted_file.h"

using blendref::Rgba;

namespace {

// A colour with straight (not premultiplied) channels from 0 to 255.
struct Straight {
    int r, g, b, a;
};

// Premultiplied bytes of a straight colour, as an image upload stores them.
QVector<uchar> premultiplied(const QVector<Straight>& colors) {
    QVector<uchar> bytes;
    for (const Straight& c : colors) {
        // Rounds v x a / 255 to the nearest byte. For example, 230 at alpha 128 gives (29440 +
        // 127) / 255 = 115. Alpha is stored unchanged.
        auto p = [&](int v) { return uchar((v * c.a + 127) / 255); };
        bytes << p(c.r) << p(c.g) << p(c.b) << uchar(c.a);
    }
    return bytes;
}

// Layers and backdrops: opaque, half transparent and transparent, with pure
// black and white for the branches of the burn, dodge and divide formulas.
const QVector<uchar> kSources = premultiplied({{230, 40, 120, 255},
                                               {20, 200, 90, 255},
                                               {128, 128, 128, 255},
                                               {255, 255, 255, 255},
                                               {0, 0, 0, 255},
                                               {230, 40, 120, 128},
                                               {60, 160, 250, 128},
                                               {0, 0, 0, 0}});
// Seven backdrops, so the mode test grid has seven rows.
const QVector<uchar> kBackdrops = premultiplied({{200, 100, 30, 255},
                                                 {40, 90, 220, 255},
                                                 {255, 255, 255, 255},
                                                 {10, 10, 10, 255},
                                                 {200, 100, 30, 128},
                                                 {90, 220, 160, 128},
                                                 {0, 0, 0, 0}});

// Stroke buffers as the dab pass leaves them, raw: plain coverage in the
// brush colour, a shape's own colours, and hollow strokes whose colour
// channels hold the core coverage.
const QVector<uchar> kStrokes = {0,   0,   0,   0,     // nothing
                                 200, 20,  40,  255,   // full
                                 60,  6,   12,  77,    // partial
                                 30,  120, 90,  150,   // shape colours
                                 255, 255, 255, 255,   // hollow core
                                 80,  80,  80,  200};  // hollow edge
// Three edge texels with colour zero and alpha 0, 100 and 255. The stroke test cycles through them
// by (x + y) % 3.
const QVector<uchar> kEdges = {0, 0, 0, 0, 0, 0, 0, 100, 0, 0, 0, 255};

// Each flag goes both into the reference Stroke and into the setter of the same name, so that both
// sides see the same inputs.
struct StrokeFlags {
    bool useAaTex = false;
    bool shapeColor = false;
    bool useShape = false;
    bool isHollow = false;
    bool eraser = false;
    bool srcLockAlpha = false;
};

}  // namespace

// Needed so that QTest::addColumn and QFETCH can carry StrokeFlags as a data column.
Q_DECLARE_METATYPE(StrokeFlags)

class TestBlendProgram : public QObject, protected QOpenGLExtraFunctions {
    Q_OBJECT
private Q_SLOTS:
    // The functions can be resolved only once the context is current. empty_ is a 1 x 1
    // transparent texture that render binds wherever a test supplies no stroke or edge.
    void initTestCase() {
        QVERIFY2(gl_.create(), "no OpenGL 3.0 compatibility context (run under Xvfb)");
        initializeOpenGLFunctions();
        empty_ = makeTexture(this, 1, 1, {0, 0, 0, 0});
    }

    // Every mode's layer (8 colours) over every backdrop (7 colours).
    void modesMatchTheReference_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<float>("srcOpacity");
        QTest::addColumn<float>("dstOpacity");
        QTest::addColumn<bool>("dstLockAlpha");
        const char* const names[] = {"normal",     "multiply",    "screen",       "linear dodge",
                                     "darken",     "colour burn", "colour dodge", "overlay",
                                     "soft light", "divide",      "colour",       "luminosity",
                                     "saturation"};
        // Modes 0 to 12 index `names` directly. Three rows for each mode make 39 rows: plain,
        // clipped through dstLockAlpha, and at opacities 0.5 and 0.75.
        for (int mode = 0; mode <= 12; ++mode) {
            QTest::addRow("%s", names[mode]) << mode << 1.0f << 1.0f << false;
            QTest::addRow("%s clipped", names[mode]) << mode << 1.0f << 1.0f << true;
            QTest::addRow("%s at opacities", names[mode]) << mode << 0.5f << 0.75f << false;
        }
    }
    // Pixel (x, y) holds layer x over backdrop y. The bytes are appended row by row, bottom row
    // first, which is the order the textures are uploaded and read back in. The reference gets
    // merge type 1 and an empty Stroke, to match setMergeType(1) below.
    void modesMatchTheReference() {
        QFETCH(int, mode);
        QFETCH(float, srcOpacity);
        QFETCH(float, dstOpacity);
        QFETCH(bool, dstLockAlpha);
        // 8 layers by 7 backdrops gives an 8 x 7 grid.
        const int w = kSources.size() / 4, h = kBackdrops.size() / 4;
        QVector<uchar> layer, backdrop, expected;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                layer << kSources.mid(x * 4, 4);
                backdrop << kBackdrops.mid(y * 4, 4);
                uchar out[4];
                blendref::toBytes(
                    blendref::blendProgram(mode, 1, blendref::fromBytes(&kSources[x * 4]),
                                           blendref::fromBytes(&kBackdrops[y * 4]), srcOpacity,
                                           dstOpacity, dstLockAlpha, {}),
                    out);
                expected << out[0] << out[1] << out[2] << out[3];
            }
        }
        BlendProgram* program = ProgramCache::instance()->blendProgram(mode);
        // The lambda runs inside render after the program is bound and its textures are set, so
        // the uniforms go to the bound program.
        const QVector<uchar> actual = render(program, {w, h}, layer, backdrop, {}, {}, [&] {
            program->setMergeType(1)
                ->setSrcLayerOpacity(srcOpacity)
                ->setDstLayerOpacity(dstOpacity)
                ->setDstLockAlpha(dstLockAlpha)
                ->setUseAaTex(false)
                ->setEraser(false);
        });
        QString message;
        // A tolerance of 1 lets the GPU's float-to-byte rounding differ from the reference's by
        // one step.
        QVERIFY2(sameWithin(expected, actual, w, h, 1, QTest::currentDataTag(), &message),
                 qPrintable(message));
    }

    // The stroke paths: merging a finished stroke (type 0) and composing a
    // layer with the stroke in progress (type 2), over layers of every kind.
    void strokesMatchTheReference_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("mergeType");
        QTest::addColumn<StrokeFlags>("flags");
        QTest::addColumn<float>("brushOpacity");
        const StrokeFlags plain;
        StrokeFlags shape;
        shape.shapeColor = shape.useShape = true;
        StrokeFlags hollow;
        hollow.isHollow = true;
        StrokeFlags eraser;
        eraser.eraser = true;
        StrokeFlags hollowEraser;  // an eraser takes out the hollow core as well
        hollowEraser.isHollow = hollowEraser.eraser = true;
        StrokeFlags locked;
        locked.srcLockAlpha = true;
        StrokeFlags edge;
        edge.useAaTex = true;
        StrokeFlags colourOnly;  // shapeColor without a shape keeps the brush colour
        colourOnly.shapeColor = true;
        // Merge type 0 applies a finished stroke and type 2 composes a layer with the stroke in
        // progress. Brush opacities other than 1 also check that brushOpacity is applied the same
        // way on both sides.
        QTest::newRow("merge") << 0 << 0 << plain << 1.0f;
        QTest::newRow("merge at brush opacity") << 0 << 0 << plain << 0.4f;
        QTest::newRow("merge shape colours") << 0 << 0 << shape << 1.0f;
        QTest::newRow("merge shape flag alone") << 0 << 0 << colourOnly << 1.0f;
        QTest::newRow("merge hollow") << 0 << 0 << hollow << 1.0f;
        QTest::newRow("merge eraser") << 0 << 0 << eraser << 0.7f;
        QTest::newRow("merge hollow eraser") << 0 << 0 << hollowEraser << 1.0f;
        QTest::newRow("merge alpha locked") << 0 << 0 << locked << 1.0f;
        QTest::newRow("merge leaf edge") << 0 << 0 << edge << 1.0f;
        QTest::newRow("merge ignores the mode") << 1 << 0 << plain << 1.0f;
        QTest::newRow("compose normal") << 0 << 2 << plain << 0.8f;
        QTest::newRow("compose multiply eraser") << 1 << 2 << eraser << 1.0f;
        QTest::newRow("compose overlay locked") << 7 << 2 << locked << 1.0f;
        QTest::newRow("compose colour hollow") << 10 << 2 << hollow << 1.0f;
        QTest::newRow("compose hollow eraser") << 0 << 2 << hollowEraser << 0.8f;
    }
    // The grid is 8 layers by 6 stroke texels. Backdrop and edge indices move with (x + y), so
    // neighbouring cells pair different combinations; for example, x = 2, y = 1 uses backdrop 3
    // and edge 0.
    void strokesMatchTheReference() {
        QFETCH(int, mode);
        QFETCH(int, mergeType);
        QFETCH(StrokeFlags, flags);
        QFETCH(float, brushOpacity);
        // The brush colour (0.8, 0.1, 0.3) premultiplied by alpha 0.9.
        const float color[4] = {0.8f * 0.9f, 0.1f * 0.9f, 0.3f * 0.9f, 0.9f};
        const int w = kSources.size() / 4, h = kStrokes.size() / 4;
        const int edges = kEdges.size() / 4;
        QVector<uchar> layer, stroke, edge, backdrop, expected;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const int b = (x + y) % (kBackdrops.size() / 4);
                const int e = (x + y) % edges;
                layer << kSources.mid(x * 4, 4);
                stroke << kStrokes.mid(y * 4, 4);
                edge << kEdges.mid(e * 4, 4);
                backdrop << kBackdrops.mid(b * 4, 4);
                blendref::Stroke s;
                s.buffer = blendref::fromBytes(&kStrokes[y * 4]);
                s.edge = blendref::fromBytes(&kEdges[e * 4]);
                s.useAaTex = flags.useAaTex;
                s.color = {color[0], color[1], color[2], color[3]};
                s.brushOpacity = brushOpacity;
                s.shapeColor = flags.shapeColor;
                s.useShape = flags.useShape;
                s.isHollow = flags.isHollow;
                s.eraser = flags.eraser;
                s.srcLockAlpha = flags.srcLockAlpha;
                uchar out[4];
                // Source opacity 0.9, destination opacity 1 and no destination lock, the same
                // values as the setters in the lambda below.
                blendref::toBytes(
                    blendref::blendProgram(mode, mergeType, blendref::fromBytes(&kSources[x * 4]),
                                           blendref::fromBytes(&kBackdrops[b * 4]), 0.9f, 1.0f,
                                           false, s),
                    out);
                expected << out[0] << out[1] << out[2] << out[3];
            }
        }
        BlendProgram* program = ProgramCache::instance()->blendProgram(mode);
        const QVector<uchar> actual = render(program, {w, h}, layer, backdrop, stroke, edge, [&] {
            program->setMergeType(mergeType)
                ->setUseAaTex(flags.useAaTex)
                ->setColor(color)
                ->setBrushOpacity(brushOpacity)
                ->setSrcLayerOpacity(0.9f)
                ->setDstLayerOpacity(1.0f)
                ->setShapeColor(flags.shapeColor)
                ->setUseShape(flags.useShape)
                ->setIsHollow(flags.isHollow)
                ->setEraser(flags.eraser)
                ->setSrcLockAlpha(flags.srcLockAlpha)
                ->setDstLockAlpha(false);
        });
        QString message;
        QVERIFY2(sameWithin(expected, actual, w, h, 1, QTest::currentDataTag(), &message),
                 qPrintable(message));
    }

    // The eleven blend shaders are one frame around their own formula.
    void blendShadersShareOneFrame() {
        // Each of the eleven files has to contain both markers, the begin marker after some
        // leading text and the end marker after the begin marker. The text before the begin marker
        // and the text from the end marker on must equal the first file's.
        const QString root = QStringLiteral(":/engine/resource/shader/blends/");
        const char* const files[] = {"normal",    "multiply",  "screen",     "lineardodge",
                                     "dark",      "colorburn", "colordodge", "overlay",
                                     "softlight", "divide",    "color"};
        const QByteArray begin = "// ---- blend mode ----\n";
        const QByteArray end = "// ---- end of blend mode ----\n";
        QByteArray head, tail;
        for (const char* file : files) {
            const QByteArray text = readEncryptedFile(root + file + ".fsh", true, true);
            const int from = text.indexOf(begin);
            const int to = text.indexOf(end);
            QVERIFY2(from > 0 && to > from, file);
            // The first file read sets the reference head and tail, and every later file is
            // compared against them.
            if (head.isNull()) {
                head = text.left(from);
                tail = text.mid(to);
            }
            QVERIFY2(text.left(from) == head, file);
            QVERIFY2(text.mid(to) == tail, file);
        }
    }

private:
    // Every texture takes the grid's size. An empty stroke or edge vector makes no texture, and
    // empty_ is bound in its place. If the target's framebuffer is incomplete, render returns an
    // empty vector without drawing.
    template <typename Setup>
    QVector<uchar> render(BlendProgram* program, PixelGrid grid, const QVector<uchar>& layer,
                          const QVector<uchar>& backdrop, const QVector<uchar>& stroke,
                          const QVector<uchar>& edge, Setup setup) {
        const GLuint layerTexture = makeTexture(this, grid.width, grid.height, layer);
        const GLuint backdropTexture = makeTexture(this, grid.width, grid.height, backdrop);
        const GLuint strokeTexture =
            stroke.isEmpty() ? 0 : makeTexture(this, grid.width, grid.height, stroke);
        const GLuint edgeTexture =
            edge.isEmpty() ? 0 : makeTexture(this, grid.width, grid.height, edge);
        RenderTarget target(this, grid.width, grid.height);
        if (!target.complete()) {
            return {};
        }
        // With blending off, the program's output replaces the zeroed target bytes instead of
        // being composited over them, so the read-back is the program's raw result.
        glDisable(GL_BLEND);
        program->bind(nullptr);
        const QVector<float> positions = grid.positions();
        const QVector<float> coords = PixelGrid::texCoords();
        program->setMvpMatrix(grid.matrix())
            ->setSrcLayerTex(layerTexture)
            ->setDstLayerTex(backdropTexture)
            ->setCanvasTex(strokeTexture ? strokeTexture : empty_)
            ->setAaTex(edgeTexture ? edgeTexture : empty_)
            ->setInPosition(positions.constData(), positions.size())
            ->setInTexcoord(coords.constData(), coords.size());
        setup();
        // Six vertices, the grid's two triangles, which cover every target pixel once.
        glDrawArrays(GL_TRIANGLES, 0, 6);
        program->release();
        // Read while `target` is still alive, because its destructor deletes the framebuffer and
        // texture at the end of this scope.
        const QVector<uchar> pixels = target.read();
        // A zero name in glDeleteTextures is silently ignored, so the absent stroke or edge
        // textures need no special case.
        GLuint textures[] = {layerTexture, backdropTexture, strokeTexture, edgeTexture};
        glDeleteTextures(4, textures);
        return pixels;
    }

    GlTestContext gl_;
    // The 1 x 1 transparent texture used in place of a missing stroke or edge.
    GLuint empty_ = 0;
};

QTEST_MAIN(TestBlendProgram)
#include "tst_blend_program.moc"
