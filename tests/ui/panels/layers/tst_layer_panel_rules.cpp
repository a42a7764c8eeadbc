// The layer panel's numbers: the insertion line of a drag and the reorder it
// asks for (the four-layer examples and the rows next to the dragged one),
// row positions, line sides, the half of a row, percent rounding, icon
// names and the team-room floor rules.

#include <QtTest>

#include "ui/panels/layers/layer_panel_rules.h"

using namespace layer_panel_rules;

class TestLayerPanelRules : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Rows count from the top, four layer rows 0..3 and the background at row 4; upper and lower
    // are the rows on either side of the insertion line, -1 standing for none.
    void lines_data() {
        QTest::addColumn<int>("dragged");
        QTest::addColumn<int>("target");
        QTest::addColumn<bool>("top");
        QTest::addColumn<int>("upper");
        QTest::addColumn<int>("lower");
        QTest::addColumn<bool>("moves");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("below");
        QTest::addColumn<int>("above");
        QTest::addColumn<int>("destination");
        // Four layers: rows 0..3, background row 4.
        QTest::newRow("bottom to top") << 3 << 0 << true << -1 << 0 << true << 0 << 3 << 4 << 3;
        // A press in the lower half of row 3 puts the line between row 3 and the background; from
        // is 3 because the move counts layers from the bottom, here 5 - 2 - 0.
        QTest::newRow("top to bottom") << 0 << 3 << false << 3 << 4 << true << 3 << -1 << 0 << 0;
        QTest::newRow("one down") << 1 << 2 << false << 2 << 3 << true << 2 << 0 << 1 << 1;
        QTest::newRow("third to top") << 2 << 0 << true << -1 << 0 << true << 1 << 3 << 4 << 3;
        // A line touching the dragged row's own edge would leave the order as it is, so no line is
        // drawn and no move is made.
        QTest::newRow("upper half of the row below")
            << 1 << 2 << true << -1 << -1 << false << -1 << -1 << -1 << -1;
        QTest::newRow("lower half of the row above")
            << 2 << 1 << false << -1 << -1 << false << -1 << -1 << -1 << -1;
        QTest::newRow("own row") << 2 << 2 << true << -1 << -1 << false << -1 << -1 << -1 << -1;
        QTest::newRow("two up") << 2 << 0 << false << 0 << 1 << true << 1 << 2 << 3 << 2;
    }
    // The cases fit destination = below when from < above, else above: "bottom to top" gives 0 <
    // 4, so 3, and "one down" gives 2 >= 1, so 1; an invalid move gives -1.
    void lines() {
        QFETCH(int, dragged);
        QFETCH(int, target);
        QFETCH(bool, top);
        QFETCH(int, upper);
        QFETCH(int, lower);
        QFETCH(bool, moves);
        QFETCH(int, from);
        QFETCH(int, below);
        QFETCH(int, above);
        QFETCH(int, destination);
        const DragLine line = lineFor(dragged, target, top);
        QCOMPARE(line.upper, upper);
        QCOMPARE(line.lower, lower);
        // 5 is the row count with the background row included.
        const Move move = moveFor(dragged, 5, line);
        QCOMPARE(move.valid, moves);
        if (moves) {
            QCOMPARE(move.from, from);
            QCOMPARE(move.below, below);
            QCOMPARE(move.above, above);
        }
        QCOMPARE(destinationIndex(move), destination);
    }

    // Rows that do not exist (the list was rebuilt meanwhile) move nothing.
    void staleRows() {
        // A dragged row, or a line row, that lies past the given row count makes the move invalid.
        QVERIFY(!moveFor(5, 3, DragLine{0, 1}).valid);
        QVERIFY(!moveFor(0, 3, DragLine{3, 4}).valid);
        QVERIFY(!moveFor(-1, 5, DragLine{0, 1}).valid);
        QVERIFY(!moveFor(1, 5, DragLine{}).valid);
    }

    void positions() {
        // The background is always the last row, so the bottom layer sits at count - 2, and a list
        // of one row has no layer row.
        QVERIFY(isBottomLayerRow(3, 5));
        QVERIFY(!isBottomLayerRow(2, 5));
        QVERIFY(isBottomLayerRow(0, 2));
        QVERIFY(!isBottomLayerRow(0, 1));
        // The first flag wins when both are set; with neither, -1 means no line.
        QCOMPARE(lineSide(true, false), 1);
        QCOMPARE(lineSide(false, true), 0);
        QCOMPARE(lineSide(true, true), 1);
        QCOMPARE(lineSide(false, false), -1);
        // For a 52-pixel row the lower half starts at 26, exactly half the height.
        QVERIFY(!inLowerHalf(25, 52));
        QVERIFY(inLowerHalf(26, 52));
        QVERIFY(!inLowerHalf(0, 52));
    }

    void percent_data() {
        QTest::addColumn<float>("opacity");
        QTest::addColumn<int>("percent");
        QTest::newRow("0.7") << 0.7f << 70;
        // Rounds to the nearest percent, so 0.555 gives 56 rather than the truncated 55.
        QTest::newRow("0.555") << 0.555f << 56;
        QTest::newRow("0.994") << 0.994f << 99;
        QTest::newRow("1") << 1.0f << 100;
        QTest::newRow("0") << 0.0f << 0;
    }
    void percent() {
        QFETCH(float, opacity);
        QFETCH(int, percent);
        QCOMPARE(opacityPercent(opacity), percent);
    }

    void styles() {
        // The white variant puts "#ffffff" before the extension.
        QCOMPARE(whiteIcon(QStringLiteral(":/rc/svgs/suo.svg")),
                 QStringLiteral(":/rc/svgs/suo#ffffff.svg"));
        // Line side 1 draws a top border and 0 a bottom border; -1 on a row that is not current
        // gives the plain grey row.
        const QString current = layerItemStyleSheet(1, true);
        QVERIFY(current.startsWith(QStringLiteral("UILayerListItem{ border:none;border-top:1px")));
        QVERIFY(current.contains(QStringLiteral("color:#EDEDF0")));
        QVERIFY(layerItemStyleSheet(0, false).contains(QStringLiteral("border-bottom:1px solid")));
        QVERIFY(layerItemStyleSheet(-1, false).contains(QStringLiteral("background:#DEDEE0")));
    }

    void floors_data() {
        QTest::addColumn<int>("memberId");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("nick");
        QTest::addColumn<QString>("title");
        // Own member id 7 gives the user's own title; a member id of 0 or -1 names the floor by
        // key; any other id uses the nick as given, markup included.
        QTest::newRow("mine") << 7 << 2 << "我"
                              << "我的图层";
        QTest::newRow("empty place") << 0 << 3 << ""
                                     << "3楼的图层";
        QTest::newRow("left place") << -1 << 4 << "x"
                                    << "4楼的图层";
        QTest::newRow("other member") << 9 << 1 << "<b>小明</b>"
                                      << "<b>小明</b>的图层";
    }
    void floors() {
        QFETCH(int, memberId);
        QFETCH(int, key);
        QFETCH(QString, nick);
        QFETCH(QString, title);
        QCOMPARE(floorTitle(memberId, 7, key, nick), title);
    }

    void editable() {
        // -1 means no control is held, so the own key 2 is editable; any other key, 0 included,
        // wins.
        QCOMPARE(editableKey(-1, 2), 2);
        QCOMPARE(editableKey(0, 2), 0);
        QCOMPARE(editableKey(3, 2), 3);
    }
};

// The rules need no widgets, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(TestLayerPanelRules)
#include "tst_layer_panel_rules.moc"
