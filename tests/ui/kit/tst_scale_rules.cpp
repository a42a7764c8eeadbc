/*
 * Checks, table by table, how a monitor's logical and physical widths become a snapped scale
 * percent and its two-decimal factor text, how a "logical,physical" override string is parsed, and
 * how UI::applyScaleFactor combines the two. The last test gives the widths through
 * ZOV_MONITOR_WIDTHS and expects QT_SCALE_FACTOR to be exported, then unsets both variables so
 * later tests start clean. QTEST_APPLESS_MAIN runs every test with no application object.
 */
#include <QtTest>

#include "ui/kit/monitor_probe.h"
#include "ui/kit/scale_rules.h"
#include "ui/kit/ui.h"

class TestScaleRules : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void snapping_data() {
        QTest::addColumn<int>("logical");
        QTest::addColumn<int>("physical");
        QTest::addColumn<int>("percent");
        QTest::addColumn<QByteArray>("factor");
        QTest::newRow("100") << 1920 << 1920 << 100 << QByteArray("1.00");
        QTest::newRow("105") << 2000 << 2100 << 100 << QByteArray("1.00");
        // 1100/1000 is exactly 110%, midway between the 100 and 120 steps, and the row expects the
        // lower one.
        QTest::newRow("110 ties to the smaller") << 1000 << 1100 << 100 << QByteArray("1.00");
        QTest::newRow("111") << 1000 << 1110 << 120 << QByteArray("1.20");
        QTest::newRow("125") << 1536 << 1920 << 120 << QByteArray("1.20");
        QTest::newRow("150") << 1280 << 1920 << 140 << QByteArray("1.40");
        // 1600/1000 is 160%, and the row expects it to land on 140 because there is no 160 step.
        QTest::newRow("160 has no step") << 1000 << 1600 << 140 << QByteArray("1.40");
        QTest::newRow("170") << 1000 << 1700 << 180 << QByteArray("1.80");
        // 3840/2194 is about 175.02%, which the row expects to snap up to 180.
        QTest::newRow("175") << 2194 << 3840 << 180 << QByteArray("1.80");
        QTest::newRow("200") << 1920 << 3840 << 200 << QByteArray("2.00");
        QTest::newRow("90 unchanged") << 1000 << 900 << 90 << QByteArray("0.90");
        QTest::newRow("250 unchanged") << 1536 << 3840 << 250 << QByteArray("2.50");
        // 1920/1440 is 133.33%; the row name says the percent is truncated to 133, and that snaps
        // to 140.
        QTest::newRow("truncated 133.3") << 1440 << 1920 << 140 << QByteArray("1.40");
        // A zero logical width, or no measurement at all, is expected to fall back to 100%.
        QTest::newRow("logical 0") << 0 << 1920 << 100 << QByteArray("1.00");
        QTest::newRow("nothing measured") << 0 << 0 << 100 << QByteArray("1.00");
    }
    void snapping() {
        QFETCH(int, logical);
        QFETCH(int, physical);
        QFETCH(int, percent);
        QFETCH(QByteArray, factor);
        // scalePercentFor gives the raw percent and snapScalePercent moves it onto a step; the
        // factor text is built from the snapped value, e.g. 120 gives "1.20".
        const int snapped = snapScalePercent(scalePercentFor(logical, physical));
        QCOMPARE(snapped, percent);
        QCOMPARE(scaleFactorText(snapped), factor);
    }

    void overrideText_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("logical");
        QTest::addColumn<int>("physical");
        QTest::newRow("pair") << QByteArray("1536,1920") << true << 1536 << 1920;
        // Spaces around the numbers and a zero width are both accepted.
        QTest::newRow("blanks") << QByteArray(" 0 , 1920") << true << 0 << 1920;
        QTest::newRow("one number") << QByteArray("1536") << false << 0 << 0;
        QTest::newRow("three numbers") << QByteArray("1,2,3") << false << 0 << 0;
        QTest::newRow("not numbers") << QByteArray("a,b") << false << 0 << 0;
        // On every failing row both widths are expected to read 0 afterwards.
        QTest::newRow("negative") << QByteArray("-1,5") << false << 0 << 0;
    }
    void overrideText() {
        QFETCH(QByteArray, text);
        QFETCH(bool, ok);
        QFETCH(int, logical);
        QFETCH(int, physical);
        MonitorWidths widths;
        QCOMPARE(MonitorProbe::parseOverride(text.constData(), &widths), ok);
        QCOMPARE(widths.logical, logical);
        QCOMPARE(widths.physical, physical);
    }

    // The measurement as start-up uses it, before any application object.
    void applyExportsTheFactor() {
        // The override supplies the widths: 1920/1536 is 125%, snapped to 120, so the factor is
        // 1.2 and the exported text "1.20".
        qputenv("ZOV_MONITOR_WIDTHS", "1536,1920");
        UI ui;
        QCOMPARE(ui.applyScaleFactor(), 1.2);
        QCOMPARE(qgetenv("QT_SCALE_FACTOR"), QByteArray("1.20"));
        int logical = 0, physical = 0, percent = 0;
        ui.monitorInfo(&logical, &physical, &percent);
        QCOMPARE(logical, 1536);
        QCOMPARE(physical, 1920);
        QCOMPARE(percent, 120);

        // With a zero logical width the same UI object falls back to 1.0 and rewrites the exported
        // variable.
        qputenv("ZOV_MONITOR_WIDTHS", "0,1920");
        QCOMPARE(ui.applyScaleFactor(), 1.0);
        QCOMPARE(qgetenv("QT_SCALE_FACTOR"), QByteArray("1.00"));
        // Both variables are cleared so no later test in the process sees them.
        qunsetenv("ZOV_MONITOR_WIDTHS");
        qunsetenv("QT_SCALE_FACTOR");
    }
};

QTEST_APPLESS_MAIN(TestScaleRules)
#include "tst_scale_rules.moc"
