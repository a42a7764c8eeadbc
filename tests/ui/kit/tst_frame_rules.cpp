// The frameless window's edge zones and resize steps as pure rules, and the
// window's mask over its content.

#include <QApplication>
#include <QHoverEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QtTest>

#include "foundation/window_compositing.h"
#include "ui/kit/frame_rules.h"
#include "ui/kit/frameless_widget.h"

using namespace framerules;

// Exercises framerules' zone, cursor and resize functions without any window, then a
// FramelessWidget with the compositing answer forced each way.
class TestFrameRules : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void zones_data() {
        QTest::addColumn<QPoint>("pos");
        QTest::addColumn<int>("zone");
        // A 400 x 300 window: W1 = 399, H1 = 299.
        QTest::newRow("outside the band") << QPoint(3, 3) << 0;
        QTest::newRow("top-left") << QPoint(6, 6) << 1;
        QTest::newRow("top-left inner corner") << QPoint(13, 13) << 1;
        QTest::newRow("top") << QPoint(200, 7) << 2;
        // The top zone reaches x 385 (W1-14), but the top-right one starts lower: at x 389 y 7 is
        // in no zone while y 9 to 15 is top-right.
        QTest::newRow("top at W1-14") << QPoint(385, 7) << 2;
        QTest::newRow("top-right is lower: y 7 at W1-10") << QPoint(389, 7) << 0;
        QTest::newRow("top-right at y 9") << QPoint(389, 9) << 3;
        QTest::newRow("top-right bottom row 15") << QPoint(389, 15) << 3;
        QTest::newRow("left") << QPoint(10, 150) << 4;
        QTest::newRow("right") << QPoint(390, 150) << 5;
        QTest::newRow("bottom-left") << QPoint(10, 290) << 6;
        QTest::newRow("bottom") << QPoint(200, 290) << 7;
        QTest::newRow("bottom-right") << QPoint(393, 293) << 8;
        // The content and anything past the band's outer edge, such as (396, 296), belong to no
        // zone.
        QTest::newRow("inside the content") << QPoint(200, 150) << 0;
        QTest::newRow("beyond the band") << QPoint(396, 296) << 0;
    }
    void zones() {
        QFETCH(QPoint, pos);
        QFETCH(int, zone);
        // zoneRects gives the eight rectangles for a window size; zoneAt returns the number of the
        // one holding the point, else 0.
        QCOMPARE(zoneAt(zoneRects(400, 300), pos), zone);
    }

    void noZoneBeforeTheFirstResize() {
        // Value-initialised QRects are empty and contain no point, not even (0, 0), so no zone is
        // reported before the rectangles are set.
        std::array<QRect, 8> none{};
        QCOMPARE(zoneAt(none, QPoint(6, 6)), 0);
        QCOMPARE(zoneAt(none, QPoint(0, 0)), 0);
    }

    void cursors() {
        // Opposite corners share a cursor: top-left and bottom-right SizeFDiag, top-right
        // SizeBDiag.
        QCOMPARE(cursorFor(1), Qt::SizeFDiagCursor);
        QCOMPARE(cursorFor(2), Qt::SizeVerCursor);
        QCOMPARE(cursorFor(3), Qt::SizeBDiagCursor);
        QCOMPARE(cursorFor(5), Qt::SizeHorCursor);
        QCOMPARE(cursorFor(8), Qt::SizeFDiagCursor);
        QCOMPARE(cursorFor(0), Qt::ArrowCursor);
    }

    void resize_data() {
        QTest::addColumn<int>("zone");
        QTest::addColumn<QRect>("current");
        QTest::addColumn<QPoint>("pos");
        QTest::addColumn<QRect>("expected");
        // The drag began with the window at (100, 100, 800, 600), the press
        // at (10, 10) for the left and top edges and at (790, 590) for the
        // right and bottom ones; the minimum is 400 x 300.
        QTest::newRow("right grows by the total distance")
            << 5 << QRect(100, 100, 800, 600) << QPoint(840, 590) << QRect(100, 100, 850, 600);
        // Right and bottom edges add the total distance from the press to the start size: bottom
        // 560 - 590 = -30 gives 570 high.
        QTest::newRow("bottom") << 7 << QRect(100, 100, 800, 600) << QPoint(790, 560)
                                << QRect(100, 100, 800, 570);
        QTest::newRow("bottom-right")
            << 8 << QRect(100, 100, 800, 600) << QPoint(800, 600) << QRect(100, 100, 810, 610);
        // A later move of the same drag, the window already grown: still the
        // size at the press plus the total distance.
        QTest::newRow("right, window already grown")
            << 5 << QRect(100, 100, 850, 600) << QPoint(860, 590) << QRect(100, 100, 870, 600);
        // Already grown to 630, a move to y 640 still gives 600 + (640 - 590) = 650, not 630 + 50.
        QTest::newRow("bottom, window already grown")
            << 7 << QRect(100, 100, 800, 630) << QPoint(790, 640) << QRect(100, 100, 800, 650);
        QTest::newRow("bottom-right, window already grown")
            << 8 << QRect(100, 100, 820, 620) << QPoint(830, 640) << QRect(100, 100, 840, 650);
        // Left: 30 - 10 = 20 moves x to 120 and narrows the width to 780.
        QTest::newRow("left moves the window by the step")
            << 4 << QRect(100, 100, 800, 600) << QPoint(30, 50) << QRect(120, 100, 780, 600);
        // 410 - 20 would fall under the 400 minimum, so the current rectangle comes back
        // unchanged.
        QTest::newRow("left past the minimum width changes nothing")
            << 4 << QRect(100, 100, 410, 600) << QPoint(30, 50) << QRect(100, 100, 410, 600);
        // Top: 0 - 10 = -10 lifts y to 90 and grows the height to 610.
        QTest::newRow("top") << 2 << QRect(100, 100, 800, 600) << QPoint(300, 0)
                             << QRect(100, 90, 800, 610);
        QTest::newRow("top-left") << 1 << QRect(100, 100, 800, 600) << QPoint(0, 20)
                                  << QRect(90, 110, 810, 590);
        // The width part still applies, 810 from x 90, while the height ends at the 300 minimum
        // with the top left at 100.
        QTest::newRow("top-left past the minimum height keeps the horizontal part")
            << 1 << QRect(100, 100, 800, 305) << QPoint(0, 20) << QRect(90, 100, 810, 300);
        // Top-right: 20 - 10 widens to 810; 0 - 10 lifts y to 90 and grows the height to 610.
        QTest::newRow("top-right")
            << 3 << QRect(100, 100, 800, 600) << QPoint(20, 0) << QRect(100, 90, 810, 610);
        // Bottom-left: x moves by -10 and the width grows to 810, while the height grows by 20 -
        // 10 = 10.
        QTest::newRow("bottom-left")
            << 6 << QRect(100, 100, 800, 600) << QPoint(0, 20) << QRect(90, 100, 810, 610);
    }
    void resize() {
        QFETCH(int, zone);
        QFETCH(QRect, current);
        QFETCH(QPoint, pos);
        QFETCH(QRect, expected);
        Drag drag;
        drag.zone = zone;
        drag.start = QRect(100, 100, 800, 600);
        // Each press sits near the edge being dragged: (790, 590) for right, bottom and
        // bottom-right, (10, 10) for the rest.
        drag.press = zone == 5 || zone == 7 || zone == 8 ? QPoint(790, 590) : QPoint(10, 10);
        QCOMPARE(resized(drag, current, pos, QSize(400, 300)), expected);
    }

    // The zones lie along the shadow band, or along the plain line that
    // stands in for it where no compositor runs.
    void hoverAndDragResizeTheWindow_data() {
        QTest::addColumn<bool>("composited");
        QTest::addColumn<int>("edge");
        // The right edge's zone is hovered at x 490 inside the shadow band of the 500-wide window,
        // or at 497 near the plain line.
        QTest::newRow("shadow band") << true << 490;
        QTest::newRow("no compositor") << false << 497;
    }
    void hoverAndDragResizeTheWindow() {
        QFETCH(bool, composited);
        QFETCH(int, edge);
        // Only the construction sees the forced answer; clearing it straight after leaves later
        // tests asking the display.
        setWindowCompositingOverride(composited);
        FramelessWidget window;
        setWindowCompositingOverride(std::nullopt);
        window.setMinimumSize(300, 200);
        window.setGeometry(100, 100, 500, 400);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto hover = [&window](QPoint pos) {
            // Hover events carry window-local positions, and moves during the drag arrive the same
            // way.
            QHoverEvent e(QEvent::HoverMove, pos, pos);
            QApplication::sendEvent(&window, &e);
        };
        hover(QPoint(edge, 150));
        QCOMPARE(window.hoverZone(), 5);
        QCOMPARE(window.cursor().shape(), Qt::SizeHorCursor);
        const QRect before = window.geometry();
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(edge, 150), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&window, &press);
        hover(QPoint(edge + 40, 150));
        // The press was at the edge, so the width follows the 40 px moved.
        QTRY_COMPARE(window.geometry().width(), before.width() + 40);
        // The second move: the width at the press plus the whole distance.
        hover(QPoint(edge + 60, 150));
        QTRY_COMPARE(window.geometry().width(), before.width() + 60);
        // Any button's release ends the drag.
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(530, 150), Qt::RightButton,
                            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&window, &release);
        // After the release further hovers must leave the size alone and clear the zone and the
        // cursor.
        const int width = window.geometry().width();
        hover(QPoint(300, 150));
        QCOMPARE(window.geometry().width(), width);
        QCOMPARE(window.hoverZone(), 0);
        QCOMPARE(window.cursor().shape(), Qt::ArrowCursor);
    }

    void maskSwallowsClicksUntilHidden_data() {
        QTest::addColumn<bool>("composited");
        QTest::addColumn<QRect>("inside");
        // The content sits inside a 10 px shadow band on each side, or inside a 1 px line without
        // a compositor.
        QTest::newRow("shadow band") << true << QRect(10, 10, 480, 380);
        QTest::newRow("no compositor") << false << QRect(1, 1, 498, 398);
    }
    void maskSwallowsClicksUntilHidden() {
        QFETCH(bool, composited);
        QFETCH(QRect, inside);
        setWindowCompositingOverride(composited);
        FramelessWidget window;
        setWindowCompositingOverride(std::nullopt);
        auto* content = new QPushButton(QStringLiteral("content"));
        window.setContentWidget(content);
        window.resize(500, 400);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(content->geometry(), inside);
        int clicks = 0;
        connect(content, &QPushButton::clicked, [&clicks] { ++clicks; });
        // The content's centre in window coordinates, used to see which child a click there
        // reaches.
        const QPoint centre = content->mapTo(&window, content->rect().center());

        window.setMaskVisible(true);
        // With the mask shown something other than the content is on top at the centre, and a
        // click there is swallowed.
        QWidget* target = window.childAt(centre);
        QVERIFY(target != content);
        QTest::mouseClick(target, Qt::LeftButton);
        QCOMPARE(clicks, 0);

        // showWaiting shows the mask together with an lb-waiting label.
        window.showWaiting(QStringLiteral("进入房间中..."));
        QVERIFY(window.isMaskVisible());
        QVERIFY(window.findChild<QWidget*>(QStringLiteral("lb-waiting")));
        // hideMask removes the waiting label as well, and clicks reach the content again.
        window.hideMask();
        QVERIFY(!window.isMaskVisible());
        QVERIFY(!window.findChild<QWidget*>(QStringLiteral("lb-waiting")));
        QCOMPARE(window.childAt(centre), content);
        QTest::mouseClick(content, Qt::LeftButton);
        QCOMPARE(clicks, 1);
    }
};

QTEST_MAIN(TestFrameRules)
#include "tst_frame_rules.moc"
