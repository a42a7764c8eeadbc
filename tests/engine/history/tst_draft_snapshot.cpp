/*
 * Exercises how DraftData turns the undo history, a transfer queue, frame data and a layer source
 * into an AutoSaveSnapshot and writes it. An autosave goes into the working pair of files and a
 * full save into the saved ones. The tests check which files each save leaves, and that a full
 * save folds the working actions and brushes into the saved records only after its write succeeds.
 * They also check the code and helper flag returned when setSnapshotFaultStepForTest makes a step
 * fail. Reopening through loadDraftData then load() checks that a stopped save whose temporary
 * files were complete is finished, and an incomplete one ignored.
 */
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <atomic>
#include <deque>
#include <thread>

#include "engine/history/action_fragment.h"
#include "engine/history/auto_save_manager.h"
#include "engine/history/auto_save_snapshot.h"
#include "engine/history/draft_data.h"
#include "engine/history/draft_help_info.h"
#include "engine/history/draft_package.h"
#include "engine/protobuf/BrushModel.pb.h"
#include "engine/protobuf/DrawModel.pb.h"
#include "engine/protobuf/ExportDraftInfoModel.pb.h"
#include "engine/protobuf/LayerAction.pb.h"
#include "fake_layer_source.h"
#include "support/fresh_data_home.h"

namespace {

// Point i sits at (i, 2i) with pressure 50, so 3 points give (0,0), (1,2), (2,4); callers hand the
// heap-allocated Any to an ActionFragment or to setAction.
google::protobuf::Any* strokeAny(const std::string& layer, int points) {
    DrawLine line;
    line.set_layerid(layer);
    for (int i = 0; i < points; ++i) {
        DrawPoint* p = line.add_points();
        p->set_x(i);
        p->set_y(i * 2);
        p->set_pressure(50);
    }
    auto* any = new google::protobuf::Any;
    any->PackFrom(line);
    return any;
}

Brush brushNamed(const std::string& name) {
    Brush b;
    b.set_name(name);
    return b;
}

// Parses the record file at path into a default-constructed T; the read's own result is not
// checked.
template <typename T>
T readRecord(const QString& path) {
    T record;
    readMessageFile(path, record);
    return record;
}

// The draft as it would be opened: "info" read and copied in, then load().
// Opens a draft folder the way the program does: the stored information
// record first, then the records.
std::unique_ptr<DraftData> reopen(const QString& dataPath, bool* loaded) {
    // When loadDraftData returns null, load() is never called and loaded reads false.
    QString error;
    auto d = loadDraftData(dataPath, error);
    *loaded = d && d->load();
    return d;
}

}  // namespace

class TstDraftSnapshot : public QObject {
    Q_OBJECT
    QTemporaryDir home_;
    // Counts drafts made so far, so each freshDraft gets its own folder, d1/data, d2/data and so
    // on.
    int folders_ = 0;
    // Owned by the test: init() frees them before every test and cleanupTestCase after the last;
    // snap passes this one list as both history arguments.
    QList<ActionFragment*> entries_;
    // Key 0 holds L1 and L2 with L2 current, key 5 holds M1, which is why a written paint record
    // has two layer stacks.
    FakeLayerSource layers_;
    GifAllFrameData frames_;

    // The folder is made before setDataPath because saving into a missing folder fails with code
    // 1.
    std::unique_ptr<DraftData> freshDraft() {
        auto d = DraftData::create();
        const QString path = home_.filePath(QString("d%1/data").arg(++folders_));
        QDir().mkpath(path);
        d->setDataPath(path);
        return d;
    }
    // Numbers go on from the list's size, so after three entries two more are numbered 4 and 5;
    // each holds a three-point stroke on L1.
    void addEntries(int count) {
        for (int i = 0; i < count; ++i) {
            const int n = entries_.size() + 1;
            entries_.append(new ActionFragment(n, strokeAny("L1", 3)));
        }
    }
    std::unique_ptr<AutoSaveSnapshot> snap(DraftData& d, bool autosave) {
        return d.makeSnapshot(0, &entries_, &entries_, nullptr, &frames_, &layers_, autosave);
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(home_.isValid());
        freshDataHome(home_);
        layers_.addLayer(0, "L1");
        layers_.addLayer(0, "L2");
        layers_.addLayer(5, "M1");
        layers_.setCurrent(0, "L2");
        frames_.set_framerate(12);
    }
    // Resetting the fault step keeps a fault from a test that stopped early out of the next one.
    void init() {
        qDeleteAll(entries_);
        entries_.clear();
        setSnapshotFaultStepForTest(0);
    }
    void cleanupTestCase() { qDeleteAll(entries_); }

    void helperJson() {
        QCOMPARE(DraftHelpInfo(false).toJson(), QStringLiteral("{\"tmpValid\":false}"));
        QCOMPARE(DraftHelpInfo(true).toJson(), QStringLiteral("{\"tmpValid\":true}"));
    }

    // An autosave writes paint and brush under the "As" paths and the info marked as autosave; no
    // full-save record or temporary file is left, and helper stays on disk with tmpValid false.
    void autosaveWritesWorkingPair() {
        auto d = freshDraft();
        addEntries(3);
        d->addBrushInfo("pen", brushNamed("b"));
        auto s = snap(*d, true);
        QCOMPARE(d->saveSnapshot(*s), 0);

        const DrawData paint = readRecord<DrawData>(d->paintAsPath());
        QCOMPARE(paint.redoundoactions_size(), 3);
        QCOMPARE(paint.activelayer(), std::string("L2"));
        QCOMPARE(paint.mplayers().size(), size_t(2));
        QCOMPARE(paint.mplayers().at(0).layers_size(), 2);
        QCOMPARE(paint.mplayers().at(5).layers(0).id(), std::string("M1"));
        QCOMPARE(paint.gifallframedata().framerate(), 12);
        QCOMPARE(readRecord<BrushData>(d->brushAsPath()).brushinfos().size(), size_t(1));
        const ExportDraftInfo info = readRecord<ExportDraftInfo>(d->infoPath());
        QVERIFY(info.isautosave());
        QCOMPARE(info.paintver(), 28);
        QVERIFY(qAbs(info.modifytime() - QDateTime::currentMSecsSinceEpoch()) < 60000);
        QVERIFY(!QFile::exists(d->paintPath()));
        QVERIFY(!QFile::exists(d->brushPath()));
        QVERIFY(!QFile::exists(d->paintTmpAsPath()));
        QVERIFY(!QFile::exists(d->tmpInfoPath()));
        QVERIFY(!DraftHelpInfo::readTmpValid(d->helperPath()));
        QVERIFY(QFile::exists(d->helperPath()));
        // The working record follows the autosave's layers; the record list
        // is copied into the snapshot only.
        QCOMPARE(d->workDrawData()->activelayer(), std::string("L2"));
        QCOMPARE(d->workDrawData()->redoundoactions_size(), 0);
    }

    void fullSaveFoldsAfterWrite() {
        auto d = freshDraft();
        // Two entries that left the undo history, in the working allActions.
        d->workDrawData()->add_allactions()->PackFrom(DrawLine());
        d->workDrawData()->add_allactions()->PackFrom(DrawLine());
        // "both" also exists in the saved brushes as "saved"; the full save keeps the saved one
        // and moves "new" over.
        d->addBrushInfo("both", brushNamed("work"));
        d->addBrushInfo("new", brushNamed("new"));
        (*d->savedBrushData()->mutable_brushinfos())["both"].mutable_brush()->set_name("saved");
        addEntries(3);
        // Autosaves must move nothing from the working records into the saved ones.
        for (int i = 0; i < 3; ++i)
            QCOMPARE(d->saveSnapshot(*snap(*d, true)), 0);

        auto full = snap(*d, false);
        // Nothing moves before the write.
        QCOMPARE(d->workDrawData()->allactions_size(), 2);
        QCOMPARE(d->savedDrawData()->allactions_size(), 0);
        QCOMPARE(d->saveSnapshot(*full), 0);

        QCOMPARE(d->workDrawData()->allactions_size(), 0);
        QCOMPARE(d->workBrushData()->brushinfos().size(), size_t(0));
        // Two working allActions plus three history entries give the five saved actions.
        QCOMPARE(d->savedDrawData()->allactions_size(), 5);
        QCOMPARE(d->savedDrawData()->redoundoactions_size(), 0);
        QCOMPARE(d->savedBrushData()->brushinfos().at("both").brush().name(), std::string("saved"));
        QCOMPARE(d->savedBrushData()->brushinfos().at("new").brush().name(), std::string("new"));
        QVERIFY(!d->info()->isautosave());

        const ExportDraftInfo info = readRecord<ExportDraftInfo>(d->infoPath());
        QVERIFY(!info.isautosave());
        const DrawData paint = readRecord<DrawData>(d->paintPath());
        QCOMPARE(paint.allactions_size(), 5);
        QCOMPARE(paint.gifallframedata().framerate(), 12);
        QVERIFY(!DraftHelpInfo::readTmpValid(d->helperPath()));

        bool loaded = false;
        auto back = reopen(d->dataPath(), &loaded);
        QVERIFY(loaded);
        QCOMPARE(back->savedDrawData()->allactions_size(), 5);
        QCOMPARE(back->workDrawData()->allactions_size(), 0);
    }

    // A full save failing at the paint temporary step returns that step's code and leaves the
    // working action and brush in place.
    void failedFullSaveKeepsWorkingPair() {
        auto d = freshDraft();
        d->workDrawData()->add_allactions()->PackFrom(DrawLine());
        d->addBrushInfo("pen", brushNamed("b"));
        addEntries(2);
        setSnapshotFaultStepForTest(snapshot_code::kPaintTmp);
        QCOMPARE(d->saveSnapshot(*snap(*d, false)), snapshot_code::kPaintTmp);
        setSnapshotFaultStepForTest(0);
        QCOMPARE(d->workDrawData()->allactions_size(), 1);
        QCOMPARE(d->workBrushData()->brushinfos().size(), size_t(1));
        QCOMPARE(d->savedDrawData()->allactions_size(), 0);
        QVERIFY(d->info()->isautosave() == false);  // never autosaved yet
        // The next autosave still carries the working action.
        QCOMPARE(d->saveSnapshot(*snap(*d, true)), 0);
        QCOMPARE(readRecord<DrawData>(d->paintAsPath()).allactions_size(), 1);
    }

    // The helper flag is expected true exactly for steps above 7, the ones the load should then
    // complete.
    void failureCodes_data() {
        QTest::addColumn<bool>("autosave");
        QTest::addColumn<int>("step");
        QTest::addColumn<bool>("helperTrue");
        for (int step : {1, 2, 4, 6, 7, 8, 9, 12, 14})
            QTest::addRow("full %d", step) << false << step << (step > 7);
        for (int step : {1, 3, 5, 6, 7, 10, 11, 12, 14})
            QTest::addRow("auto %d", step) << true << step << (step > 7);
    }
    void failureCodes() {
        QFETCH(bool, autosave);
        QFETCH(int, step);
        QFETCH(bool, helperTrue);
        auto d = freshDraft();
        addEntries(1);
        // A first complete save of the same kind to compare against.
        QCOMPARE(d->saveSnapshot(*snap(*d, autosave)), 0);
        const QString paint = autosave ? d->paintAsPath() : d->paintPath();
        // The byte size is a fingerprint showing that a save stopped before its renames left the
        // record as it was.
        const size_t beforeSize = readRecord<DrawData>(paint).ByteSizeLong();
        addEntries(2);
        setSnapshotFaultStepForTest(step);
        QCOMPARE(d->saveSnapshot(*snap(*d, autosave)), step);
        setSnapshotFaultStepForTest(0);
        QCOMPARE(DraftHelpInfo::readTmpValid(d->helperPath()), helperTrue);
        // Before the renames the real record is untouched.
        if (step < 8 || (autosave && step < 10))
            QCOMPARE(readRecord<DrawData>(paint).ByteSizeLong(), beforeSize);

        // Opening finishes a save whose temporary files were complete.
        bool loaded = false;
        // Whatever the failing step, the helper flag must read false after the reopen.
        auto back = reopen(d->dataPath(), &loaded);
        QVERIFY(loaded);
        QVERIFY(!DraftHelpInfo::readTmpValid(d->helperPath()));
        const DrawData& opened = autosave ? *back->workDrawData() : *back->savedDrawData();
        // An autosave is read back from the working record's redo/undo list, a full save from the
        // saved record's allActions.
        const int count = autosave ? opened.redoundoactions_size() : opened.allactions_size();
        const int expected =
            autosave ? (helperTrue || step == 14 ? 3 : 1) : (helperTrue || step == 14 ? 1 + 3 : 1);
        // A full save failing at step 9 has the helper true, so the load finishes it: 1 + 3 = 4;
        // at step 4 the count is 1, the first save alone; step 14 also counts as written.
        QCOMPARE(count, expected);
    }

    // The autosave shares the entries' records instead of copying them: a
    // record replaced or an entry freed after the snapshot was made still
    // goes out as it was, and the next snapshot takes the replacement.
    void autosaveWritesRecordsAsTheyWereWhenTaken() {
        auto d = freshDraft();
        addEntries(3);
        auto s = snap(*d, true);
        // The replacement and deletion come after the snapshot, so the file must still hold three
        // L1 strokes of three points.
        entries_[1]->setAction(strokeAny("L9", 1));
        delete entries_.takeLast();
        QCOMPARE(d->saveSnapshot(*s), 0);
        // Dropping the snapshot releases its shares in the old records before the next one is
        // taken.
        s.reset();
        // Renders a packed stroke as layer:points, or "?" when it is not a DrawLine.
        const auto layerOf = [](const google::protobuf::Any& any) {
            DrawLine line;
            return any.UnpackTo(&line) ? line.layerid() + ":" + std::to_string(line.points_size())
                                       : std::string("?");
        };
        DrawData paint = readRecord<DrawData>(d->paintAsPath());
        QCOMPARE(paint.redoundoactions_size(), 3);
        for (int i = 0; i < 3; ++i)
            QCOMPARE(layerOf(paint.redoundoactions(i)), std::string("L1:3"));

        QCOMPARE(d->saveSnapshot(*snap(*d, true)), 0);
        paint = readRecord<DrawData>(d->paintAsPath());
        QCOMPARE(paint.redoundoactions_size(), 2);
        QCOMPARE(layerOf(paint.redoundoactions(1)), std::string("L9:1"));
    }

    // The next autosave takes over the record runs whose records did not
    // change and makes anew only the run where one did; what it writes is
    // the history as it is then.
    void unchangedRecordRunsAreTakenOver() {
        auto d = freshDraft();
        const int run = AutoSaveSnapshot::kRecordRun;
        // The entries split into three runs, two full and one of 10; changing entry run + 3
        // touches only the second, so the first and last should be the same records again.
        addEntries(2 * run + 10);
        auto first = snap(*d, true);
        QCOMPARE(int(first->records.size()), 3);
        entries_[run + 3]->setAction(strokeAny("L9", 1));
        auto second = snap(*d, true);
        QCOMPARE(int(second->records.size()), 3);
        QCOMPARE(second->records[0], first->records[0]);
        QVERIFY(second->records[1] != first->records[1]);
        QCOMPARE(second->records[2], first->records[2]);
        QCOMPARE(d->saveSnapshot(*second), 0);
        const DrawData paint = readRecord<DrawData>(d->paintAsPath());
        QCOMPARE(paint.redoundoactions_size(), 2 * run + 10);
        DrawLine line;
        QVERIFY(paint.redoundoactions(run + 3).UnpackTo(&line));
        QCOMPARE(line.layerid(), std::string("L9"));
        QVERIFY(paint.redoundoactions(run + 4).UnpackTo(&line));
        QCOMPARE(line.layerid(), std::string("L1"));
        // An entry gone shifts the runs after it: they are made anew.
        delete entries_.takeAt(5);
        // Removing entry 5 from the first run shifts every later run, and the written count drops
        // by one.
        auto third = snap(*d, true);
        QCOMPARE(d->saveSnapshot(*third), 0);
        QCOMPARE(readRecord<DrawData>(d->paintAsPath()).redoundoactions_size(), 2 * run + 9);
    }

    void missingFolderFailsWithCodeOne() {
        auto d = DraftData::create();
        const QString path = home_.filePath("absent/data");
        d->setDataPath(path);
        // Neither kind of save creates the missing folder; both return 1.
        QCOMPARE(d->saveSnapshot(*snap(*d, true)), 1);
        QCOMPARE(d->saveSnapshot(*snap(*d, false)), 1);
        QVERIFY(!QFileInfo::exists(path));
    }

    // An autosave snapshot taken before a full save still returns 0 but writes no paint file and
    // leaves the info marked as a full save.
    void autosaveMadeBeforeFullSaveIsDropped() {
        auto d = freshDraft();
        addEntries(2);
        auto stale = snap(*d, true);
        QCOMPARE(d->saveSnapshot(*snap(*d, false)), 0);
        QCOMPARE(d->saveSnapshot(*stale), 0);
        QVERIFY(!QFile::exists(d->paintAsPath()));
        QVERIFY(!readRecord<ExportDraftInfo>(d->infoPath()).isautosave());
        // One made afterwards is written.
        QCOMPARE(d->saveSnapshot(*snap(*d, true)), 0);
        QVERIFY(QFile::exists(d->paintAsPath()));
    }

    void workerWritesAndSavesWaitAtTheGate() {
        auto d = freshDraft();
        addEntries(2);
        {
            AutoSaveManager worker;
            worker.start();
            worker.postSnapshot(snap(*d, true));
            QTRY_VERIFY(QFile::exists(d->paintAsPath()));
        }
        QCOMPARE(readRecord<DrawData>(d->paintAsPath()).redoundoactions_size(), 2);

        // While an autosave holds the gate, a full save waits for it.
        d->saveGate()->mutex.lock();
        // -1 marks that writeDraftSnapshot has not returned; holding the gate mutex stands in for
        // a running autosave, so the saver thread must block until unlock.
        std::atomic<int> code{-1};
        auto full = snap(*d, false);
        std::thread saver([&] { code = writeDraftSnapshot(*full); });
        QTest::qWait(200);
        QCOMPARE(code.load(), -1);
        QVERIFY(!QFile::exists(d->paintPath()));
        d->saveGate()->mutex.unlock();
        saver.join();
        QCOMPARE(code.load(), 0);
        QVERIFY(QFile::exists(d->paintPath()));
    }

    // The snapshot copies the info when made, so a later title reaches the file only through
    // saveInfo, which leaves no temporary info file.
    void snapshotCarriesItsOwnInfo() {
        auto d = freshDraft();
        d->info()->set_title("first");
        auto s = snap(*d, true);
        d->info()->set_title("changed meanwhile");
        QCOMPARE(d->saveSnapshot(*s), 0);
        QCOMPARE(readRecord<ExportDraftInfo>(d->infoPath()).title(), std::string("first"));
        QVERIFY(d->saveInfo());
        QCOMPARE(readRecord<ExportDraftInfo>(d->infoPath()).title(),
                 std::string("changed meanwhile"));
        QVERIFY(!QFile::exists(d->tmpInfoPath()));
    }

    // Entries 41 to 43 give three transfer actions, begin 41 and mark 43; an empty queue gives
    // none yet keeps begin number 41.
    void transferQueueAndActiveLayer() {
        auto d = freshDraft();
        std::deque<ActionFragment*> queue;
        for (int n : {41, 42, 43}) {
            auto* e = new ActionFragment(n, strokeAny("L1", 1));
            e->transferNumber = n;
            queue.push_back(e);
        }
        auto s = d->makeSnapshot(0, nullptr, nullptr, &queue, nullptr, &layers_, true);
        QCOMPARE(s->drawData->transferactions_size(), 3);
        QCOMPARE(s->drawData->transferbeginnumber(), 41);
        QCOMPARE(s->drawData->transfermarknumber(), 43);
        qDeleteAll(queue);
        queue.clear();
        s = d->makeSnapshot(0, nullptr, nullptr, &queue, nullptr, &layers_, true);
        QCOMPARE(s->drawData->transferactions_size(), 0);
        QCOMPARE(s->drawData->transferbeginnumber(), 41);

        // No current layer: the first of the key's stack; no stack: unchanged.
        FakeLayerSource other;
        other.addLayer(0, "first");
        other.addLayer(0, "second");
        other.addEmptyStack(3);
        // Key 0 of other has no current layer, so its stack's first layer is taken.
        s = d->makeSnapshot(0, nullptr, nullptr, nullptr, nullptr, &other, true);
        QCOMPARE(s->drawData->activelayer(), std::string("first"));
        // Key 3's stack is empty and key 9 has none, so the name stays what the key-0 snapshot
        // left.
        s = d->makeSnapshot(3, nullptr, nullptr, nullptr, nullptr, &other, true);
        QCOMPARE(s->drawData->activelayer(), std::string("first"));
        s = d->makeSnapshot(9, nullptr, nullptr, nullptr, nullptr, &other, true);
        QCOMPARE(s->drawData->activelayer(), std::string("first"));
    }

    void pendingRenamesFinishedAtLoad() {
        // The very first save of a draft stopped after its files were
        // complete: there is no "info" yet, only the pending one.
        auto first = freshDraft();
        addEntries(1);
        setSnapshotFaultStepForTest(10);
        QCOMPARE(first->saveSnapshot(*snap(*first, true)), 10);
        setSnapshotFaultStepForTest(0);
        QVERIFY(!QFile::exists(first->infoPath()));
        bool loaded = false;
        QVERIFY(reopen(first->dataPath(), &loaded));
        QVERIFY(loaded);

        // A save stopped right after "helper" said its files were complete.
        auto d = freshDraft();
        QCOMPARE(d->saveSnapshot(*snap(*d, true)), 0);
        addEntries(4);
        setSnapshotFaultStepForTest(10);
        QCOMPARE(d->saveSnapshot(*snap(*d, true)), 10);
        setSnapshotFaultStepForTest(0);
        QVERIFY(QFile::exists(d->paintTmpAsPath()));
        auto back = reopen(d->dataPath(), &loaded);
        QVERIFY(loaded);
        // One entry from the completed save plus four from the stopped one give five.
        QCOMPARE(back->workDrawData()->redoundoactions_size(), 5);
        QVERIFY(!QFile::exists(d->paintTmpAsPath()));
        QVERIFY(!QFile::exists(d->tmpInfoPath()));

        // Incomplete temporary files ("helper" false) are left alone.
        addEntries(1);
        setSnapshotFaultStepForTest(6);
        QCOMPARE(d->saveSnapshot(*snap(*d, true)), 6);
        setSnapshotFaultStepForTest(0);
        back = reopen(d->dataPath(), &loaded);
        QVERIFY(loaded);
        // The sixth entry was in a save stopped at step 6, so the load keeps the five from before.
        QCOMPARE(back->workDrawData()->redoundoactions_size(), 5);
    }
};

// Runs the tests without a GUI application object.
QTEST_GUILESS_MAIN(TstDraftSnapshot)
#include "tst_draft_snapshot.moc"
