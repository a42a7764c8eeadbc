// Undo and redo of placed pictures, deformations and selection moves under
// Xvfb. Each case files its entry as a transform's commit does (the record,
// the target's before-state, then the changed pixels), then steps it back
// and forward twice through the canvas's undo and redo: the layers, their
// pixels, opacity, names and locks, the current layer and the draft's
// picture count must come back bit for bit each way.

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>
#include <algorithm>
#include <memory>

#include "engine/canvas/canvas_fixture.h"
#include "engine/canvas/compose/layer_compositor.h"
#include "engine/canvas/widget/core_function_widget.h"
#include "engine/canvas/widget/gl_context_guard.h"
#include "engine/history/action_fragment.h"
#include "engine/history/action_manager.h"
#include "engine/history/draft_data.h"
#include "engine/history/paint_cache_manager.h"
#include "engine/history/paint_data_helper.h"
#include "engine/protobuf/DrawModel.pb.h"
#include "engine/protobuf/LayerAction.pb.h"
#include "engine/protobuf/history_entry.h"
#include "engine/render/layer.h"
#include "engine/render/paint_surface.h"
#include "engine/render/vertex_array_pool.h"
#include "support/fresh_data_home.h"

namespace {

constexpr int kSide = 32;
constexpr int kUser = 7;
const IntRect kArea(4, 6, 20, 26);

enum Kind { kPhoto, kPhotoV2, kDeformation, kSelectionMove, kSelectionDeformation };

// One transform as its commit leaves it.
struct Transform {
    Kind kind = kPhoto;
    int type = 0;     // 0 picture, 1 text, 2 layer, 3 selection
    int version = 1;  // PlacePhotoAction only
    bool newLayer = false;
    bool cut = false;  // moveType 1 / copy false: the source changed too
};

// Raw bytes the history never mistakes for a fill: every byte differs from
// its neighbours and from the other seeds'.
uchar* pattern(int w, int h, int seed) {
    const int n = w * h * 4;
    auto* bytes = new uchar[n];
    for (int i = 0; i < n; ++i) {
        bytes[i] = uchar(i * 7 + seed * 61);
    }
    return bytes;
}

QByteArray pixelsOf(CoreFunctionWidget* canvas, Layer* layer) {
    GlContextGuard guard(canvas);
    std::unique_ptr<uchar[]> px(layer->readPixelsIn(nullptr));
    return QByteArray(reinterpret_cast<const char*>(px.get()),
                      layer->width() * layer->height() * 4);
}

// One line per layer, bottom first, then the current layer and the count.
QStringList stateOf(CoreFunctionWidget* canvas) {
    QStringList out;
    for (Layer* layer : *canvas->compositor()->layers(0)) {
        out << QStringLiteral("%1 %2 vis=%3 lock=%4/%5 op=%6 px=%7")
                   .arg(QString::fromStdString(layer->id()), QString::fromStdString(layer->name()))
                   .arg(layer->isVisible())
                   .arg(layer->isLock())
                   .arg(layer->isLockAlpha())
                   .arg(double(layer->opacity()))
                   .arg(QString::fromLatin1(
                       QCryptographicHash::hash(pixelsOf(canvas, layer), QCryptographicHash::Md5)
                           .toHex()));
    }
    Layer* current = canvas->compositor()->currentLayer(0);
    out << QStringLiteral("current %1")
               .arg(current ? QString::fromStdString(current->id()) : QStringLiteral("none"));
    out << QStringLiteral("pictures %1").arg(canvas->draftData()->workDrawData()->piccount());
    return out;
}

}  // namespace

Q_DECLARE_METATYPE(Kind)

class TestCanvasUndoPlacements : public QObject {
    Q_OBJECT
    QTemporaryDir home_;
    int folder_ = 0;

    struct Built {
        std::unique_ptr<CoreFunctionWidget> canvas;
        Layer* target = nullptr;
        QString newId;
        ActionFragment* entry = nullptr;
        QStringList before;
        QStringList after;
    };

    // A bottom layer and the target (opacity 0.4) with patterns, one
    // counted picture in the draft, then the transform committed.
    Built build(const Transform& t) {
        Built b;
        b.canvas = makeTestCanvas(home_, kSide, &folder_);
        if (!b.canvas) {
            return b;
        }
        CoreFunctionWidget* canvas = b.canvas.get();
        LayerCompositor* compositor = canvas->compositor();
        GlContextGuard guard(canvas);
        Layer* bottom = compositor->appendNewLayer(0, VertexArrayPool::instance(), QString());
        bottom->writePixels(pattern(kSide, kSide, 1));
        b.target = compositor->appendNewLayer(0, VertexArrayPool::instance(), QString());
        b.target->writePixels(pattern(kSide, kSide, 2));
        b.target->setOpacity(0.4f);
        compositor->setCurrentLayer(0, b.target);
        canvas->draftData()->workDrawData()->set_piccount(1);
        b.before = stateOf(canvas);

        b.newId = t.newLayer ? QUuid::createUuid().toString(QUuid::WithoutBraces) : QString();
        b.entry = record(canvas, t, *b.target, b.newId);
        if (!b.entry) {
            return b;
        }
        canvas->storeLayerSnapshot(0, b.entry, b.entry->dataFileName(), b.target, &kArea, false);
        if (t.newLayer) {
            Layer* added = canvas->insertLayer(
                0, kUser, 0, b.newId, QString::fromStdString(b.target->id()), false, false);
            if (!added) {
                return b;
            }
            added->writePixelsIn(pattern(kArea.width(), kArea.height(), 3), &kArea);
            // The state a redo must give back to the re-created layer.
            added->setName("placed");
            added->setLock(true);
            added->setLockAlpha(true);
            added->setVisible(false);
        }
        if (!t.newLayer || t.cut) {
            b.target->writePixelsIn(pattern(kArea.width(), kArea.height(), 4), &kArea);
        }
        const bool placing = t.type <= 1 && !t.newLayer;
        if (placing && (t.kind != kPhoto || t.version >= 1)) {
            b.target->setOpacity(1.0f);
        }
        if (t.type == 0 && t.kind <= kDeformation) {
            canvas->changePicCount(true);
        }
        b.after = stateOf(canvas);
        return b;
    }

    static ActionFragment* record(CoreFunctionWidget* canvas, const Transform& t,
                                  const Layer& target, const QString& newId) {
        ActionManager* history = canvas->history();
        DraftData* draft = canvas->draftData();
        switch (t.kind) {
            case kPhoto: {
                PlacePhotoAction msg;
                msg.set_layerid(target.id());
                msg.set_type(t.type);
                msg.set_version(t.version);
                msg.set_layeropacity(target.opacity());
                return history->addPaintAction(0, kUser, 0, draft, msg, &kArea, false);
            }
            case kPhotoV2: {
                PlacePhotoActionV2 msg;
                msg.set_layerid(target.id());
                msg.set_type(t.type);
                msg.set_layeropacity(target.opacity());
                return history->addPaintAction(0, kUser, 0, draft, msg, &kArea, false);
            }
            case kDeformation:
                return history->recordDeformation(0, kUser, 0, draft, target, t.type, {}, nullptr,
                                                  t.newLayer, newId, 1, kArea, false);
            case kSelectionMove: {
                PlacePhotoActionV3 placement;
                placement.set_layerid(target.id());
                placement.set_type(t.type);
                placement.set_newlayer(t.newLayer);
                placement.set_newlayerid(newId.toStdString());
                LayerSelectionMoveV2 msg;
                msg.set_movetype(t.cut ? 1 : 0);
                msg.mutable_moveparams()->PackFrom(placement);
                return history->addPaintAction(0, kUser, 0, draft, msg, &kArea, false);
            }
            case kSelectionDeformation:
                return history->recordSelectionDeformation(0, kUser, 0, draft, !t.cut, target,
                                                           t.type, {}, nullptr, t.newLayer, newId,
                                                           1, kArea, false);
        }
        return nullptr;
    }

    static void addRow(const char* name, Kind kind, int type, int version, bool newLayer, bool cut,
                       bool replaying, int afterFiles) {
        QTest::newRow(name) << kind << type << version << newLayer << cut << replaying
                            << afterFiles;
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(home_.isValid());
        freshDataHome(home_);
    }

    void init() {
        PaintCacheManager::clearAll(nullptr);
        PaintDataHelper::instance()->waitForIdle();
    }

    void undoRedoRoundTrip_data() {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("version");
        QTest::addColumn<bool>("newLayer");
        QTest::addColumn<bool>("cut");
        QTest::addColumn<bool>("replaying");
        QTest::addColumn<int>("afterFiles");
        // Opacity back to the recorded one on undo, 1.0 on redo; count -1/+1.
        addRow("picture into layer", kPhoto, 0, 1, false, false, false, 1);
        // Older records keep the opacity undo restored.
        addRow("picture v0", kPhoto, 0, 0, false, false, false, 1);
        // The replay never moves the picture count.
        addRow("picture replayed", kPhoto, 0, 1, false, false, true, 1);
        addRow("text v2", kPhotoV2, 1, 1, false, false, false, 1);
        addRow("layer deformed", kDeformation, 2, 1, false, false, false, 1);
        // Undo removes the layer; the target keeps pixels and opacity.
        addRow("picture as new layer", kDeformation, 0, 1, true, false, false, 1);
        addRow("move in place", kSelectionMove, 3, 1, false, true, false, 1);
        addRow("move type 0 to new layer", kSelectionMove, 3, 1, true, false, false, 1);
        addRow("move type 1 to new layer", kSelectionMove, 3, 1, true, true, false, 2);
        addRow("deform selection in place", kSelectionDeformation, 3, 1, false, true, false, 1);
        addRow("deform copy to new layer", kSelectionDeformation, 3, 1, true, false, false, 1);
        addRow("deform cut to new layer", kSelectionDeformation, 3, 1, true, true, false, 2);
    }

    void undoRedoRoundTrip() {
        QFETCH(Kind, kind);
        QFETCH(int, type);
        QFETCH(int, version);
        QFETCH(bool, newLayer);
        QFETCH(bool, cut);
        QFETCH(bool, replaying);
        QFETCH(int, afterFiles);
        Built b = build({kind, type, version, newLayer, cut});
        QVERIFY(b.canvas && b.entry);
        CoreFunctionWidget* canvas = b.canvas.get();
        if (replaying) {
            b.after.last() = b.before.last();  // the commit counted; the replay must not
            canvas->draftData()->workDrawData()->set_piccount(1);
        }
        PaintDataHelper::instance()->waitForIdle();
        for (int round = 0; round < 2; ++round) {
            QVERIFY(canvas->undo(0, !replaying, replaying));
            QCOMPARE(stateOf(canvas), b.before);
            QCOMPARE(b.entry->oldDataFileCount(), afterFiles);
            PaintDataHelper::instance()->waitForIdle();
            for (const QString& name : b.entry->oldDataFileNames()) {
                QVERIFY2(QFileInfo::exists(canvas->historyFolder() + "/" + name), qPrintable(name));
            }
            QVERIFY(canvas->redo(0, !replaying, replaying));
            QCOMPARE(stateOf(canvas), b.after);
            PaintDataHelper::instance()->waitForIdle();
        }
        if (newLayer) {
            // The first undo kept the new layer's state in the record.
            UnwrappedEntry unwrapped;
            QVERIFY(unwrapHistoryEntry(*b.entry->action(), &unwrapped));
            CanNotRedoInfos infos;
            if (kind == kDeformation) {
                DeformationAction msg;
                QVERIFY(unwrapped.record.UnpackTo(&msg));
                infos = msg.cannotredoinfos();
            } else if (kind == kSelectionMove) {
                LayerSelectionMoveV2 msg;
                PlacePhotoActionV3 placement;
                QVERIFY(unwrapped.record.UnpackTo(&msg));
                QVERIFY(msg.moveparams().UnpackTo(&placement));
                infos = placement.cannotredoinfos();
            } else {
                LayerSelectionDeformation msg;
                QVERIFY(unwrapped.record.UnpackTo(&msg));
                infos = msg.moveparams().cannotredoinfos();
            }
            QCOMPARE(QString::fromStdString(infos.name()), QStringLiteral("placed"));
            QVERIFY(infos.islock() && infos.islockalpha() && !infos.visible());
        }
    }

    // A target the member no longer has: its part is skipped, the new layer
    // still goes and comes back, and the step completes.
    void missingTargetIsSkipped() {
        Built b = build({kDeformation, 0, 1, true, false});
        QVERIFY(b.canvas && b.entry);
        CoreFunctionWidget* canvas = b.canvas.get();
        canvas->deleteLayer(0, kUser, 0, nullptr, false, false, b.target, false, false);
        const QStringList withoutTarget = stateOf(canvas);
        PaintDataHelper::instance()->waitForIdle();
        QVERIFY(canvas->undo(0, true, false));
        QCOMPARE(canvas->compositor()->layers(0)->size(), 1);
        PaintDataHelper::instance()->waitForIdle();
        QVERIFY(canvas->redo(0, true, false));
        QStringList back = stateOf(canvas);
        QStringList expected = withoutTarget;
        std::sort(back.begin(), back.end());
        std::sort(expected.begin(), expected.end());
        QCOMPARE(back, expected);
    }

    // When redo cannot make the new layer again (here its id is taken), a
    // source that was cut still gets its own after-state, never the new
    // layer's pixels.
    void redoWithoutNewLayerKeepsSourceState_data() {
        QTest::addColumn<Kind>("kind");
        QTest::newRow("move") << kSelectionMove;
        QTest::newRow("deformation") << kSelectionDeformation;
    }

    void redoWithoutNewLayerKeepsSourceState() {
        QFETCH(Kind, kind);
        Built b = build({kind, 3, 1, true, true});
        QVERIFY(b.canvas && b.entry);
        CoreFunctionWidget* canvas = b.canvas.get();
        const QByteArray cut = pixelsOf(canvas, b.target);
        PaintDataHelper::instance()->waitForIdle();
        QVERIFY(canvas->undo(0, true, false));
        PaintDataHelper::instance()->waitForIdle();
        {
            GlContextGuard guard(canvas);
            QVERIFY(canvas->compositor()->appendNewLayer(0, VertexArrayPool::instance(), b.newId));
        }
        const int layers = canvas->compositor()->layers(0)->size();
        QVERIFY(canvas->redo(0, true, false));
        QCOMPARE(canvas->compositor()->layers(0)->size(), layers);
        QCOMPARE(pixelsOf(canvas, b.target), cut);
    }
};

int main(int argc, char** argv) {
    // As the program does: every GL context shares one group, so the
    // process-wide programs and views serve each canvas.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    TestCanvasUndoPlacements test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_canvas_undo_placements.moc"
