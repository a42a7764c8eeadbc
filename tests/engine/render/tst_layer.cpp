/*
 * Tests Layer against a GL context and an 8x8 canvas view that are created once in initTestCase.
 * Layers come from Layer::create or Layer::fromInfo with a shared VertexArrayPool, and each test
 * owns its layer through unique_ptr. The cases cover ids and defaults, the layerHideShow signal,
 * restoring lock and name state, and the blend mode taken from a LayerInfo record. They also cover
 * alpha-locked blending through source and scratch PaintSurfaces, and calls on a layer that has no
 * size yet.
 */
#include <QSignalSpy>
#include <QtTest>

#include "canvas_view_fixture.h"
#include "engine/protobuf/DrawModel.pb.h"
#include "engine/protobuf/LayerAction.pb.h"
#include "engine/render/layer.h"
#include "engine/render/paint_surface.h"
#include "engine/render/programs/program_cache.h"
#include "engine/render/vertex_array_pool.h"
#include "gl_fixture.h"

namespace {

// Returns a new[] buffer of w * h RGBA pixels set to one colour; the size w * h * 4 is computed in
// int.
uchar* solid(int w, int h, uchar r, uchar g, uchar b, uchar a) {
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

class TestLayer : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void idsAreFreshUuids();
    void visibilitySignals();
    void restoreInfos();
    void fromInfoKeepsSurfaceModeNormal();
    void blendOntoHonoursAlphaLock_data();
    void blendOntoHonoursAlphaLock();
    void forwardsWithoutTexture();

private:
    // The caller owns the returned layer; setSize gives it 8x8 pixels to match the view, so it can
    // be written and read back.
    Layer* sizedLayer() {
        Layer* l = Layer::create(view_.get(), nullptr, &pool_);
        l->setSize(8, 8);
        return l;
    }

    GlFixture gl_;
    std::unique_ptr<CanvasView> view_;
    VertexArrayPool pool_;
};

// The GL context is created before the canvas view.
void TestLayer::initTestCase() {
    QVERIFY(gl_.create());
    view_ = canvasViewOf(8, 8);
}

// The view is released while the context still exists; only then is the context destroyed.
void TestLayer::cleanupTestCase() {
    view_.reset();
    gl_.destroy();
}

void TestLayer::idsAreFreshUuids() {
    std::unique_ptr<Layer> a(Layer::create(view_.get(), nullptr, &pool_));
    std::unique_ptr<Layer> b(Layer::create(view_.get(), nullptr, &pool_));
    // Ids are 36-character lower-case strings, and two new layers get different ones. A new layer
    // is visible, fully opaque, uses blend mode 0 and is unmodified.
    QCOMPARE(int(a->id().size()), 36);
    QCOMPARE(int(b->id().size()), 36);
    QVERIFY(a->id() != b->id());
    QCOMPARE(QString::fromStdString(a->id()), QString::fromStdString(a->id()).toLower());
    QVERIFY(a->isVisible());
    QCOMPARE(a->opacity(), 1.0f);
    QCOMPARE(a->blendMode(), 0);
    QVERIFY(!a->isModified());
}

void TestLayer::visibilitySignals() {
    std::unique_ptr<Layer> l(Layer::create(view_.get(), nullptr, &pool_));
    QSignalSpy spy(l.get(), &Layer::layerHideShow);
    // A new layer starts visible, so setting true emits nothing; layerHideShow fires only on a
    // change and carries the new state.
    l->setVisible(true);
    QCOMPARE(spy.count(), 0);
    l->setVisible(false);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toBool(), false);
    l->setVisible(false);
    QCOMPARE(spy.count(), 1);
}

void TestLayer::restoreInfos() {
    std::unique_ptr<Layer> l(Layer::create(view_.get(), nullptr, &pool_));
    QSignalSpy spy(l.get(), &Layer::layerHideShow);
    CanNotRedoInfos infos;
    infos.set_visible(true);
    infos.set_islock(true);
    infos.set_islockalpha(true);
    infos.set_name("图层 2");
    // restoreInfos applies the locks and the name without a signal while visibility stays the
    // same; the second call turns visibility off and emits once.
    l->restoreInfos(infos);
    QCOMPARE(spy.count(), 0);  // visibility unchanged
    QVERIFY(l->isLock());
    QVERIFY(l->isLockAlpha());
    QCOMPARE(l->name(), std::string("图层 2"));
    infos.set_visible(false);
    l->restoreInfos(infos);
    QCOMPARE(spy.count(), 1);
}

void TestLayer::fromInfoKeepsSurfaceModeNormal() {
    LayerInfo info;
    info.set_id("0b3c5d6e-0000-4000-8000-000000000001");
    info.set_blendmodel(LayerInfo::MULTIPLY);
    info.set_opacity(0.5f);
    // fromInfo copies the id and the opacity, but the blend mode stays 0 until setBlendMode
    // receives the record's value. MULTIPLY then reads back as 1 on both the layer and its
    // surface.
    std::unique_ptr<Layer> l(Layer::fromInfo(view_.get(), nullptr, info, &pool_));
    QCOMPARE(l->id(), info.id());
    QCOMPARE(l->opacity(), 0.5f);
    QCOMPARE(l->blendMode(), 0);
    l->setBlendMode(l->info()->blendmodel());
    QCOMPARE(l->blendMode(), 1);
    QCOMPARE(l->surface()->blendMode(), 1);
    // The record is a copy, not the caller's.
    QVERIFY(l->info() != &info);
}

void TestLayer::blendOntoHonoursAlphaLock_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("keepsAlpha");
    QTest::newRow("kind 0 keeps the locked alpha") << 0 << true;
    QTest::newRow("kind 1 ignores the lock") << 1 << false;
}

void TestLayer::blendOntoHonoursAlphaLock() {
    QFETCH(int, kind);
    QFETCH(bool, keepsAlpha);
    std::unique_ptr<Layer> l(sizedLayer());
    l->setLockAlpha(true);
    // The layer holds a half-transparent grey; the source is opaque blue.
    QVERIFY(l->writePixels(solid(8, 8, 64, 64, 64, 128)));
    PaintSurface source(view_.get(), nullptr, nullptr, &pool_);
    source.setSize(8, 8);
    source.fill(0xff0000ff);
    PaintSurface scratch(view_.get(), nullptr, nullptr, &pool_);
    scratch.setSize(8, 8);
    // Kind 0 keeps the layer's alpha of 128 under the lock, within one for rounding; kind 1 writes
    // the opaque source alpha instead.
    l->blendOnto(&source, &scratch, 1.0f, kind, 0);
    // One interior pixel is read back into a new[] RGBA buffer, which is freed below.
    uchar* px = l->readRectInto(3, 3, 1, 1);
    if (keepsAlpha) {
        QVERIFY2(qAbs(int(px[3]) - 128) <= 1, qPrintable(QString::number(px[3])));
    } else {
        QCOMPARE(int(px[3]), 255);
    }
    QVERIFY(px[2] > px[0]);  // blue came in
    delete[] px;
}

void TestLayer::forwardsWithoutTexture() {
    std::unique_ptr<Layer> l(Layer::create(view_.get(), nullptr, &pool_));
    // Without setSize there is no texture, so reads and toImage report failure, and the dirty-rect
    // calls with null must return without effect.
    QVERIFY(!l->readPixelsIn(nullptr));
    QVERIFY(!l->toImage(10, 10, false));
    QVERIFY(!l->isModified());
    l->addDirtyRect(nullptr, true);
    l->addDirtyRectOf(nullptr, true);
}

QTEST_MAIN(TestLayer)
#include "tst_layer.moc"
