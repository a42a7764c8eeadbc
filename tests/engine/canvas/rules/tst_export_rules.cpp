/*
 * Checks the canvas export size helpers against fixed tables: frame sizes for GIF and video
 * export, thumbnail sizes bounded by a given side, and the preview timer interval for a frame
 * rate. Each data function declares its columns and rows, and the slot of the same name fetches
 * one row at a time and compares the helper's result.
 */
#include <QtTest>

#include "engine/canvas/rules/export_rules.h"

class TestExportRules : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void frameSize_data() {
        QTest::addColumn<QSize>("canvas");
        QTest::addColumn<bool>("gif");
        QTest::addColumn<QSize>("expected");
        // 1920x1080 becomes 720x400, and every expected side in these rows is a multiple of 16.
        QTest::newRow("gif landscape") << QSize(1920, 1080) << true << QSize(720, 400);
        QTest::newRow("gif portrait") << QSize(1080, 1920) << true << QSize(400, 720);
        QTest::newRow("gif small") << QSize(500, 300) << true << QSize(288, 176);
        QTest::newRow("gif square") << QSize(64, 64) << true << QSize(64, 64);
        QTest::newRow("video portrait") << QSize(1080, 1920) << false << QSize(1072, 1920);
        QTest::newRow("video landscape") << QSize(1920, 1080) << false << QSize(1072, 592);
        QTest::newRow("video kept") << QSize(720, 1280) << false << QSize(720, 1280);
        QTest::newRow("video huge") << QSize(8000, 8000) << false << QSize(1072, 1072);
        // A side of 10 is below 16 and comes out as 0, while 200 drops to 192.
        QTest::newRow("side below 16") << QSize(10, 200) << false << QSize(0, 192);
    }
    void frameSize() {
        QFETCH(QSize, canvas);
        QFETCH(bool, gif);
        QFETCH(QSize, expected);
        QCOMPARE(exportrules::exportFrameSize(canvas.width(), canvas.height(), gif), expected);
    }

    void thumbnails_data() {
        QTest::addColumn<QSize>("canvas");
        QTest::addColumn<QSize>("expected");
        // The longer side becomes 66 and the other scales with it, truncated: 1000 * 66 / 4000 =
        // 16.5 gives 16. The sliver's short side stays 1 rather than falling to 0.
        QTest::newRow("wide") << QSize(4000, 1000) << QSize(66, 16);
        QTest::newRow("square") << QSize(1000, 1000) << QSize(66, 66);
        QTest::newRow("tall") << QSize(1000, 3000) << QSize(22, 66);
        QTest::newRow("sliver") << QSize(10000, 1) << QSize(66, 1);
    }
    void thumbnails() {
        QFETCH(QSize, canvas);
        QFETCH(QSize, expected);
        QCOMPARE(exportrules::thumbnailSize(canvas.width(), canvas.height(), 66), expected);
    }

    void previewInterval_data() {
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("interval");
        // The interval is 1000 / rate in whole milliseconds, so 12 gives 83 and 3 gives 333. A
        // rate of 0 is treated as 1, giving 1000.
        QTest::newRow("10") << 10 << 100;
        QTest::newRow("3") << 3 << 333;
        QTest::newRow("12") << 12 << 83;
        QTest::newRow("0 counts as 1") << 0 << 1000;
    }
    void previewInterval() {
        QFETCH(int, rate);
        QFETCH(int, interval);
        QCOMPARE(exportrules::previewInterval(rate), interval);
    }
};

// Runs with a core application only, since nothing here needs widgets.
QTEST_GUILESS_MAIN(TestExportRules)
#include "tst_export_rules.moc"
