/*
 * Table checks of slider_rules: a non-linear, piecewise mapping between slider positions and
 * values for maxima 100, 1000 and 5000. It also checks the linear fallback for a maximum of 0 or
 * less, clamping into the range, and half-up rounding. The minimum is passed as qMin(0, maximum),
 * so maxima 0 and -1 give a range of a single value.
 */
#include <QtTest>

#include "ui/panels/slider_rules.h"

// The non-linear slider scale: both directions for each family, and its
// guard for a maximum of 0 or less.
class TstSliderRules : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Positions sit just inside each piece. The first piece divides by 3 up to a maximum of 1000
    // (100 → 33, 10 → 3), but by 20 for 5000 (300 → 15). The end position always maps to the
    // maximum.
    void sliderToValue_data() {
        QTest::addColumn<int>("maximum");
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("value");
        QTest::newRow("1000 first piece") << 1000 << 100 << 33;
        QTest::newRow("1000 second piece") << 1000 << 301 << 125;
        QTest::newRow("1000 third piece, whole result") << 1000 << 500 << 275;
        QTest::newRow("1000 last piece") << 1000 << 950 << 837;
        QTest::newRow("1000 end") << 1000 << 1000 << 1000;
        QTest::newRow("5000 first piece") << 5000 << 300 << 15;
        QTest::newRow("5000 second piece") << 5000 << 1001 << 108;
        QTest::newRow("5000 third piece") << 5000 << 2000 << 275;
        QTest::newRow("5000 last piece") << 5000 << 4801 << 3616;
        QTest::newRow("5000 end") << 5000 << 5000 << 5000;
        QTest::newRow("100 first piece") << 100 << 10 << 3;
        QTest::newRow("100 second piece") << 100 << 32 << 13;
        QTest::newRow("100 last piece") << 100 << 95 << 83;
        // With one allowed value, any position clamps to it: 7 gives 0 and 40 gives -1.
        QTest::newRow("0 is linear") << 0 << 0 << 0;
        QTest::newRow("0 clamps") << 0 << 7 << 0;
        QTest::newRow("-1 is linear") << -1 << -1 << -1;
        QTest::newRow("-1 clamps") << -1 << 40 << -1;
    }
    void sliderToValue() {
        QFETCH(int, maximum);
        QFETCH(int, position);
        // The minimum is 0 except when the maximum is negative, which keeps min ≤ max in every
        // row.
        const int minimum = qMin(0, maximum);
        QTEST(slider_rules::sliderToValue(position, minimum, maximum), "value");
    }

    void valueToSlider_data() {
        QTest::addColumn<int>("maximum");
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("position");
        // 800 → 938 is the same pair that the slider item test sees through a live row.
        QTest::newRow("1000 low") << 1000 << 40 << 120;
        QTest::newRow("1000 second piece") << 1000 << 125 << 300;
        QTest::newRow("1000 third piece") << 1000 << 275 << 500;
        QTest::newRow("1000 high") << 1000 << 800 << 938;
        QTest::newRow("5000 low") << 5000 << 20 << 400;
        QTest::newRow("5000 second piece") << 5000 << 150 << 1250;
        QTest::newRow("5000 high") << 5000 << 3000 << 4712;
        QTest::newRow("100 low") << 100 << 4 << 12;
        QTest::newRow("100 high") << 100 << 90 << 96;
        QTest::newRow("0 is linear") << 0 << 0 << 0;
        QTest::newRow("-1 is linear and clamps") << -1 << 5 << -1;
    }
    void valueToSlider() {
        QFETCH(int, maximum);
        QFETCH(int, value);
        const int minimum = qMin(0, maximum);
        QTEST(slider_rules::valueToSlider(value, minimum, maximum), "position");
    }

    // Both tables describe one continuous curve: a value comes back after a
    // trip through the slider, within one slider step of the steepest piece
    // (3.25 values up to 1000, 6.95 above), and positions stay in range.
    void roundTripStaysClose_data() {
        QTest::addColumn<int>("maximum");
        QTest::newRow("100") << 100;
        QTest::newRow("1000") << 1000;
        QTest::newRow("5000") << 5000;
    }
    void roundTripStaysClose() {
        QFETCH(int, maximum);
        // 4 and 7 are the steepest slopes, 3.25 and 6.95, rounded up to whole values.
        const int tolerance = maximum <= 1000 ? 4 : 7;
        // Every value from 1 to the maximum is checked with minimum 1, not with a sample.
        for (int v = 1; v <= maximum; ++v) {
            const int p = slider_rules::valueToSlider(v, 1, maximum);
            QVERIFY(p >= 1 && p <= maximum);
            const int back = slider_rules::sliderToValue(p, 1, maximum);
            QVERIFY2(qAbs(back - v) <= tolerance,
                     qPrintable(QStringLiteral("%1 -> %2 -> %3").arg(v).arg(p).arg(back)));
        }
    }

    void valuesStayInTheRange() {
        QCOMPARE(slider_rules::sliderToValue(1, 1, 1000), 1);  // 1 / 3 is 0, below the range
        // Position 1200 lies past the maximum and clamps to 1000.
        QCOMPARE(slider_rules::sliderToValue(1200, 1, 1000), 1000);
    }

    // Halves round toward plus infinity, so -2.5 gives -2, not -3. 0.356 × 100 is computed in
    // double and still lands on 36.
    void rounding_data() {
        QTest::addColumn<double>("in");
        QTest::addColumn<int>("out");
        QTest::newRow("2.5") << 2.5 << 3;
        QTest::newRow("-2.5") << -2.5 << -2;
        QTest::newRow("35.6") << 0.356 * 100 << 36;
        QTest::newRow("4.6") << 4.6 << 5;
        QTest::newRow("4.4") << 4.4 << 4;
    }
    void rounding() {
        QFETCH(double, in);
        QTEST(slider_rules::roundHalfUp(in), "out");
    }
};

// No widgets are needed, so the runner starts without an application object.
QTEST_APPLESS_MAIN(TstSliderRules)
#include "tst_slider_rules.moc"
