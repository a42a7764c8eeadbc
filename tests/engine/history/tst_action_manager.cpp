/*
 * Checks ActionManager's bookkeeping of history entries. It covers rising numbers; per-member
 * undo, redo, fixed, all and transfer lists; the local selection lists; and the removal of data
 * files and photos that dropped entries leave in the history cache. Each test builds its own
 * manager and a fresh draft folder inside one scratch home, set up once in initTestCase. Cleanup
 * waits for PaintDataHelper's background work, so nothing one test queued lands in the next.
 * Runnables that block on a semaphore hold that work back, so tests can check ordering against
 * queued writes.
 */
#include <google/protobuf/any.pb.h>

#include <QDir>
#include <QFile>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QtTest>

#include "engine/history/action_fragment.h"
#include "engine/history/action_manager.h"
#include "engine/history/member_history.h"
#include "engine/history/paint_cache_manager.h"
#include "engine/history/paint_data_helper.h"
#include "engine/protobuf/DrawModel.pb.h"
#include "engine/protobuf/LayerAction.pb.h"
#include "engine/protobuf/history_entry.h"
#include "history_fixture.h"

namespace {

// A DrawLine carrying only a layer id; the tests use the id as a label, for example to recover
// order in takeActionsInOrderMerges.
DrawLine stroke(const char* layerId) {
    DrawLine line;
    line.set_layerid(layerId);
    return line;
}

// Entry numbers of a list, so that lists compare as plain integers such as {1, 4}.
QList<int> numbers(const QList<ActionFragment*>& entries) {
    QList<int> out;
    for (const ActionFragment* e : entries) {
        out << e->number();
    }
    return out;
}

}  // namespace

// The home directory lives for the whole run, while draft_ is replaced for each test slot.
class TstActionManager : public QObject {
    Q_OBJECT
    QTemporaryDir home_;
    std::unique_ptr<DraftData> draft_;

    // Entries' data files sit directly in the history cache folder, so tests build their paths
    // here.
    QString cachePath(const QString& name) const { return QDir(historyCachePath()).filePath(name); }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(home_.isValid());
        // Runs first, so that historyCachePath, checked next, points inside home_.
        useScratchHomes(home_);
        QVERIFY(!historyCachePath().isEmpty());
    }
    void init() {
        // A unique folder name per test keeps drafts apart within the shared home.
        draft_ = scratchDraft(home_, QUuid::createUuid().toString(QUuid::WithoutBraces));
    }
    void cleanup() {
        // Waiting first leaves no background work from this test running when the draft is
        // released.
        PaintDataHelper::instance()->waitForIdle();
        draft_.reset();
    }

    // Numbers start at 1 and keep rising across members and across clearing.
    void numbersRiseAcrossMembersAndClearing() {
        ActionManager m(false, 0);
        // Member keys 0 and 5 draw from one counter, so the recordBgColor entry that follows gets
        // 3.
        QCOMPARE(m.addPaintAction(0, 1, 0, draft_.get(), stroke("a"), nullptr, false)->number(), 1);
        QCOMPARE(m.addPaintAction(5, 2, 0, draft_.get(), stroke("b"), nullptr, false)->number(), 2);
        QCOMPARE(m.recordBgColor(0, 1, 0, draft_.get(), 1, 2, false)->number(), 3);
        // The counter survives clearAll, so the next entry is 4, not 1, and counter() reports that
        // last number.
        m.clearAll(historyCacheDir(), draft_->makePhotosPath(), true);
        QVERIFY(m.findUserRecord(0)->all.isEmpty());
        QCOMPARE(m.addPaintAction(0, 1, 0, draft_.get(), stroke("a"), nullptr, false)->number(), 4);
        QCOMPARE(m.counter(), 4);
    }

    // An entry for a member without a history is filed under a new one.
    void unknownMemberGetsARecord() {
        ActionManager m(false, 0);
        // Queries on the unknown key 9 answer null or false without creating a record.
        QVERIFY(!m.findUserRecord(9));
        QVERIFY(!m.canUndoUser(9));
        QVERIFY(!m.takeUndoUser(9));
        // Adding creates the record, with the entry in both its undo list and its all list.
        ActionFragment* e = m.addPaintAction(9, 1, 0, draft_.get(), stroke("a"), nullptr, false);
        QVERIFY(m.findUserRecord(9));
        QCOMPARE(m.findUserRecord(9)->undo, QList<ActionFragment*>{e});
        QCOMPARE(m.findUserRecord(9)->all, QList<ActionFragment*>{e});
    }

    // A new undoable entry drops the undone ones: their data files and
    // photos go, the entries stay in `all` until trimmed.
    void newEntryRemovesRedoFilesAndPhotos() {
        ActionManager m(false, 0);
        // The same pointer is read again after later adds, so adding entries does not replace the
        // record.
        MemberHistory* member = m.userRecord(0);
        ActionFragment* a = m.addPaintAction(0, 1, 0, draft_.get(), stroke("a"), nullptr, false);
        ActionFragment* b = m.addPaintAction(0, 1, 0, draft_.get(), stroke("b"), nullptr, false);
        ActionFragment* c = m.addPaintAction(0, 1, 0, draft_.get(), stroke("c"), nullptr, false);
        // One extra data file gives b a third name besides its data and old data files; b's three
        // files and c's one make the four that must go.
        b->setDataFileCount(1);
        const QString photo = QDir(draft_->makePhotosPath()).filePath(c->photoId());
        for (const QString& name : {a->dataFileName(), b->dataFileName(), b->oldDataFileName(),
                                    b->dataFileNames().first(), c->dataFileName()}) {
            QVERIFY(writeBytes(cachePath(name), 16));
            // The files are written directly, so the cache byte total is raised by hand; the drop
            // must then subtract 4 × 16 = 64.
            addHistoryCacheBytes(16);
        }
        QVERIFY(writeBytes(photo, 3));
        const qint64 before = historyCacheBytes();

        // Undo takes the newest entry first, so redo ends up holding c then b, numbered 3 and 2.
        QCOMPARE(m.takeUndoUser(0), c);
        QCOMPARE(m.takeUndoUser(0), b);
        QCOMPARE(numbers(member->redo), (QList<int>{3, 2}));
        // d gets number 4; adding it empties redo, deletes b's and c's files and c's photo, and
        // leaves a's file.
        m.addPaintAction(0, 1, 0, draft_.get(), stroke("d"), nullptr, false);

        QVERIFY(member->redo.isEmpty());
        QCOMPARE(numbers(member->undo), (QList<int>{1, 4}));
        QCOMPARE(numbers(member->all), (QList<int>{1, 2, 3, 4}));
        QVERIFY(QFile::exists(cachePath(a->dataFileName())));
        for (const QString& name : {b->dataFileName(), b->oldDataFileName(),
                                    b->dataFileNames().first(), c->dataFileName()}) {
            QVERIFY2(!QFile::exists(cachePath(name)), qPrintable(name));
        }
        QVERIFY(!QFile::exists(photo));
        QCOMPARE(historyCacheBytes(), before - 4 * 16);
    }

    // While a write is queued, the removal of dropped files waits behind it,
    // so the write cannot bring a dropped file back.
    void removalWaitsForQueuedWrites() {
        ActionManager m(false, 0);
        ActionFragment* a = m.addPaintAction(0, 1, 0, draft_.get(), stroke("a"), nullptr, false);
        QSemaphore gate;
        PaintDataHelper::instance()->executeRunnable(
            &m, new std::function<void()>([&gate] { gate.acquire(); }));
        std::unique_ptr<unsigned char[]> pixels(new unsigned char[64]());
        PaintDataHelper::instance()->saveDataAsync(a, &m, cachePath(a->oldDataFileName()),
                                                   std::move(pixels), 64, 0, true);
        // The blocking runnable and the save both count as pending for m.
        QCOMPARE(m.pendingWrites(), 2);
        QCOMPARE(m.takeUndoUser(0), a);
        m.addPaintAction(0, 1, 0, draft_.get(), stroke("b"), nullptr, false);
        // Dropping a queues the removal of its files as a third pending job instead of deleting
        // them at once.
        QCOMPARE(m.pendingWrites(), 3);
        gate.release();
        PaintDataHelper::instance()->waitForIdle();
        QCOMPARE(m.pendingWrites(), 0);
        // Had the removal run before the save, the save would have recreated a's old data file.
        QVERIFY(!QFile::exists(cachePath(a->oldDataFileName())));
    }

    // Non-undoable entries are fixed; markers go to `all` only, and in a
    // room the local member's numbered ones (markers included) get transfer
    // numbers, others never.
    void fixedMarkersAndTransferNumbers() {
        // In a room with local member key 3, only member 3's entries are given transfer numbers.
        ActionManager m(true, 3);
        auto* work = draft_->workDrawData();
        // Transfer numbers continue from the draft's mark: 10 gives 11, 12 and 13, and the mark
        // ends at 13.
        work->set_transfermarknumber(10);
        ActionFragment* hide = m.recordBgVisible(3, 1, 0, draft_.get(), false, true);
        ActionFragment* line = m.addPaintAction(3, 1, 0, draft_.get(), stroke("a"), nullptr, true);
        ActionFragment* undo = m.recordUndoRedoMarker(3, 1, 0, draft_.get(), true, true);
        // Passed false as its last argument, the redo marker gets marker value 2 but no transfer
        // number.
        ActionFragment* redo = m.recordUndoRedoMarker(3, 1, 0, draft_.get(), false, false);
        // Member 4 is not the local member, so its entry gets no transfer number despite the flag.
        ActionFragment* other = m.addPaintAction(4, 2, 0, draft_.get(), stroke("b"), nullptr, true);
        ActionFragment* frame = m.recordAddFrame(3, draft_.get(), 1, 0, true);
        ActionFragment* name = m.recordLayerName(3, 1, 0, draft_.get(), "a", "n");

        const MemberHistory* local = m.findUserRecord(3);
        // hide and name are fixed, and the undo and redo markers appear only in all.
        QCOMPARE(local->fixed, (QList<ActionFragment*>{hide, name}));
        QCOMPARE(local->undo, (QList<ActionFragment*>{line, frame}));
        QCOMPARE(local->all, (QList<ActionFragment*>{hide, line, undo, redo, frame, name}));
        QCOMPARE(local->transfer, (QList<ActionFragment*>{hide, line, undo}));
        QCOMPARE(hide->transferNumber, 11);
        QCOMPARE(line->transferNumber, 12);
        QCOMPARE(undo->transferNumber, 13);
        QCOMPARE(undo->undoRedoMarker, 1);
        QCOMPARE(redo->undoRedoMarker, 2);
        QCOMPARE(redo->transferNumber, 0);
        QCOMPARE(other->transferNumber, 0);
        QVERIFY(m.findUserRecord(4)->transfer.isEmpty());
        QCOMPARE(work->transfermarknumber(), 13);

        // The marker is a RedoUndoMsg in the member's envelope.
        UnwrappedEntry unwrapped;
        // Unlike addLocalAction entries, the marker's action is wrapped together with the member
        // key.
        QVERIFY(unwrapHistoryEntry(*undo->action(), &unwrapped));
        QCOMPARE(unwrapped.type, RecordType::RedoUndoMsg);
        QCOMPARE(unwrapped.key, 3);
        RedoUndoMsg msg;
        QVERIFY(unwrapped.record.UnpackTo(&msg));
        QVERIFY(msg.undo());
        // Markers cover no area.
        QVERIFY(undo->rect().isEmpty());
    }

    // Outside a room nothing is numbered for transfer, even with the flag.
    void noTransferOutsideRooms() {
        ActionManager m(false, 0);
        ActionFragment* e = m.addPaintAction(0, 1, 0, draft_.get(), stroke("a"), nullptr, true);
        QCOMPARE(e->transferNumber, 0);
        QVERIFY(m.findUserRecord(0)->transfer.isEmpty());
        // The draft's mark stays at 0.
        QCOMPARE(draft_->workDrawData()->transfermarknumber(), 0);
    }

    // Filing the record the replay took from its live queue removes the head.
    void replayMarkDropsQueueHead() {
        ActionManager m(false, 0);
        // Two records are queued; marking takes the head, and filing the next entry removes it.
        auto* queue = draft_->workDrawData()->mutable_otherreplayactions();
        queue->Add()->set_type_url("first");
        queue->Add()->set_type_url("second");
        draft_->markLiveQueueHeadTaken();
        const qint64 taken = draft_->takenLiveQueueSeq();
        QVERIFY(taken >= 0);
        m.addPaintAction(0, 1, 0, draft_.get(), stroke("a"), nullptr, false);
        // Filing clears the taken mark to -1 and moves the head sequence one past the taken
        // record.
        QCOMPARE(draft_->takenLiveQueueSeq(), qint64(-1));
        QCOMPARE(draft_->liveQueueHeadSeq(), taken + 1);
        // The replay asking again for the same record removes nothing.
        QVERIFY(!draft_->dropLiveQueueHead(taken));
        // Only "first" was removed.
        QCOMPARE(queue->size(), 1);
        QCOMPARE(queue->Get(0).type_url(), std::string("second"));
        // With no mark set, a further entry leaves the queue alone.
        m.addPaintAction(0, 1, 0, draft_.get(), stroke("a"), nullptr, false);
        QCOMPARE(queue->size(), 1);
    }

    void undoAndRedoMoves() {
        ActionManager m(false, 0);
        QVERIFY(!m.takeRedoUser(0));
        ActionFragment* a = m.addPaintAction(0, 1, 0, draft_.get(), stroke("a"), nullptr, false);
        ActionFragment* b = m.addPaintAction(0, 1, 0, draft_.get(), stroke("b"), nullptr, false);
        QVERIFY(!m.takeRedoUser(0));
        QCOMPARE(m.findUserRecord(0)->undo.size(), 2);
        QVERIFY(m.canUndoUser(0));
        // A cannotUndo flag on the newest entry blocks undo even though a, beneath it, is
        // undoable.
        b->cannotUndo = true;
        QVERIFY(!m.canUndoUser(0));
        b->cannotUndo = false;
        QCOMPARE(m.takeUndoUser(0), b);
        QVERIFY(m.canRedoUser(0));
        // Redo puts b back on top of the undo list, in its former place.
        QCOMPARE(m.takeRedoUser(0), b);
        QCOMPARE(m.findUserRecord(0)->undo, (QList<ActionFragment*>{a, b}));
        QVERIFY(!m.canRedoUser(0));
    }

    // Selection lists: undo, redo, cannotUndo, dropping undone strokes.
    void selectionLists() {
        ActionManager m(false, 0);
        QVERIFY(!m.canUndo());
        QVERIFY(!m.takeRedo());
        QVERIFY(!m.takeUndo());
        const IntRect r(1, 2, 3, 4);
        // The rectangle passed here also becomes the current one.
        ActionFragment* a = m.addLocalAction(draft_.get(), stroke("a"), r);
        QCOMPARE(a->rect(), r);
        QCOMPARE(m.currentRect(), r);
        QCOMPARE(recordTypeOf(*a->action()), RecordType::DrawLine);  // direct, no envelope
        ActionFragment* b = m.addLocalAction(draft_.get(), stroke("b"), r);
        QVERIFY(m.canUndo());
        b->cannotUndo = true;
        QVERIFY(!m.canUndo());
        QCOMPARE(m.takeUndo(), b);
        QVERIFY(m.canRedo());
        // The new entry frees b: keep its file's name.
        const QString bFile = cachePath(b->dataFileName());
        QVERIFY(writeBytes(bFile, 8));
        m.addLocalAction(draft_.get(), stroke("c"), r);
        QVERIFY(m.selectionRedo().isEmpty());
        // Adding c deleted b's data file from the cache.
        QVERIFY(!QFile::exists(bFile));
        // Undo holds a (1) and c (3); b's number 2 is gone.
        QCOMPARE(numbers(m.selectionUndo()), (QList<int>{1, 3}));
        m.clearLocal(historyCacheDir(), draft_->makePhotosPath());
        QVERIFY(m.selectionUndo().isEmpty());
    }

    // Undo numbers 3, 7 and pending numbers 5, 9 come out as 3, 5, 7, 9;
    // the actions leave their entries, which stay in their lists.
    void takeActionsInOrderMerges() {
        ActionManager m(false, 0);
        QList<int> order;
        // Numbers 1 to 9 are drawn in order: 3 and 7 become undo entries and 5 and 9 pending ones,
        // and nextNumber uses up the rest.
        for (int i = 1; i <= 9; ++i) {
            const IntRect r;
            if (i == 3 || i == 7) {
                m.addLocalAction(draft_.get(), stroke(QByteArray::number(i).constData()), r);
            } else if (i == 5 || i == 9) {
                // Passed false, pushLocal files the entry among the pending entries, as the size
                // check below shows.
                m.pushLocal(
                    draft_.get(),
                    new ActionFragment(m.nextNumber(), new google::protobuf::Any(packRecord(stroke(
                                                           QByteArray::number(i).constData())))),
                    false);
            } else {
                m.nextNumber();
            }
        }
        QList<google::protobuf::Any*> out;
        // Actions from both lists are merged by entry number; out now owns them, so each is
        // deleted after reading.
        m.takeActionsInOrder(&out);
        for (google::protobuf::Any* a : out) {
            DrawLine line;
            QVERIFY(a->UnpackTo(&line));
            order << QString::fromStdString(line.layerid()).toInt();
            delete a;
        }
        QCOMPARE(order, (QList<int>{3, 5, 7, 9}));
        QCOMPARE(m.selectionUndo().size(), 2);
        QCOMPARE(m.selectionPending().size(), 2);
        // The entries keep their places but no longer hold an action.
        QVERIFY(!m.selectionUndo().first()->action());
    }

    // Clearing: clearAll deletes undone and undo files, keeps fixed entries'
    // files; resetUserStacks keeps every file and restarts the write count.
    void clearingAndReset() {
        ActionManager m(false, 0);
        // A fixed entry, whose file must outlive clearAll.
        ActionFragment* fixed = m.recordBgVisible(0, 1, 0, draft_.get(), true, false);
        ActionFragment* a = m.addPaintAction(0, 1, 0, draft_.get(), stroke("a"), nullptr, false);
        ActionFragment* b = m.addPaintAction(0, 1, 0, draft_.get(), stroke("b"), nullptr, false);
        const QString photoA = QDir(draft_->makePhotosPath()).filePath(a->photoId());
        QVERIFY(writeBytes(photoA, 1));
        // Undoing b leaves one undo entry and one redo entry to be cleared below.
        m.takeUndoUser(0);
        for (ActionFragment* e : {fixed, a, b}) {
            QVERIFY(writeBytes(cachePath(e->dataFileName()), 4));
        }
        const QStringList names{fixed->dataFileName(), a->dataFileName(), b->dataFileName()};
        // The false last argument keeps the photos of undo entries.
        m.clearAll(historyCacheDir(), draft_->makePhotosPath(), false);
        QVERIFY(QFile::exists(cachePath(names[0])));
        QVERIFY(!QFile::exists(cachePath(names[1])));
        QVERIFY(!QFile::exists(cachePath(names[2])));
        QVERIFY(QFile::exists(photoA));  // photos of undo entries kept on request
        QVERIFY(m.findUserRecord(0)->all.isEmpty());

        ActionFragment* c = m.addPaintAction(0, 1, 0, draft_.get(), stroke("c"), nullptr, false);
        QVERIFY(writeBytes(cachePath(c->dataFileName()), 4));
        const QString cName = c->dataFileName();
        QSemaphore gate;
        PaintDataHelper::instance()->executeRunnable(
            &m, new std::function<void()>([&gate] { gate.acquire(); }));
        // The reset runs while the gate still blocks the helper; the pending count reads 0 at once
        // and is still 0 after the blocked runnable finishes.
        QCOMPARE(m.resetUserStacks(), 1);
        QCOMPARE(m.pendingWrites(), 0);
        QVERIFY(m.findUserRecord(0)->all.isEmpty());
        gate.release();
        PaintDataHelper::instance()->waitForIdle();
        QCOMPARE(m.pendingWrites(), 0);
        // Unlike clearAll, the reset removed no files.
        QVERIFY(QFile::exists(cachePath(cName)));
    }

    // A copied action stays the caller's; without the flag it is taken.
    void addItemCopiesOrTakes() {
        ActionManager m(false, 0);
        google::protobuf::Any mine = packRecord(stroke("a"));
        const IntRect r(0, 0, 5, 5);
        // With the last flag true, the manager stores its own copy and mine stays the caller's.
        ActionFragment* e = m.addItem(0, draft_.get(), &mine, &r, false, true);
        QVERIFY(e->action() != &mine);
        QCOMPARE(e->action()->type_url(), mine.type_url());
        QCOMPARE(e->rect(), r);
        // The heap Any is handed over here, and a null rectangle makes the entry take the current
        // one, r from the first call.
        ActionFragment* f =
            m.addItem(0, draft_.get(), new google::protobuf::Any(mine), nullptr, false, false);
        QCOMPARE(f->rect(), r);  // the current rectangle
        QCOMPARE(m.findUserRecord(0)->undo.size(), 2);
    }
};

// Runs the test slots under a core application, without any GUI.
QTEST_GUILESS_MAIN(TstActionManager)
#include "tst_action_manager.moc"
