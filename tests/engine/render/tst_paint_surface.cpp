/*
 * Qt Test cases for PaintSurface, run against one GL context and one 100 x 50 canvas view that
 * initTestCase creates and cleanupTestCase tears down. Each case builds its own surface through
 * the surface helper, and all surfaces share one vertex-array pool. The cases pin the bottom-up GL
 * row order of block writes and reads and the rules for refusing blocks that are outside, empty or
 * null. They also check premultiplied fill storage, alpha-bounds scanning limited by the dirty
 * rectangle, and the behaviour of a surface that was never given a size.
 */
#include <QtTest>
#include <cstring>

#include "canvas_view_fixture.h"
#include "engine/render/paint_surface.h"
#include "engine/render/render_texture.h"
#include "engine/render/vertex_array_pool.h"
#include "gl_fixture.h"
#include "int_rect_printer.h"

namespace {

// Returns a new array of w * h RGBA pixels in one colour. The tests pass it straight to a write
// call and never delete it, because the writes take the buffer even when they refuse it.
uchar* filledBlock(int w, int h, uchar r, uchar g, uchar b, uchar a) {
    uchar* p = new uchar[size_t(w * h * 4)];
    for (int i = 0; i < w * h; ++i) {
        p[i * 4] = r;
        p[i * 4 + 1] = g;
        p[i * 4 + 2] = b;
        p[i * 4 + 3] = a;
    }
    return p;
}

}  // namespace

class TestPaintSurface : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void glRowOrder();
    void roundTripThroughRect();
    void refusedAndEmptyUploads();
    void fillStoresPremultiplied();
    void alphaBounds();
    void withoutTexture();

private:
    // The caller owns the returned surface. The size is set after construction because the
    // constructor takes no dimensions.
    PaintSurface* surface(int w, int h) {
        auto* s = new PaintSurface(view_.get(), nullptr, nullptr, &pool_);
        s->setSize(w, h);
        return s;
    }

    GlFixture gl_;
    std::unique_ptr<CanvasView> view_;
    VertexArrayPool pool_;
};

void TestPaintSurface::initTestCase() {
    QVERIFY(gl_.create());
    view_ = canvasViewOf(100, 50);
}

void TestPaintSurface::cleanupTestCase() {
    // The view is released while the GL context still exists, which is the reverse of the creation
    // order in initTestCase.
    view_.reset();
    gl_.destroy();
}

void TestPaintSurface::glRowOrder() {
    std::unique_ptr<PaintSurface> s(surface(100, 50));
    // A 10 x 5 block at GL row 0 lands in top-down rows 50 - 0 - 5 = 45 up to 50, so the dirty
    // rectangle is reported in top-down coordinates.
    QVERIFY(s->writePixelsAt(filledBlock(10, 5, 255, 0, 0, 255), 0, 0, 10, 5));
    // GL row 0 is the bottom of the picture.
    QCOMPARE(*s->dirtyRect(), IntRect(0, 45, 10, 50));
    QVERIFY(s->isModified());
    IntRect bottomLeft(0, 45, 10, 50);
    uchar* px = s->readPixelsIn(&bottomLeft);
    QCOMPARE(px[0], uchar(255));
    QCOMPARE(px[3], uchar(255));
    delete[] px;
    // The top-down top-left pixel is GL row 49, which the block never reached, so its alpha is
    // still 0.
    IntRect topLeft(0, 0, 1, 1);
    px = s->readPixelsIn(&topLeft);
    QCOMPARE(px[3], uchar(0));
    delete[] px;
}

void TestPaintSurface::roundTripThroughRect() {
    std::unique_ptr<PaintSurface> s(surface(100, 50));
    // A gradient so that any row or column mix-up shows.
    uchar* all = new uchar[100 * 50 * 4];
    for (int i = 0; i < 100 * 50; ++i) {
        all[i * 4] = uchar(i % 100);
        all[i * 4 + 1] = uchar(i / 100);
        all[i * 4 + 2] = 7;
        all[i * 4 + 3] = 255;
    }
    QVERIFY(s->writePixels(all));
    uchar* before = s->readPixels();
    // This clears the dirty rectangle, so the comparison after writePixelsIn sees only that call's
    // area.
    s->setDirtyBounds(0, 0, 0, 0, false);
    IntRect r(13, 7, 41, 33);
    uchar* block = s->readPixelsIn(&r);
    // Red holds i % 100, so the first byte is the rectangle's left column, 13. Green holds the GL
    // row, and top-down bottom 33 is GL row 50 - 33 = 17.
    QCOMPARE(int(block[0]), 13);       // left column
    QCOMPARE(int(block[1]), 50 - 33);  // first buffer row is the rectangle's bottom row
    QVERIFY(s->writePixelsIn(block, &r));
    QCOMPARE(*s->dirtyRect(), r);
    uchar* after = s->readPixels();
    // Writing the block back where it was read must leave every byte of the texture as it was.
    QVERIFY(std::memcmp(before, after, 100 * 50 * 4) == 0);
    delete[] before;
    delete[] after;
}

void TestPaintSurface::refusedAndEmptyUploads() {
    std::unique_ptr<PaintSurface> s(surface(100, 50));
    s->setModified(false);
    // Blocks that do not fit are refused before any upload; the buffers are
    // still taken (and freed).
    QVERIFY(!s->writePixelsAt(filledBlock(10, 10, 1, 2, 3, 4), 95, 0, 10, 10));
    QVERIFY(!s->writePixelsAt(filledBlock(1, 1, 1, 2, 3, 4), -1, 0, 1, 1));
    QVERIFY(!s->writePixelsAt(filledBlock(1, 1, 1, 2, 3, 4), 0, 50, 1, 1));
    QVERIFY(!s->writePixelsAt(new uchar[4], 0, 0, 0, 1));
    IntRect outside(90, 40, 110, 60);
    QVERIFY(!s->writePixelsIn(filledBlock(20, 20, 1, 2, 3, 4), &outside));
    IntRect empty(5, 5, 5, 9);
    // left equals right (5), so the rectangle is empty even though its height is 4.
    QVERIFY(!s->writePixelsIn(new uchar[16], &empty));
    QVERIFY(!s->writePixelsAt(nullptr, 0, 0, 1, 1));
    // None of the refused calls touched the dirty rectangle or the modified flag.
    QVERIFY(s->dirtyRect()->isEmpty());
    QVERIFY(!s->isModified());
    QVERIFY(!s->readPixelsAt(0, 0, -3, 2));
}

void TestPaintSurface::fillStoresPremultiplied() {
    std::unique_ptr<PaintSurface> s(surface(100, 50));
    s->fill(0x80ff0000);  // half-transparent red
    QCOMPARE(*s->dirtyRect(), IntRect(0, 0, 100, 50));
    QVERIFY(s->isModified());
    // The stored red is 255 scaled by alpha 128 / 255, which gives 128.
    const QVector<uchar> px = gl_.readTexture(s->textureId(), 37, 21, 1, 1);
    QCOMPARE(px, (QVector<uchar>{128, 0, 0, 128}));
}

void TestPaintSurface::alphaBounds() {
    std::unique_ptr<PaintSurface> s(surface(100, 50));
    // A surface with no visible pixel gives an empty rectangle.
    QCOMPARE(s->alphaBounds(false), IntRect());
    // The empty dirty rectangle made the scan cover the whole texture.
    QCOMPARE(*s->dirtyRect(), IntRect(0, 0, 100, 50));
    // One visible pixel at top-down (7, 3): GL row 50 - 3 - 1.
    QVERIFY(s->writePixelsAt(filledBlock(1, 1, 0, 0, 0, 1), 7, 46, 1, 1));
    QCOMPARE(s->alphaBounds(false), IntRect(7, 3, 8, 4));
    QVERIFY(s->writePixelsAt(filledBlock(2, 3, 9, 9, 9, 255), 90, 0, 2, 3));
    // The 2 x 3 block at GL rows 0..2 is top-down rows 47..49 and columns 90..91, so its union
    // with (7, 3, 8, 4) is (7, 3, 92, 50).
    QCOMPARE(s->alphaBounds(true), IntRect(7, 3, 92, 50));
    // Only the dirty rectangle is scanned when asked.
    s->setDirtyBounds(0, 0, 20, 20, false);
    QCOMPARE(s->alphaBounds(false), IntRect(7, 3, 8, 4));
    // A dirty rectangle partly outside the texture is read where it overlaps.
    *s->dirtyRect() = IntRect(80, 40, 300, 300);
    // The rectangle overlaps the texture only in (80, 40, 100, 50), and that area holds just the
    // block at (90, 47, 92, 50).
    QCOMPARE(s->alphaBounds(false), IntRect(90, 47, 92, 50));
    *s->dirtyRect() = IntRect(200, 200, 300, 300);
    QCOMPARE(s->alphaBounds(false), IntRect());
}

void TestPaintSurface::withoutTexture() {
    // The surface is never sized, so every query below gives zero, null or empty, and every write
    // is refused.
    PaintSurface s(view_.get(), nullptr, nullptr, &pool_);
    QCOMPARE(s.width(), 0);
    QVERIFY(!s.readPixels());
    QVERIFY(!s.isModified());
    QVERIFY(!s.dirtyRect());
    QCOMPARE(s.alphaBounds(true), IntRect());
    QVERIFY(!s.writePixelsAt(new uchar[4], 0, 0, 1, 1));
    s.fill(0xffffffff);
    IntRect r(0, 0, 1, 1);
    QVERIFY(!s.clipToDirtyRect(&r));
}

QTEST_MAIN(TestPaintSurface)
#include "tst_paint_surface.moc"
