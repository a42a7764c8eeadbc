// Undo and redo on the canvas under Xvfb: every layer, background and canvas
// record undone and redone twice gives back the layers bit for bit; the
// common step's refusals, markers and notifications; records naming a layer
// the member does not have.

#include <QApplication>
#include <QCryptographicHash>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>
#include <functional>
#include <memory>

#include "engine/canvas/canvas_fixture.h"
#include "engine/canvas/compose/layer_compositor.h"
#include "engine/canvas/members/canvas_member_table.h"
#include "engine/canvas/members/member_paint_state.h"
#include "engine/canvas/widget/core_function_widget.h"
#include "engine/canvas/widget/gl_context_guard.h"
#include "engine/history/action_fragment.h"
#include "engine/history/action_manager.h"
#include "engine/history/draft_data.h"
#include "engine/history/member_history.h"
#include "engine/history/paint_cache_manager.h"
#include "engine/history/paint_data_helper.h"
#include "engine/protobuf/BrushModel.pb.h"
#include "engine/protobuf/DrawModel.pb.h"
#include "engine/protobuf/LayerAction.pb.h"
#include "engine/protobuf/history_entry.h"
#include "engine/render/brush_registry.h"
#include "engine/render/layer.h"
#include "engine/render/paint_surface.h"
#include "engine/render/vertex_array_pool.h"
#include "foundation/setting.h"
#include "support/fresh_data_home.h"

namespace {

// Builds a small three-layer scene on a fresh test canvas, applies one recorded operation, and
// compares snapshots of the whole canvas before and after undo and redo. A snapshot records the
// canvas size, the background, and each layer's info record, blend mode and pixel digest. Undo and
// redo read and write history files through PaintDataHelper's worker, so settle() waits for it
// before most snapshots are taken. The tests inspect member 0's history directly through its undo,
// redo, all and fixed lists to count entries and markers. fileUndoable puts records whose own
// writers leave no undoable entry onto those lists. Other tests cover refusal while a write is
// pending, replayed steps waiting for their files, markers in a team room, signals from undo, and
// records naming layers that are absent.
constexpr int kSide = 32;
// User id stored in Setting by initTestCase and passed to the operations; entries unwrapped from
// the history must carry it back as their userId.
constexpr int kUser = 7;

// Three layers: a plain one, then a clip group whose base carries every
// property a record can change (name, opacity, blend mode, locks).
struct Scene {
    // Canvas that owns the three layers; the operations reach its history and compositor through
    // it.
    CoreFunctionWidget* canvas = nullptr;
    Layer* a = nullptr;  // "-"
    Layer* b = nullptr;  // "B1", named, 0.8, multiply, locked, alpha-locked
    Layer* c = nullptr;  // "T1", current
};

// Fills r with one colour, splitting rgba high byte first, so 0xC00000FF becomes the bytes C0 00
// 00 FF in every pixel. The caller must already hold the canvas GL context, as buildScene and
// applyFilter do.
void paintRect(Layer* layer, const IntRect& r, quint32 rgba) {
    const int n = r.width() * r.height();
    auto* px = new uchar[size_t(n) * 4];
    for (int i = 0; i < n; ++i) {
        px[i * 4 + 0] = uchar(rgba >> 24);
        px[i * 4 + 1] = uchar(rgba >> 16);
        px[i * 4 + 2] = uchar(rgba >> 8);
        px[i * 4 + 3] = uchar(rgba);
    }
    layer->writePixelsIn(px, &r);
    // Marks the written area dirty so the compositor picks up the new pixels.
    layer->addDirtyRect(&r, true);
}

// Appends three layers to member 0 in the order a, b, c and paints each a different rectangle, so
// every layer has its own pixel digest. b gets non-default name, opacity, blend mode and both
// locks, and it shares clip group 1 with c. c becomes member 0's current layer, which is the layer
// paintStroke draws on.
Scene buildScene(CoreFunctionWidget* canvas) {
    Scene s;
    s.canvas = canvas;
    // Creating layers and writing pixels both need the canvas GL context for the whole build.
    GlContextGuard guard(canvas);
    LayerCompositor* comp = canvas->compositor();
    s.a = comp->appendNewLayer(0, VertexArrayPool::instance(), QString());
    s.b = comp->appendNewLayer(0, VertexArrayPool::instance(), QString());
    s.c = comp->appendNewLayer(0, VertexArrayPool::instance(), QString());
    paintRect(s.a, IntRect(2, 2, 20, 20), 0xC00000FFu);
    paintRect(s.b, IntRect(8, 8, 28, 24), 0x00008080u);
    paintRect(s.c, IntRect(0, 16, 16, 32), 0x00FF00FFu);
    s.b->setName("base");
    s.b->setOpacity(0.8f);
    s.b->setBlendMode(1);
    s.b->setLock(true);
    s.b->setLockAlpha(true);
    s.b->setClipMaskType(3);
    s.b->setClipMaskGroupId(1);
    s.c->setClipMaskType(1);
    s.c->setClipMaskGroupId(1);
    comp->setCurrentLayer(0, s.c);
    return s;
}

// Everything a record can change, one line per layer (bottom first): the
// layer's record, its blend mode and the digest of all its pixels.
QStringList picture(CoreFunctionWidget* canvas, int key = 0) {
    QStringList out;
    out << QStringLiteral("canvas %1x%2 background %3 hidden %4")
               .arg(canvas->canvasWidth())
               .arg(canvas->canvasHeight())
               .arg(canvas->backgroundColor(), 8, 16)
               .arg(canvas->isBackgroundHidden());
    // Pixel read-back goes through GL, so the context is held while the loop runs.
    GlContextGuard guard(canvas);
    for (Layer* layer : *canvas->compositor()->layers(key)) {
        const IntRect all(0, 0, layer->width(), layer->height());
        std::unique_ptr<uchar[]> px(layer->readPixelsIn(&all));
        // A null read hashes zero bytes instead of reading through a null buffer.
        const QByteArray bytes(reinterpret_cast<const char*>(px.get()),
                               px ? all.width() * all.height() * 4 : 0);
        // The info record is printed in protobuf's compact text form, so any field an operation
        // changes shows up as a differing line.
        out << QString::fromStdString(layer->info()->ShortDebugString()) +
                   QStringLiteral(" blend %1 px %2")
                       .arg(layer->blendMode())
                       .arg(QString::fromLatin1(
                           QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex()));
    }
    return out;
}

// The clip fields of the member's layers by id.
QMap<std::string, QString> clipsOf(CoreFunctionWidget* canvas) {
    // For the built scene, b maps to "3/1" and c to "1/1", from the values buildScene sets.
    QMap<std::string, QString> out;
    for (Layer* layer : *canvas->compositor()->layers(0)) {
        out.insert(
            layer->id(),
            QStringLiteral("%1/%2").arg(layer->clipMaskType()).arg(layer->clipMaskGroupId()));
    }
    return out;
}

// Whether a layer present in both had its clip fields changed.
bool clipsChanged(const QMap<std::string, QString>& before,
                  const QMap<std::string, QString>& after) {
    // Only ids found in both maps are compared, so a layer that is added or removed does not count
    // by itself. The delete and merge rows pass only if a surviving layer's clip fields differ.
    for (auto it = before.begin(); it != before.end(); ++it) {
        if (after.contains(it.key()) && after.value(it.key()) != it.value()) {
            return true;
        }
    }
    return false;
}

MemberHistory* local(CoreFunctionWidget* canvas) {
    // All operations in this file act as member 0, so this is the history they file into.
    return canvas->history()->userRecord(0);
}

// Files `record` as an undoable entry of member 0, the way the records
// whose writers file them as not undoable can still reach the lists.
ActionFragment* fileUndoable(CoreFunctionWidget* canvas, const google::protobuf::Message& record,
                             const IntRect* rect = nullptr) {
    // Returns the filed entry, which recordWithoutHandlerStillMoves compares against the undo and
    // redo lists.
    return canvas->history()->addPaintAction(0, kUser, 0, canvas->draftData(), record, rect, false);
}

void settle() {
    // Blocks until PaintDataHelper has no queued work, so files written by an operation, undo or
    // redo exist before the next snapshot or step.
    PaintDataHelper::instance()->waitForIdle();
}

using Operation = std::function<void(Scene&)>;

// Stands in for a finished stroke without input events. It fills member 0's stroke buffer, gives
// the in-progress line the current layer's id and one point, sets the stroke area, then submits
// the line.
void paintStroke(Scene& s) {
    CoreFunctionWidget* canvas = s.canvas;
    {
        // Filling the stroke buffer touches GL, so it runs under a guard scoped to the fill alone.
        GlContextGuard guard(canvas);
        canvas->memberTable()->state(0)->strokeBuffer->fill(0xFFFF0000u);
    }
    DrawLine* line = canvas->strokeInProgress();
    line->set_layerid(canvas->currentLayerOf(0)->id());
    DrawPoint* p = line->add_points();
    p->set_x(8);
    p->set_y(8);
    // strokeRect() returns a reference, so this assignment sets the area the submitted stroke
    // covers.
    canvas->strokeRect() = IntRect(4, 4, 12, 12);
    canvas->submitLine(0);
}

void applyFilter(Scene& s) {
    // What a filter leaves in the history: the whole layer before, then
    // the changed pixels.
    CoreFunctionWidget* canvas = s.canvas;
    // recordFilter files the entry for b first. The snapshot stored next, under the entry's own
    // file name and rect, is what undo restores, so it must be taken before paintRect changes b.
    ActionFragment* entry =
        canvas->history()->recordFilter(0, kUser, 0, canvas->draftData(), *s.b, 1, nullptr, true);
    canvas->storeLayerSnapshot(0, entry, entry->dataFileName(), s.b, &entry->rect(), true);
    GlContextGuard guard(canvas);
    paintRect(s.b, IntRect(0, 0, 10, 10), 0x40404040u);
}

// Starts from the 32x32 canvas. With image true the new size is 24x24 with no offset. With image
// false it is 48x40, with the old content placed at offset (8, 4).
void changeCanvasSize(Scene& s, bool image) {
    CanvasSizeChange change;
    change.oldWidth = kSide;
    change.oldHeight = kSide;
    change.newWidth = image ? 24 : 48;
    change.newHeight = image ? 24 : 40;
    change.imgWidth = kSide;
    change.imgHeight = kSide;
    change.dstStartX = image ? 0 : 8;
    change.dstStartY = image ? 0 : 4;
    change.image = image;
    // A false return fails the current test at this point.
    QVERIFY(s.canvas->changeCanvasSize(0, kUser, change, true, true));
}

const QMap<QString, Operation>& operations() {
    // Built once on first call and shared by every test that looks up an operation by name. hide,
    // lockAlpha and bgVisible change state through a setter that leaves no undoable entry, then
    // file the matching record through fileUndoable.
    static const QMap<QString, Operation> ops = {
        {"stroke", paintStroke},
        {"fill",
         [](Scene& s) {
             QVERIFY(!s.canvas
                          ->floodFill(nullptr, 0, kUser, 0, s.a, 10, 21, 0, 0, kSide, kSide,
                                      0xFF336699u, false, true, 1, true)
                          .isEmpty());
         }},
        {"filter", applyFilter},
        {"clear", [](Scene& s) { s.canvas->clearLayer(0, kUser, 0, s.b, true, true); }},
        {"add", [](Scene& s) { s.canvas->addLayer(0, kUser, 0, QString(), true); }},
        {"copy",
         [](Scene& s) { QVERIFY(s.canvas->copyLayer(0, kUser, 0, {}, s.b, true, 1, true)); }},
        {"delete",
         [](Scene& s) {
             // Deletes b, the clip group base that c shares group 1 with; this row expects clip
             // fields to change.
             s.canvas->deleteLayer(0, kUser, 0, nullptr, true, false, s.b, true, true);
         }},
        {"merge",
         [](Scene& s) {
             s.canvas->mergeLayerDown(0, kUser, 0, nullptr, false, s.c, nullptr, 1, true, true);
         }},
        {"reorder",
         [](Scene& s) {
             s.canvas->moveLayer(0, kUser, 0, nullptr, nullptr, false, 2, 0, false, true, true);
         }},
        {"blend",
         [](Scene& s) { QVERIFY(s.canvas->setLayerBlendMode(0, kUser, 0, s.a, 3, true, true)); }},
        {"opacity",
         [](Scene& s) { s.canvas->setLayerOpacity(0, kUser, s.a, 0.25f, true, 0, true, true); }},
        {"hide",
         [](Scene& s) {
             // The setter hides b but files nothing undoable. The HideShowAction filed after it is
             // what undo and redo act on, so its layer id and flag must match the change for redo
             // to give back the after-picture.
             s.canvas->setLayerVisible(0, kUser, s.b, true, false, 0, true);
             HideShowAction r;
             r.set_layerid(s.b->id());
             r.set_ishide(true);
             fileUndoable(s.canvas, r);
         }},
        {"lockAlpha",
         [](Scene& s) {
             s.canvas->setLayerLockAlpha(0, kUser, 0, s.a, true, false, true);
             LockLayerAlphaAction r;
             r.set_layerid(s.a->id());
             r.set_islock(true);
             fileUndoable(s.canvas, r);
         }},
        {"flipLayer",
         [](Scene& s) { s.canvas->flipLayers(0, kUser, 0, true, s.b->id(), true, 0); }},
        {"flipAll", [](Scene& s) { s.canvas->flipLayers(0, kUser, 0, true, "", true, 1); }},
        {"clip",
         [](Scene& s) {
             // Changes c's clip state, one of the four rows whose clipsChange is true.
             s.canvas->setClipMask(0, kUser, 0, nullptr, nullptr, false, s.c, false, true, true);
         }},
        {"bgColor",
         [](Scene& s) { s.canvas->setBackgroundColor(0, kUser, 0, 0xFF336699u, true, true); }},
        {"bgVisible",
         [](Scene& s) {
             s.canvas->setBackgroundHidden(0, kUser, 0, true, false, true);
             ChangeBgVisibleAction r;
             r.set_isvisible(false);
             fileUndoable(s.canvas, r);
         }},
        {"canvasExtend", [](Scene& s) { changeCanvasSize(s, false); }},
        {"canvasResample", [](Scene& s) { changeCanvasSize(s, true); }},
    };
    return ops;
}

}  // namespace

// Qt Test object in which each private slot is a test and each _data slot supplies its rows. Every
// canvas is made under one temporary data home, set up once in initTestCase, while init() resets
// the paint cache before each test.
class TestCanvasUndo : public QObject {
    Q_OBJECT
    QTemporaryDir home_;
    // Handed to the registry by address and kept as a member, so it lives as long as the test
    // object does.
    Brush brush_;
    int folder_ = 0;

    // Makes a canvas kSide pixels square under home_. teamRoom is passed to the fixture as 1 or 0,
    // and markersAreFiledAndNumberedInARoom checks the result through inTeamRoom().
    std::unique_ptr<CoreFunctionWidget> makeCanvas(bool teamRoom = false) {
        return makeTestCanvas(home_, kSide, &folder_, teamRoom ? 1 : 0);
    }

private Q_SLOTS:
    // Runs once, before any canvas exists. The data home must be fresh, the user id set to kUser,
    // and member 0 given a brush before strokes are submitted.
    void initTestCase() {
        QVERIFY(home_.isValid());
        freshDataHome(home_);
        Setting::instance()->user.id = kUser;
        brush_.set_id("test-brush");
        brush_.set_alpha(100);
        brush_.set_width(10);
        BrushRegistry::instance()->setMemberBrush(0, &brush_);
    }

    // Runs before every test, clearing the paint caches and waiting for the writer so queued work
    // from the previous test cannot reach the new history.
    void init() {
        PaintCacheManager::clearAll(nullptr);
        settle();
    }

    void undoRedoGivesBackThePixels_data() {
        QTest::addColumn<QString>("op");
        QTest::addColumn<bool>("clipsChange");
        // QMap keys come back sorted, so the rows run in alphabetical order of operation name.
        for (const QString& op : operations().keys()) {
            // Only these four operations are expected to alter a surviving layer's clip fields.
            const bool clips = op == "delete" || op == "merge" || op == "reorder" || op == "clip";
            QTest::newRow(qPrintable(op)) << op << clips;
        }
    }

    // Twice round: the second undo reuses the after-state of the first and
    // the re-created layers carry what the first undo saved of them.
    void undoRedoGivesBackThePixels() {
        QFETCH(QString, op);
        QFETCH(bool, clipsChange);
        auto canvas = makeCanvas();
        QVERIFY(canvas);
        Scene scene = buildScene(canvas.get());
        const QStringList before = picture(canvas.get());
        const auto clipsBefore = clipsOf(canvas.get());
        operations()[op](scene);
        settle();
        const QStringList after = picture(canvas.get());
        // Stops an operation that changed nothing from passing the round trip trivially.
        QVERIFY(after != before);
        QCOMPARE(clipsChanged(clipsBefore, clipsOf(canvas.get())), clipsChange);
        // Each operation must leave exactly one entry on the undo list of the fresh history.
        QCOMPARE(local(canvas.get())->undo.size(), 1);
        // all keeps every entry, markers included. Each undo and redo adds one, so the two rounds
        // must add four.
        const int all = local(canvas.get())->all.size();
        for (int round = 0; round < 2; ++round) {
            QVERIFY(canvas->undo(0, true, false));
            settle();
            QCOMPARE(picture(canvas.get()), before);
            QVERIFY(canvas->redo(0, true, false));
            settle();
            QCOMPARE(picture(canvas.get()), after);
        }
        // The final redo moves the entry back, leaving the undo list with its single entry again.
        QCOMPARE(local(canvas.get())->undo.size(), 1);
        QCOMPARE(local(canvas.get())->all.size(), all + 4);
    }

    void recreatedLayerKeepsWhatUndoSaw_data() {
        QTest::addColumn<QString>("op");
        QTest::newRow("add") << "add";
        QTest::newRow("copy") << "copy";
    }

    // Name, visibility and locks changed after the add or copy (those
    // changes are not undoable) come back with the re-created layer, and the
    // entry keeps them for the draft and a later replay.
    void recreatedLayerKeepsWhatUndoSaw() {
        QFETCH(QString, op);
        auto canvas = makeCanvas();
        QVERIFY(canvas);
        Scene scene = buildScene(canvas.get());
        operations()[op](scene);
        settle();
        // The add or copy leaves the new layer current, so it is read back from member 0's current
        // layer.
        Layer* made = canvas->currentLayerOf(0);
        const std::string id = made->id();
        made->setName("kept");
        made->setVisible(false);
        made->setLock(true);
        // Inverting the lock, rather than setting it, makes the change visible whatever the new
        // layer's starting state.
        made->setLockAlpha(!made->isLockAlpha());
        const bool lockAlpha = made->isLockAlpha();
        QVERIFY(canvas->undo(0, true, false));
        // Undo removes the layer outright, so the redo must rebuild it from what the entry saved.
        QVERIFY(!canvas->compositor()->findLayer(0, id));
        settle();
        QVERIFY(canvas->redo(0, true, false));
        Layer* again = canvas->compositor()->findLayer(0, id);
        QVERIFY(again);
        QCOMPARE(again->name(), std::string("kept"));
        QVERIFY(!again->isVisible());
        QVERIFY(again->isLock());
        QCOMPARE(again->isLockAlpha(), lockAlpha);
        UnwrappedEntry unwrapped;
        // The entry on top of the undo list is unpacked to show that the late settings reached its
        // record as well as the live layer.
        QVERIFY(unwrapHistoryEntry(*local(canvas.get())->undo.last()->action(), &unwrapped));
        CanNotRedoInfos saved;
        if (op == "add") {
            AddLayerAction r;
            QVERIFY(unwrapped.record.UnpackTo(&r));
            saved = r.cannotredoinfos();
        } else {
            CopyLayerAction r;
            QVERIFY(unwrapped.record.UnpackTo(&r));
            saved = r.cannotredoinfos();
        }
        QCOMPARE(saved.name(), std::string("kept"));
        QVERIFY(!saved.visible());
        QCOMPARE(unwrapped.userId, kUser);
    }

    // The alpha lock is not undoable: locking or unlocking the lower layer
    // after a merge must not change what redoing the merge gives back.
    void mergeRedoKeepsWhatTheMergeGave_data() {
        QTest::addColumn<bool>("lockedAtMerge");
        QTest::newRow("locked after the merge") << false;
        QTest::newRow("unlocked after the merge") << true;
    }
    void mergeRedoKeepsWhatTheMergeGave() {
        QFETCH(bool, lockedAtMerge);
        auto canvas = makeCanvas();
        QVERIFY(canvas);
        Scene scene = buildScene(canvas.get());
        // b reaches past a's pixels; a plain lower layer keeps its alpha when locked.
        scene.a->setLockAlpha(lockedAtMerge);
        // Merges b down onto a while a still has the lock state chosen by the row.
        canvas->mergeLayerDown(0, kUser, 0, nullptr, false, scene.b, scene.a, 1, true, true);
        // Puts a in the opposite lock state before the undos. Each redo must still match the
        // picture taken right after the merge.
        canvas->setLayerLockAlpha(0, kUser, 0, scene.a, !lockedAtMerge, true, true);
        settle();
        const QStringList merged = picture(canvas.get());
        for (int round = 0; round < 2; ++round) {
            QVERIFY(canvas->undo(0, true, false));
            settle();
            QVERIFY(canvas->redo(0, true, false));
            settle();
            QCOMPARE(picture(canvas.get()), merged);
        }
    }

    // The second undo of a size change finds the first's files kept: a
    // layer's painted area that grew meanwhile (by a stroke since undone)
    // must not make the redo drop them.
    void canvasSizeUndoneTwiceKeepsItsFiles() {
        auto canvas = makeCanvas();
        QVERIFY(canvas);
        Scene scene = buildScene(canvas.get());
        changeCanvasSize(scene, false);
        settle();
        const QStringList resized = picture(canvas.get());
        QVERIFY(canvas->undo(0, true, false));
        settle();
        QVERIFY(canvas->redo(0, true, false));
        QCOMPARE(picture(canvas.get()), resized);
        // A stroke past the current layer's painted area, then undone.
        canvas->compositor()->setCurrentLayer(0, canvas->compositor()->layerAt(0, 2));
        paintStroke(scene);
        settle();
        QVERIFY(canvas->undo(0, true, false));
        settle();
        // Undoing the stroke must give back the resized picture and leave the size change on top
        // of the undo list.
        QCOMPARE(picture(canvas.get()), resized);
        // This is the second undo of the size change, the one that finds the files kept by the
        // first.
        QVERIFY(canvas->undo(0, true, false));
        settle();
        QVERIFY(canvas->redo(0, true, false));
        QCOMPARE(picture(canvas.get()), resized);
    }

    void backgroundColourUndoSignalsOnlyAChange() {
        auto canvas = makeCanvas();
        QVERIFY(canvas);
        buildScene(canvas.get());
        const QRgb old = canvas->backgroundColor();
        canvas->setBackgroundColor(0, kUser, 0, 0xFF336699u, true, true);
        // The spy is created after the recorded change, so it counts only the emissions from the
        // later steps.
        QSignalSpy spy(canvas.get(), &CoreFunctionWidget::bgColorChanged);
        QVERIFY(canvas->undo(0, true, false));
        QCOMPARE(spy.count(), 1);
        // The argument is compared as int, the same cast applied to old, because QRgb values with
        // a high alpha byte do not fit a positive int.
        QCOMPARE(spy.last().at(0).toInt(), int(old));
        QVERIFY(canvas->redo(0, true, false));
        QCOMPARE(spy.count(), 2);
        // Sets the colour back without a history entry; it still emits because the colour changes.
        canvas->setBackgroundColor(0, kUser, 0, old, false, false);
        QCOMPARE(spy.count(), 3);
        // The colour already equals what this undo restores, so no signal follows: the signal
        // fires only on an actual change.
        QVERIFY(canvas->undo(0, true, false));
        QCOMPARE(spy.count(), 3);
    }

    // With nothing filed, undo and redo both return true, add no markers and leave the picture as
    // it was.
    void emptyHistoryIsANoOp() {
        auto canvas = makeCanvas();
        QVERIFY(canvas);
        buildScene(canvas.get());
        const QStringList before = picture(canvas.get());
        QVERIFY(canvas->undo(0, true, false));
        QVERIFY(canvas->redo(0, true, false));
        QCOMPARE(local(canvas.get())->all.size(), 0);
        QCOMPARE(picture(canvas.get()), before);
    }

    void pendingWriteRefusesTheUsersStep() {
        auto canvas = makeCanvas();
        QVERIFY(canvas);
        Scene scene = buildScene(canvas.get());
        paintStroke(scene);
        settle();
        const QStringList painted = picture(canvas.get());
        MemberHistory* h = local(canvas.get());
        const int all = h->all.size();
        // The history hands out its pending-write counter; bumping it by hand simulates a write
        // still in flight.
        auto pending = canvas->history()->pendingWritesCounter();
        pending->fetch_add(1);
        // A user's undo is refused while the count is above zero, and every list and the picture
        // stay untouched.
        QVERIFY(!canvas->undo(0, true, false));
        QCOMPARE(h->undo.size(), 1);
        QCOMPARE(h->redo.size(), 0);
        QCOMPARE(h->all.size(), all);
        QCOMPARE(picture(canvas.get()), painted);
        // A replayed step does not wait for the writer.
        QVERIFY(canvas->undo(0, false, true));
        QCOMPARE(h->redo.size(), 1);
        // Released before settle, so the user's redo afterwards is accepted.
        pending->fetch_sub(1);
        settle();
        QVERIFY(canvas->redo(0, true, false));
        QCOMPARE(h->undo.size(), 1);
        QCOMPARE(picture(canvas.get()), painted);
    }

    // A replayed step is never refused, so it waits for the files it reads:
    // here the stroke's before-state is held up behind a slow write.
    void replayedStepWaitsForItsFiles() {
        auto canvas = makeCanvas();
        QVERIFY(canvas);
        Scene scene = buildScene(canvas.get());
        const QStringList before = picture(canvas.get());
        // Queues a 300 ms sleep on the writer first. The stroke's files wait behind it and are
        // still unwritten when the replayed undo starts.
        PaintDataHelper::instance()->executeRunnable(
            nullptr, new std::function<void()>([] { QThread::msleep(300); }));
        paintStroke(scene);
        const QStringList painted = picture(canvas.get());
        // No settle before this step: the replayed undo must wait for the stroke's files itself.
        QVERIFY(canvas->undo(0, false, true));
        QCOMPARE(picture(canvas.get()), before);
        QVERIFY(canvas->redo(0, false, true));
        QCOMPARE(picture(canvas.get()), painted);
    }

    void markersAreFiledAndNumberedInARoom_data() {
        QTest::addColumn<bool>("teamRoom");
        QTest::newRow("alone") << false;
        QTest::newRow("room") << true;
    }

    // Each undo or redo files a marker after the blend change. Its undoRedoMarker is 1 for undo
    // and 2 for redo, its rect is empty, it carries kUser, and its RedoUndoMsg has an undo flag
    // saying which step it was. A marker gets a transfer number above zero only in a team room.
    void markersAreFiledAndNumberedInARoom() {
        QFETCH(bool, teamRoom);
        auto canvas = makeCanvas(teamRoom);
        QVERIFY(canvas);
        QCOMPARE(canvas->inTeamRoom(), teamRoom);
        // Maps member 0 to kUser, the id the markers must carry.
        canvas->setRoomMemberUser(0, kUser);
        Scene scene = buildScene(canvas.get());
        QVERIFY(canvas->setLayerBlendMode(0, kUser, 0, scene.a, 2, true, true));
        MemberHistory* h = local(canvas.get());
        const int all = h->all.size();
        QVERIFY(canvas->undo(0, true, false));
        QVERIFY(canvas->redo(0, true, false));
        QCOMPARE(h->all.size(), all + 2);
        for (int i = 0; i < 2; ++i) {
            const ActionFragment* marker = h->all.at(all + i);
            QCOMPARE(marker->undoRedoMarker, i + 1);
            QVERIFY(marker->rect().isEmpty());
            QCOMPARE(marker->transferNumber > 0, teamRoom);
            UnwrappedEntry unwrapped;
            QVERIFY(unwrapHistoryEntry(*marker->action(), &unwrapped));
            QCOMPARE(unwrapped.userId, kUser);
            RedoUndoMsg msg;
            QVERIFY(unwrapped.record.UnpackTo(&msg));
            QCOMPARE(msg.undo(), i == 0);
        }
        // The markers are kept in all alone, never on the undo or fixed list.
        QVERIFY(!h->undo.contains(h->all.last()));
        QVERIFY(!h->fixed.contains(h->all.last()));
    }

    // A rename record is filed as undoable, and the picture afterwards is the same as before it.
    // The entry still moves between the lists and receives its markers, so the step acts on the
    // lists even when it changes no content.
    void recordWithoutHandlerStillMoves() {
        auto canvas = makeCanvas();
        QVERIFY(canvas);
        Scene scene = buildScene(canvas.get());
        ModifyLayerNameAct rename;
        rename.set_layerid(scene.a->id());
        rename.set_name("renamed");
        ActionFragment* entry = fileUndoable(canvas.get(), rename);
        const QStringList before = picture(canvas.get());
        MemberHistory* h = local(canvas.get());
        QVERIFY(canvas->undo(0, true, false));
        QCOMPARE(h->redo, QList<ActionFragment*>{entry});
        QCOMPARE(h->all.last()->undoRedoMarker, 1);
        QVERIFY(canvas->redo(0, true, false));
        QCOMPARE(h->undo, QList<ActionFragment*>{entry});
        QCOMPARE(h->all.last()->undoRedoMarker, 2);
        QCOMPARE(picture(canvas.get()), before);
    }

    // Undoing a fill requests recomposition of the whole canvas, while redo requests only the
    // entry's rectangle.
    void fillUndoRecomposesAllAndRedoItsRectangle() {
        auto canvas = makeCanvas();
        QVERIFY(canvas);
        Scene scene = buildScene(canvas.get());
        operations()["fill"](scene);
        settle();
        const IntRect filled = local(canvas.get())->undo.last()->rect();
        QVERIFY(!filled.isEmpty());
        // The fill must be smaller than the canvas, or the two requests could not be told apart.
        QVERIFY(filled != IntRect(0, 0, kSide, kSide));
        // pendingRect is a reference into member 0's paint state. Clearing it before each step
        // isolates the area that step requests.
        IntRect& pending = canvas->memberTable()->state(0)->pendingRect;
        pending = IntRect();
        QVERIFY(canvas->undo(0, true, false));
        QCOMPARE(pending, IntRect(0, 0, kSide, kSide));
        settle();
        pending = IntRect();
        QVERIFY(canvas->redo(0, true, false));
        QCOMPARE(pending, filled);
    }

    void paramsChangedOnlyForTheCurrentLayersParams_data() {
        QTest::addColumn<QString>("op");
        QTest::addColumn<int>("params");
        QTest::addColumn<int>("content");
        QTest::newRow("opacity") << "opacity" << 1 << 0;
        QTest::newRow("stroke") << "stroke" << 0 << 1;
    }

    // On undo, the current layer emits layerParamsChanged for a parameter change and
    // layerContentChanged for a pixel change. The rows give the expected count of each.
    void paramsChangedOnlyForTheCurrentLayersParams() {
        QFETCH(QString, op);
        QFETCH(int, params);
        QFETCH(int, content);
        auto canvas = makeCanvas();
        QVERIFY(canvas);
        Scene scene = buildScene(canvas.get());
        // Makes a current, so the opacity row, which acts on a, and the stroke row, which draws on
        // the current layer, both touch the spied layer.
        canvas->compositor()->setCurrentLayer(0, scene.a);
        operations()[op](scene);
        settle();
        Layer* current = canvas->currentLayerOf(0);
        QSignalSpy paramsSpy(current, &Layer::layerParamsChanged);
        QSignalSpy contentSpy(current, &Layer::layerContentChanged);
        QVERIFY(canvas->undo(0, true, false));
        QCOMPARE(paramsSpy.count(), params);
        QCOMPARE(contentSpy.count(), content);
        // A replayed step leaves the panels to the replay.
        settle();
        QVERIFY(canvas->redo(0, false, true));
        // A replayed redo adds no params signal; the count stays where the undo left it.
        QCOMPARE(paramsSpy.count(), params);
    }

    void unusableRecordChangesNothing_data() {
        QTest::addColumn<QString>("type");
        for (const char* t :
             {"DrawLine", "PaintPotAction", "FilterAction", "ClearLayerAction", "CopyLayerAction",
              "ChangeLayerBlendModelAction", "ChangeLayerOpacityAction", "HideShowAction",
              "LockLayerAlphaAction", "FlipAction", "ReorderLayerAction", "ChangeCanvasSize"}) {
            QTest::newRow(t) << QString::fromLatin1(t);
        }
    }

    // A record naming a layer the member does not have (or a move or size
    // it cannot take) still moves and gets its markers, and changes nothing.
    void unusableRecordChangesNothing() {
        QFETCH(QString, type);
        auto canvas = makeCanvas();
        QVERIFY(canvas);
        buildScene(canvas.get());
        // An id the test expects no layer of the fresh scene to carry.
        const std::string missing = "0d7e3f1c-6a52-4d0e-9b6f-5a1c2b3d4e5f";
        std::unique_ptr<google::protobuf::Message> record;
        if (type == "DrawLine") {
            auto* r = new DrawLine;
            r->set_layerid(missing);
            record.reset(r);
        } else if (type == "PaintPotAction") {
            auto* r = new PaintPotAction;
            r->set_layerid(missing);
            record.reset(r);
        } else if (type == "FilterAction") {
            auto* r = new FilterAction;
            r->set_layerid(missing);
            record.reset(r);
        } else if (type == "ClearLayerAction") {
            auto* r = new ClearLayerAction;
            r->set_layerid(missing);
            record.reset(r);
        } else if (type == "CopyLayerAction") {
            auto* r = new CopyLayerAction;
            r->set_layerid(missing);
            r->set_srclayerid(missing);
            record.reset(r);
        } else if (type == "ChangeLayerBlendModelAction") {
            auto* r = new ChangeLayerBlendModelAction;
            r->set_layerid(missing);
            r->set_dstblendmode(2);
            record.reset(r);
        } else if (type == "ChangeLayerOpacityAction") {
            auto* r = new ChangeLayerOpacityAction;
            r->set_layerid(missing);
            r->set_opacity(0.5f);
            record.reset(r);
        } else if (type == "HideShowAction") {
            auto* r = new HideShowAction;
            r->set_layerid(missing);
            record.reset(r);
        } else if (type == "LockLayerAlphaAction") {
            auto* r = new LockLayerAlphaAction;
            r->set_layerid(missing);
            r->set_islock(true);
            record.reset(r);
        } else if (type == "FlipAction") {
            auto* r = new FlipAction;
            r->set_layerid(missing);
            record.reset(r);
        } else if (type == "ChangeCanvasSize") {
            // Sizes no texture can hold, as a damaged draft may carry.
            auto* r = new ChangeCanvasSize;
            r->set_oldwidth(100000);
            r->set_oldheight(100000);
            r->set_newwidth(100000);
            r->set_newheight(100000);
            record.reset(r);
        } else {
            // Moves to index 7, past the layers the scene builds.
            auto* r = new ReorderLayerAction;
            r->set_srclayerindex(1);
            r->set_dstlayerindex(7);
            record.reset(r);
        }
        const IntRect rect(0, 0, 8, 8);
        // Filed with an 8x8 rect, so the steps have an area to act on.
        fileUndoable(canvas.get(), *record, &rect);
        const QStringList before = picture(canvas.get());
        const int all = local(canvas.get())->all.size();
        QVERIFY(canvas->undo(0, true, false));
        settle();
        QVERIFY(canvas->redo(0, true, false));
        QCOMPARE(picture(canvas.get()), before);
        // Undo and redo still add their two markers, and the entry ends back on the undo list.
        QCOMPARE(local(canvas.get())->all.size(), all + 2);
        QCOMPARE(local(canvas.get())->undo.size(), 1);
    }
};

int main(int argc, char** argv) {
    // As the program does: every GL context shares one group, so the
    // process-wide programs and views serve each canvas.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // QApplication is needed because the canvas is a widget, and the sharing attribute has to be
    // set before it is constructed.
    QApplication app(argc, argv);
    TestCanvasUndo test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_canvas_undo.moc"
