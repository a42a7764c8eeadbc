// The HSV wheel: ring and square picking on a 200 x 200 widget (ring 20),
// presses in the gap, drags that leave the square, and colours set from
// outside (white keeps the hue, grey has hue -1).

#include <QSignalSpy>
#include <QtTest>

#include "ui/kit/color_picker.h"
#include "ui/kit/color_picker_rules.h"

using namespace color_picker_rules;

// Checks the pure geometry of color_picker_rules first, then a live ColorPicker fed synthetic
// mouse events.
class TestColorPicker : public QObject {
    Q_OBJECT

    static void mouse(QWidget* w, QEvent::Type type, QPoint p) {
        // A release carries no held buttons and a press or move carries the left one, as in a real
        // drag; sendEvent delivers it at once, without showing the widget.
        QMouseEvent e(type, p, Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                      Qt::NoModifier);
        QApplication::sendEvent(w, &e);
    }

private Q_SLOTS:
    void figures() {
        // With a 200 x 200 widget and a ring 20 wide, the centre lies at x 99.
        const Pick f = pickFigure(200, 200, 20);
        QCOMPARE(f.cx, 99);
        QCOMPARE(f.s, 113);
        QCOMPARE(QPoint(f.qx, f.qy), QPoint(42, 42));
        const Paint p = paintFigure(200, 200, 20);
        QCOMPARE(p.outer, QRect(1, 1, 196, 196));
        QCOMPARE(p.inner, QRect(21, 21, 156, 156));
        QCOMPARE(p.square, QRect(QPoint(45, 45), QPoint(150, 150)));
        // Saturation 0 and value 0 mark the square's bottom-left corner; 255, 255 lands one pixel
        // past its top-right corner.
        QCOMPARE(satValMarker(p, 0, 0), QPoint(45, 150));
        QCOMPARE(satValMarker(p, 255, 255), QPoint(151, 44));
        // Hue -1 (grey) sits just below the ring's right end.
        const QPoint grey = hueMarker(p, 20, -1, 200, 200);
        QCOMPARE(grey.x(), 99 + 88 - 1);
        QCOMPARE(grey.y(), 100);
        // Hue 90 sits straight above the centre, so hues run counter-clockwise from the right.
        QCOMPARE(hueMarker(p, 20, 90, 200, 200), QPoint(99, 11));
    }

    void ringAndSquare_data() {
        QTest::addColumn<QPoint>("point");
        QTest::addColumn<int>("area");  // 0 gap, 1 ring, 2 square
        QTest::addColumn<int>("hue");
        QTest::addColumn<int>("sat");
        QTest::addColumn<int>("val");
        // Angles are taken with y pointing up: top 90, bottom 270, right 0, left 180, and (40, 40)
        // up-left 135; -1 skips a check.
        QTest::newRow("top of the ring") << QPoint(99, 10) << 1 << 90 << -1 << -1;
        QTest::newRow("below the centre") << QPoint(99, 190) << 1 << 270 << -1 << -1;
        QTest::newRow("right end") << QPoint(190, 99) << 1 << 0 << -1 << -1;
        QTest::newRow("left end") << QPoint(8, 99) << 1 << 180 << -1 << -1;
        QTest::newRow("up-left") << QPoint(40, 40) << 1 << 135 << -1 << -1;
        // Between the ring's inner edge and the square: neither area.
        QTest::newRow("gap") << QPoint(99, 25) << 0 << -1 << -1 << -1;
        // Saturation grows to the right and value upwards; (44, 152) still counts as in the square
        // and reads 0, 0.
        QTest::newRow("square bottom-left") << QPoint(44, 152) << 2 << -1 << 0 << 0;
        QTest::newRow("square top-right") << QPoint(152, 44) << 2 << -1 << 252 << 252;
        QTest::newRow("square middle") << QPoint(98, 98) << 2 << -1 << 126 << 126;
    }
    void ringAndSquare() {
        QFETCH(QPoint, point);
        QFETCH(int, area);
        QFETCH(int, hue);
        QFETCH(int, sat);
        QFETCH(int, val);
        const Pick f = pickFigure(200, 200, 20);
        QCOMPARE(inRing(f, 20, point), area == 1);
        QCOMPARE(inSquare(f, point), area == 2);
        if (hue >= 0) {
            QCOMPARE(hueAt(f, point), hue);
        }
        if (sat >= 0) {
            int s = -1;
            int v = -1;
            satValAt(f, point, &s, &v);
            QCOMPARE(s, sat);
            QCOMPARE(v, val);
        }
    }

    void pickingWithTheMouse() {
        ColorPicker picker;
        picker.resize(200, 200);
        QSignalSpy spy(&picker, &ColorPicker::colorChanged);
        // Setting the colour from code emits nothing.
        picker.setColor(QColor::fromHsv(0, 200, 200));
        QCOMPARE(spy.size(), 0);

        // The press changes only the hue; saturation 200 stays.
        mouse(&picker, QEvent::MouseButtonPress, QPoint(99, 10));
        QCOMPARE(picker.color().hsvHue(), 90);
        QCOMPARE(picker.color().hsvSaturation(), 200);
        mouse(&picker, QEvent::MouseMove, QPoint(99, 190));
        QCOMPARE(picker.color().hsvHue(), 270);
        mouse(&picker, QEvent::MouseButtonRelease, QPoint(99, 190));
        // Press, move and release each emitted once.
        QCOMPARE(spy.size(), 3);

        // From the gap nothing happens until the release.
        mouse(&picker, QEvent::MouseButtonPress, QPoint(99, 25));
        // The move onto the ring after a press in the gap picks nothing either.
        mouse(&picker, QEvent::MouseMove, QPoint(99, 10));
        mouse(&picker, QEvent::MouseButtonRelease, QPoint(99, 10));
        QCOMPARE(spy.size(), 3);
        QCOMPARE(picker.color().hsvHue(), 270);

        // A drag out of the square pins S and V and keeps the hue.
        mouse(&picker, QEvent::MouseButtonPress, QPoint(98, 98));
        // Far past the top-right corner clamps to 255, 255.
        mouse(&picker, QEvent::MouseMove, QPoint(400, -100));
        QCOMPARE(picker.color().hsvSaturation(), 255);
        QCOMPARE(picker.color().value(), 255);
        // Past the bottom-left clamps to 0, 0, and the hue survives even at value 0.
        mouse(&picker, QEvent::MouseButtonRelease, QPoint(-100, 400));
        QCOMPARE(picker.color().hsvSaturation(), 0);
        QCOMPARE(picker.color().value(), 0);
        QCOMPARE(picker.color().hsvHue(), 270);
        // Three more signals: the press, the move and the release.
        QCOMPARE(spy.size(), 6);
    }

    void setFromOutside() {
        ColorPicker picker;
        picker.resize(200, 200);
        picker.setColor(QColor(Qt::blue));
        // White, with no hue of its own, keeps blue's 240 from the previous call.
        picker.setColor(QColor(Qt::white));
        QCOMPARE(picker.color().hsvHue(), 240);
        QCOMPARE(picker.color().hsvSaturation(), 0);
        QCOMPARE(picker.color().value(), 255);
        // A grey given as RGB reports hue -1 instead of keeping 240.
        picker.setColor(QColor(128, 128, 128));
        QCOMPARE(picker.color().hsvHue(), -1);
        // Painting with hue -1 must not fail.
        QImage image(200, 200, QImage::Format_ARGB32_Premultiplied);
        picker.render(&image);
    }
};

QTEST_MAIN(TestColorPicker)
#include "tst_color_picker.moc"
