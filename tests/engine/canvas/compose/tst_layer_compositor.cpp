/*
 * Exercises LayerCompositor against a real GL context on a 16 x 16 canvas. Each test function gets
 * a fresh compositor whose current-layer callback records every call into calls_, so tests can
 * check both the returned layers and the notifications. Layers live in per-key stacks. The tests
 * check that ids are unique within a key, that only layers() creates a stack, and how an inserted
 * layer takes the clip group of the layer below it. They also check that GPU out-of-memory refuses
 * new layers and that pixel copy and clear carry the dirty rectangle. The GL context and view live
 * for the whole case and are torn down last.
 */
#include <QtTest>
#include <memory>
#include <tuple>
#include <vector>

#include "engine/canvas/compose/layer_compositor.h"
#include "engine/canvas/deformation_fixture.h"
#include "engine/canvas/rules/clip_group_rules.h"
#include "engine/protobuf/DrawModel.pb.h"
#include "engine/render/gl_fixture.h"
#include "engine/render/layer.h"
#include "engine/render/paint_surface.h"
#include "engine/render/vertex_array_pool.h"

namespace {

// Canvas side in pixels. pattern() relies on it being 16, so that column * 16 and row * 16 stay
// within 0..240 and fit a byte.
constexpr int kSize = 16;

using Call = std::tuple<int, Layer*, bool>;

// Each pixel different, so a copy shows where every pixel went.
uchar* pattern() {
    // The caller owns the returned new[] array of kSize * kSize RGBA pixels.
    uchar* p = new uchar[size_t(kSize * kSize * 4)];
    for (int i = 0; i < kSize * kSize; ++i) {
        // Red is the column times 16 and green the row times 16, so the pair alone gives a pixel's
        // position. For example, i = 17 is column 1, row 1, giving red 16, green 16 and blue 255 -
        // 17 = 238.
        p[4 * i] = uchar(i % kSize * 16);
        p[4 * i + 1] = uchar(i / kSize * 16);
        p[4 * i + 2] = uchar(255 - i % 251);
        p[4 * i + 3] = 255;
    }
    return p;
}

}  // namespace

class TestLayerCompositor : public QObject {
    Q_OBJECT

    GlFixture gl_;
    // One-to-one view shared by every compositor built in init(). It is reset before the GL
    // context is destroyed.
    std::unique_ptr<CanvasView> view_;
    VertexArrayPool pool_;
    // Every current-layer notification as (key, layer, sameId). Cleared before each test function.
    std::vector<Call> calls_;
    // Rebuilt in init() and destroyed in cleanup(), so no layer survives into the next test
    // function.
    std::unique_ptr<LayerCompositor> compositor_;

    // A stack under `key` whose clip types read, bottom to top, `types`;
    // grouped layers carry group 5.
    void buildStack(int key, const QVector<int>& types) {
        // layers() creates the stack if the key has none. The layers come from createLayer() and
        // are appended straight onto the stack, so no insertion rule adjusts their clip types.
        QList<Layer*>* stack = compositor_->layers(key);
        for (int type : types) {
            Layer* layer = compositor_->createLayer(key, &pool_, QString());
            layer->setClipMaskType(type);
            // Type 0 is the ungrouped case and gets group 0. Every other type gets group 5, the
            // group insertJoinsClipGroup expects a joining layer to inherit.
            layer->setClipMaskGroupId(type == 0 ? 0 : 5);
            stack->append(layer);
        }
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(gl_.create());
        view_ = oneToOneView(kSize, kSize);
    }
    void init() {
        calls_.clear();
        auto* callback =
            new LayerCompositor::CurrentLayerCallback([this](int key, Layer* layer, bool sameId) {
                calls_.emplace_back(key, layer, sameId);
            });
        compositor_ =
            std::make_unique<LayerCompositor>(view_.get(), int(0xFF336699u), callback, nullptr);
        // Layers made after this take the 16 x 16 canvas size.
        compositor_->setCanvasSize(kSize, kSize);
    }
    void cleanup() { compositor_.reset(); }
    void cleanupTestCase() {
        // The view is released before the context it was made in is destroyed.
        view_.reset();
        gl_.destroy();
    }

    void backgroundIsPremultiplied() {
        const float* c = compositor_->backgroundColor();
        // Alpha comes back as 1, so premultiplying leaves red at its byte value over 255.
        QCOMPARE(c[0], 0x33 / 255.0f);
        QCOMPARE(c[3], 1.0f);
    }

    void newLayersAreSizedAndFiled() {
        Layer* layer =
            compositor_->appendNewLayer(3, &pool_, "0f0e0d0c-0000-4000-8000-000000000001");
        QVERIFY(layer);
        QCOMPARE(layer->width(), kSize);
        QCOMPARE(layer->height(), kSize);
        QCOMPARE(layer->mpKey(), 3);
        QCOMPARE(layer->id(), std::string("0f0e0d0c-0000-4000-8000-000000000001"));
        QCOMPARE(compositor_->layerCount(), 1);
        QCOMPARE(compositor_->findLayer(3, layer->id()), layer);
        QCOMPARE(compositor_->indexOf(3, layer), 0);
        QCOMPARE(compositor_->layerAt(3, 0), layer);
        // A generated id when none is given.
        Layer* second = compositor_->appendNewLayer(3, &pool_, QString());
        // The generated id is 36 characters long. The second layer lands at index 1, and a null
        // layer is reported as -1.
        QCOMPARE(int(second->id().size()), 36);
        QCOMPARE(compositor_->indexOf(3, second), 1);
        QCOMPARE(compositor_->indexOf(3, nullptr), -1);
        // Resizing the canvas also resizes layers already in the stacks, not only new ones.
        compositor_->setCanvasSize(20, 10);
        QCOMPARE(second->width(), 20);
        QCOMPARE(second->height(), 10);
    }

    void duplicateIdsAreRefused() {
        QVERIFY(compositor_->appendNewLayer(1, &pool_, "same"));
        // A second layer with an id already in key 1's stack is refused with null, and the count
        // stays 1.
        QVERIFY(!compositor_->appendNewLayer(1, &pool_, "same"));
        QCOMPARE(compositor_->layerCount(), 1);
        // Another member may hold the same id.
        QVERIFY(compositor_->appendNewLayer(2, &pool_, "same"));
        // createLayer() only builds a layer without adding it. The failed insertLayer() leaves it
        // unowned, so the test deletes it.
        Layer* loose = compositor_->createLayer(1, &pool_, "same");
        QVERIFY(!compositor_->insertLayer(1, loose, 0));
        delete loose;
        QCOMPARE(compositor_->layerCount(), 2);
    }

    void lookUpsNeverCreateStacks() {
        compositor_->appendNewLayer(1, &pool_, "a");
        // Stack count before the queries, each of which uses a key (97 to 99) that has no stack.
        const int stacks = compositor_->layerMap().size();
        QVERIFY(!compositor_->findLayer(99, "a"));
        QVERIFY(!compositor_->findLayers(99));
        QCOMPARE(compositor_->indexOfId(99, "a"), -1);
        QVERIFY(!compositor_->layerAt(99, 0));
        compositor_->setCurrentLayerById(98, "a");
        QVERIFY(!compositor_->currentLayer(98));
        // Even drawing an unknown key must not add a stack.
        compositor_->drawLayersOfKey(97, nullptr, 0);
        QCOMPARE(compositor_->layerMap().size(), stacks);
        QCOMPARE(compositor_->layerCount(), 1);
        // The canvas's own access creates the stack.
        QVERIFY(compositor_->layers(99)->isEmpty());
        QCOMPARE(compositor_->layerMap().size(), stacks + 1);
    }

    void indexOfEmptyIdIsNothing() {
        Layer* layer = compositor_->appendNewLayer(1, &pool_, QString());
        // A layer with an empty id must not match an empty query, so a blank id never finds a
        // layer.
        layer->setId(std::string());
        QCOMPARE(compositor_->indexOfId(1, QString()), -1);
        layer->setId("x");
        QCOMPARE(compositor_->indexOfId(1, "x"), 0);
    }

    // Rows are named after the clip type of the layer below: 3 the base, 2 a middle, 1 the top, 0
    // ungrouped. The rows expect a join only at index 1 or 2 over a base or middle. Index 0, index
    // 4 past a stack of 3, or any position over a top or an ungrouped layer does not join.
    void clipGroupRules_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("below");
        QTest::addColumn<bool>("joins");
        QTest::newRow("at the bottom") << 0 << 3 << 3 << false;
        QTest::newRow("above the base") << 1 << 3 << 3 << true;
        QTest::newRow("above a middle") << 2 << 3 << 2 << true;
        QTest::newRow("above the top") << 3 << 3 << 1 << false;
        QTest::newRow("above an ungrouped layer") << 3 << 3 << 0 << false;
        QTest::newRow("past the stack") << 4 << 3 << 2 << false;
    }
    void clipGroupRules() {
        QFETCH(int, index);
        QFETCH(int, size);
        QFETCH(int, below);
        QFETCH(bool, joins);
        QCOMPARE(clip_group_rules::joinsGroupBelow(index, size, below), joins);
    }

    // The stack is built bottom to top from these types, and the new layer lands above the entry
    // at index - 1. Joining gives it type 2 and group 5, otherwise type 0 and group 0. For
    // example, inserting at 1 over the base 3 joins, while inserting at 3 over the top 1 does not.
    void insertJoinsClipGroup_data() {
        QTest::addColumn<QVector<int>>("stack");
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("group");
        const QVector<int> grouped{3, 2, 1, 0};
        QTest::newRow("at index 0") << grouped << 0 << 0 << 0;
        QTest::newRow("above the base") << grouped << 1 << 2 << 5;
        QTest::newRow("above a middle") << grouped << 2 << 2 << 5;
        QTest::newRow("above the top") << grouped << 3 << 0 << 0;
        QTest::newRow("appended above an ungrouped layer") << grouped << 4 << 0 << 0;
        QTest::newRow("appended above a middle") << QVector<int>{3, 2} << 2 << 2 << 5;
        QTest::newRow("appended above a top") << QVector<int>{3, 2, 1} << 3 << 0 << 0;
    }
    void insertJoinsClipGroup() {
        QFETCH(QVector<int>, stack);
        QFETCH(int, index);
        QFETCH(int, type);
        QFETCH(int, group);
        buildStack(4, stack);
        Layer* layer = compositor_->insertNewLayer(4, index, &pool_, "new");
        QVERIFY(layer);
        QCOMPARE(compositor_->indexOf(4, layer), index);
        QCOMPARE(layer->clipMaskType(), type);
        QCOMPARE(layer->clipMaskGroupId(), group);
    }

    void outOfMemoryFailsCleanly() {
        compositor_->appendNewLayer(1, &pool_, "kept");
        // Replaces the GL error query, so every later check reports out of memory.
        compositor_->setErrorCheck([] { return GLenum(GL_OUT_OF_MEMORY); });
        for (int i = 0; i < 2; ++i) {
            // The warning is expected twice, and each ignoreMessage call covers one occurrence.
            QTest::ignoreMessage(QtWarningMsg,
                                 "LayerCompositor: the GPU is out of memory; no layer added");
        }
        QVERIFY(!compositor_->appendNewLayer(1, &pool_, "new"));
        QVERIFY(!compositor_->insertNewLayer(1, 0, &pool_, "new"));
        // The record is allocated with new and handed to addLayerFromInfo().
        auto* info = new LayerInfo;
        info->set_id("from-record");
        info->set_mpkey(1);
        QVERIFY(!compositor_->addLayerFromInfo(info, &pool_));
        QCOMPARE(compositor_->layerCount(), 1);
        // Any other pending error is not a refusal.
        compositor_->setErrorCheck([] { return GLenum(GL_INVALID_OPERATION); });
        QVERIFY(compositor_->appendNewLayer(1, &pool_, "new"));
        QCOMPARE(compositor_->layerCount(), 2);
    }

    void layersFromRecords() {
        auto* info = new LayerInfo;
        info->set_id("rec");
        info->set_mpkey(7);
        info->set_opacity(0.5f);
        info->set_islockalpha(true);
        // SCREEN is expected back as blend mode 2 on both the layer and its surface.
        info->set_blendmodel(LayerInfo::SCREEN);
        Layer* layer = compositor_->addLayerFromInfo(info, &pool_);
        QVERIFY(layer);
        // The layer holds the very record passed in.
        QCOMPARE(layer->info(), info);
        QCOMPARE(layer->blendMode(), 2);
        QCOMPARE(layer->surface()->blendMode(), 2);
        QCOMPARE(layer->opacity(), 0.5f);
        QVERIFY(layer->isLockAlpha());
        QCOMPARE(layer->width(), kSize);
        QCOMPARE(compositor_->findLayer(7, "rec"), layer);
        // The copy repeats key 7 and id rec, so it is refused like any duplicate id.
        auto* again = new LayerInfo(*info);
        QVERIFY(!compositor_->addLayerFromInfo(again, &pool_));
        QCOMPARE(compositor_->layerCount(), 1);
    }

    void currentLayerCallbacks() {
        Layer* a = compositor_->appendNewLayer(1, &pool_, "a");
        // The first change notifies with sameId false.
        compositor_->setCurrentLayer(1, a);
        QCOMPARE(calls_.size(), size_t(1));
        QCOMPARE(calls_.back(), Call(1, a, false));
        // Setting the layer that is already current fires no callback.
        compositor_->setCurrentLayer(1, a);
        QCOMPARE(calls_.size(), size_t(1));
        // Undo and redo replace a layer object by one of the same id.
        Layer* replacement = compositor_->createLayer(1, &pool_, "a");
        compositor_->setCurrentLayer(1, replacement);
        QCOMPARE(calls_.back(), Call(1, replacement, true));
        // Clearing reports a null layer with sameId false and leaves no current layer.
        compositor_->setCurrentLayer(1, nullptr);
        QCOMPARE(calls_.back(), Call(1, nullptr, false));
        QVERIFY(!compositor_->currentLayer(1));
        // Lookup by id goes through the stack, so it finds a, not the replacement that was never
        // added.
        compositor_->setCurrentLayerById(1, "a");
        QCOMPARE(compositor_->currentLayer(1), a);
        // The replacement was never inserted, so the test owns it and deletes it.
        delete replacement;

        // Without a callback the changes are stored silently.
        LayerCompositor silent(view_.get(), 0, nullptr, nullptr);
        silent.setCurrentLayer(2, a);
        QCOMPARE(silent.currentLayer(2), a);
    }

    void copyAndClearPixels() {
        Layer* source = compositor_->appendNewLayer(1, &pool_, "source");
        Layer* target = compositor_->appendNewLayer(1, &pool_, "target");
        // The pattern covers the whole 16 x 16 layer.
        QVERIFY(source->writePixels(pattern()));
        // Dirty rectangle as (left, top, right, bottom), which the copy must carry over to the
        // target.
        source->setDirtyBounds(2, 3, 9, 12, false);
        // Cleared first, so the isModified() check shows that the copy set it.
        target->setModified(false);
        compositor_->copyLayerPixels(source, target);
        std::unique_ptr<uchar[]> expected(pattern());
        std::unique_ptr<uchar[]> copied(target->surface()->readPixels());
        QVERIFY(copied);
        // Byte-for-byte comparison. A pixel moved anywhere would show, since every pixel of the
        // pattern differs.
        QVERIFY(std::equal(copied.get(), copied.get() + kSize * kSize * 4, expected.get()));
        QVERIFY(target->isModified());
        QCOMPARE(*target->dirtyRect(), IntRect(2, 3, 9, 12));

        // Clearing zeroes every byte, alpha included, and empties the dirty rectangle.
        compositor_->clearLayer(target);
        std::unique_ptr<uchar[]> cleared(target->surface()->readPixels());
        QVERIFY(std::all_of(cleared.get(), cleared.get() + kSize * kSize * 4,
                            [](uchar v) { return v == 0; }));
        QVERIFY(target->dirtyRect()->isEmpty());
    }

    void clearEmptiesEverything() {
        Layer* a = compositor_->appendNewLayer(1, &pool_, "a");
        compositor_->appendNewLayer(2, &pool_, "b");
        compositor_->setCurrentLayer(1, a);
        // clear() drops every stack and every current-layer record, not just the layers.
        compositor_->clear();
        QVERIFY(compositor_->layerMap().isEmpty());
        QCOMPARE(compositor_->layerCount(), 0);
        QVERIFY(!compositor_->currentLayer(1));
    }
};

QTEST_MAIN(TestLayerCompositor)
#include "tst_layer_compositor.moc"
