/*
 * Exercises RenderTexture's dirty-rectangle bookkeeping, resizing, image upload, clearing, its
 * deferred storage and blank colour, and its full-size quad. It also checks VertexArrayPool's
 * capacity growth and its fixed set of outline lists. All cases share one GL context made in
 * initTestCase and destroyed in cleanupTestCase.
 */
#include <QImage>
#include <QtTest>

#include "engine/render/render_texture.h"
#include "engine/render/vertex_array_pool.h"
#include "gl_fixture.h"
#include "int_rect_printer.h"

class TestRenderTexture : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void unionDirty_data();
    void unionDirty();
    void setDirtyBoundsAndClip();
    void resizeKeepsOrDrops();
    void fromImage();
    void clearResetsDirty();
    void storageOnFirstUseKeepsCallerState();
    void storageIsMadeInItsBlankColor();
    void quadCoversTexture();
    void poolGrowth();
    void outlineLists();

private:
    GlFixture gl_;
};

void TestRenderTexture::initTestCase() {
    QVERIFY(gl_.create());
}
void TestRenderTexture::cleanupTestCase() {
    gl_.destroy();
}

// Each row sets a starting dirty rectangle, adds one on a 100 x 100 texture, and gives the
// resulting rectangle and the expected modified flag.
void TestRenderTexture::unionDirty_data() {
    QTest::addColumn<IntRect>("start");
    QTest::addColumn<IntRect>("add");
    QTest::addColumn<bool>("mark");
    QTest::addColumn<IntRect>("expected");
    QTest::newRow("clamped into empty")
        << IntRect() << IntRect(-10, -10, 20, 20) << false << IntRect(0, 0, 20, 20);
    QTest::newRow("outside stays unclamped")
        << IntRect() << IntRect(200, 200, 300, 300) << true << IntRect(200, 200, 300, 300);
    QTest::newRow("union") << IntRect(10, 10, 20, 20) << IntRect(50, 5, 60, 15) << true
                           << IntRect(10, 5, 60, 20);
    // An empty addition still clamps an overlapping rectangle and raises the flag.
    QTest::newRow("empty add clamps")
        << IntRect(-5, 50, 120, 90) << IntRect() << true << IntRect(0, 50, 100, 90);
}

void TestRenderTexture::unionDirty() {
    QFETCH(IntRect, start);
    QFETCH(IntRect, add);
    QFETCH(bool, mark);
    QFETCH(IntRect, expected);
    RenderTexture t(100, 100);
    *t.dirtyRect() = start;
    // The mark argument alone decides the modified flag, which starts false on a new texture.
    t.unionDirty(add.left, add.top, add.right, add.bottom, mark);
    QCOMPARE(*t.dirtyRect(), expected);
    QCOMPARE(t.isModified(), mark);
    // A null rectangle is ignored, and so is its mark.
    t.unionDirtyRect(nullptr, true);  // ignored
    QCOMPARE(t.isModified(), mark);
}

void TestRenderTexture::setDirtyBoundsAndClip() {
    RenderTexture t(100, 100);
    // Bounds are clamped to the texture: -3 becomes 0 and 150 becomes 100.
    t.setDirtyBounds(-3, 10, 150, 40, true);
    QCOMPARE(*t.dirtyRect(), IntRect(0, 10, 100, 40));
    QVERIFY(t.isModified());
    t.setModified(false);
    // All zeros empties the rectangle. With mark false, the flag stays as setModified left it.
    t.setDirtyBounds(0, 0, 0, 0, false);
    QVERIFY(t.dirtyRect()->isEmpty());
    QVERIFY(!t.isModified());

    t.setDirtyBounds(10, 10, 50, 50, false);
    IntRect touching(50, 10, 70, 20);
    // Right edges are exclusive, so sharing only x = 50 is no overlap. A refused clip leaves the
    // rectangle untouched.
    QVERIFY(!t.clipToDirtyRect(&touching));
    QCOMPARE(touching, IntRect(50, 10, 70, 20));
    IntRect over(40, 0, 70, 20);
    QVERIFY(t.clipToDirtyRect(&over));
    // The rectangle is cut to its intersection with the dirty rectangle (10, 10, 50, 50).
    QCOMPARE(over, IntRect(40, 10, 50, 20));
    QVERIFY(!t.clipToDirtyRect(nullptr));
}

void TestRenderTexture::resizeKeepsOrDrops() {
    QImage image(8, 4, QImage::Format_RGBA8888);
    image.fill(QColor(10, 20, 30, 255));
    RenderTexture t(image);
    const GLuint before = t.texture();
    // Resizing to the current size keeps the same texture name and its pixels.
    t.resize(8, 4);
    QCOMPARE(t.texture(), before);
    QCOMPARE(gl_.readTexture(t.texture(), 0, 0, 1, 1), (QVector<uchar>{10, 20, 30, 255}));

    t.setModified(false);
    t.resize(16, 6);
    QCOMPARE(t.width(), 16);
    QCOMPARE(t.height(), 6);
    // Growing keeps the dirty rectangle and the modified flag as they were, and the new area reads
    // transparent.
    QCOMPARE(*t.dirtyRect(), IntRect(0, 0, 8, 4));  // kept
    QVERIFY(!t.isModified());
    QCOMPARE(gl_.readTexture(t.texture(), 15, 5, 1, 1), (QVector<uchar>{0, 0, 0, 0}));
}

void TestRenderTexture::fromImage() {
    QImage image(3, 2, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    image.setPixelColor(0, 0, QColor(255, 0, 0, 128));  // top-left
    RenderTexture t(image);
    // The constructor converts the caller's image in place to premultiplied RGBA.
    QCOMPARE(image.format(), QImage::Format_RGBA8888_Premultiplied);
    QCOMPARE(*t.dirtyRect(), IntRect(0, 0, 3, 2));
    QVERIFY(t.isModified());
    // Texture row 0 is the image's first row; the pixel is premultiplied.
    const QVector<uchar> px = gl_.readTexture(t.texture(), 0, 0, 1, 1);
    // Red 255 at alpha 128 becomes about 128, and one step of rounding is allowed.
    QVERIFY(qAbs(int(px[0]) - 128) <= 1);
    QCOMPARE(px[3], uchar(128));
}

void TestRenderTexture::clearResetsDirty() {
    QImage image(4, 4, QImage::Format_RGBA8888);
    image.fill(Qt::white);
    RenderTexture t(image);
    // With false, the dirty rectangle stays as the upload set it while the pixels become
    // transparent.
    t.clear(false, true);
    QCOMPARE(*t.dirtyRect(), IntRect(0, 0, 4, 4));
    QCOMPARE(gl_.readTexture(t.texture(), 2, 2, 1, 1), (QVector<uchar>{0, 0, 0, 0}));
    // With true, the dirty rectangle is emptied as well.
    t.clear(true, true);
    QVERIFY(t.dirtyRect()->isEmpty());
    // After release, the texture, framebuffer and renderbuffer names all read 0.
    t.release();
    QCOMPARE(t.texture(), 0u);
    QCOMPARE(t.framebuffer(), 0u);
    QCOMPARE(t.renderbuffer(), 0u);
}

// A texture nobody used has no storage; its first use (here in the middle of
// another pass: a foreign framebuffer bound, scissor on, a clear colour set)
// makes it cleared and leaves that pass's state as it was.
void TestRenderTexture::storageOnFirstUseKeepsCallerState() {
    QOpenGLFunctions* f = gl_.gl();
    RenderTexture unused(16, 8);
    // Construction alone makes no storage, and clearing a texture that has none makes none either.
    QVERIFY(!unused.isAllocated());
    unused.clear(true, true);  // clearing nothing makes nothing
    QVERIFY(!unused.isAllocated());

    RenderTexture target(4, 4);
    GLuint fbo = 0;
    f->glGenFramebuffers(1, &fbo);
    f->glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    // A foreign pass is simulated with its own framebuffer drawing into target, a 1 x 1 scissor,
    // and a red clear colour.
    f->glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target.texture(),
                              0);
    f->glEnable(GL_SCISSOR_TEST);
    f->glScissor(0, 0, 1, 1);
    f->glClearColor(1, 0, 0, 1);

    RenderTexture t(16, 8);
    // Asking for the texture name is the first use, and it makes the storage.
    QVERIFY(t.texture() != 0u);
    QVERIFY(t.isAllocated());
    GLint bound = 0;
    // The foreign binding, the scissor test and the clear colour are all still as that pass set
    // them.
    f->glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    QCOMPARE(GLuint(bound), fbo);
    QVERIFY(f->glIsEnabled(GL_SCISSOR_TEST));
    GLfloat color[4] = {};
    f->glGetFloatv(GL_COLOR_CLEAR_VALUE, color);
    QCOMPARE(color[0], 1.0f);
    // The simulated pass's state is undone by hand so the reads and later cases start from
    // defaults.
    f->glDisable(GL_SCISSOR_TEST);
    f->glClearColor(0, 0, 0, 0);
    f->glBindFramebuffer(GL_FRAMEBUFFER, gl_.context()->defaultFramebufferObject());
    f->glDeleteFramebuffers(1, &fbo);
    // Every pixel of the new storage is cleared, not only the scissored one.
    QCOMPARE(gl_.readTexture(t.texture(), 15, 7, 1, 1), (QVector<uchar>{0, 0, 0, 0}));
    QCOMPARE(gl_.readTexture(t.texture(), 0, 0, 1, 1), (QVector<uchar>{0, 0, 0, 0}));
}

// Storage not made yet is one colour: the storage is made in it. A clear or
// a new size makes it transparent again; once made, the colour is ignored.
void TestRenderTexture::storageIsMadeInItsBlankColor() {
    const float white[4] = {1, 1, 1, 1};
    const float half[4] = {0.5f, 0, 0, 0.5f};
    RenderTexture t(8, 4);
    t.setBlankColor(white);
    QVERIFY(!t.isAllocated());
    // readTexture asks for the texture, so the storage is made here, filled with the white blank
    // colour.
    QCOMPARE(gl_.readTexture(t.texture(), 7, 3, 1, 1), (QVector<uchar>{255, 255, 255, 255}));
    QCOMPARE(gl_.readTexture(t.texture(), 0, 0, 1, 1), (QVector<uchar>{255, 255, 255, 255}));
    t.setBlankColor(half);  // made already: nothing changes
    QCOMPARE(gl_.readTexture(t.texture(), 3, 2, 1, 1), (QVector<uchar>{255, 255, 255, 255}));

    RenderTexture cleared(8, 4);
    cleared.setBlankColor(half);
    QCOMPARE(cleared.blankColor()[0], 0.5f);
    // Clearing before any storage exists keeps it unallocated but drops the blank colour, so the
    // first read is transparent.
    cleared.clear(true, true);
    QVERIFY(!cleared.isAllocated());
    QCOMPARE(gl_.readTexture(cleared.texture(), 1, 1, 1, 1), (QVector<uchar>{0, 0, 0, 0}));

    RenderTexture resized(8, 4);
    resized.setBlankColor(white);
    resized.resize(8, 4);  // the same size keeps everything
    QCOMPARE(resized.blankColor()[3], 1.0f);
    // A new size also drops the blank colour, so (5, 5) reads transparent.
    resized.resize(6, 6);
    QCOMPARE(gl_.readTexture(resized.texture(), 5, 5, 1, 1), (QVector<uchar>{0, 0, 0, 0}));
}

void TestRenderTexture::quadCoversTexture() {
    RenderTexture t(30, 20);
    // Six x, y, z vertices form two triangles over the 30 x 20 texture, sharing the diagonal from
    // (0, 20) to (30, 0).
    const float expected[18] = {0, 0, 0, 0, 20, 0, 30, 0, 0, 30, 0, 0, 0, 20, 0, 30, 20, 0};
    for (int i = 0; i < 18; ++i) {
        QCOMPARE(t.quad()[i], expected[i]);
    }
    // Construction also yields non-zero framebuffer and renderbuffer names.
    QVERIFY(t.framebuffer() != 0);
    QVERIFY(t.renderbuffer() != 0);
}

void TestRenderTexture::poolGrowth() {
    VertexArrayPool pool;
    // The positions capacity starts at 100, and a request of 150 lands on 200, not on 150.
    QCOMPARE(pool.positionsCapacity(), 100);
    pool.reservePositions(150);
    QCOMPARE(pool.positionsCapacity(), 200);
    pool.reserveTexCoords(401);
    // A request of 401 yields 800, not the exact size asked.
    QCOMPARE(pool.texCoordsCapacity(), 800);
    pool.reserveTexCoords(10);  // never shrinks
    QCOMPARE(pool.texCoordsCapacity(), 800);
    pool.reserveHalfLineWidths(100);
    QCOMPARE(pool.halfLineWidthsCapacity(), 100);
    // instance() gives the same pool on each call.
    QCOMPARE(VertexArrayPool::instance(), VertexArrayPool::instance());
}

void TestRenderTexture::outlineLists() {
    VertexArrayPool pool;
    FloatList* first = pool.outlineList(0);
    first->push(1);
    first->push(2);
    // The reservation covers every outline list, sets each capacity to 400, and empties each list.
    pool.reserveOutlineLists(250, 20);  // only eight lists exist
    for (int i = 0; i < VertexArrayPool::kOutlineLists; ++i) {
        QCOMPARE(pool.outlineList(i)->capacity(), 400);
        QCOMPARE(pool.outlineList(i)->count(), 0);
    }
    // The existing list object is kept, and its first slot now reads 0 rather than the 1 pushed
    // earlier.
    QCOMPARE(first->data()[0], 0.f);
    QVERIFY(!pool.outlineList(8));
    // A smaller reservation leaves the larger capacity in place.
    pool.reserveOutlineLists(10, 1);
    QCOMPARE(first->capacity(), 400);
    // A FloatList does not grow on push: once its capacity of 2 is full, further values are
    // dropped.
    FloatList small(2);
    small.push(1);
    small.push(2);
    small.push(3);  // no room: dropped
    QCOMPARE(small.count(), 2);
}

QTEST_MAIN(TestRenderTexture)
#include "tst_render_texture.moc"
