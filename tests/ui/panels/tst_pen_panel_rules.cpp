/*
 * Table-driven checks of the pen panel's pure rules: stepping the brush size from a shortcut,
 * deciding whether a size really moved, rescaling a secondary width when the main width changes,
 * and the fuzzy comparisons these rely on. Each _data slot fills named rows that Qt Test feeds,
 * one at a time, to the slot of the same name through QFETCH. No widgets are involved, so the
 * runner starts without an application object.
 */
#include <QtTest>
#include <cmath>
#include <limits>

#include "ui/panels/brush/pen_panel_rules.h"

using namespace pen_panel_rules;

class TstPenPanelRules : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Rows sit on the band edges of the step size. Going up adds 1 below 10, 5 from 10, 10 from
    // 50, 25 from 100, 50 from 200 and 100 from 300. The last rows cover bounds, crossed bounds
    // and a NaN width.
    void sizeShortcut_data() {
        QTest::addColumn<float>("width");
        QTest::addColumn<int>("step");
        QTest::addColumn<double>("minWidth");
        QTest::addColumn<double>("maxWidth");
        QTest::addColumn<double>("expected");
        QTest::newRow("9 up") << 9.f << 1 << 1.0 << 1000.0 << 10.0;
        QTest::newRow("10 up") << 10.f << 1 << 1.0 << 1000.0 << 15.0;
        QTest::newRow("49 up") << 49.f << 1 << 1.0 << 1000.0 << 54.0;
        QTest::newRow("50 up") << 50.f << 1 << 1.0 << 1000.0 << 60.0;
        QTest::newRow("100 up") << 100.f << 1 << 1.0 << 1000.0 << 125.0;
        QTest::newRow("200 up") << 200.f << 1 << 1.0 << 1000.0 << 250.0;
        QTest::newRow("299 up") << 299.f << 1 << 1.0 << 1000.0 << 349.0;
        QTest::newRow("300 up") << 300.f << 1 << 1.0 << 1000.0 << 400.0;
        QTest::newRow("capped by max") << 300.f << 1 << 1.0 << 350.0 << 350.0;
        // 95 + 10 = 105 is capped by the maximum, and the cap itself drops to the whole number 99.
        // The minimum behaves the same way: 1.7 bounds at 1.
        QTest::newRow("max truncated") << 95.f << 1 << 1.0 << 99.9 << 99.0;
        QTest::newRow("10 down") << 10.f << -1 << 1.0 << 1000.0 << 5.0;
        // Only a positive step counts as up. Step 0 takes the downward branch, so 9 becomes 8.
        QTest::newRow("step 0 goes down") << 9.f << 0 << 1.0 << 1000.0 << 8.0;
        QTest::newRow("1 down stays 1") << 1.f << -1 << 1.0 << 1000.0 << 1.0;
        QTest::newRow("min 1.7 bounds at 1") << 1.5f << -1 << 1.7 << 1000.0 << 1.0;
        // With minimum 80 above maximum 20, the result is the minimum, whatever the width and
        // step.
        QTest::newRow("crossed bounds: min wins") << 50.f << 1 << 80.0 << 20.0 << 80.0;
        QTest::newRow("NaN width goes to min")
            << std::numeric_limits<float>::quiet_NaN() << 1 << 2.0 << 100.0 << 2.0;
    }
    void sizeShortcut() {
        QFETCH(float, width);
        QFETCH(int, step);
        QFETCH(double, minWidth);
        QFETCH(double, maxWidth);
        QFETCH(double, expected);
        // QCOMPARE on doubles is fuzzy in Qt Test, so the float-based result only has to match
        // within that tolerance.
        QCOMPARE(stepBrushSize(width, step, minWidth, maxWidth), expected);
    }

    // A change of 0.0001 at 100 falls inside the float tolerance and does not count as a move.
    void sizeMovedIsFuzzy() {
        QVERIFY(sizeMoved(10.f, 15.f));
        QVERIFY(!sizeMoved(1.f, 1.f));
        QVERIFY(!sizeMoved(100.f, 100.0001f));
    }

    // With minimum 1, each row that gets a result scales the small width by new over old: 5 × 5/10
    // = 2.5, and 3 × 2/1 = 6 once 0.5 is raised to 1. Results are then clamped into [min, max]. A
    // maximum of 25, or fuzzily 25, and every NaN, infinite, empty or crossed input give no value.
    void rescale_data() {
        QTest::addColumn<double>("newWidth");
        QTest::addColumn<double>("oldWidth");
        QTest::addColumn<double>("minWidth");
        QTest::addColumn<double>("smallWidth");
        QTest::addColumn<double>("maxWidth");
        QTest::addColumn<bool>("rescaled");
        QTest::addColumn<double>("expected");
        const double nan = std::numeric_limits<double>::quiet_NaN();
        const double inf = std::numeric_limits<double>::infinity();
        // 5 + (10 / 10) x 5.
        QTest::newRow("10 to 20") << 20.0 << 10.0 << 1.0 << 5.0 << 100.0 << true << 10.0;
        QTest::newRow("shrinks with the width")
            << 5.0 << 10.0 << 1.0 << 5.0 << 100.0 << true << 2.5;
        QTest::newRow("reaching max becomes max")
            << 100.0 << 10.0 << 1.0 << 20.0 << 100.0 << true << 100.0;
        QTest::newRow("below min is raised to min")
            << 1.0 << 100.0 << 1.0 << 5.0 << 200.0 << true << 1.0;
        QTest::newRow("old width below 1 counts as 1")
            << 2.0 << 0.5 << 1.0 << 3.0 << 100.0 << true << 6.0;
        QTest::newRow("max 25 keeps it") << 20.0 << 10.0 << 1.0 << 5.0 << 25.0 << false << 0.0;
        QTest::newRow("max near 25 (half float) keeps it")
            << 20.0 << 10.0 << 1.0 << 5.0 << 25.01 << false << 0.0;
        QTest::newRow("empty range: denominator 0")
            << 20.0 << 10.0 << 11.0 << 12.0 << 100.0 << false << 0.0;
        QTest::newRow("negative denominator")
            << 20.0 << 10.0 << 40.0 << 45.0 << 100.0 << false << 0.0;
        QTest::newRow("NaN small width") << 20.0 << 10.0 << 1.0 << nan << 100.0 << false << 0.0;
        QTest::newRow("NaN max width") << 20.0 << 10.0 << 1.0 << 5.0 << nan << false << 0.0;
        QTest::newRow("NaN min width") << 20.0 << 10.0 << nan << 5.0 << 100.0 << false << 0.0;
        QTest::newRow("NaN old width") << 20.0 << nan << 1.0 << 5.0 << 100.0 << false << 0.0;
        QTest::newRow("infinite new width") << inf << 10.0 << 1.0 << 5.0 << 100.0 << false << 0.0;
        QTest::newRow("crossed range") << 20.0 << 10.0 << 50.0 << 5.0 << 30.0 << false << 0.0;
    }
    void rescale() {
        QFETCH(double, newWidth);
        QFETCH(double, oldWidth);
        QFETCH(double, minWidth);
        QFETCH(double, smallWidth);
        QFETCH(double, maxWidth);
        QFETCH(bool, rescaled);
        QFETCH(double, expected);
        const std::optional<double> s =
            rescaleSmallWidth(newWidth, oldWidth, minWidth, smallWidth, maxWidth);
        // Absence is the whole check for the no-result rows. For the others, the value must also
        // be finite, inside the bounds, and equal to the expected number.
        QCOMPARE(s.has_value(), rescaled);
        if (rescaled) {
            QVERIFY(std::isfinite(*s));
            QVERIFY(*s >= minWidth && *s <= maxWidth);
            QCOMPARE(*s, expected);
        }
    }

    // A gap of 1e-12 at 10 counts as equal, while 0.001 does not. halfFuzzyEqual takes floats and
    // tells 26 from 25.
    void fuzzyTests() {
        QVERIFY(fuzzyEqual(0.0, 0.0));
        QVERIFY(fuzzyEqual(10.0, 10.0 + 1e-12));
        QVERIFY(!fuzzyEqual(10.0, 10.001));
        QVERIFY(halfFuzzyEqual(25.0f, 25.0f));
        QVERIFY(!halfFuzzyEqual(26.0f, 25.0f));
    }
};

// QTEST_APPLESS_MAIN builds a main without a QApplication, which is enough for these pure
// functions.
QTEST_APPLESS_MAIN(TstPenPanelRules)
#include "tst_pen_panel_rules.moc"
