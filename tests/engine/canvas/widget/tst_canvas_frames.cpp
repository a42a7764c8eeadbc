// Animation frames on the canvas under Xvfb: the frame list operations, the
// layers a selected frame shows, the records they file, and the undo and redo
// of those records through the canvas's common history step.

#include <QApplication>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "engine/canvas/canvas_fixture.h"
#include "engine/canvas/compose/layer_compositor.h"
#include "engine/canvas/widget/core_function_widget.h"
#include "engine/canvas/widget/gl_context_guard.h"
#include "engine/history/action_fragment.h"
#include "engine/history/action_manager.h"
#include "engine/history/draft_data.h"
#include "engine/history/frame_list_model.h"
#include "engine/history/member_history.h"
#include "engine/history/paint_cache_manager.h"
#include "engine/history/paint_data_helper.h"
#include "engine/protobuf/DrawModel.pb.h"
#include "engine/protobuf/LayerAction.pb.h"
#include "engine/protobuf/history_entry.h"
#include "engine/render/layer.h"
#include "engine/render/vertex_array_pool.h"
#include "support/fresh_data_home.h"

namespace {

// A 16x16 canvas keeps the layers small; these tests look at visibility, not pixels.
constexpr int kSide = 16;
constexpr int kUser = 7;

// False when the entry is null, has no action, fails to unwrap, or holds a record of another kind
// than T.
template <typename T>
bool recordOf(const ActionFragment* entry, T* out) {
    UnwrappedEntry unwrapped;
    return entry && entry->action() && unwrapHistoryEntry(*entry->action(), &unwrapped) &&
           unwrapped.record.UnpackTo(out);
}

// "3 4" gives [3, 4]. Extra spaces are skipped, and a word that is not a number gives 0.
QList<int> idsOf(const QString& text) {
    QList<int> ids;
    for (const QString& id : text.split(' ', Qt::SkipEmptyParts)) {
        ids << id.toInt();
    }
    return ids;
}

QString opacityText(float opacity) {
    // Full opacity prints nothing, so "v" means visible at 1 and "v0.5" means visible at half.
    return opacity == 1.0f ? QString() : QString::number(double(opacity));
}

}  // namespace

class TestCanvasFrames : public QObject {
    Q_OBJECT
    QTemporaryDir home_;
    int folder_ = 0;
    // Shared by the helpers below. cleanup clears layers_ before resetting the canvas, because the
    // pointers point into it.
    std::unique_ptr<CoreFunctionWidget> canvas_;
    QList<Layer*> layers_;

    // A canvas with three visible layers and `frames` frames (ids 1...n,
    // frame k showing only layer (k - 1) mod 3), the last one selected and
    // shown. Nothing is recorded.
    bool makeCanvas(int frames, bool teamRoom = false) {
        // A team room is asked for with a room user limit of 1; ordinary canvases pass 0.
        canvas_ = makeTestCanvas(home_, kSide, &folder_, teamRoom ? 1 : 0);
        if (!canvas_) {
            return false;
        }
        layers_.clear();
        GlContextGuard guard(canvas_.get());
        for (int i = 0; i < 3; ++i) {
            layers_ << canvas_->compositor()->appendNewLayer(0, VertexArrayPool::instance(),
                                                             QString());
        }
        canvas_->compositor()->setCurrentLayer(0, layers_.last());
        // With 4 frames, frames 1 to 4 show layers 0, 1, 2 and 0: (k - 1) % 3. Each map holds one
        // visible entry at opacity 1.
        for (int k = 1; k <= frames; ++k) {
            VisLayerMap map;
            map[layers_.at((k - 1) % 3)->id()].set_visible(true);
            map[layers_.at((k - 1) % 3)->id()].set_opacity(1.0f);
            canvas_->frameList()->addFrame(k - 1, k, &map, true);
        }
        // Selecting the last frame applies its map to the layers.
        canvas_->setCurrentFrame(frames);
        return true;
    }

    FrameListModel* list() const { return canvas_->frameList(); }
    // The history of member 0, whose undo and redo lists hold the records the tests inspect.
    MemberHistory* local() const { return canvas_->history()->userRecord(0); }
    int selected() const { return list()->selFrameId(); }

    // "1 2 3": the frame ids in playing order.
    QString order() const {
        QStringList out;
        for (const GifFrameData& frame : list()->frames()) {
            out << QString::number(frame.id());
        }
        return out.join(' ');
    }

    // "v - v0.5": the layers as shown, bottom first.
    QString shown() const {
        QStringList out;
        for (Layer* layer : layers_) {
            out << QString(layer->isVisible() ? "v" : "-") + opacityText(layer->opacity());
        }
        return out.join(' ');
    }

    // "v . h0.5": what frame `id` lists per layer (. for no entry).
    QString frameMap(int id) const {
        const int index = list()->indexOf(id);
        if (index < 0) {
            return QStringLiteral("none");
        }
        const VisLayerMap& map = list()->frames().Get(index).allvislayersinfo();
        QStringList out;
        for (Layer* layer : layers_) {
            const auto it = map.find(layer->id());
            out << (it == map.end() ? QStringLiteral(".")
                                    : QString(it->second.visible() ? "v" : "h") +
                                          opacityText(it->second.opacity()));
        }
        return out.join(' ');
    }

    // What the layers show when frame `id` is applied.
    QString shownBy(int id) const {
        QStringList out;
        for (const QString& entry : frameMap(id).split(' ')) {
            out << (entry == QLatin1String(".")
                        ? QStringLiteral("-")
                        : (entry.startsWith('h') ? "-" : "v") + entry.mid(1));
        }
        return out.join(' ');
    }

    // QVERIFY returns only from these helpers, so a failed undo or redo lets the test go on to its
    // next check.
    void undo() { QVERIFY(canvas_->undo(0, false, false)); }
    void redo() { QVERIFY(canvas_->redo(0, false, false)); }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(home_.isValid());
        freshDataHome(home_);
    }

    void init() {
        // A clean cache and idle saver per test keep one test's files out of the next.
        PaintCacheManager::clearAll(nullptr);
        PaintDataHelper::instance()->waitForIdle();
    }

    void cleanup() {
        layers_.clear();
        canvas_.reset();
    }

    // A new frame without a source keeps the current layers; hidden layers
    // at full opacity get no entry.
    void addFrameFromTheLayers() {
        QVERIFY(makeCanvas(0));
        // Layer 1 is hidden at full opacity and gets no entry. Layer 2 is hidden at 0.5 and is
        // kept as "h0.5".
        layers_[1]->setVisible(false);
        layers_[2]->setVisible(false);
        layers_[2]->setOpacity(0.5f);
        QCOMPARE(canvas_->addFrame(0, -1, -1, nullptr, true, true), 1);
        QCOMPARE(frameMap(1), QStringLiteral("v . h0.5"));
        QCOMPARE(selected(), 1);
        AddFrameAction add;
        QVERIFY(recordOf(local()->undo.last(), &add));
        QCOMPARE(add.frameid(), 1);
        // A frame made from the layers has no source frame, so srcframeid is 0.
        QCOMPARE(add.srcframeid(), 0);
        QVERIFY(add.bgvisible());

        // From the selected frame: a copy of its map, right after it.
        QCOMPARE(canvas_->addFrame(0, -1, -1, nullptr, false, false), 2);
        QCOMPARE(frameMap(2), frameMap(1));
        QCOMPARE(local()->undo.size(), 1);
        // A recorded id in use, or no id, adds nothing.
        QTest::ignoreMessage(QtWarningMsg,
                             "CoreFunctionWidget: a frame id in use or no id was refused");
        // Id 2 is already taken and id 0 is no id; both are refused with the warning, return 0 and
        // leave the list alone.
        QCOMPARE(canvas_->addFrame(0, 1, 2, nullptr, true, false), 0);
        QTest::ignoreMessage(QtWarningMsg,
                             "CoreFunctionWidget: a frame id in use or no id was refused");
        QCOMPARE(canvas_->addFrame(0, 1, 0, nullptr, true, false), 0);
        QCOMPARE(order(), QStringLiteral("1 2"));
        QCOMPARE(selected(), 2);
    }

    void openingTheViewCreatesTheFirstFrame() {
        QVERIFY(makeCanvas(0));
        FrameListModel::AnimationOps* ops = list()->callbacks();
        // Callback 0 opens the frame view; the list of callbacks must exist and hold it.
        QVERIFY(ops && (*ops)[0]);
        (*ops)[0]();
        QCOMPARE(order(), QStringLiteral("1"));
        QVERIFY(canvas_->draftData()->workDrawData()->gifmakeopen());
        QCOMPARE(local()->undo.size(), 1);
        (*ops)[0]();
        QCOMPARE(order(), QStringLiteral("1"));
        (*ops)[8]();
        QVERIFY(!canvas_->draftData()->workDrawData()->gifmakeopen());
    }

    void selectingAFrameShowsIt() {
        QVERIFY(makeCanvas(3));
        QCOMPARE(shown(), shownBy(3));
        canvas_->setCurrentFrame(1);
        QCOMPARE(selected(), 1);
        QCOMPARE(shown(), QStringLiteral("v - -"));
        QVERIFY(canvas_->isOtherFrame(2));
        QVERIFY(!canvas_->isOtherFrame(1));
        // An id not in the list leaves the selection as it was.
        canvas_->setCurrentFrame(9);  // not in the list
        QCOMPARE(selected(), 1);
    }

    // Deleting one frame, then its undo and redo.
    void deleteFrame_data() {
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("after");
        QTest::addColumn<int>("selectedAfter");
        QTest::addColumn<int>("recordedSource");
        // After a delete the next frame is selected when the first one goes, and the previous
        // frame otherwise. The recorded source is the frame before, 0 for the first, and -1 marks
        // that nothing is recorded.
        QTest::newRow("first") << 1 << "2 3" << 2 << 0;
        QTest::newRow("middle") << 2 << "1 3" << 1 << 1;
        QTest::newRow("last") << 3 << "1 2" << 2 << 2;
        QTest::newRow("not in the list") << 9 << "1 2 3" << 3 << -1;
    }
    void deleteFrame() {
        QFETCH(int, id);
        QFETCH(QString, after);
        QFETCH(int, selectedAfter);
        QFETCH(int, recordedSource);
        QVERIFY(makeCanvas(3));
        canvas_->setCurrentFrame(id);
        // Kept so the undo can be checked to restore the deleted frame's own map.
        const QString before = frameMap(id);
        canvas_->deleteFrame(0, id, true, true);
        QCOMPARE(order(), after);
        QCOMPARE(selected(), selectedAfter);
        QCOMPARE(shown(), shownBy(selectedAfter));
        if (recordedSource < 0) {
            QVERIFY(local()->undo.isEmpty());
            return;
        }
        DeleteFrameAction del;
        QVERIFY(recordOf(local()->undo.last(), &del));
        QCOMPARE(del.frameid(), id);
        QCOMPARE(del.srcframeid(), recordedSource);

        // Undo puts it back where it was, with its map, and shows it.
        undo();
        QCOMPARE(order(), QStringLiteral("1 2 3"));
        QCOMPARE(selected(), id);
        QCOMPARE(frameMap(id), before);
        QCOMPARE(shown(), shownBy(id));
        redo();
        QCOMPARE(order(), after);
        QCOMPARE(selected(), selectedAfter);
        QCOMPARE(shown(), shownBy(selectedAfter));
    }

    // Deleting several frames of [1 2 3 4] (4 selected), then undo and redo.
    void deleteFrames_data() {
        QTest::addColumn<QString>("ids");
        QTest::addColumn<QString>("after");
        QTest::addColumn<int>("selectedAfter");
        QTest::addColumn<QString>("removed");  // the records, in removal order
        QTest::addColumn<QString>("sources");
        QTest::addColumn<int>("selectedAfterRedo");
        QTest::newRow("the two last") << "3 4"
                                      << "1 2" << 2 << "4 3"
                                      << "3 2" << 2;
        QTest::newRow("first and third") << "1 3"
                                         << "2 4" << 2 << "3 1"
                                         << "2 0" << 2;
        // The redo removes the first record's frame last, and shows what
        // that removal selects.
        QTest::newRow("apart") << "2 4"
                               << "1 3" << 1 << "4 2"
                               << "3 1" << 3;
        // Id 9 is not in the list; it is skipped and only 2 is recorded.
        QTest::newRow("unknown id skipped") << "2 9"
                                            << "1 3 4" << 1 << "2"
                                            << "1" << 1;
    }
    void deleteFrames() {
        QFETCH(QString, ids);
        QFETCH(QString, after);
        QFETCH(int, selectedAfter);
        QFETCH(QString, removed);
        QFETCH(QString, sources);
        QFETCH(int, selectedAfterRedo);
        QVERIFY(makeCanvas(4));
        canvas_->deleteFrames(0, -1, idsOf(ids), true);
        QCOMPARE(order(), after);
        QCOMPARE(selected(), selectedAfter);
        QCOMPARE(shown(), shownBy(selectedAfter));
        DeleteFrameActions dels;
        QVERIFY(recordOf(local()->undo.last(), &dels));
        // The record keeps the frame selected before the deletion, which undo selects again.
        QCOMPARE(dels.selframeid(), 4);
        QStringList frameIds, sourceIds;
        for (const DeleteFrameAction& del : dels.delframeacts()) {
            frameIds << QString::number(del.frameid());
            sourceIds << QString::number(del.srcframeid());
        }
        QCOMPARE(frameIds.join(' '), removed);
        QCOMPARE(sourceIds.join(' '), sources);

        undo();
        QCOMPARE(order(), QStringLiteral("1 2 3 4"));
        QCOMPARE(selected(), 4);
        QCOMPARE(shown(), shownBy(4));
        for (int id = 1; id <= 4; ++id) {
            // After undo, frame id again shows only layer (id - 1) % 3, as makeCanvas built it.
            QStringList map{".", ".", "."};
            map[(id - 1) % 3] = QStringLiteral("v");
            QCOMPARE(frameMap(id), map.join(' '));
        }
        redo();
        QCOMPARE(order(), after);
        QCOMPARE(selected(), selectedAfterRedo);
        QCOMPARE(shown(), shownBy(selectedAfterRedo));
    }

    void deleteFramesShowsTheGivenFrame() {
        QVERIFY(makeCanvas(4));
        // Frame 4 is selected and shown afterwards, and with the last argument false nothing is
        // filed.
        canvas_->deleteFrames(0, 4, {2, 3}, false);
        QCOMPARE(order(), QStringLiteral("1 4"));
        QCOMPARE(selected(), 4);
        QCOMPARE(shown(), shownBy(4));
        QVERIFY(local()->undo.isEmpty());
        // Nothing listed is in the list: nothing changes.
        QSignalSpy spy(canvas_.get(), &CoreFunctionWidget::notifyGifMakeViewDataSetChanged);
        // A list with no known id changes nothing: no signal to the frame view and no record.
        canvas_->deleteFrames(0, -1, {7}, true);
        QCOMPARE(spy.count(), 0);
        QVERIFY(local()->undo.isEmpty());
    }

    void moveFrame_data() {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<QString>("after");
        QTest::addColumn<bool>("recorded");
        QTest::newRow("first to last") << 0 << 2 << "2 3 1" << true;
        QTest::newRow("last to first") << 2 << 0 << "3 1 2" << true;
        // Equal indexes are a no-op that files nothing and warns of nothing. An index outside 0..2
        // is refused with a warning.
        QTest::newRow("equal") << 1 << 1 << "1 2 3" << false;
        QTest::newRow("outside the list") << 0 << 3 << "1 2 3" << false;
        QTest::newRow("negative") << -1 << 0 << "1 2 3" << false;
    }
    void moveFrame() {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(QString, after);
        QFETCH(bool, recorded);
        QVERIFY(makeCanvas(3));
        // The warning is expected only for indexes that differ and fall outside the three frames.
        if (from != to) {
            const bool inside = from >= 0 && from < 3 && to >= 0 && to < 3;
            if (!inside) {
                QTest::ignoreMessage(QtWarningMsg,
                                     "CoreFunctionWidget: a frame index outside the list was "
                                     "refused");
            }
        }
        canvas_->reorderFrame(0, from, to, false, true);
        QCOMPARE(order(), after);
        // Selection follows the frame id, so id 3 stays selected wherever it moves.
        QCOMPARE(selected(), 3);
        QCOMPARE(local()->undo.size(), recorded ? 1 : 0);
        if (!recorded) {
            return;
        }
        ReorderFrameAction reorder;
        QVERIFY(recordOf(local()->undo.last(), &reorder));
        QCOMPARE(reorder.srcindex(), from);
        QCOMPARE(reorder.dstindex(), to);
        undo();
        QCOMPARE(order(), QStringLiteral("1 2 3"));
        redo();
        QCOMPARE(order(), after);
        QCOMPARE(selected(), 3);
    }

    // A reorder record with equal indexes moves nothing, yet the frame view
    // still hears of it.
    void reorderUndoWithEqualIndexesTellsTheView() {
        QVERIFY(makeCanvas(3));
        // Files the reorder record directly through the history, bypassing the frame list.
        canvas_->history()->recordReorderFrame(0, canvas_->draftData(), 1, 1);
        QSignalSpy spy(canvas_.get(), &CoreFunctionWidget::notifyGifMakeViewDataSetChanged);
        undo();
        QCOMPARE(order(), QStringLiteral("1 2 3"));
        QCOMPARE(spy.count(), 1);
        // The signal's three arguments are compared as they arrive: false, true, false.
        QCOMPARE(spy.at(0), (QList<QVariant>{false, true, false}));
    }

    void pasteFrames() {
        QVERIFY(makeCanvas(3));
        // Nothing has been copied yet, so pasting changes nothing.
        canvas_->pasteFrames(0, 2, nullptr, true, true);  // nothing copied
        QCOMPARE(order(), QStringLiteral("1 2 3"));
        canvas_->copyFrames({});
        QVERIFY(canvas_->copiedFrames().isEmpty());

        canvas_->copyFrames({1, 3});
        // The copies get the next free ids, 4 and 5, and go right after frame 2; the last pasted
        // frame is selected and its map matches frame 3.
        canvas_->pasteFrames(0, 2, nullptr, true, true);
        QCOMPARE(order(), QStringLiteral("1 2 4 5 3"));
        QCOMPARE(selected(), 5);
        QCOMPARE(frameMap(4), frameMap(1));
        QCOMPARE(frameMap(5), frameMap(3));
        QCOMPARE(shown(), shownBy(3));
        CopyFramesAction copy;
        QVERIFY(recordOf(local()->undo.last(), &copy));
        QCOMPARE(copy.frames_size(), 2);
        QCOMPARE(copy.frames(1).frameid(), 5);
        // The record's source is the frame the paste followed, which undo selects.
        QCOMPARE(copy.srcframeid(), 2);

        // Undo removes the pasted frames and shows the frame they followed;
        // redo brings back the same frames, whatever the clipboard holds now.
        list()->setFrameVisibility(4, list()->frames().Get(1).allvislayersinfo());
        const QString map4 = frameMap(4);
        undo();
        QCOMPARE(order(), QStringLiteral("1 2 3"));
        QCOMPARE(selected(), 2);
        QCOMPARE(shown(), shownBy(2));
        // The clipboard changes before the redo, and the redo must ignore it.
        canvas_->copyFrames({2});
        redo();
        QCOMPARE(order(), QStringLiteral("1 2 4 5 3"));
        QCOMPARE(frameMap(4), map4);
        QCOMPARE(frameMap(5), frameMap(3));
        QCOMPARE(selected(), 5);
    }

    void pasteSkipsFramesDeletedSince() {
        QVERIFY(makeCanvas(3));
        canvas_->copyFrames({1, 3});
        canvas_->deleteFrame(0, 3, true, false);
        canvas_->pasteFrames(0, 2, nullptr, true, true);
        // The copy of frame 3 is skipped because frame 3 was deleted. Id 3 is free again, so the
        // copy of frame 1 takes it.
        QCOMPARE(order(), QStringLiteral("1 2 3"));  // the copy of 1 took id 3
        QCOMPARE(frameMap(3), frameMap(1));
    }

    // Undo of a paste takes out exactly the pasted frames that still exist.
    void undoOfAPasteRemovesOnlyThePastedFrames() {
        QVERIFY(makeCanvas(3));
        canvas_->copyFrames({1, 2});
        canvas_->pasteFrames(0, 3, nullptr, true, true);
        QCOMPARE(order(), QStringLiteral("1 2 3 4 5"));
        canvas_->deleteFrame(0, 4, true, false);
        // Frame 4 is gone and frame 6 was added after the paste; neither is a pasted frame that
        // still exists.
        canvas_->addFrame(0, 1, 6, nullptr, true, false);
        QCOMPARE(order(), QStringLiteral("1 6 2 3 5"));
        undo();
        // Only frame 5 is removed, and frame 3, the frame the paste followed, is selected.
        QCOMPARE(order(), QStringLiteral("1 6 2 3"));
        QCOMPARE(selected(), 3);
    }

    void layersToFrames() {
        QVERIFY(makeCanvas(1));
        layers_[1]->setOpacity(0.5f);
        layers_[2]->setVisible(false);
        layers_[2]->setOpacity(0.25f);
        // One new frame per layer follows frame 1, each showing only its layer at its opacity. The
        // hidden layer 2 comes out visible at 0.25, and frame 1 stays selected.
        canvas_->layersToFrames(0, 1, nullptr, true);
        QCOMPARE(order(), QStringLiteral("1 2 3 4"));
        QCOMPARE(selected(), 1);
        QCOMPARE(frameMap(2), QStringLiteral("v . ."));
        QCOMPARE(frameMap(3), QStringLiteral(". v0.5 ."));
        QCOMPARE(frameMap(4), QStringLiteral(". . v0.25"));
        LayerToFrameAction record;
        QVERIFY(recordOf(local()->undo.last(), &record));
        QCOMPARE(record.srcframeid(), 1);
        QCOMPARE(record.frames_size(), 3);
        // Each new frame's source is the frame before it: the third new frame, id 4, follows frame
        // 3.
        QCOMPARE(record.frames(2).srcframeid(), 3);

        // The undo keeps the frames as they are then; the redo brings them
        // back so.
        canvas_->setCurrentFrame(3);
        // With frame 3 selected, the visibility change is written into frame 3's map, which then
        // lists layer 0 as visible.
        canvas_->setLayerVisible(0, kUser, layers_[0], false, false, 3, false);
        QCOMPARE(frameMap(3), QStringLiteral("v v0.5 ."));
        undo();
        QCOMPARE(order(), QStringLiteral("1"));
        QCOMPARE(selected(), 1);
        QCOMPARE(shown(), shownBy(1));
        redo();
        QCOMPARE(order(), QStringLiteral("1 2 3 4"));
        QCOMPARE(frameMap(3), QStringLiteral("v v0.5 ."));
        QCOMPARE(frameMap(4), QStringLiteral(". . v0.25"));
    }

    void layerVisibleInAllFrames_data() {
        QTest::addColumn<bool>("visible");
        QTest::addColumn<QString>("changed");
        QTest::addColumn<QString>("maps");  // layer 0 in frames 1, 2, 3
        // Showing changes frames 2 (hidden at 0.5) and 3 (no entry), and frame 2 keeps its 0.5.
        // Hiding changes only frame 1, and frame 3 keeps no entry.
        QTest::newRow("shown") << true << "2 3"
                               << "v v0.5 v";
        QTest::newRow("hidden") << false << "1"
                                << "h h0.5 .";
    }
    void layerVisibleInAllFrames() {
        QFETCH(bool, visible);
        QFETCH(QString, changed);
        QFETCH(QString, maps);
        QVERIFY(makeCanvas(3));
        // Layer 0: visible in frame 1, hidden at 0.5 in frame 2, absent in 3.
        VisLayerMap hidden;
        // The entry sets only the opacity, so it lists layer 0 as hidden at 0.5.
        hidden[layers_[0]->id()].set_opacity(0.5f);
        list()->setFrameVisibility(2, hidden);
        // Layer 0's field from each of frames 1, 2 and 3, for example "v h0.5 .".
        auto layer0 = [this] {
            QStringList out;
            for (int id = 1; id <= 3; ++id) {
                out << frameMap(id).section(' ', 0, 0);
            }
            return out.join(' ');
        };
        const QString before = layer0();
        canvas_->setLayerVisibleInAllFrames(0, layers_[0]->id(), visible, true);
        QCOMPARE(layer0(), maps);
        // Frame 3 stays selected and the layers show its new map.
        QCOMPARE(shown(), shownBy(3));
        LayerVisibleInAllFramesAction record;
        QVERIFY(recordOf(local()->undo.last(), &record));
        QCOMPARE(QList<int>(record.frameids().begin(), record.frameids().end()), idsOf(changed));

        // Undo gives the noted frames the other visibility: each shows
        // what it showed before.
        undo();
        for (int id = 1; id <= 3; ++id) {
            // After undo each frame shows layer 0 as it did before, with frame 2 keeping its 0.5
            // opacity.
            QCOMPARE(shownBy(id).section(' ', 0, 0),
                     (before.section(' ', id - 1, id - 1).startsWith('v') ? "v" : "-") +
                         QString(id == 2 ? "0.5" : ""));
        }
        redo();
        QCOMPARE(layer0(), maps);
    }

    // Undo of an added frame removes it and selects its source; redo brings
    // it back with its id and the visibility it had at the undo.
    void undoAndRedoOfAnAddedFrame() {
        QVERIFY(makeCanvas(2));
        canvas_->setCurrentFrame(1);
        // Made from the selected frame 1, the new frame takes id 3 and goes right after frame 1.
        QCOMPARE(canvas_->addFrame(0, -1, -1, nullptr, true, true), 3);
        QCOMPARE(order(), QStringLiteral("1 3 2"));
        // Show layer 2 too while frame 3 is selected: the frame keeps it.
        canvas_->setLayerVisible(0, kUser, layers_[2], false, false, 3, false);
        QCOMPARE(frameMap(3), QStringLiteral("v . v"));
        undo();
        QCOMPARE(order(), QStringLiteral("1 2"));
        QCOMPARE(selected(), 1);
        QCOMPARE(shown(), QStringLiteral("v - -"));
        AddFrameAction add;
        QVERIFY(recordOf(local()->redo.last(), &add));
        // The redo record holds the map as it was at the undo, with its two entries.
        QCOMPARE(add.vislayersinfo().size(), 2);
        redo();
        QCOMPARE(order(), QStringLiteral("1 3 2"));
        QCOMPARE(selected(), 3);
        QCOMPARE(frameMap(3), QStringLiteral("v . v"));
        QCOMPARE(shown(), QStringLiteral("v - v"));
        // Frame 3 is selected after the redo, so frame 1 counts as another frame.
        QVERIFY(canvas_->isOtherFrame(1));
    }

    // In a team room the frames are kept but never shown on the layers.
    void teamRoomNeverAppliesFrames() {
        QVERIFY(makeCanvas(0, true));
        QVERIFY(canvas_->inTeamRoom());
        layers_[1]->setVisible(false);
        layers_[1]->setOpacity(0.5f);
        const QString layers = shown();
        VisLayerMap none;
        canvas_->addFrame(0, -1, 1, &none, true, true);
        // This adds frame 2, since id 1 is taken. The delete of frame 1 and the visibility change
        // follow, each filed.
        canvas_->addFrame(0, -1, -1, &none, true, true);
        canvas_->setCurrentFrame(1);
        QCOMPARE(selected(), 1);
        // In a team room no frame counts as another frame, not even an unselected one.
        QVERIFY(!canvas_->isOtherFrame(2));
        canvas_->deleteFrame(0, 1, true, true);
        canvas_->setLayerVisibleInAllFrames(0, layers_[0]->id(), false, true);
        QCOMPARE(shown(), layers);
        for (int i = 0; i < 3; ++i) {
            // Three undos revert the visibility change, the delete and the second add, leaving
            // frame 1; the layers never change along the way.
            QVERIFY(canvas_->undo(0, false, true));
            QCOMPARE(shown(), layers);
        }
        QCOMPARE(order(), QStringLiteral("1"));
        for (int i = 0; i < 3; ++i) {
            QVERIFY(canvas_->redo(0, false, true));
            QCOMPARE(shown(), layers);
        }
        // Redoing the add and the delete leaves only frame 2.
        QCOMPARE(order(), QStringLiteral("2"));
    }
};

int main(int argc, char** argv) {
    // As the program does: every GL context shares one group, so the
    // process-wide programs and views serve each canvas.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    TestCanvasFrames test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_canvas_frames.moc"
