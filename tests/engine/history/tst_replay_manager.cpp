/*
 * Tests the replay manager against a fake canvas and a fake timer, so every step runs only when a
 * test fires the next timer shot. Before each test, init builds a fresh draft, canvas and timer. A
 * test then fills the saved list, the window list or the live queue, builds a manager with
 * makeManager, starts it and steps the timer. Afterwards it checks the dispatched labels, the
 * canvas call log, the draft's lists, emitted signals and the manager's state. The dispatcher
 * keeps the chain going: a stroke goes to beginStroke, which paces its own steps, and any other
 * record asks for the next step itself.
 */
#include <google/protobuf/any.pb.h>

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "engine/history/action_fragment.h"
#include "engine/history/action_manager.h"
#include "engine/history/draft_data.h"
#include "engine/history/member_history.h"
#include "engine/history/replay_manager.h"
#include "engine/history/replay_stroke_segment.h"
#include "engine/protobuf/BrushModel.pb.h"
#include "engine/protobuf/DrawModel.pb.h"
#include "engine/protobuf/LayerAction.pb.h"
#include "engine/protobuf/history_entry.h"
#include "fake_replay_canvas.h"
#include "history_fixture.h"

using google::protobuf::Any;

namespace {

// Room records are told apart by their user id: the tests use it as a label.
Any hideShow(int label, int key = 0) {
    // A property-only record (propertyOnlyTypes checks this), wrapped in a room envelope whose
    // user id carries the label and whose key picks the member in the ordering tests.
    HideShowAction a;
    a.set_layerid("l");
    return wrapRecord(a, label, key, 0);
}

// Builds a stroke whose points fall on a fixed grid, so segment and sample expectations can be
// written by hand; pen id "pen" and seed 11 are the same for every line.
DrawLine lineOf(int points, int ver, int lineType = DrawLine_LineType_NORMAL) {
    DrawLine line;
    line.set_ver(ver);
    line.set_linetype(DrawLine_LineType(lineType));
    line.set_penid("pen");
    line.set_randomseed(11);
    for (int i = 0; i < points; ++i) {
        DrawPoint* p = line.add_points();
        p->set_x(float(10 + 10 * i));
        // Integer division makes y climb by 10 every second point: i=0,1 give 10, i=2,3 give 20,
        // i=39 gives 200.
        p->set_y(float(10 + 5 * (i / 2) * 2));
        p->set_pressure(float(20 + 20 * i));
    }
    return line;
}

// A version 6 stroke with three points by default, enough for a first, a middle-free and a last
// segment.
Any strokeRecord(int label, int key, int points = 3) {
    return wrapRecord(lineOf(points, 6), label, key, 0);
}

// undo true makes the "u" token of the ordering table, false the "r" token.
Any undoMarker(int label, int key, bool undo) {
    RedoUndoMsg m;
    m.set_undo(undo);
    return wrapRecord(m, label, key, 0);
}

// Records without a room envelope come back as -1, so they stay apart from a real label 0.
int labelOf(const Any& record) {
    UnwrappedEntry e;
    unwrapHistoryEntry(record, &e);
    return e.wrapped ? e.userId : -1;
}

// Keeps list order, so comparisons against expected label lists also check ordering.
QList<int> labelsOf(const google::protobuf::RepeatedPtrField<Any>& list) {
    QList<int> out;
    for (const Any& a : list) {
        out << labelOf(a);
    }
    return out;
}

// Rounds to thousandths and stores ints, so two samplers compare equal despite tiny float noise,
// and a failed QCOMPARE prints readable lists.
QList<int> sampleDump(const StrokeSampler& s) {
    QList<int> out;
    for (int i = 0; i < s.count(); ++i) {
        const SamplePoint* p = s.pointAt(i);
        out << qRound(p->x * 1000) << qRound(p->y * 1000) << qRound(p->pressure * 1000);
    }
    return out;
}

}  // namespace

// Each slot builds its own manager through makeManager, after init has replaced the draft, canvas
// and timer. The manager only receives raw pointers to these, so it must not outlive the test that
// made it.
class TstReplayManager : public QObject {
    Q_OBJECT
    QTemporaryDir home_;
    // Rebuilt in init before every test, so no test sees records, call logs or pending shots left
    // by another.
    std::unique_ptr<DraftData> draft_;
    std::unique_ptr<FakeReplayCanvas> canvas_;
    std::unique_ptr<FakeReplayTimer> timer_;
    // Passed to the manager by pointer, so painter markers it sets land here for the test to read.
    QMap<int, MemberMarker> markers_;
    Brush brush_;
    // Labels in dispatch order, filled by the default dispatcher; tests that install their own
    // dispatcher fill it themselves or leave it empty.
    QList<int> dispatched_;

    // setDrawWidth returns the manager, which allows the chained height call. The dispatcher sets
    // the record context before acting: key, or 0 when unwrapped, plus user id and frame id. A
    // non-stroke record that did not call scheduleNextStep would end the replay after itself.
    std::unique_ptr<ReplayManager> makeManager() {
        auto m = std::make_unique<ReplayManager>();
        m->setCanvas(canvas_.get());
        m->setMemberMarkers(&markers_);
        m->setDraftData(draft_.get());
        m->setTimer(timer_.get());
        // The 200 by 100 size is what resetBackground restores: at scale 0.5 it becomes
        // setupCanvas 100 50.
        m->setDrawWidth(200).setDrawHeight(100);
        m->setDispatcher([this](ReplayManager& r, const Any& record) {
            UnwrappedEntry e;
            unwrapHistoryEntry(record, &e);
            dispatched_ << (e.wrapped ? e.userId : -1);
            // Must come before beginStroke, since the stroke is drawn and filed under this key.
            r.setRecordContext(e.wrapped ? e.key : 0, e.userId, e.frameId);
            if (e.type == RecordType::DrawLine) {
                DrawLine line;
                e.record.UnpackTo(&line);
                r.beginStroke(line, &brush_);
            } else {
                r.scheduleNextStep();
            }
        });
        return m;
    }

    // The saved list is what a draft replay started with start() walks.
    void addSaved(const Any& record) { *draft_->savedDrawData()->add_allactions() = record; }
    // The live queue read by enterLiveMode and fastForward, and reordered by prepareTeamReplay.
    void queue(const Any& record) { *draft_->workDrawData()->add_otherreplayactions() = record; }

private slots:
    // Scratch homes must be in place before init makes any draft. The brush is shared by every
    // stroke the default dispatcher begins.
    void initTestCase() {
        QVERIFY(home_.isValid());
        useScratchHomes(home_);
        brush_.set_id("pen");
        brush_.set_width(4);
        brush_.set_spacing(0.1f);
        brush_.set_ver(6);
    }

    // Clearing markers and labels here keeps one test's results out of the next.
    void init() {
        draft_ = scratchDraft(home_, QStringLiteral("d"));
        canvas_ = std::make_unique<FakeReplayCanvas>();
        timer_ = std::make_unique<FakeReplayTimer>();
        markers_.clear();
        dispatched_.clear();
    }

    // ---- Pace ----

    void speedTable_data() {
        // Points per step is four times the speed. The interval starts at 15 ms and falls to 0 at
        // speed 32; at speed 2, 15/2 = 7.5 is rounded up to 8. The redraw step rises from 1 to 8,
        // and speed 0 gets the same pace as speed 1.
        QTest::addColumn<int>("speed");
        QTest::addColumn<int>("points");
        QTest::addColumn<int>("interval");
        QTest::addColumn<int>("redrawStep");
        QTest::newRow("1") << 1 << 4 << 15 << 1;
        QTest::newRow("2: 7.5 rounds up") << 2 << 8 << 8 << 1;
        QTest::newRow("3") << 3 << 12 << 5 << 1;
        QTest::newRow("4") << 4 << 16 << 4 << 1;
        QTest::newRow("6: 2.5 and 1.5 round up") << 6 << 24 << 3 << 2;
        QTest::newRow("8") << 8 << 32 << 2 << 2;
        QTest::newRow("16") << 16 << 64 << 1 << 4;
        QTest::newRow("32") << 32 << 128 << 0 << 8;
        QTest::newRow("0 taken as 1") << 0 << 4 << 15 << 1;
    }
    // setSpeed must also push the redraw step into the canvas; the last check catches a manager
    // that only keeps it to itself.
    void speedTable() {
        QFETCH(int, speed);
        QFETCH(int, points);
        QFETCH(int, interval);
        QFETCH(int, redrawStep);
        auto m = makeManager();
        m->setSpeed(speed);
        QCOMPARE(m->pointsPerStep(), points);
        QCOMPARE(m->stepInterval(), qint64(interval));
        QCOMPARE(m->redrawStep(), redrawStep);
        QCOMPARE(canvas_->redrawStep, redrawStep);
    }

    // The three presets are not plain setSpeed calls. Live mode reports speed 1 but steps 8 points
    // every 20 ms, not the table's 4 every 15. A begin that asks for it jumps to speed 32, and
    // team history fastForward uses speed 16.
    void presetPaces() {
        auto m = makeManager();
        m->enterLiveMode();
        QCOMPARE(m->speed(), 1);
        QCOMPARE(m->pointsPerStep(), 8);
        QCOMPARE(m->stepInterval(), qint64(20));
        QCOMPARE(canvas_->redrawStep, 1);

        auto w = makeManager();
        w->begin(true, false);
        QCOMPARE(w->speed(), 32);
        QCOMPARE(w->pointsPerStep(), 128);
        QCOMPARE(w->stepInterval(), qint64(0));
        QCOMPARE(canvas_->redrawStep, 8);

        auto t = makeManager();
        t->teamHistory = true;
        t->fastForward();
        QCOMPARE(t->speed(), 16);
        QCOMPARE(t->pointsPerStep(), 64);
        QCOMPARE(t->stepInterval(), qint64(1));
        QCOMPARE(canvas_->redrawStep, 4);
    }

    // The first record waits 300 ms, later ones the interval; while redraws
    // of the cycle are being skipped the next step comes at once.
    void stepDelays() {
        // delays() lists only the shots still pending, so after each runNext it shows just the
        // newly scheduled one.
        for (int i = 1; i <= 3; ++i) {
            addSaved(hideShow(i));
        }
        auto m = makeManager();
        m->setSpeed(2);
        m->begin(false, true);
        QCOMPARE(m->state(), ReplayManager::Playing);
        QCOMPARE(timer_->delays(), QList<int>{300});
        // The first shot must not be coarse, so the 300 ms start delay is kept closely.
        QVERIFY(!timer_->shots.first().coarse);
        timer_->runNext();
        QCOMPARE(dispatched_, QList<int>{1});
        QCOMPARE(timer_->delays(), QList<int>{8});
        // A nonzero counter on the canvas makes the manager schedule the following shot with no
        // delay.
        canvas_->counter = 1;
        timer_->runNext();
        QCOMPARE(timer_->delays(), QList<int>{0});
    }

    // In live mode fastForward dispatches synchronously, so the first label is there before any
    // shot runs.
    void livePacing() {
        queue(hideShow(1));
        queue(hideShow(2));
        auto m = makeManager();
        m->enterLiveMode();
        m->fastForward();
        // The first record at once, the next after 20 ms.
        QCOMPARE(dispatched_, QList<int>{1});
        QCOMPARE(timer_->delays(), QList<int>{20});
        // A second fastForward while playing starts no second chain.
        m->fastForward();
        QCOMPARE(dispatched_, QList<int>{1});
        // Only one shot is pending, so a second fastForward added no timer chain.
        QCOMPARE(timer_->shots.size(), 1);
    }

    // ---- Record selection and progress ----

    void skippedRecordsCountInProgress() {
        // packRecord gives a ScaleAction with no envelope; it is passed over and never dispatched,
        // yet counts toward progress. With four records, the second hide/show sits at position 4
        // of 4, hence 100, and the first at 2 of 4, hence 50. Only dispatched records emit a
        // frame.
        ScaleAction view;
        addSaved(packRecord(view));
        addSaved(hideShow(1));
        addSaved(packRecord(view));
        addSaved(hideShow(2));
        auto m = makeManager();
        QSignalSpy frames(m.get(), &ReplayManager::onReplayFrame);
        QSignalSpy complete(m.get(), &ReplayManager::onReplayComplete);
        m->start(false, true);
        timer_->runAll();
        QCOMPARE(dispatched_, (QList<int>{1, 2}));
        QCOMPARE(frames.size(), 2);
        QCOMPARE(frames.at(0).at(0).toInt(), 50);
        QCOMPARE(frames.at(1).at(0).toInt(), 100);
        QCOMPARE(complete.size(), 1);
        QCOMPARE(m->state(), ReplayManager::Finished);
    }

    // allActions from the cursor, then the window list, whose records are
    // marked for filing.
    void windowFollowsMainList() {
        // The window list is read from the saved data here too; progressTotal counts one record
        // from each list.
        addSaved(hideShow(1));
        *draft_->savedDrawData()->add_redoundoactions() = hideShow(2);
        auto m = makeManager();
        QList<bool> flags;
        m->setDispatcher([&flags](ReplayManager& r, const Any&) {
            flags << r.recordFlag();
            r.scheduleNextStep();
        });
        // The flag is false for records from allActions and true for those from the window list.
        m->begin(false, true);
        QCOMPARE(m->progressTotal(), 2);
        timer_->runAll();
        QCOMPARE(flags, (QList<bool>{false, true}));
    }

    // The callback runs on the single shot that finds nothing to play, before completion is
    // reported, and no frame is emitted since no record was played.
    void emptyReplayFinishesAtFirstStep() {
        auto m = makeManager();
        QSignalSpy frames(m.get(), &ReplayManager::onReplayFrame);
        QSignalSpy complete(m.get(), &ReplayManager::onReplayComplete);
        bool called = false;
        m->addCallback(new std::function<void()>([&called] { called = true; }));
        m->start(false, true);
        QCOMPARE(timer_->runAll(), 1);
        QVERIFY(called);
        QCOMPARE(complete.size(), 1);
        QCOMPARE(frames.size(), 0);
        // Callbacks run once.
        called = false;
        // Resuming a finished replay starts it over, but the callback list has already been
        // consumed.
        m->resume();
        timer_->runAll();
        QVERIFY(!called);
    }

    // ---- Pause and resume ----

    void pauseAndResume() {
        // resume dispatches at once, without waiting for a timer shot, which is why each resume
        // adds a label directly.
        for (int i = 1; i <= 3; ++i) {
            addSaved(hideShow(i));
        }
        auto m = makeManager();
        m->start(false, true);
        timer_->runNext();
        QCOMPARE(dispatched_, QList<int>{1});
        m->pause();
        QCOMPARE(m->state(), ReplayManager::Paused);
        // The step due now does nothing and keeps its place.
        timer_->runNext();
        QCOMPARE(dispatched_, QList<int>{1});
        QCOMPARE(m->storedStep(), ReplayManager::Step::Record);
        m->resume();
        QCOMPARE(dispatched_, (QList<int>{1, 2}));
        // Paused and resumed before the pending step fired: that step must not
        // start a second chain next to the resumed one.
        m->pause();
        m->resume();
        QCOMPARE(dispatched_, (QList<int>{1, 2, 3}));
        // Any shots left from before the pause run here and must not dispatch a fourth time.
        timer_->runAll();
        QCOMPARE(dispatched_, (QList<int>{1, 2, 3}));
        QCOMPARE(m->state(), ReplayManager::Finished);
    }

    // A pause inside a stroke continues the same stroke at its next point.
    void pauseInsideStroke() {
        // Forty points at speed 1 need many steps, so the stroke is still under way after the
        // first shot.
        addSaved(strokeRecord(1, 0, 40));
        auto m = makeManager();
        m->start(false, true);
        timer_->runNext();
        QVERIFY(m->strokeUnderWay());
        const int at = m->pointIndex();
        m->pause();
        // The paused shot leaves pointIndex untouched and stores Stroke as the step to resume.
        timer_->runNext();
        QCOMPARE(m->pointIndex(), at);
        QCOMPARE(m->storedStep(), ReplayManager::Step::Stroke);
        m->resume();
        QVERIFY(m->pointIndex() > at);
    }

    // After Finished, resume clears the layers once, resets the cursor to 0 and plays the saved
    // list again from the top, so labels repeat.
    void resumeAfterFinishStartsOver() {
        addSaved(hideShow(1));
        addSaved(hideShow(2));
        auto m = makeManager();
        m->start(false, true);
        timer_->runAll();
        QCOMPARE(m->state(), ReplayManager::Finished);
        canvas_->calls.clear();
        m->resume();
        QCOMPARE(canvas_->count("clearLayers"), 1);
        QCOMPARE(m->state(), ReplayManager::Playing);
        QCOMPARE(m->cursor(), 0);
        timer_->runAll();
        QCOMPARE(dispatched_, (QList<int>{1, 2, 1, 2}));
    }

    // stop turns the pending first shot into a no-op: nothing is dispatched and the state stays
    // Stopped instead of Finished.
    void stopEndsSteps() {
        addSaved(hideShow(1));
        auto m = makeManager();
        m->start(false, true);
        m->stop();
        timer_->runAll();
        QVERIFY(dispatched_.isEmpty());
        QCOMPARE(m->state(), ReplayManager::Stopped);
    }

    // ---- Live queue ----

    // Own records are passed over; a record leaves the queue when the next
    // one is fetched; a queue holding one applied record is emptied by the
    // next step, which finishes; a later fastForward plays again.
    void liveQueue() {
        // canvas_->me is the local user's id, so this record counts as the user's own and is
        // passed over.
        queue(hideShow(canvas_->me));
        queue(hideShow(3));
        auto m = makeManager();
        QSignalSpy complete(m.get(), &ReplayManager::onReplayComplete);
        m->enterLiveMode();
        m->fastForward();
        QCOMPARE(dispatched_, QList<int>{3});
        // Record 3 is still queued while applied; it leaves only when the next fetch happens, and
        // here that fetch finds nothing and completes.
        QCOMPARE(labelsOf(draft_->workDrawData()->otherreplayactions()), QList<int>{3});
        timer_->runAll();
        QCOMPARE(draft_->workDrawData()->otherreplayactions_size(), 0);
        QCOMPARE(complete.size(), 1);
        // A record added after completion is picked up by resume.
        m->recordReplayAction(new Any(hideShow(4)));
        m->resume();
        QCOMPARE(dispatched_, (QList<int>{3, 4}));
    }

    // Filing an applied record removes it from the queue; fetching the next
    // one then removes nothing more, however the records were allocated.
    void filedRecordsLeaveTheQueueOnce() {
        // Every record shares key 2, so all five are filed into one member record. The fifth
        // arrives during the second dispatch and must still play and be removed once.
        for (int i = 1; i <= 4; ++i) {
            queue(hideShow(i, 2));
        }
        auto m = makeManager();
        m->setDispatcher([this](ReplayManager& r, const Any& record) {
            dispatched_ << labelOf(record);
            HideShowAction a;
            // The fake canvas's action manager files the record as a real paint action would.
            canvas_->manager.addPaintAction(2, labelOf(record), 0, draft_.get(), a, nullptr, false);
            // A record arriving meanwhile goes to the end of the queue.
            if (labelOf(record) == 2) {
                r.recordReplayAction(new Any(hideShow(5, 2)));
            }
            r.scheduleNextStep();
        });
        m->enterLiveMode();
        m->fastForward();
        timer_->runAll();
        QCOMPARE(dispatched_, (QList<int>{1, 2, 3, 4, 5}));
        QCOMPARE(draft_->workDrawData()->otherreplayactions_size(), 0);
        // Five entries means each record was filed exactly once, and the queue is empty as well.
        QCOMPARE(canvas_->manager.findUserRecord(2)->all.size(), 5);
    }

    // With teamHistory set, the user's own queued record is dispatched, not skipped.
    void teamHistoryKeepsOwnRecordsAndTools() {
        queue(hideShow(canvas_->me));
        Brush own;
        // Member 0's tools before the replay: brush own and work mode 3.
        canvas_->tools[0] = MemberTools{&own, nullptr, 3};
        auto m = makeManager();
        m->enterLiveMode();
        m->prepareTeamReplay();
        m->teamHistory = true;
        m->fastForward();
        QCOMPARE(dispatched_, QList<int>{canvas_->me});
        // The replay changes the tools midway; at the end the earlier brush and mode must be back.
        canvas_->tools[0] = MemberTools{nullptr, nullptr, 9};
        timer_->runAll();
        QCOMPARE(canvas_->tools[0].brush, &own);
        QCOMPARE(canvas_->tools[0].workMode, 3);
    }

    // ---- Team history ordering ----

    // Input tokens: "<key>s" stroke, "<key>h" hide/show, "<key>u" undo,
    // "<key>r" redo, "x" a record without a room envelope; tokens before "|"
    // are the window kept from before. Records are labelled by position.
    void teamOrdering_data() {
        // Permanent is what ends up in allActions and window what ends up in redoUndoActions. With
        // seven strokes from one member, the two oldest become permanent and the latest five stay
        // in the window. With two interleaved members, ten stay, five per key. A hide/show older
        // than the window moves to allActions in its place. Records without an envelope vanish
        // from both lists.
        QTest::addColumn<QString>("input");
        QTest::addColumn<QList<int>>("permanent");
        QTest::addColumn<QList<int>>("window");
        QTest::newRow("5 strokes stay")
            << "0s 0s 0s 0s 0s" << QList<int>{} << QList<int>{1, 2, 3, 4, 5};
        QTest::newRow("7 strokes")
            << "0s 0s 0s 0s 0s 0s 0s" << QList<int>{1, 2} << QList<int>{3, 4, 5, 6, 7};
        QTest::newRow("property record follows its turn")
            << "0s 0s 0h 0s 0s 0s 0s 0s 0s" << QList<int>{1, 2, 3, 4} << QList<int>{5, 6, 7, 8, 9};
        QTest::newRow("property record older than the window is kept")
            << "0s 0s 0h 0s 0s 0s 0s 0s" << QList<int>{1, 2, 3} << QList<int>{4, 5, 6, 7, 8};
        QTest::newRow("undo marker") << "0s 0s 0u 0s" << QList<int>{} << QList<int>{1, 2, 3, 4};
        QTest::newRow("undone steps no longer count once a new step is made")
            << "0s 0s 0s 0s 0s 0u 0u 0s 0s 0s" << QList<int>{1}
            << QList<int>{2, 3, 4, 5, 6, 7, 8, 9, 10};
        QTest::newRow("interleaved members")
            << "0s 1s 0s 1s 0s 1s 0s 1s 0s 1s 0s 1s" << QList<int>{1, 2}
            << QList<int>{3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
        QTest::newRow("non-room records dropped")
            << "x 0s x 0s" << QList<int>{} << QList<int>{2, 4};
        QTest::newRow("kept window comes first")
            << "0s 0s 0s | 0s 0s 0s" << QList<int>{1} << QList<int>{2, 3, 4, 5, 6};
    }
    // Tokens go to the window list only before a "|", and only when one is present; without it
    // everything starts in the live queue. Labels count every non-"|" token, including "x", so
    // expected lists use input positions.
    void teamOrdering() {
        QFETCH(QString, input);
        QFETCH(QList<int>, permanent);
        QFETCH(QList<int>, window);
        DrawData* work = draft_->workDrawData();
        bool inWindow = input.contains('|');
        int label = 0;
        for (const QString& t : input.split(' ', Qt::SkipEmptyParts)) {
            if (t == "|") {
                inWindow = false;
                continue;
            }
            ++label;
            Any record;
            if (t == "x") {
                record = packRecord(lineOf(2, 6));
            } else {
                // The first character is the member key and the second the record kind.
                const int key = t.left(1).toInt();
                const QChar kind = t.at(1);
                record = kind == 's'   ? strokeRecord(label, key)
                         : kind == 'h' ? hideShow(label, key)
                                       : undoMarker(label, key, kind == 'u');
            }
            *(inWindow ? work->add_redoundoactions() : work->add_otherreplayactions()) = record;
        }
        auto m = makeManager();
        // prepareTeamReplay must leave the queue empty and report list sizes that match what it
        // wrote.
        m->prepareTeamReplay();
        QCOMPARE(labelsOf(work->allactions()), permanent);
        QCOMPARE(labelsOf(work->redoundoactions()), window);
        QCOMPARE(work->otherreplayactions_size(), 0);
        QCOMPARE(m->mainCount(), permanent.size());
        QCOMPARE(m->windowCount(), window.size());
        QCOMPARE(m->progressTotal(), permanent.size() + window.size());
    }

    // A ScaleAction counts as property-only even without an envelope; a layer opacity change does
    // not.
    void propertyOnlyTypes() {
        QVERIFY(isPropertyOnlyAction(packRecord(ScaleAction())));
        QVERIFY(isPropertyOnlyAction(hideShow(1)));
        QVERIFY(isPropertyOnlyAction(wrapRecord(LockLayerAlphaAction(), 1, 0, 0)));
        QVERIFY(isPropertyOnlyAction(wrapRecord(ChangeBgVisibleAction(), 1, 0, 0)));
        QVERIFY(!isPropertyOnlyAction(strokeRecord(1, 0)));
        QVERIFY(!isPropertyOnlyAction(wrapRecord(ChangeLayerOpacityAction(), 1, 0, 0)));
    }

    // ---- Stroke drawing ----

    // Points (10,10,20) (20,10,40) (30,20,60) (40,20,80).
    void segmentRules_data() {
        // Indexes count from 0 over lineOf's grid. For v2 at index 1, the end (15,10) is the
        // midpoint of points 0 and 1, while pressure 40 is point 1's own. For v6 in the middle,
        // pressure is the mean of points 1 and 2, (40+60)/2 = 50, matching live input. Index 0, or
        // one past the end, never gives a segment.
        QTest::addColumn<int>("ver");
        QTest::addColumn<int>("points");
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QList<float>>("values");  // control x, y, end x, y, pressure
        using S = ReplaySegment;
        QTest::newRow("v2 first: line to midpoint")
            << 2 << 3 << 1 << int(S::Line) << QList<float>{0, 0, 15, 10, 40};
        QTest::newRow("v2 last: line to point")
            << 2 << 3 << 2 << int(S::Line) << QList<float>{0, 0, 30, 20, 60};
        QTest::newRow("v0 middle: quad")
            << 0 << 4 << 2 << int(S::Quad) << QList<float>{20, 10, 25, 15, 60};
        QTest::newRow("v3 first: nothing") << 3 << 3 << 1 << int(S::None) << QList<float>{};
        QTest::newRow("v3 last: line")
            << 3 << 3 << 2 << int(S::Line) << QList<float>{0, 0, 30, 20, 60};
        QTest::newRow("v4 two points: nothing after the first")
            << 4 << 2 << 1 << int(S::None) << QList<float>{};
        QTest::newRow("v4 last: quad to point")
            << 4 << 3 << 2 << int(S::Quad) << QList<float>{20, 10, 30, 20, 60};
        QTest::newRow("v5 middle")
            << 5 << 4 << 2 << int(S::Quad) << QList<float>{20, 10, 25, 15, 60};
        QTest::newRow("v6 first: nothing, as live input")
            << 6 << 3 << 1 << int(S::None) << QList<float>{};
        QTest::newRow("v6 middle: mean pressure")
            << 6 << 4 << 2 << int(S::Quad) << QList<float>{20, 10, 25, 15, 50};
        QTest::newRow("v6 last") << 6 << 3 << 2 << int(S::Quad) << QList<float>{20, 10, 30, 20, 60};
        QTest::newRow("index 0") << 6 << 3 << 0 << int(S::None) << QList<float>{};
        QTest::newRow("index past the end") << 6 << 3 << 3 << int(S::None) << QList<float>{};
    }
    // The control point is checked only for Quad, since a Line has none.
    void segmentRules() {
        QFETCH(int, ver);
        QFETCH(int, points);
        QFETCH(int, index);
        QFETCH(int, kind);
        QFETCH(QList<float>, values);
        const ReplaySegment s = ReplaySegment::of(lineOf(points, ver), index);
        QCOMPARE(int(s.kind), kind);
        if (kind != ReplaySegment::None) {
            if (kind == ReplaySegment::Quad) {
                QCOMPARE(s.controlX, values[0]);
                QCOMPARE(s.controlY, values[1]);
            }
            QCOMPARE(s.x, values[2]);
            QCOMPARE(s.y, values[3]);
            QCOMPARE(s.pressure, values[4]);
        }
    }

    // The samples a replayed stroke leaves in the sampler are those of the
    // calls the version asks for.
    void strokeSamples_data() {
        // Versions and point counts where the sampler calls differ: single points with v0 and v1,
        // a two-point v4 stroke and a three-point v2 stroke.
        QTest::addColumn<int>("ver");
        QTest::addColumn<int>("points");
        QTest::newRow("one point v0: full pressure") << 0 << 1;
        QTest::newRow("one point v1: recorded pressure") << 1 << 1;
        QTest::newRow("two points v4") << 4 << 2;
        QTest::newRow("three points v2") << 2 << 3;
    }
    // Every stroke starts with moveTo at the first point. A one-point stroke adds a line to
    // itself, with pressure 100 before version 1 and the recorded 20 from then on. v2 adds two
    // lines, and the two-point v4 stroke adds nothing.
    void strokeSamples() {
        QFETCH(int, ver);
        QFETCH(int, points);
        const DrawLine line = lineOf(points, ver);
        addSaved(wrapRecord(line, 1, 0, 0));
        auto m = makeManager();
        m->start(false, true);
        timer_->runNext();
        // Each shot must exist while the stroke is under way; an empty timer here would leave the
        // stroke unfinished.
        while (m->strokeUnderWay()) {
            QVERIFY(timer_->runNext());
        }
        StrokeSampler expected;
        expected.setRandomSeed(11, false);
        expected.moveTo(10, 10, 20, 1);
        if (points == 1) {
            expected.lineTo(10, 10, ver < 1 ? 100 : 20);
        } else if (ver == 2) {
            expected.lineTo(15, 10, 40);
            expected.lineTo(30, 20, 60);
        }
        QCOMPARE(sampleDump(m->sampler()), sampleDump(expected));
        QVERIFY(!m->strokeUnderWay());
        QCOMPARE(canvas_->count("drawMemberStroke"), 1);
    }

    // A rectangle is drawn whole in the first shot and the next step is a record again. Its
    // sampler holds a moveTo at the first point with pressure 100, then one shape to the last
    // point: x = 10+10*8 = 90, y = 10+5*4*2 = 50.
    void rectangleInOneStep() {
        DrawLine line = lineOf(9, 6, DrawLine_LineType_RECTANGLE);
        addSaved(wrapRecord(line, 1, 0, 0));
        auto m = makeManager();
        m->start(false, true);
        timer_->runNext();
        QVERIFY(!m->strokeUnderWay());
        QCOMPARE(canvas_->count("drawMemberStroke 0 2"), 1);
        QCOMPARE(m->storedStep(), ReplayManager::Step::Record);
        StrokeSampler expected;
        expected.moveTo(10, 10, 100, 1);
        expected.shapeTo(brush_.ver(), DrawLine_LineType_RECTANGLE, 1, 90, 50);
        QCOMPARE(sampleDump(m->sampler()), sampleDump(expected));
    }

    // A long live stroke takes several steps, each with a partial redraw,
    // and is filed once, at its end, leaving its painter's marker at the
    // last point.
    void partialRedrawsFiledOnce() {
        // steps starts at 1 because fastForward ran the first step synchronously; each later shot
        // is one more step. Every step made one partial refresh of layer key 2, while the
        // snapshot, autosave, stroke draw and filing happened once. The marker for painter 5 ends
        // at point 39, which is (400, 200).
        DrawLine line = lineOf(40, 6);
        queue(wrapRecord(line, 5, 2, 0));
        markers_[5] = MemberMarker{};
        auto m = makeManager();
        m->enterLiveMode();
        m->fastForward();
        int steps = 1;
        while (m->strokeUnderWay()) {
            QCOMPARE(m->storedStep(), ReplayManager::Step::Stroke);
            QVERIFY(timer_->runNext());
            ++steps;
        }
        QVERIFY(steps > 4);
        QCOMPARE(canvas_->count("refreshRegion 2"), steps);
        QCOMPARE(canvas_->count("storeLayerSnapshot 2"), 1);
        QCOMPARE(canvas_->count("postAutoSave"), 1);
        QCOMPARE(canvas_->count("drawMemberStroke 2 0 1"), 1);
        QCOMPARE(canvas_->manager.findUserRecord(2)->all.size(), 1);
        QVERIFY(markers_[5].shown);
        QCOMPARE(markers_[5].x, line.points(39).x());
        QCOMPARE(markers_[5].y, line.points(39).y());
        QCOMPARE(canvas_->count("cursor 5"), 1);
        QVERIFY(!canvas_->stroking.value(2));
        // The queue head is the filed stroke: it is gone already.
        QCOMPARE(draft_->workDrawData()->otherreplayactions_size(), 0);
    }

    // A draft replay files nothing from allActions.
    void savedStrokeNotFiled() {
        // The stroke is drawn once under key 0, but no member record is created for it.
        addSaved(strokeRecord(1, 0));
        auto m = makeManager();
        m->start(false, true);
        timer_->runAll();
        QCOMPARE(canvas_->count("drawMemberStroke 0 0 0"), 1);
        QVERIFY(!canvas_->manager.findUserRecord(0));
    }

    // A stroke with no points is dispatched but never drawn and never marks a member as stroking,
    // and the chain still moves on to record 2.
    void strokeWithoutPointsPassedOver() {
        addSaved(wrapRecord(lineOf(0, 6), 1, 0, 0));
        addSaved(hideShow(2));
        auto m = makeManager();
        m->start(false, true);
        timer_->runAll();
        QCOMPARE(dispatched_, (QList<int>{1, 2}));
        QCOMPARE(canvas_->count("drawMemberStroke"), 0);
        QVERIFY(canvas_->stroking.isEmpty());
        QCOMPARE(m->state(), ReplayManager::Finished);
    }

    // ---- Rescaling ----

    void rescaleRecordsAndBrushes() {
        // At scale 0.5, stored records and brushes are rewritten in place. Point 1 goes from x 20
        // to 10 while pressure stays 40. The pot's x goes from 9 to 4.5, and its integer maxx from
        // 7 to 3. The "old" brush widths go from 10 and 4 to 5 and 2.
        DrawLine line = lineOf(2, 6);
        addSaved(wrapRecord(line, 1, 0, 0));
        PaintPotAction pot;
        pot.set_x(9);
        pot.set_maxx(7);
        *draft_->workDrawData()->add_redoundoactions() = wrapRecord(pot, 1, 0, 0);
        Brush old;
        old.set_width(10);
        old.set_smallwidth(4);
        old.set_ver(7);
        draft_->addBrushInfo("old", old);
        auto m = makeManager();
        m->setScale(0.5f);
        m->start(false, false);
        QCOMPARE(m->baseScale(), 0.5f);
        UnwrappedEntry e;
        QVERIFY(unwrapHistoryEntry(draft_->savedDrawData()->allactions(0), &e));
        DrawLine scaled;
        QVERIFY(e.record.UnpackTo(&scaled));
        QCOMPARE(scaled.points(1).x(), 10.0f);
        QCOMPARE(scaled.points(1).pressure(), 40.0f);
        QVERIFY(unwrapHistoryEntry(draft_->workDrawData()->redoundoactions(0), &e));
        PaintPotAction scaledPot;
        QVERIFY(e.record.UnpackTo(&scaledPot));
        QCOMPARE(scaledPot.x(), 4.5f);
        QCOMPARE(scaledPot.maxx(), 3);
        // The brush added through addBrushInfo is read back from workBrushData.
        const Brush& b = draft_->workBrushData()->brushinfos().at("old").brush();
        QCOMPARE(b.width(), 5.0f);
        QCOMPARE(b.smallwidth(), 2.0f);
        // Scaling again at the same scale changes nothing.
        m->start(false, false);
        QCOMPARE(draft_->workBrushData()->brushinfos().at("old").brush().width(), 5.0f);
    }

    void resetBackgroundRestoresSizeAndWhite() {
        // Background color goes back to -1 and shown. The draw size set to 50 by 50 is replaced by
        // the 200 by 100 from makeManager, which gives setupCanvas 100 50 at scale 0.5.
        draft_->workDrawData()->set_bgcolor(0x112233);
        draft_->workDrawData()->set_bgishide(true);
        draft_->workDrawData()->set_canvasratetype(DrawData::TWO_THREE);
        auto m = makeManager();
        m->setScale(0.5f);
        m->setCurrentDrawSize(50, 50);
        m->resetBackground();
        QCOMPARE(draft_->workDrawData()->bgcolor(), -1);
        QVERIFY(!draft_->workDrawData()->bgishide());
        QCOMPARE(m->drawWidth(), 200.0f);
        QCOMPARE(canvas_->count("setupCanvas 100 50 6"), 1);
    }

    // A record's layer: found, else made, else (no id, or past the canvas's
    // limit, where the canvas answers no layer) none, and then nothing is made.
    void layerForFindsMakesOrDrops_data() {
        // appendLayer is tried for any usable id not found; when the canvas hands back no layer,
        // layerFor returns none. Ids the manager rejects reach no canvas call at all.
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("known");
        QTest::addColumn<bool>("room");  // the canvas can make one more
        QTest::addColumn<QString>("lastCall");
        QTest::addColumn<bool>("found");
        QTest::newRow("known layer") << "a-1" << true << true << "findLayer 2 a-1" << true;
        QTest::newRow("new layer") << "b-2" << false << true << "appendLayer 2 b-2" << true;
        QTest::newRow("new layer past the limit")
            << "b-2" << false << false << "appendLayer 2 b-2" << false;
        QTest::newRow("no id") << "../x" << false << true << "" << false;
        QTest::newRow("empty id") << "" << false << true << "" << false;
    }
    // appended is what the fake canvas's appendLayer returns. An empty lastCall asserts that the
    // manager made no canvas call.
    void layerForFindsMakesOrDrops() {
        QFETCH(QString, id);
        QFETCH(bool, known);
        QFETCH(bool, room);
        QFETCH(QString, lastCall);
        QFETCH(bool, found);
        auto m = makeManager();
        // Stand-ins: the fake canvas only hands the pointers back.
        Layer* const layer = reinterpret_cast<Layer*>(&brush_);
        if (known) {
            canvas_->layers.insert(id, layer);
        }
        canvas_->appended = room ? layer : nullptr;
        QCOMPARE(m->layerFor(2, id.toStdString()), found ? layer : nullptr);
        QCOMPARE(canvas_->calls.isEmpty() ? QString() : canvas_->calls.last(), lastCall);
    }

    // The comparison is case-sensitive, so a lower-case digest differs. An empty recorded digest
    // or a missing file never counts as different.
    void fileDigestDiffers_data() {
        QTest::addColumn<QString>("recorded");
        QTest::addColumn<bool>("fileThere");
        QTest::addColumn<bool>("differs");
        // MD5 of "png" in upper-case hex.
        const QString digest = QStringLiteral("BFF139FA05AC583F685A523AB3D110A0");
        QTest::newRow("same digest") << digest << true << false;
        QTest::newRow("another digest") << QStringLiteral("00") << true << true;
        QTest::newRow("lower case is another text") << digest.toLower() << true << true;
        QTest::newRow("nothing recorded") << QString() << true << false;
        QTest::newRow("no file") << QStringLiteral("00") << false << false;
    }
    // The file is removed first so a file from an earlier row cannot make "no file" find one.
    void fileDigestDiffers() {
        QFETCH(QString, recorded);
        QFETCH(bool, fileThere);
        QFETCH(bool, differs);
        const QString path = home_.filePath(QStringLiteral("picture.png"));
        QFile::remove(path);
        if (fileThere) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("png");
        }
        QCOMPARE(ReplayManager::fileDigestDiffers(path, recorded), differs);
    }
};

// Runs without a GUI application object; the fakes need no window or GL context.
QTEST_GUILESS_MAIN(TstReplayManager)
#include "tst_replay_manager.moc"
