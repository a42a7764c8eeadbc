// The canvas's history decisions without OpenGL: the replay scale at the
// texture limit, the publish crop of extreme aspect ratios, and the trimming
// of a member's history to 150 entries (5 in a team room) and 5 GiB.

#include <QTemporaryDir>
#include <QtTest>

#include "engine/canvas/rules/history_rules.h"
#include "engine/history/action_fragment.h"
#include "engine/history/action_manager.h"
#include "engine/history/draft_data.h"
#include "engine/history/member_history.h"
#include "engine/protobuf/DrawModel.pb.h"
#include "support/fresh_data_home.h"

// home_ is the temporary data home for every test, set up in initTestCase before any trim writes
// or lists files under it.
class TestHistoryRules : public QObject {
    Q_OBJECT
    QTemporaryDir home_;

    // `undo` strokes then `redo` undone ones, each with `bytes` of data.
    static void fill(ActionManager& history, DraftData* draft, int key, int undo, int redo,
                     qint64 bytes) {
        // Each stroke is a paint action for member `key` with a distinct random seed and a 4x4
        // rect.
        for (int i = 0; i < undo + redo; ++i) {
            DrawLine line;
            line.set_randomseed(i);
            IntRect rect(0, 0, 4, 4);
            ActionFragment* e = history.addPaintAction(key, 7, 0, draft, line, &rect, false);
            // Overriding the byte counter fixes each entry's counted size, so the byte-limit test
            // does not depend on real stroke data.
            e->cachedBytesCounter()->store(bytes);
        }
        for (int i = 0; i < redo; ++i) {
            // This runs `redo` times after all strokes are added, leaving undo + redo entries in
            // all, as the comment above the helper describes.
            history.takeUndoUser(key);
        }
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(home_.isValid());
        // Trimming builds file paths under home_.path(), so the directory must be valid before any
        // test runs.
        freshDataHome(home_);
    }

    void replayScale_data() {
        QTest::addColumn<int>("limit");
        QTest::addColumn<int>("side");
        QTest::addColumn<float>("scale");
        // A recorded side of 8000 on a 4096 limit scales to (4096 - 10) / 8000 = 0.51075. A side
        // at or below the limit, or no side, keeps scale 1.
        QTest::newRow("8000 on 4096") << 4096 << 8000 << (4096.0f - 10.0f) / 8000.0f;
        QTest::newRow("limit equals side") << 4096 << 4096 << 1.0f;
        QTest::newRow("side below limit") << 16384 << 3000 << 1.0f;
        QTest::newRow("no side recorded") << 4096 << 0 << 1.0f;
    }
    void replayScale() {
        QFETCH(int, limit);
        QFETCH(int, side);
        QFETCH(float, scale);
        QCOMPARE(historyrules::replayScale(limit, side), scale);
        if (limit == 4096 && side == 8000) {
            // QCOMPARE on floats is fuzzy, so the 8000-on-4096 row also gets a tight absolute
            // check.
            QVERIFY(qAbs(historyrules::replayScale(limit, side) - 0.51075f) < 1e-6f);
        }
    }

    void publishCrop_data() {
        QTest::addColumn<int>("w");
        QTest::addColumn<int>("h");
        QTest::addColumn<int>("cutW");
        QTest::addColumn<int>("cutH");
        QTest::addColumn<bool>("filled");
        // A ratio above 2 cuts the longer side to twice the shorter: 1000x2500 gives 1000x2000 and
        // reports filled. A ratio of exactly 2 is left alone, and 333x1000 cuts to 666.
        QTest::newRow("tall") << 1000 << 2500 << 1000 << 2000 << true;
        QTest::newRow("wide") << 2500 << 1000 << 2000 << 1000 << true;
        QTest::newRow("ratio exactly 2") << 1000 << 2000 << 1000 << 2000 << false;
        QTest::newRow("square") << 800 << 800 << 800 << 800 << false;
        QTest::newRow("no size") << 0 << 500 << 0 << 500 << false;
        QTest::newRow("odd tall") << 333 << 1000 << 333 << 666 << true;
    }
    void publishCrop() {
        QFETCH(int, w);
        QFETCH(int, h);
        QFETCH(int, cutW);
        QFETCH(int, cutH);
        QFETCH(bool, filled);
        const historyrules::PublishCrop crop = historyrules::publishCrop(w, h);
        // The cut always starts at the origin, so the top or left part is kept.
        QCOMPARE(crop.cutX, 0);
        QCOMPARE(crop.cutY, 0);
        QCOMPARE(crop.cutWidth, cutW);
        QCOMPARE(crop.cutHeight, cutH);
        QCOMPARE(crop.filled, filled);
        QCOMPARE(historyrules::deviceText(w, h), QStringLiteral("PC %1x%2").arg(w).arg(h));
    }

    void entryLimitMovesOldestToPermanentHistory_data() {
        QTest::addColumn<bool>("team");
        QTest::addColumn<int>("undo");
        QTest::addColumn<int>("redo");
        QTest::addColumn<int>("permanent");
        // Outside a room the limit is 150 entries, undone ones included: 151 entries move one to
        // permanent history, while 150 move none. In a room, 3 undo + 5 redo is 8 entries against
        // a limit of 5, so 3 move.
        QTest::newRow("150 undo + 1 redo") << false << 150 << 1 << 1;
        QTest::newRow("150 in all: nothing") << false << 149 << 1 << 0;
        QTest::newRow("room: 6 entries") << true << 6 << 0 << 1;
        QTest::newRow("room: 5 entries") << true << 4 << 1 << 0;
        QTest::newRow("room: 3 undo + 5 redo") << true << 3 << 5 << 3;
    }
    void entryLimitMovesOldestToPermanentHistory() {
        QFETCH(bool, team);
        QFETCH(int, undo);
        QFETCH(int, redo);
        QFETCH(int, permanent);
        auto draft = DraftData::create(nullptr, QStringLiteral("trim"));
        ActionManager history(team, 0);
        fill(history, draft.get(), 0, undo, redo, 64);
        // The oldest number is read before trimming, because trimming removes that entry.
        const qint32 oldest = history.findUserRecord(0)->undo.first()->number();
        const historyrules::TrimResult r =
            historyrules::trimHistory(history, 0, draft->workDrawData(), 0, team, home_.path());
        MemberHistory* m = history.findUserRecord(0);
        QCOMPARE(r.madePermanent, permanent);
        // Every entry made permanent shows up as one action in the draft's work data.
        QCOMPARE(draft->workDrawData()->allactions_size(), permanent);
        QCOMPARE(m->undo.size() + m->redo.size(), undo + redo - permanent);
        QVERIFY(m->undo.size() + m->redo.size() <= historyrules::entryLimit(team));
        QCOMPARE(r.trimmed, permanent > 0);
        if (permanent > 0) {
            // The files of the oldest entry are handed over for deletion, and
            // nothing older than what is kept stays in the list of all entries.
            QVERIFY(
                r.filesToRemove.contains(home_.path() + "/" + QString::number(oldest) + ".dat"));
            for (ActionFragment* e : m->all) {
                // With permanent 3, every remaining entry must be numbered at least oldest + 3.
                QVERIFY(e->number() > oldest + permanent - 1);
            }
        }
    }

    void cacheOverLimitFlagsOldestCannotUndo() {
        auto draft = DraftData::create(nullptr, QStringLiteral("bytes"));
        ActionManager history(false, 0);
        // Ten undoable entries of 1000 bytes each.
        const qint64 each = 1000;
        fill(history, draft.get(), 0, 10, 0, each);
        // 2500 bytes over the limit: three entries cover it.
        const historyrules::TrimResult r =
            historyrules::trimHistory(history, 0, draft->workDrawData(),
                                      historyrules::kMaxCacheBytes + 2500, false, home_.path());
        QVERIFY(r.trimmed);
        // Covering 2500 bytes takes three 1000-byte entries. The three oldest are flagged, and all
        // ten stay in the undo list instead of becoming permanent.
        QCOMPARE(r.flaggedCannotUndo, 3);
        QCOMPARE(r.madePermanent, 0);
        MemberHistory* m = history.findUserRecord(0);
        QCOMPARE(m->undo.size(), 10);
        for (int i = 0; i < 10; ++i) {
            QCOMPARE(m->undo[i]->cannotUndo.load(), i < 3);
        }
        // A second pass flags only what is still needed.
        const historyrules::TrimResult again =
            historyrules::trimHistory(history, 0, draft->workDrawData(),
                                      historyrules::kMaxCacheBytes + 500, false, home_.path());
        // 500 bytes over the limit is covered by one 1000-byte entry, so this pass reports one
        // flag.
        QCOMPARE(again.flaggedCannotUndo, 1);
    }
};

QTEST_GUILESS_MAIN(TestHistoryRules)
#include "tst_history_rules.moc"
