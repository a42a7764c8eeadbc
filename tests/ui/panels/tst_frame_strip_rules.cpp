/*
 * Checks the pure rule functions behind the animation frame strip and the replay window, without
 * an application object. Selection clicks, drag gaps and drop targets come from frame_strip_rules,
 * which is fed plain indices and modifier flags and gives back new state. The timeline's boxes and
 * the replay window's edge band are checked with fixed numbers. Every test builds its inputs from
 * scratch, and none shares state with another.
 */
#include <QtTest>

#include "ui/panels/animation/frame_strip_rules.h"
#include "ui/panels/replay/replay_rules.h"

using namespace frame_strip_rules;

Q_DECLARE_METATYPE(QSet<int>)

// The frame strip's selection sequence, its drag gaps and drop targets, the
// timeline's boxes, and the replay window's edge band.
class TstFrameStripRules : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Frames 0 ... 5 with frame 2 current (selected): click 4, shift-click 1,
    // ctrl-click 0, ctrl-click 3 (already selected).
    void selectionSequence() {
        // A plain click replaces the selection with the clicked frame and makes it current.
        Click c = click({2}, 4, false, false);
        QCOMPARE(c.selection, QSet<int>({4}));
        QCOMPARE(c.current, 4);
        // A shift-click spans from the selection to the clicked frame, so {4} and a click on 1
        // give 1..4, and it leaves the current frame at 4.
        c = click(c.selection, 1, true, false);
        QCOMPARE(c.selection, QSet<int>({1, 2, 3, 4}));
        QCOMPARE(c.current, 4);
        c = click(c.selection, 0, false, true);
        QCOMPARE(c.selection, QSet<int>({0, 1, 2, 3, 4}));
        QCOMPARE(c.current, 4);
        // A ctrl-click on a frame that is already selected keeps it selected rather than dropping
        // it.
        c = click(c.selection, 3, false, true);
        QCOMPARE(c.selection, QSet<int>({0, 1, 2, 3, 4}));
        // Shift wins over ctrl; an empty selection selects only the frame.
        QCOMPARE(click({}, 3, true, false).selection, QSet<int>({3}));
        QCOMPARE(click({1}, 3, true, true).selection, QSet<int>({1, 2, 3}));
    }

    void drops_data() {
        QTest::addColumn<int>("dragged");
        QTest::addColumn<int>("target");
        QTest::addColumn<bool>("atLeft");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("to");
        QTest::newRow("0 onto right half of 2") << 0 << 2 << false << 5 << 2;
        QTest::newRow("4 onto left half of 1") << 4 << 1 << true << 5 << 1;
        QTest::newRow("3 onto left half of 0") << 3 << 0 << true << 5 << 0;
        QTest::newRow("1 onto right half of the last") << 1 << 4 << false << 5 << 4;
        QTest::newRow("3 over right half of 2: no gap") << 3 << 2 << false << 5 << -1;
        QTest::newRow("3 over left half of 4: no gap") << 3 << 4 << true << 5 << -1;
        QTest::newRow("2 over itself") << 2 << 2 << true << 5 << -1;
    }
    void drops() {
        QFETCH(int, dragged);
        QFETCH(int, target);
        QFETCH(bool, atLeft);
        QFETCH(int, count);
        // gapAt gives the gap between two neighbours on the side of the target under the pointer.
        // dropTarget maps that gap to the index the dragged frame ends at once it is taken out of
        // its old place. Dragging 0 into the gap after 2 ends at 2, because frames 1 and 2 each
        // move one place left.
        const Gap gap = gapAt(target, atLeft, dragged);
        QTEST(dropTarget(gap, dragged, count), "to");
    }

    void gaps() {
        const Gap right = gapAt(2, false, 0);
        QCOMPARE(right.left, 2);
        QCOMPARE(right.right, 3);
        const Gap first = gapAt(0, true, 3);
        QCOMPARE(first.left, -1);
        QCOMPARE(first.right, 0);
        // For frame 3, the gaps 2|3 and 3|4 touch the dragged frame and would leave the order
        // unchanged, so they are invalid and dropTarget gives -1.
        QVERIFY(!gapAt(2, false, 3).valid());
        QVERIFY(!gapAt(4, true, 3).valid());
    }

    void halves() {
        // In a 60-wide item the split falls at 29.5: 29.4 still counts as the left half, and 29.5
        // does not.
        QVERIFY(onLeftHalf(29, 60));
        QVERIFY(onLeftHalf(29.4, 60));
        QVERIFY(!onLeftHalf(29.5, 60));
        QVERIFY(!onLeftHalf(30, 60));
        QVERIFY(onLeftHalf(0, 60));
    }

    void boxes() {
        // The text "永远" maps to 10000 passes, and the "N次" entries to N.
        QCOMPARE(playCountFromText(QStringLiteral("1次")), 1);
        QCOMPARE(playCountFromText(QStringLiteral("2次")), 2);
        QCOMPARE(playCountFromText(QStringLiteral("永远")), 10000);
        // frameInterval is 1000 ms divided by the rate, truncated, so 24 gives 41 and not 42.
        QCOMPARE(frameInterval(24), 41);
        QCOMPARE(frameInterval(10), 100);
        QCOMPARE(frameInterval(1), 1000);
    }

    void edgeBand_data() {
        QTest::addColumn<QPointF>("pos");
        QTest::addColumn<bool>("middle");
        // In a 1000 by 800 window with a 60-px band, the middle runs from x 60 to 939 and excludes
        // y 10 and y 740. A position of 59.5 counts as 60.
        QTest::newRow("centre") << QPointF(500, 400) << true;
        QTest::newRow("left edge of the middle") << QPointF(60, 400) << true;
        QTest::newRow("inside the band") << QPointF(59.4, 400) << false;
        QTest::newRow("rounded into the middle") << QPointF(59.5, 400) << true;
        QTest::newRow("right edge of the middle") << QPointF(939, 400) << true;
        QTest::newRow("right band") << QPointF(940, 400) << false;
        QTest::newRow("bottom band") << QPointF(500, 740) << false;
        QTest::newRow("top band") << QPointF(500, 10) << false;
    }
    void edgeBand() {
        QFETCH(QPointF, pos);
        QTEST(replay_rules::inMiddle(pos, QSize(1000, 800), 60), "middle");
    }
};

QTEST_APPLESS_MAIN(TstFrameStripRules)
#include "tst_frame_strip_rules.moc"
