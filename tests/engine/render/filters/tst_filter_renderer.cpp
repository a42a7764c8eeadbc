/*
 * Checks each filter pass of FilterRenderer against the matching FilterReference function, run on
 * the processor over the same small test picture, and allows a per-channel tolerance for each
 * case. initTestCase builds one GL context, a canvas view and three surfaces that every test
 * shares. Most tests then follow the same order: dirty the blit program's uniforms, upload the
 * picture to the source surface, clear the scratch surface, run the filter and download the
 * source, which holds the result. Other tests check that the filter programs link and release GL
 * state, that nearest texel sampling changes no pixel by more than 1, and that the processor blur
 * and oil paths and the paired blur give exactly the bytes of the GPU passes. cleanupTestCase
 * frees every surface, the renderer and the view before it destroys the context.
 */
#include <QtTest>
#include <functional>

#include "engine/protobuf/LayerAction.pb.h"
#include "engine/render/canvas_view_fixture.h"
#include "engine/render/filters/blur_on_cpu.h"
#include "engine/render/filters/bright_to_trans_shader.h"
#include "engine/render/filters/color_balance_shader.h"
#include "engine/render/filters/color_elements_shader.h"
#include "engine/render/filters/dispersion_shader.h"
#include "engine/render/filters/emboss_shader.h"
#include "engine/render/filters/filter_math.h"
#include "engine/render/filters/filter_programs.h"
#include "engine/render/filters/filter_reference.h"
#include "engine/render/filters/filter_renderer.h"
#include "engine/render/filters/gaussian_shader.h"
#include "engine/render/filters/grain_shader.h"
#include "engine/render/filters/grid_shader.h"
#include "engine/render/filters/luminance_shader.h"
#include "engine/render/filters/mosaic_shader.h"
#include "engine/render/filters/oil_on_cpu.h"
#include "engine/render/filters/oil_shader.h"
#include "engine/render/filters/opposition_shader.h"
#include "engine/render/filters/sharpen_shader.h"
#include "engine/render/gl_fixture.h"
#include "engine/render/paint_surface.h"
#include "engine/render/programs/blit_program.h"
#include "engine/render/programs/program_cache.h"
#include "engine/render/vertex_array_pool.h"

using Image = FilterReference::Image;

namespace {

// Both sizes are prime, so the mosaic cells of 7, the grid spacing of 8 and the 6 x 6 alpha blocks
// never fit a whole number of times. The last cells at the right and bottom edges are therefore
// partial.
constexpr int kWidth = 37;
constexpr int kHeight = 29;

// A picture with every kind of pixel the filters treat differently: a
// transparent strip, half-transparent and 200-alpha patches, colour ramps
// with noise, and hard edges between them.
Image testPicture() {
    Image img(kWidth, kHeight);
    // A fixed seed makes the picture identical on every run.
    quint32 seed = 7;
    auto noise = [&seed]() {
        // This is a linear congruential step, and unsigned arithmetic wraps it modulo 2^32.
        seed = seed * 1664525u + 1013904223u;
        return int(seed >> 26);  // 0..63
    };
    for (int row = 0; row < kHeight; ++row) {
        for (int x = 0; x < kWidth; ++x) {
            // Columns 0..3 are fully transparent, rows 0..4 get alpha 128 and the rest get 255.
            int a = x < 4 ? 0 : (row < 5 ? 128 : 255);
            // This makes a diagonal pattern of 6 x 6 blocks with alpha 200. For example, x = 6 and
            // row = 12 give 1 + 2 = 3, and 3 % 3 == 0. The transparent strip is left out.
            if ((x / 6 + row / 6) % 3 == 0 && x >= 4) {
                a = 200;
            }
            // A braced initializer list is evaluated left to right, so the three noise() calls per
            // pixel happen in a fixed order on every compiler.
            const int straight[3] = {(x * 7 + noise()) % 256, (row * 9 + noise()) % 256,
                                     ((x * row) % 256 + noise()) % 256};
            quint8* p = &img.bytes[(size_t(row) * kWidth + x) * 4];
            for (int k = 0; k < 3; ++k) {
                // This premultiplies by alpha with rounding. For example, straight 100 at alpha
                // 128 gives (12800 + 127) / 255 = 50. No colour channel can exceed its alpha, and
                // alpha 0 gives black.
                p[k] = quint8((straight[k] * a + 127) / 255);
            }
            p[3] = quint8(a);
        }
    }
    return img;
}

// The bytes are copied into a separate array of the same size before writePixels, so img itself is
// never passed to the surface.
void upload(PaintSurface* surface, const Image& img) {
    uchar* buffer = new uchar[img.bytes.size()];
    memcpy(buffer, img.bytes.data(), img.bytes.size());
    surface->writePixels(buffer);
}

// The result has the surface's own size, so a mismatch with the expected picture's size shows up
// in the comparison.
Image download(PaintSurface* surface) {
    Image img(surface->width(), surface->height());
    uchar* pixels = surface->readPixels();
    // readPixels returns an array allocated with new[], which is freed here. When it returns null,
    // the image keeps its freshly constructed bytes.
    if (pixels) {
        memcpy(img.bytes.data(), pixels, img.bytes.size());
        delete[] pixels;
    }
    return img;
}

// Compares within `tolerance` per channel; on failure leaves both pictures
// beside the test's output for a look.
bool matches(const QString& name, const Image& expected, const Image& actual, int tolerance) {
    int over = 0;
    // maxDifference returns the worst channel difference and sets `over` to the number of pixels
    // beyond the tolerance. Only `over` decides the result.
    const int worst = FilterReference::maxDifference(expected, actual, tolerance, &over);
    if (over == 0) {
        return true;
    }
    QString file = name;
    // Each run of characters other than letters, digits and underscores becomes one underscore.
    // For example, "grid lines only" becomes "grid_lines_only". The PNGs go to the current
    // directory.
    file.replace(QRegularExpression("[^A-Za-z0-9_]+"), "_");
    expected.toImage().save(QDir::current().filePath(file + "_expected.png"));
    actual.toImage().save(QDir::current().filePath(file + "_actual.png"));
    qWarning("%s: %d pixels differ by more than %d (worst %d); images written as %s_*.png",
             qPrintable(name), over, tolerance, worst, qPrintable(file));
    return false;
}

using Run = std::function<void(FilterRenderer&, PaintSurface* s, PaintSurface* t)>;
using Reference = std::function<Image(const Image&)>;

// `run` draws the filter with the first surface as input and the second as scratch, and must leave
// its result in the first surface. `reference` computes the expected picture from the untouched
// input, and `tolerance` is the allowed difference per channel.
struct SinglePassCase {
    const char* name;
    Run run;
    Reference reference;
    int tolerance;
};

FilterAction_ColorElementsParams colorElementsParams(float b, float c, float s, float h) {
    FilterAction_ColorElementsParams p;
    p.set_brightness(b);
    p.set_contrast(c);
    p.set_saturation(s);
    p.set_hue(h);
    return p;
}

FilterAction_GridParams gridParams(bool getLine, float edgeW, float dist, bool color) {
    FilterAction_GridParams p;
    p.set_getline(getLine);
    p.set_edgew(edgeW);
    p.set_griddist(dist);
    p.set_colorgrid(color);
    return p;
}

FilterAction_GrainParams grainParams(float strength) {
    FilterAction_GrainParams p;
    p.set_strength(strength);
    return p;
}

FilterAction_SimpleParams simpleParams(float strength) {
    FilterAction_SimpleParams p;
    p.set_strength(strength);
    return p;
}

// These values must stay equal to the three triples passed to FilterReference::colorBalance in the
// two colour balance cases below. The GPU run and the reference only agree if both change
// together.
FilterAction_ColorBalanceParams balanceParams(bool preserve) {
    FilterAction_ColorBalanceParams p;
    p.set_shadowr(0.3f);
    p.set_shadowg(-0.2f);
    p.set_shadowb(0.1f);
    p.set_midtonesr(-0.5f);
    p.set_midtonesg(0.4f);
    p.set_midtonesb(0.2f);
    p.set_highlightsr(0.1f);
    p.set_highlightsg(0.1f);
    p.set_highlightsb(-0.6f);
    p.set_preserveluminosity(preserve);
    return p;
}

// The vector is a function-local static, so singlePass_data and singlePass index the same cases.
// Identity references with tolerance 0 demand unchanged bytes for parameters that do nothing. The
// "beyond the dialog" cases pass huge values and expect the reference at the clamped value.
const std::vector<SinglePassCase>& singlePassCases() {
    static const std::vector<SinglePassCase> cases = {
        {"colour elements",
         [](FilterRenderer& r, PaintSurface* s, PaintSurface* t) {
             // The four arguments are, in order, brightness, contrast, saturation and hue, as set
             // by colorElementsParams.
             r.colorElements(s, t, colorElementsParams(0.2f, 1.3f, 0.6f, 1.1f));
         },
         [](const Image& i) { return FilterReference::colorElements(i, 0.2f, 1.3f, 0.6f, 1.1f); },
         1},
        {"colour elements darker",
         [](FilterRenderer& r, PaintSurface* s, PaintSurface* t) {
             r.colorElements(s, t, colorElementsParams(-0.4f, 0.7f, 1.8f, 4.0f));
         },
         [](const Image& i) { return FilterReference::colorElements(i, -0.4f, 0.7f, 1.8f, 4.0f); },
         1},
        {"colour elements at the dialog's defaults",
         [](FilterRenderer& r, PaintSurface* s, PaintSurface* t) {
             r.colorElements(s, t, colorElementsParams(0.0f, 1.0f, 1.0f, 0.0f));
         },
         [](const Image& i) { return i; }, 1},
        {"grid in colour",
         [](FilterRenderer& r, PaintSurface* s, PaintSurface* t) {
             // The arguments are getLine, edge width, grid distance and colour grid, and each row
             // passes the same values to the reference.
             r.grid(s, t, gridParams(false, 1.0f, 8.0f, true));
         },
         [](const Image& i) { return FilterReference::grid(i, false, 1.0f, 8.0f, true); }, 1},
        {"grid lines only",
         [](FilterRenderer& r, PaintSurface* s, PaintSurface* t) {
             r.grid(s, t, gridParams(true, 2.0f, 8.0f, false));
         },
         [](const Image& i) { return FilterReference::grid(i, true, 2.0f, 8.0f, false); }, 1},
        {"grain",
         [](FilterRenderer& r, PaintSurface* s, PaintSurface* t) {
             r.grain(s, t, grainParams(15.0f));
         },
         [](const Image& i) { return FilterReference::grain(i, 15.0f); }, 1},
        {"grain beyond the dialog is held to 60",
         [](FilterRenderer& r, PaintSurface* s, PaintSurface* t) {
             r.grain(s, t, grainParams(1e6f));
         },
         [](const Image& i) { return FilterReference::grain(i, 60.0f); }, 1},
        {"mosaic",
         [](FilterRenderer& r, PaintSurface* s, PaintSurface* t) { r.mosaic(s, t, 7.0f); },
         [](const Image& i) { return FilterReference::mosaic(i, 7.0f); }, 1},
        {"mosaic of size 0 keeps the picture",
         [](FilterRenderer& r, PaintSurface* s, PaintSurface* t) { r.mosaic(s, t, 0.0f); },
         [](const Image& i) { return i; }, 0},
        {"mosaic beyond the dialog is held to 60",
         [](FilterRenderer& r, PaintSurface* s, PaintSurface* t) { r.mosaic(s, t, 2e9f); },
         [](const Image& i) { return FilterReference::mosaic(i, 60.0f); }, 1},
        {"invert", [](FilterRenderer& r, PaintSurface* s, PaintSurface* t) { r.opposition(s, t); },
         [](const Image& i) { return FilterReference::opposition(i); }, 0},
        {"sharpen",
         [](FilterRenderer& r, PaintSurface* s, PaintSurface* t) { r.sharpen(s, t, 1.3f); },
         [](const Image& i) { return FilterReference::sharpen(i, 1.3f); }, 1},
        {"brightness to transparency",
         [](FilterRenderer& r, PaintSurface* s, PaintSurface* t) { r.brightToTrans(s, t); },
         [](const Image& i) { return FilterReference::brightToTrans(i); }, 1},
        {"dispersion",
         [](FilterRenderer& r, PaintSurface* s, PaintSurface* t) {
             // The renderer takes the surface size as floats, while the reference reads the size
             // from the image itself.
             r.dispersion(s, t, 15.0f, 0.5f, 0.5f, float(s->width()), float(s->height()));
         },
         [](const Image& i) { return FilterReference::dispersion(i, 15.0f, 0.5f, 0.5f); }, 2},
        {"dispersion of an older record",
         [](FilterRenderer& r, PaintSurface* s, PaintSurface* t) {
             r.dispersion(s, t, 20.0f, 0.5708f, 0.5708f, float(s->width()), float(s->height()));
         },
         [](const Image& i) { return FilterReference::dispersion(i, 20.0f, 0.5708f, 0.5708f); }, 2},
        {"oil",
         [](FilterRenderer& r, PaintSurface* s, PaintSurface* t) {
             // oil and emboss take the picture size explicitly, and the shared surfaces are always
             // made at kWidth x kHeight.
             r.oil(s, t, simpleParams(2.5f), kWidth, kHeight);
         },
         [](const Image& i) { return FilterReference::oil(i, 2.5f); }, 1},
        {"oil beyond the dialog is held to 10",
         [](FilterRenderer& r, PaintSurface* s, PaintSurface* t) {
             r.oil(s, t, simpleParams(5000.0f), kWidth, kHeight);
         },
         [](const Image& i) { return FilterReference::oil(i, 10.0f); }, 1},
        {"emboss",
         [](FilterRenderer& r, PaintSurface* s, PaintSurface* t) {
             r.emboss(s, t, simpleParams(1.5f), kWidth, kHeight);
         },
         [](const Image& i) { return FilterReference::emboss(i, FilterMath::embossKernel(1.5f)); },
         1},
        {"emboss of strength 0 keeps the picture",
         [](FilterRenderer& r, PaintSurface* s, PaintSurface* t) {
             r.emboss(s, t, simpleParams(0.0f), kWidth, kHeight);
         },
         [](const Image& i) { return i; }, 0},
        {"colour balance keeping luminosity",
         [](FilterRenderer& r, PaintSurface* s, PaintSurface* t) {
             r.colorBalance(s, t, balanceParams(true));
         },
         [](const Image& i) {
             return FilterReference::colorBalance(i, {0.3f, -0.2f, 0.1f}, {-0.5f, 0.4f, 0.2f},
                                                  {0.1f, 0.1f, -0.6f}, true);
         },
         1},
        {"colour balance",
         [](FilterRenderer& r, PaintSurface* s, PaintSurface* t) {
             r.colorBalance(s, t, balanceParams(false));
         },
         [](const Image& i) {
             return FilterReference::colorBalance(i, {0.3f, -0.2f, 0.1f}, {-0.5f, 0.4f, 0.2f},
                                                  {0.1f, 0.1f, -0.6f}, false);
         },
         1},
    };
    return cases;
}

// Each shader must have linked and must pair the shared blit vertex shader with its own fragment
// shader from the filters directory. It must report two buffers.
template <typename Shader>
void checkProgram(Shader* shader, const char* fragment) {
    QVERIFY(shader);
    QVERIFY2(shader->isLinked(), fragment);
    QCOMPARE(shader->vertexShaderPath(), QStringLiteral(":/engine/resource/shader/blit.vsh"));
    QCOMPARE(shader->fragmentShaderPath(),
             QStringLiteral(":/engine/resource/shader/filters/") + fragment);
    QCOMPARE(shader->bufferCount(), 2);
    // Every name the class looks up is active in the shader it built.
    for (const Program::Location& l : shader->locations()) {
        QVERIFY2(l.location >= 0, qPrintable(QString(fragment) + ": " + l.name));
    }
}

}  // namespace

// The private slots run in declaration order, after initTestCase and before cleanupTestCase. They
// share the fixture members below, so each test re-uploads its input rather than relying on
// earlier results.
class TestFilterRenderer : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void programsBuildWithTheirNames();
    void releaseLeavesUnitZeroAndNoArrays();
    void singlePass_data();
    void singlePass();
    void gaussianBlur_data();
    void gaussianBlur();
    void blurRecordRunsItsPasses_data();
    void blurRecordRunsItsPasses();
    void bloom_data();
    void bloom();
    void texelSamplingKeepsThePixels_data();
    void texelSamplingKeepsThePixels();
    void blurPairsKeepThePassesBytes_data();
    void blurPairsKeepThePassesBytes();
    void oilOnTheProcessorKeepsThePassBytes_data();
    void oilOnTheProcessorKeepsThePassBytes();
    void mosaicAtLargeSizes_data();
    void mosaicAtLargeSizes();

private:
    // This binds the shader and sets its matrix, both attribute arrays and its source texture. It
    // then makes unit 3 active, so release has to switch back to unit 0 itself. The GL state is
    // queried afterwards.
    template <typename Shader>
    void checkRelease(Shader* shader) {
        QOpenGLFunctions* f = gl_.gl();
        shader->bind(nullptr);
        // Called one by one: the colour balance setters do not chain.
        shader->setMvpMatrix(view_->projectionMatrix());
        shader->setInPosition(view_->quadVertices(), 18);
        shader->setInTexcoord(view_->quadTexCoords(), 12);
        shader->setSrcTex(source_->textureId());
        f->glActiveTexture(GL_TEXTURE3);
        shader->release();
        GLint unit = 0, bound = -1, program = -1;
        f->glGetIntegerv(GL_ACTIVE_TEXTURE, &unit);
        f->glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        f->glGetIntegerv(GL_CURRENT_PROGRAM, &program);
        QCOMPARE(unit, GLint(GL_TEXTURE0));
        QCOMPARE(bound, 0);
        QCOMPARE(program, 0);
        int attributes = 0;
        // Only locations marked as attributes are checked for an enabled array, and exactly two
        // must exist.
        for (const Program::Location& l : shader->locations()) {
            if (l.attribute) {
                ++attributes;
                GLint enabled = 1;
                f->glGetVertexAttribiv(GLuint(l.location), GL_VERTEX_ATTRIB_ARRAY_ENABLED,
                                       &enabled);
                QCOMPARE(enabled, 0);
            }
        }
        QCOMPARE(attributes, 2);
    }

    // Uniforms keep their last values between draws. The canvas's picture
    // draw leaves the texture blit with edge smoothing, a bottom colour and
    // 4 x 4 reduction on; the filter passes and their copies must not
    // inherit any of it.
    void dirtyBlitState() {
        // The pointer comes from the shared ProgramCache, so these values stay in the same program
        // the filter passes later use for their copies.
        BlitProgram* blit = ProgramCache::instance()->blitProgram();
        const float red[4] = {1.0f, 0.0f, 0.0f, 1.0f};
        blit->bind(nullptr);
        blit->setNeedBorderAA(true)
            ->setBorderAAColor(red)
            ->setUseBotColor(true)
            ->setBotColor(red)
            ->setNeedAA(true)
            ->setScal(0.25f)
            ->setHighQuality(true)
            ->setOpacity(0.5f)
            ->setBlitType(1);
        blit->release();
    }

    // Every surface shares view_ and pool_ and is made at the picture's size, so this can only run
    // after initTestCase has created view_.
    std::unique_ptr<PaintSurface> make() {
        auto s = std::make_unique<PaintSurface>(view_.get(), nullptr, nullptr, &pool_);
        s->setSize(kWidth, kHeight);
        return s;
    }

    GlFixture gl_;
    std::unique_ptr<CanvasView> view_;
    VertexArrayPool pool_;
    std::unique_ptr<FilterRenderer> renderer_;
    std::unique_ptr<PaintSurface> source_;
    std::unique_ptr<PaintSurface> temp_;
    std::unique_ptr<PaintSurface> layer_;
    Image picture_;
};

void TestFilterRenderer::initTestCase() {
    // The context comes first because the view, the renderer and the surfaces below are created
    // within it.
    QVERIFY(gl_.create());
    view_ = canvasViewOf(kWidth, kHeight);
    renderer_ = std::make_unique<FilterRenderer>(view_.get(), nullptr);
    source_ = make();
    temp_ = make();
    layer_ = make();
    picture_ = testPicture();
}

// The surfaces, the renderer and the view are released while the context still exists, and
// gl_.destroy runs last.
void TestFilterRenderer::cleanupTestCase() {
    source_.reset();
    temp_.reset();
    layer_.reset();
    renderer_.reset();
    view_.reset();
    gl_.destroy();
}

void TestFilterRenderer::programsBuildWithTheirNames() {
    FilterPrograms* p = FilterPrograms::instance();
    // A second call must return the same object, so every test and the renderer share one set of
    // compiled programs.
    QCOMPARE(FilterPrograms::instance(), p);
    checkProgram(p->colorElements(), "colorelements.fsh");
    checkProgram(p->gaussian(), "gaussian.fsh");
    checkProgram(p->grid(), "grid.fsh");
    checkProgram(p->grain(), "grain.fsh");
    checkProgram(p->luminance(), "luminance.fsh");
    checkProgram(p->mosaic(), "mosaic.fsh");
    checkProgram(p->opposition(), "opposition.fsh");
    checkProgram(p->sharpen(), "sharpen.fsh");
    checkProgram(p->brightToTrans(), "britotrans.fsh");
    checkProgram(p->dispersion(), "dispersion.fsh");
    checkProgram(p->oil(), "oil.fsh");
    checkProgram(p->emboss(), "emboss.fsh");
    checkProgram(p->colorBalance(), "colorbalance.fsh");
    // The uniforms the filters set, by their GLSL names.
    QCOMPARE(p->gaussian()->locations().size(), 2 + 2 + 5);
    QCOMPARE(p->colorBalance()->locations().size(), 2 + 2 + 4);
    QCOMPARE(p->opposition()->locations().size(), 2 + 2);
}

// Every filter shader, used with another unit active, leaves unit 0 active
// with no texture bound, no program and neither attribute array enabled.
void TestFilterRenderer::releaseLeavesUnitZeroAndNoArrays() {
    FilterPrograms* p = FilterPrograms::instance();
    checkRelease(p->colorElements());
    checkRelease(p->gaussian());
    checkRelease(p->grid());
    checkRelease(p->grain());
    checkRelease(p->luminance());
    checkRelease(p->mosaic());
    checkRelease(p->opposition());
    checkRelease(p->sharpen());
    checkRelease(p->brightToTrans());
    checkRelease(p->dispersion());
    checkRelease(p->oil());
    checkRelease(p->emboss());
    checkRelease(p->colorBalance());
}

// Each row is tagged with its case's name and holds only an index into singlePassCases(), because
// the function objects cannot be put into a QTest column.
void TestFilterRenderer::singlePass_data() {
    QTest::addColumn<int>("index");
    const auto& cases = singlePassCases();
    for (int i = 0; i < int(cases.size()); ++i) {
        QTest::newRow(cases[i].name) << i;
    }
}

void TestFilterRenderer::singlePass() {
    // The blit uniforms are dirtied before every row, so a filter that forgets to reset one fails
    // here.
    dirtyBlitState();
    QFETCH(int, index);
    const SinglePassCase& c = singlePassCases()[size_t(index)];
    upload(source_.get(), picture_);
    // The scratch surface is cleared, so bytes left by an earlier row cannot reach this row's
    // result.
    temp_->clear(nullptr, true, true);
    c.run(*renderer_, source_.get(), temp_.get());
    // The reference is always computed from picture_ and compared with the source surface, where
    // run must leave its output.
    QVERIFY(matches(c.name, c.reference(picture_), download(source_.get()), c.tolerance));
}

void TestFilterRenderer::mosaicAtLargeSizes_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<float>("cell");
    // Long in one direction each (the reference's cost grows with the
    // cell's area).
    QTest::newRow("4096 wide, cells of 10") << 4096 << 512 << 10.0f;
    QTest::newRow("odd sizes, cells of 13") << 4001 << 333 << 13.0f;
    QTest::newRow("odd sizes, cells of 7") << 297 << 4093 << 7.0f;
}

// The cells are drawn magnified over the picture: at canvas sizes every
// pixel still takes its own cell's mean, up to the picture's far edges.
void TestFilterRenderer::mosaicAtLargeSizes() {
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(float, cell);
    // Each row builds its own view, renderer and surfaces at its size, and only pool_ is shared
    // with the fixture.
    std::unique_ptr<CanvasView> view = canvasViewOf(width, height);
    FilterRenderer renderer(view.get(), nullptr);
    PaintSurface source(view.get(), nullptr, nullptr, &pool_);
    PaintSurface temp(view.get(), nullptr, nullptr, &pool_);
    source.setSize(width, height);
    temp.setSize(width, height);
    Image picture(width, height);
    quint32 seed = 11;
    for (size_t i = 0; i < picture.bytes.size(); i += 4) {
        seed = seed * 1664525u + 1013904223u;
        // The top 8 bits of each step give alpha. The next three steps give the colours, scaled
        // down by alpha with truncation. For example, raw 200 at alpha 128 gives 25600 / 255 =
        // 100.
        const quint32 a = seed >> 24;
        for (int k = 0; k < 3; ++k) {
            seed = seed * 1664525u + 1013904223u;
            picture.bytes[i + size_t(k)] = quint8((seed >> 24) * a / 255);
        }
        picture.bytes[i + 3] = quint8(a);
    }
    upload(&source, picture);
    renderer.mosaic(&source, &temp, cell);
    QVERIFY(matches(QStringLiteral("mosaic %1").arg(double(cell)),
                    FilterReference::mosaic(picture, cell), download(&source), 1));
}

void TestFilterRenderer::gaussianBlur_data() {
    QTest::addColumn<int>("step");
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("last");
    QTest::addColumn<int>("clampedSize");
    // clampedSize 0 means the run must leave the picture unchanged. Size 400 is expected to be
    // clamped to 1, so the reference is called with 1.
    QTest::newRow("size 0 keeps the picture") << 3 << 0 << true << 0;
    QTest::newRow("neighbours") << 0 << 1 << false << 1;
    QTest::newRow("step 4, last pass") << 4 << 1 << true << 1;
    QTest::newRow("size beyond the dialog is held to 1") << 2 << 400 << true << 1;
}

void TestFilterRenderer::gaussianBlur() {
    dirtyBlitState();
    QFETCH(int, step);
    QFETCH(int, size);
    QFETCH(bool, last);
    QFETCH(int, clampedSize);
    upload(source_.get(), picture_);
    temp_->clear(nullptr, true, true);
    renderer_->gaussianBlur(source_.get(), temp_.get(), step, size, last);
    const Image expected = clampedSize == 0
                               ? picture_
                               : FilterReference::gaussianBlur(picture_, step, clampedSize, last);
    QVERIFY(matches(QTest::currentDataTag(), expected, download(source_.get()), 1));
}

void TestFilterRenderer::blurRecordRunsItsPasses_data() {
    QTest::addColumn<int>("blurStep");
    QTest::addColumn<int>("passes");
    QTest::newRow("blurStep 0") << 0 << 1;
    QTest::newRow("blurStep 2") << 2 << 3;
    QTest::newRow("negative") << -1 << 0;
}

// A Gaussian blur record runs blurStep + 1 passes with steps 0, 2, 4, ... and
// only the last one marked last, as the canvas applies it.
void TestFilterRenderer::blurRecordRunsItsPasses() {
    dirtyBlitState();
    QFETCH(int, blurStep);
    QFETCH(int, passes);
    // Per the rows, blurStep 0 gives 1 pass, 2 gives 3 and -1 gives 0. With 0 passes the loop does
    // not run, and the picture itself is expected.
    const int count = FilterMath::blurPassCount(blurStep);
    QCOMPARE(count, passes);
    upload(source_.get(), picture_);
    Image expected = picture_;
    for (int i = 0; i < count; ++i) {
        // The GPU and the reference are fed pass by pass, so each reference pass starts from the
        // previous reference result.
        renderer_->gaussianBlur(source_.get(), temp_.get(), 2 * i, 1, i == count - 1);
        expected = FilterReference::gaussianBlur(expected, 2 * i, 1, i == count - 1);
    }
    QVERIFY(matches(QTest::currentDataTag(), expected, download(source_.get()), 1));
}

void TestFilterRenderer::bloom_data() {
    QTest::addColumn<int>("spread");
    QTest::addColumn<float>("lighten");
    QTest::addColumn<bool>("ontoLayer");
    QTest::addColumn<int>("clampedSpread");
    // spreadten goes in as given. Values beyond 20 are expected to be clamped, and the reference
    // receives clampedSpread.
    QTest::newRow("spread 0 onto the layer") << 0 << 0.6f << true << 0;
    QTest::newRow("spread 2 onto the preview") << 2 << 0.8f << false << 2;
    QTest::newRow("spread beyond the dialog is held to 20") << 100000 << 1.0f << false << 20;
}

void TestFilterRenderer::bloom() {
    dirtyBlitState();
    QFETCH(int, spread);
    QFETCH(float, lighten);
    QFETCH(bool, ontoLayer);
    QFETCH(int, clampedSpread);
    // The layer and the source both hold the picture, which is why the reference takes picture_
    // twice.
    upload(layer_.get(), picture_);
    upload(source_.get(), picture_);
    temp_->clear(nullptr, true, true);
    FilterAction_BloomParams params;
    params.set_spreadten(spread);
    params.set_lighten(lighten);
    renderer_->bloom(layer_.get(), source_.get(), temp_.get(), params, ontoLayer);

    const Image expected = FilterReference::bloom(picture_, picture_, clampedSpread, lighten);
    // With ontoLayer the result is read from the layer. Otherwise it lands in the source, and the
    // layer must stay byte for byte the original.
    if (ontoLayer) {
        QVERIFY(matches(QTest::currentDataTag(), expected, download(layer_.get()), 1));
    } else {
        QVERIFY(matches(QTest::currentDataTag(), expected, download(source_.get()), 1));
        QVERIFY(matches("layer untouched", picture_, download(layer_.get()), 0));
    }
}

void TestFilterRenderer::texelSamplingKeepsThePixels_data() {
    // The single-pass rows are reused with their non-negative indices, and two negative markers
    // select the extra runs below.
    singlePass_data();
    // The blur's taps and the bloom's bright pass too.
    QTest::newRow("blur record of blurStep 4") << -1;
    QTest::newRow("bloom") << -2;
}

// The filters whose taps fall on texel centres read them with nearest
// sampling: the pixels stay within 1 of linear sampling's, and the source
// is left with the linear sampling every other draw expects.
void TestFilterRenderer::texelSamplingKeepsThePixels() {
    QFETCH(int, index);
    QOpenGLFunctions* f = gl_.gl();
    // Both sampling modes start from freshly uploaded surfaces and dirtied blit state, so only the
    // sampling mode differs between the two results.
    const auto apply = [&](bool texel) {
        dirtyBlitState();
        renderer_->setTexelSampling(texel);
        upload(source_.get(), picture_);
        upload(layer_.get(), picture_);
        temp_->clear(nullptr, true, true);
        if (index >= 0) {
            singlePassCases()[size_t(index)].run(*renderer_, source_.get(), temp_.get());
        } else if (index == -1) {
            // Steps 0, 2, 4, 6 and 8 make the 5 passes of a record with blurStep 4, and only the
            // fifth is marked last.
            for (int i = 0; i < 5; ++i) {
                renderer_->gaussianBlur(source_.get(), temp_.get(), 2 * i, 1, i == 4);
            }
        } else {
            FilterAction_BloomParams params;
            params.set_spreadten(3);
            params.set_lighten(0.5f);
            renderer_->bloom(layer_.get(), source_.get(), temp_.get(), params, true);
            // Bloom is drawn onto the layer here, so the layer is read instead of the source.
            return download(layer_.get());
        }
        return download(source_.get());
    };
    const Image linear = apply(false);
    const Image texel = apply(true);
    // Texel sampling is left on for the rows and tests that follow.
    renderer_->setTexelSampling(true);
    QVERIFY(matches(QTest::currentDataTag(), linear, texel, 1));
    // Whatever sampling the passes used, each surface's texture must end with linear minification
    // and magnification. Each texture is bound on unit 0 for the query and unbound afterwards.
    for (PaintSurface* surface : {source_.get(), temp_.get(), layer_.get()}) {
        GLint minFilter = 0;
        GLint magFilter = 0;
        f->glActiveTexture(GL_TEXTURE0);
        f->glBindTexture(GL_TEXTURE_2D, surface->textureId());
        f->glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
        f->glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &magFilter);
        f->glBindTexture(GL_TEXTURE_2D, 0);
        QCOMPARE(minFilter, GLint(GL_LINEAR));
        QCOMPARE(magFilter, GLint(GL_LINEAR));
    }
}

void TestFilterRenderer::blurPairsKeepThePassesBytes_data() {
    QTest::addColumn<int>("pairs");
    QTest::addColumn<int>("stepPerPair");
    QTest::addColumn<bool>("noise");
    // blurStep 4 means 5 pairs with steps 0 to 8. The 16-pair row reaches step 30, beyond both
    // sides of a 37 x 29 picture. The glow rows use step 1 with spread + 1 pairs.
    QTest::newRow("blur record of blurStep 4") << 5 << 2 << false;
    QTest::newRow("largest blur, taps far beyond the edges") << 16 << 2 << false;
    QTest::newRow("glow spread 3") << 4 << 1 << false;
    QTest::newRow("one pair over random bytes") << 1 << 2 << true;
    QTest::newRow("glow spread 20 over random bytes") << 21 << 1 << true;
}

// The whole blur (on the processor where the renderer finds that the same)
// leaves exactly the bytes of its pass pairs drawn one by one.
void TestFilterRenderer::blurPairsKeepThePassesBytes() {
    QFETCH(int, pairs);
    QFETCH(int, stepPerPair);
    QFETCH(bool, noise);
    Image picture = picture_;
    // Every byte, alpha included, becomes random, so colours may exceed alpha. This checks that
    // the bytes match on any input, not only on premultiplied pictures.
    if (noise) {
        quint32 seed = 99;
        for (quint8& b : picture.bytes) {
            seed = seed * 1664525u + 1013904223u;
            b = quint8(seed >> 24);
        }
    }
    dirtyBlitState();
    upload(source_.get(), picture);
    temp_->clear(nullptr, true, true);
    // The expected bytes come from the GPU passes drawn one at a time, not from FilterReference,
    // so the comparisons below demand tolerance 0.
    for (int i = 0; i < pairs; ++i) {
        renderer_->gaussianBlur(source_.get(), temp_.get(), stepPerPair * i, 1, i == pairs - 1);
    }
    const Image passes = download(source_.get());

    dirtyBlitState();
    upload(source_.get(), picture);
    temp_->clear(nullptr, true, true);
    // Arguments, in order: the pair count, size 1 and the step added per pair, the same values as
    // the loop above.
    renderer_->gaussianBlurPairs(source_.get(), temp_.get(), pairs, 1, stepPerPair);
    QVERIFY(matches(QTest::currentDataTag(), passes, download(source_.get()), 0));

    // The processor's blur itself, where this processor runs it.
    if (blur_on_cpu::available()) {
        Image scratch(kWidth, kHeight);
        const std::vector<float> w = FilterMath::gaussianWeights(1);
        const uint8_t* blurred = blur_on_cpu::run(picture.bytes.data(), scratch.bytes.data(),
                                                  kWidth, kHeight, pairs, stepPerPair, w[0], w[1]);
        Image cpu(kWidth, kHeight);
        // The result is copied from the pointer run returns, which may be either buffer, not from
        // a buffer chosen in advance.
        std::copy(blurred, blurred + cpu.bytes.size(), cpu.bytes.begin());
        QVERIFY(
            matches(QString("%1 on the processor").arg(QTest::currentDataTag()), passes, cpu, 0));
    }
}

void TestFilterRenderer::oilOnTheProcessorKeepsThePassBytes_data() {
    QTest::addColumn<float>("strength");
    QTest::addColumn<bool>("noise");
    QTest::newRow("strength 1") << 1.0f << false;
    QTest::newRow("strength 2.6, radius 3") << 2.6f << false;
    QTest::newRow("strength 10, windows wider than the picture's margins") << 10.0f << false;
    QTest::newRow("strength 4 over random bytes") << 4.0f << true;
    QTest::newRow("strength 10 over random bytes") << 10.0f << true;
}

// The oil paint where it may run on the processor, and the processor's form
// itself, give exactly the GPU pass's bytes.
void TestFilterRenderer::oilOnTheProcessorKeepsThePassBytes() {
    QFETCH(float, strength);
    QFETCH(bool, noise);
    Image picture = picture_;
    if (noise) {
        quint32 seed = 7;
        for (quint8& b : picture.bytes) {
            seed = seed * 1664525u + 1013904223u;
            b = quint8(seed >> 24);
        }
    }
    FilterAction_SimpleParams params;
    params.set_strength(strength);
    // Each run restarts from the same upload. setProcessorFilters(true) after the draw leaves the
    // processor path on for later tests, whichever mode this run used.
    const auto run = [&](bool processor) {
        dirtyBlitState();
        renderer_->setProcessorFilters(processor);
        upload(source_.get(), picture);
        temp_->clear(nullptr, true, true);
        renderer_->oil(source_.get(), temp_.get(), params, kWidth, kHeight);
        renderer_->setProcessorFilters(true);
        return download(source_.get());
    };
    // The GPU run goes first. Its bytes are the expected result for the processor run and for
    // oil_on_cpu.
    const Image gpu = run(false);
    QVERIFY(matches(QTest::currentDataTag(), gpu, run(true), 0));

    if (oil_on_cpu::available()) {
        Image cpu(kWidth, kHeight);
        std::vector<float> planes;
        // This rounds half up. Strength 2.6 gives floor(3.1) = 3, as the row tag says, and 1, 4
        // and 10 stay as they are.
        const int radius = int(std::floor(strength + 0.5f));
        // The planes vector starts empty and is passed in for oil_on_cpu::run to use.
        oil_on_cpu::run(picture.bytes.data(), cpu.bytes.data(), kWidth, kHeight, radius, planes);
        QVERIFY(matches(QString("%1 on the processor").arg(QTest::currentDataTag()), gpu, cpu, 0));
    }
}

// QTEST_MAIN supplies main. The moc include is needed because the Q_OBJECT class is declared in
// this .cpp file.
QTEST_MAIN(TestFilterRenderer)
#include "tst_filter_renderer.moc"
