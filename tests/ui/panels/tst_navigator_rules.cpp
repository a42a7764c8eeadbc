/*
 * Checks the navigator's zoom rules as pure functions: the slider position for a zoom percentage
 * and back, and the one-step zoom changes. Both slider directions are pinned at the segment edges.
 * They are then run against each other over 1 ... 1100 %, where each percentage has its own
 * position.
 */
#include <QtTest>

#include "ui/panels/navigator/navigator_rules.h"

// The navigator's piecewise zoom slider in both directions, and the zoom
// steps held to 1 ... 3200 %.
class TstNavigatorRules : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Positions up to 1600 cover 1 ... 100 %, with each percentage taking several positions near
    // the start. Each position from 1601 to 2600 adds one percent, up to 1100 %. Beyond 2600 each
    // position is worth several percent, reaching 3200 % at 3200.
    void zoomFromSlider_data() {
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("zoom");
        QTest::newRow("1") << 1 << 1;
        QTest::newRow("16") << 16 << 2;
        QTest::newRow("32") << 32 << 2;
        QTest::newRow("33") << 33 << 2;
        QTest::newRow("40") << 40 << 3;
        QTest::newRow("1600") << 1600 << 100;
        QTest::newRow("1601") << 1601 << 101;
        QTest::newRow("2600") << 2600 << 1100;
        QTest::newRow("2601") << 2601 << 1104;
        QTest::newRow("2714") << 2714 << 1499;
        QTest::newRow("3200") << 3200 << 3200;
    }
    void zoomFromSlider() {
        QFETCH(int, position);
        QTEST(navigator_rules::zoomFromSlider(position), "zoom");
    }

    // Near the start each percent is 16 positions (2 % at 32, 3 % at 48). Above 1100 % several
    // zooms share a position, so 1101 % lands on 2600, like 1100 %.
    void sliderFromZoom_data() {
        QTest::addColumn<int>("zoom");
        QTest::addColumn<int>("position");
        QTest::newRow("1 % (0, clamped by the slider)") << 1 << 0;
        QTest::newRow("2 %") << 2 << 32;
        QTest::newRow("3 %") << 3 << 48;
        QTest::newRow("100 %") << 100 << 1600;
        QTest::newRow("101 %") << 101 << 1601;
        QTest::newRow("1100 %") << 1100 << 2600;
        QTest::newRow("1101 %") << 1101 << 2600;
        QTest::newRow("1500 %") << 1500 << 2714;
        QTest::newRow("3200 %") << 3200 << 3200;
    }
    void sliderFromZoom() {
        QFETCH(int, zoom);
        QTEST(navigator_rules::sliderFromZoom(zoom), "position");
    }

    // Every percentage up to 1100 survives the way through the slider.
    void roundTripUpTo1100() {
        for (int z = 1; z <= 1100; ++z) {
            // qMax(1, ...) does what the slider's clamp does: it turns the position 0 given for 1
            // % into 1.
            const int position = qMax(1, navigator_rules::sliderFromZoom(z));
            QCOMPARE(navigator_rules::zoomFromSlider(position), z);
        }
        // 1101 % comes back as 1100 %, so the round trip holds only up to 1100.
        QCOMPARE(navigator_rules::zoomFromSlider(navigator_rules::sliderFromZoom(1101)), 1100);
    }

    void zoomStep_data() {
        QTest::addColumn<int>("box");
        QTest::addColumn<bool>("zoomIn");
        QTest::addColumn<double>("zoom");
        // zoomStep moves the box value by one percent and keeps it within 1 ... 3200, so 3200 in
        // and 1 out stay put.
        QTest::newRow("150 in") << 150 << true << 151.0;
        QTest::newRow("150 out") << 150 << false << 149.0;
        QTest::newRow("3198 in") << 3198 << true << 3199.0;
        QTest::newRow("3199 in") << 3199 << true << 3200.0;
        QTest::newRow("3200 in") << 3200 << true << 3200.0;
        QTest::newRow("2 out") << 2 << false << 1.0;
        QTest::newRow("1 out") << 1 << false << 1.0;
    }
    void zoomStep() {
        QFETCH(int, box);
        QFETCH(bool, zoomIn);
        QTEST(navigator_rules::zoomStep(box, zoomIn), "zoom");
        // The factor the work receives is exact in floating point.
        QFETCH(double, zoom);
        QCOMPARE(float(navigator_rules::zoomStep(box, zoomIn) / 100.0), float(zoom / 100.0));
    }
};

QTEST_APPLESS_MAIN(TstNavigatorRules)
#include "tst_navigator_rules.moc"
