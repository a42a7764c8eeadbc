/*
 * Drives PaintSurface's GL drawing paths on a real context and checks the results pixel by pixel.
 * The paths covered are mirroring, textured draws, blend modes, image export and layer
 * composition. initTestCase creates the context from GlFixture before the canvas view, and
 * cleanupTestCase drops the view before destroying the context. make builds each surface against
 * that shared view and the shared VertexArrayPool. putPixel and pixelAt take top-down coordinates
 * and flip them to GL's bottom-up rows, so tests can use image-style positions.
 */
#include <QtTest>

#include "canvas_view_fixture.h"
#include "engine/protobuf/BrushModel.pb.h"
#include "engine/render/paint_surface.h"
#include "engine/render/pass_geometry.h"
#include "engine/render/programs/blend_program.h"
#include "engine/render/programs/program_cache.h"
#include "engine/render/render_texture.h"
#include "engine/render/vertex_array_pool.h"
#include "gl_fixture.h"
#include "int_rect_printer.h"

namespace {

// One opaque pixel at top-down (x, y).
void putPixel(PaintSurface* s, int x, int y, uchar r, uchar g, uchar b, uchar a) {
    uchar* p = new uchar[4]{r, g, b, a};
    // Row height-1-y turns top-down y into the GL row: on a 50-high surface y = 25 is row 24.
    s->writePixelsAt(p, x, s->height() - 1 - y, 1, 1);
}

QVector<uchar> pixelAt(PaintSurface* s, int x, int y) {
    uchar* p = s->readPixelsAt(x, s->height() - 1 - y, 1, 1);
    QVector<uchar> v{p[0], p[1], p[2], p[3]};
    // readPixelsAt hands back a new[] buffer, freed here once its four bytes are copied.
    delete[] p;
    return v;
}

}  // namespace

class TestSurfaceDraws : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void mirrorInPlace_data();
    void mirrorInPlace();
    void drawTextureReplacesOrComposes();
    void drawTextureMatrixRect();
    void incompleteTargetReceivesNothing();
    void blendModesElevenAndTwelve();
    void toImageSizes_data();
    void toImageSizes();
    void toImageKeepsSemiTransparentColour();
    void readRegionViaIsStraight();
    void composeLayerShapeColour_data();
    void composeLayerShapeColour();
    void composeDeformedLayerBlendsSource();

private:
    std::unique_ptr<PaintSurface> make(int w = 100, int h = 50) {
        // Every surface shares view_ and pool_, so make is usable only between initTestCase and
        // cleanupTestCase.
        auto s = std::make_unique<PaintSurface>(view_.get(), nullptr, nullptr, &pool_);
        s->setSize(w, h);
        return s;
    }

    GlFixture gl_;
    std::unique_ptr<CanvasView> view_;
    VertexArrayPool pool_;
};

void TestSurfaceDraws::initTestCase() {
    QVERIFY(gl_.create());
    // The view is built only after create succeeds, since it needs the context.
    view_ = canvasViewOf(100, 50);
}

void TestSurfaceDraws::cleanupTestCase() {
    // The view goes first, while the context it was made in still exists.
    view_.reset();
    gl_.destroy();
}

void TestSurfaceDraws::mirrorInPlace_data() {
    QTest::addColumn<int>("axis");
    QTest::addColumn<IntRect>("dirty");
    QTest::addColumn<QPoint>("moved");
    // Mirroring across x maps x to 99 - x on 100 columns: the pixel at 12 lands at 87, and the
    // dirty span 10..30 becomes 100-30..100-10 = 70..90.
    QTest::newRow("left-right") << 0 << IntRect(70, 20, 90, 40) << QPoint(99 - 12, 25);
    // Across y on 50 rows, y maps to 49 - y: 25 goes to 24, and the dirty span 20..40 becomes
    // 10..30.
    QTest::newRow("top-bottom") << 1 << IntRect(10, 10, 30, 30) << QPoint(12, 49 - 25);
}

void TestSurfaceDraws::mirrorInPlace() {
    QFETCH(int, axis);
    QFETCH(IntRect, dirty);
    QFETCH(QPoint, moved);
    auto s = make();
    auto scratch = make();
    putPixel(s.get(), 12, 25, 200, 10, 20, 255);
    // The dirty rectangle is mirrored along with the pixels, as the comparison below shows.
    s->setDirtyBounds(10, 20, 30, 40, false);
    s->drawInto(0.3f, scratch.get(), axis);
    QCOMPARE(*s->dirtyRect(), dirty);
    QCOMPARE(pixelAt(s.get(), moved.x(), moved.y()), (QVector<uchar>{200, 10, 20, 255}));
    // The source position must be cleared, not just copied from: its alpha is zero afterwards.
    QCOMPARE(pixelAt(s.get(), 12, 25)[3], uchar(0));
    // The scratch is left transparent, its dirty rectangle empty.
    QCOMPARE(scratch->alphaBounds(true), IntRect());
}

void TestSurfaceDraws::drawTextureReplacesOrComposes() {
    auto dst = make();
    dst->fill(0xff00ff00);  // opaque green
    QImage image(100, 50, QImage::Format_RGBA8888);
    image.fill(Qt::transparent);
    image.setPixelColor(0, 0, QColor(255, 0, 0, 255));
    RenderTexture source(image);
    // The view's target is set to the surface size before drawing into it.
    view_->setTargetSize(100, 50, true);
    dst->drawTexture(&source, 1.0f, true, 0, false);
    // Composed: green stays where the source is clear.
    QCOMPARE(pixelAt(dst.get(), 50, 30), (QVector<uchar>{0, 255, 0, 255}));
    dst->drawTexture(&source, 1.0f, false, 0, false);
    // Replaced: cleared first, so only the source's pixel remains.
    QCOMPARE(pixelAt(dst.get(), 50, 30), (QVector<uchar>{0, 0, 0, 0}));
    // The only opaque source pixel is at (0,0), so after replacing, the non-transparent area is
    // one pixel wide.
    QCOMPARE(dst->alphaBounds(true).width(), 1);
}

void TestSurfaceDraws::drawTextureMatrixRect() {
    auto dst = make();
    // Emptying the dirty bounds first makes the dirty rectangle afterwards equal the draw's own
    // rectangle.
    dst->setDirtyBounds(0, 0, 0, 0, false);
    QImage image(4, 4, QImage::Format_RGBA8888);
    image.fill(Qt::white);
    RenderTexture source(image);
    float q[18];
    // Corners 10.5, 5.2 and 30.7, 20.9 round out to 10, 5 on the left and top and 31, 21 on the
    // right and bottom.
    rectQuad(q, 10.5f, 5.2f, 30.7f, 20.9f);
    const IntRect* r = dst->drawTextureTransformed(&source, q, 1.0f, true, 0);
    // First vertex to sixth vertex, plus one on the right and bottom.
    QCOMPARE(*r, IntRect(10, 5, 31, 21));
    QCOMPARE(*dst->dirtyRect(), IntRect(10, 5, 31, 21));
    QVERIFY(dst->isModified());
}

void TestSurfaceDraws::incompleteTargetReceivesNothing() {
    // A surface without usable storage has an incomplete framebuffer: its
    // draws go nowhere, in particular not into the default framebuffer.
    auto broken = make(0, 0);
    QImage image(4, 4, QImage::Format_RGBA8888);
    image.fill(Qt::white);
    RenderTexture source(image);
    QOpenGLFunctions* f = gl_.gl();
    // The default framebuffer is cleared to transparent black at one pixel, so a stray white draw
    // would show there.
    f->glBindFramebuffer(GL_FRAMEBUFFER, gl_.context()->defaultFramebufferObject());
    f->glViewport(0, 0, 1, 1);
    f->glClearColor(0, 0, 0, 0);
    f->glClear(GL_COLOR_BUFFER_BIT);
    float q[18];
    rectQuad(q, 0, 0, 100, 50);
    broken->drawTextureMatrix(&source, q, 1.0f, true, 0, false, 100, 50);
    // Bytes start at 1, so a read that writes nothing cannot pass as black.
    uchar px[4] = {1, 1, 1, 1};
    // Bound again before reading, since the draw may have left another framebuffer bound.
    f->glBindFramebuffer(GL_FRAMEBUFFER, gl_.context()->defaultFramebufferObject());
    f->glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
    // (Colour, not alpha: the default framebuffer may have no alpha channel.)
    QCOMPARE((QVector<int>{px[0], px[1], px[2]}), (QVector<int>{0, 0, 0}));
}

void TestSurfaceDraws::blendModesElevenAndTwelve() {
    ProgramCache* cache = ProgramCache::instance();
    auto dst = make();
    auto src = make();
    auto scratch = make();
    // src is half-transparent red, and the cache holds no mode-11 program yet.
    src->fill(0x80ff0000);
    const int before = cache->blendProgramCount();
    // Blend programs are built on first use: none exists for mode 11 before the blend, and one
    // exists after it.
    QVERIFY(!cache->findBlendProgram(11));
    dst->blendOnto(src.get(), scratch.get(), 1.0f, 1.0f, false, 11);
    BlendProgram* eleven = cache->findBlendProgram(11);
    QVERIFY(eleven);
    dst->blendOnto(src.get(), scratch.get(), 1.0f, 1.0f, false, 11);
    // A second blend with mode 11 reuses the cached program rather than building another.
    QCOMPARE(cache->findBlendProgram(11), eleven);
    dst->blendOnto(src.get(), scratch.get(), 1.0f, 1.0f, false, 12);
    QVERIFY(cache->findBlendProgram(12));
    // At least two new programs, one each for modes 11 and 12; the cache may hold others too.
    QVERIFY(cache->blendProgramCount() >= before + 2);
    // Drawn with the normal shader: premultiplied half red over transparency.
    const QVector<uchar> px = pixelAt(dst.get(), 5, 5);
    // Three half-transparent layers over each other: 1 - 0.5^3 of alpha.
    QVERIFY2(qAbs(int(px[3]) - 223) <= 2, qPrintable(QString::number(px[3])));
    QCOMPARE(*dst->dirtyRect(), IntRect(0, 0, 100, 50));
}

void TestSurfaceDraws::toImageSizes_data() {
    QTest::addColumn<QSize>("surface");
    QTest::addColumn<bool>("useDirty");
    QTest::addColumn<QSize>("expected");
    // toImage fits the surface into 100x100 keeping its aspect: 400x200 scales by a quarter to
    // 100x50.
    QTest::newRow("fitted") << QSize(400, 200) << false << QSize(100, 50);
    // 50x20 already fits, so it keeps its size.
    QTest::newRow("never enlarged") << QSize(50, 20) << false << QSize(50, 20);
    // With useDirty and nothing drawn, the dirty rectangle is empty and the image is 1x1.
    QTest::newRow("empty dirty") << QSize(400, 200) << true << QSize(1, 1);
}

void TestSurfaceDraws::toImageSizes() {
    QFETCH(QSize, surface);
    QFETCH(bool, useDirty);
    QFETCH(QSize, expected);
    auto view = canvasViewOf(surface.width(), surface.height());
    PaintSurface s(view.get(), nullptr, nullptr, &pool_);
    s.setSize(surface.width(), surface.height());
    // The caller owns the returned QImage, held here by unique_ptr.
    std::unique_ptr<QImage> image(s.toImage(100, 100, useDirty));
    QVERIFY(image);
    QCOMPARE(image->size(), expected);
}

void TestSurfaceDraws::toImageKeepsSemiTransparentColour() {
    auto s = make();
    s->fill(0x80ff0000);                      // half-transparent red, stored premultiplied
    putPixel(s.get(), 0, 0, 0, 0, 255, 255);  // a blue mark at the top-left
    std::unique_ptr<QImage> image(s->toImage(100, 50, false));
    QVERIFY(image);
    QCOMPARE(image->size(), QSize(100, 50));
    const QColor c = image->pixelColor(40, 30);
    // Stored premultiplied as about (128, 0, 0, 128), the export divides by alpha back to red near
    // 255; the tolerances absorb that rounding.
    QVERIFY2(c.red() >= 254 && c.green() == 0 && qAbs(c.alpha() - 128) <= 1,
             qPrintable(c.name(QColor::HexArgb)));
    // Top row first.
    QCOMPARE(image->pixelColor(0, 0), QColor(0, 0, 255, 255));
}

void TestSurfaceDraws::readRegionViaIsStraight() {
    auto s = make();
    auto scratch = make();
    s->fill(0x80ff0000);
    // Two pixels wide and one high, so the read fills exactly the eight bytes of buffer.
    IntRect region(10, 10, 12, 11);  // GL coordinates
    uchar buffer[8] = {};
    QVERIFY(s->readRegionVia(&region, buffer, scratch.get()));
    // Straight, not premultiplied: red returns near 255 while alpha stays near 128.
    QVERIFY(buffer[0] >= 254);
    QVERIFY(qAbs(int(buffer[3]) - 128) <= 1);
}

void TestSurfaceDraws::composeLayerShapeColour_data() {
    QTest::addColumn<int>("workMode");
    QTest::addColumn<QVector<uchar>>("expected");
    // A shape brush that paints its own colours shows the stroke buffer's
    // green; the leaf pen's modes never do and take the brush's red.
    QTest::newRow("brush") << 0 << QVector<uchar>{0, 255, 0, 255};
    QTest::newRow("leaf pen") << 4 << QVector<uchar>{255, 0, 0, 255};
    QTest::newRow("solid leaf pen") << 5 << QVector<uchar>{255, 0, 0, 255};
}

void TestSurfaceDraws::composeLayerShapeColour() {
    QFETCH(int, workMode);
    QFETCH(QVector<uchar>, expected);
    auto dst = make();
    auto layer = make();
    auto stroke = make();
    auto second = make();
    auto scratch = make();
    // stroke is opaque green and the colour argument is opaque red, so the pixel shows which
    // source the mode chose.
    stroke->fill(0xff00ff00);
    Brush brush;
    brush.set_useshape(true);
    brush.set_shapecolor(true);
    PassGeometry pass;
    // Canvas and target share the view's full quad and projection, so the pass covers the whole
    // 100x50 surface.
    pass.canvasMatrix = view_->projectionMatrix();
    pass.canvasPositions = view_->quadVertices();
    pass.targetMatrix = view_->projectionMatrix();
    pass.targetPositions = view_->quadVertices();
    pass.canvasWidth = pass.targetWidth = 100;
    pass.canvasHeight = pass.targetHeight = 50;
    QOpenGLFunctions* f = gl_.gl();
    // composeLayer runs with the view's framebuffer bound.
    f->glBindFramebuffer(GL_FRAMEBUFFER, view_->framebuffer());
    dst->composeLayer(workMode, second.get(), stroke.get(), layer.get(), scratch.get(), &brush,
                      pass, view_->quadTexCoords(), 1.0f, 1.0f, 1.0f, false, false, 0, 0xffff0000);
    // The view's colour attachment is cleared and the default framebuffer is bound again before
    // reading back.
    f->glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    f->glBindFramebuffer(GL_FRAMEBUFFER,
                         QOpenGLContext::currentContext()->defaultFramebufferObject());
    QCOMPARE(pixelAt(dst.get(), 30, 20), expected);
}

void TestSurfaceDraws::composeDeformedLayerBlendsSource() {
    auto dst = make();
    auto src = make();
    auto scratch = make();
    // dst is opaque blue and src half-transparent red.
    dst->fill(0xff0000ff);
    src->fill(0x80ff0000);
    PassGeometry pass;
    pass.canvasMatrix = view_->projectionMatrix();
    pass.canvasPositions = view_->quadVertices();
    pass.targetMatrix = view_->projectionMatrix();
    pass.targetPositions = view_->quadVertices();
    pass.canvasWidth = pass.targetWidth = 100;
    pass.canvasHeight = pass.targetHeight = 50;
    QOpenGLFunctions* f = gl_.gl();
    f->glBindFramebuffer(GL_FRAMEBUFFER, view_->framebuffer());
    dst->composeDeformedLayer(src.get(), scratch.get(), 0, 1.0f, pass, view_->quadTexCoords(), 1.0f,
                              false, 0, false, 1.0f);
    f->glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    f->glBindFramebuffer(GL_FRAMEBUFFER,
                         QOpenGLContext::currentContext()->defaultFramebufferObject());
    // Half red over opaque blue, normal mode: (128, 0, 127, 255) within one step.
    const QVector<uchar> px = pixelAt(dst.get(), 10, 10);
    // Source over with premultiplied colour: red 128 from the source, blue 255 * (1 - 0.5) ≈ 127,
    // alpha 128 + 127 = 255.
    QVERIFY2(qAbs(px[0] - 128) <= 1 && px[1] == 0 && qAbs(px[2] - 127) <= 1 && px[3] == 255,
             qPrintable(QString("%1 %2 %3 %4").arg(px[0]).arg(px[1]).arg(px[2]).arg(px[3])));
}

QTEST_MAIN(TestSurfaceDraws)
#include "tst_surface_draws.moc"
