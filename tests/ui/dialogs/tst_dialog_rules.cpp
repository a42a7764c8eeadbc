// The pure rules of the work dialogs: millimetre and pixel conversions with
// their ranges, presets and OK refusals; the filter rows' slider positions,
// values and the whole values some pages send.

#include <QtTest>

#include "ui/dialogs/filter_rules.h"
#include "ui/dialogs/image_dialog_rules.h"

namespace rules = image_dialog_rules;

// Checks the pure rule functions behind the image dialogs and the filter pages, with no dialog
// shown.
class TestDialogRules : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Millimetres are px / ppi × 25.4 rounded to one decimal: 2480 / 300 × 25.4 = 209.97 gives
    // 210.0, 200 / 300 × 25.4 = 16.93 gives 16.9, and 200 / 600 × 25.4 = 8.47 gives 8.5.
    void conversions_data() {
        QTest::addColumn<int>("px");
        QTest::addColumn<int>("ppi");
        QTest::addColumn<double>("mm");
        QTest::newRow("A4 width") << 2480 << 300 << 210.0;
        QTest::newRow("A4 height") << 3508 << 300 << 297.0;
        QTest::newRow("postcard width") << 1181 << 300 << 100.0;
        QTest::newRow("smallest at 300") << 200 << 300 << 16.9;
        QTest::newRow("largest at 300") << 6000 << 300 << 508.0;
        QTest::newRow("72 ppi") << 720 << 72 << 254.0;
        QTest::newRow("600 ppi") << 200 << 600 << 8.5;
    }
    void conversions() {
        QFETCH(int, px);
        QFETCH(int, ppi);
        QFETCH(double, mm);
        // QCOMPARE on doubles compares fuzzily, so the one-decimal result matches its literal.
        QCOMPARE(rules::pxToMm(px, ppi), mm);
    }

    void millimetresToPixels() {
        // The reverse rounds to whole pixels: 100 / 25.4 × 300 = 1181.1 gives 1181, and 16.9 mm
        // gives 199.6, rounded up to 200, so the smallest millimetre value maps back inside the
        // pixel range.
        QCOMPARE(rules::mmToPx(100, 300), 1181);
        QCOMPARE(rules::mmToPx(210, 300), 2480);
        QCOMPARE(rules::mmToPx(297, 300), 3508);
        QCOMPARE(rules::mmToPx(16.9, 300), 200);
        QCOMPARE(rules::mmToPx(0, 300), 0);
        // The millimetre limits are the 200 and 6000 pixel limits at the given PPI: at 10 PPI even
        // 200 px is 508.0 mm, and at 600 PPI 6000 px is only 254.0 mm.
        QCOMPARE(rules::minMm(300), 16.9);
        QCOMPARE(rules::maxMm(300), 508.0);
        QCOMPARE(rules::minMm(10), 508.0);
        QCOMPARE(rules::maxMm(600), 254.0);
        QCOMPARE(rules::mmRangeText(300), QStringLiteral("范围（16.9 - 508.0mm）"));
        QCOMPARE(rules::pxRangeText(), QStringLiteral("范围（200 - 6000px）"));
        // Dialog text keeps one decimal even for whole millimetres.
        QCOMPARE(rules::mmText(2480, 300), QStringLiteral("210.0"));
        // No resolution: nothing to convert with.
        QCOMPARE(rules::mmText(2480, 0), QStringLiteral("—"));
    }

    void presets() {
        const QList<rules::Preset>& p = rules::presets();
        // Entry 0 is the one without a fixed size and is left out of the size checks; the last
        // entry is 1181 × 1748 px, which is 100 × 148 mm at 300 PPI.
        QCOMPARE(p.size(), 7);
        QCOMPARE(p[0].text, QStringLiteral("自定义"));
        QCOMPARE(p[1].text, QStringLiteral("A4（210*297mm）300ppi"));
        QCOMPARE(QSize(p[1].width, p[1].height), QSize(2480, 3508));
        QCOMPARE(QSize(p[6].width, p[6].height), QSize(1181, 1748));
        // Each preset's pixels are its paper size at 300 PPI.
        for (int i = 1; i < p.size(); ++i) {
            // A4's 2480 px rounds to 210 mm, so its text must contain "210*".
            QVERIFY(p[i].text.contains(
                QStringLiteral("%1*").arg(qRound(rules::pxToMm(p[i].width, 300)))));
        }
    }

    // An empty message means accepted. Width and height are allowed from 200 to 6000 and PPI from
    // 10 to 600, ends included. Width is tested before height and PPI, so a size with every part
    // out of range gets only the width message, and with checkPpi false a PPI of 0 passes.
    void refusals_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("ppi");
        QTest::addColumn<bool>("checkPpi");
        QTest::addColumn<QString>("message");
        QTest::newRow("smallest") << 200 << 200 << 10 << true << QString();
        QTest::newRow("largest") << 6000 << 6000 << 600 << true << QString();
        QTest::newRow("narrow") << 199 << 200 << 300 << true << QStringLiteral("宽度超出范围！");
        QTest::newRow("wide") << 6001 << 200 << 300 << true << QStringLiteral("宽度超出范围！");
        QTest::newRow("low") << 200 << 199 << 300 << true << QStringLiteral("高度超出范围！");
        QTest::newRow("tall") << 200 << 6001 << 300 << true << QStringLiteral("高度超出范围！");
        QTest::newRow("both: width first")
            << 100 << 100 << 0 << true << QStringLiteral("宽度超出范围！");
        QTest::newRow("ppi 9") << 300 << 300 << 9 << true << QStringLiteral("PPI值超出范围！");
        QTest::newRow("ppi 601") << 300 << 300 << 601 << true << QStringLiteral("PPI值超出范围！");
        QTest::newRow("ppi 0") << 300 << 300 << 0 << true << QStringLiteral("PPI值超出范围！");
        QTest::newRow("ppi unchecked") << 300 << 300 << 0 << false << QString();
    }
    void refusals() {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(int, ppi);
        QFETCH(bool, checkPpi);
        QFETCH(QString, message);
        QCOMPARE(rules::refusal(width, height, ppi, checkPpi), message);
    }

    // Each row names a filter page and one of its sliders, with the slider's count of positions
    // and the position of its default value. The hue row's 3945 positions at 628 per unit reach
    // 3945 / 628 = 6.2818, just under 2π.
    void filterPositions_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("positions");
        QTest::addColumn<int>("defaultPosition");
        QTest::newRow("blur") << 1 << 0 << 15 << 0;
        QTest::newRow("hue") << 2 << 0 << 3945 << 0;
        QTest::newRow("saturation") << 2 << 1 << 400 << 200;
        QTest::newRow("brightness") << 2 << 2 << 400 << 200;
        // 1 - 0.1f is a hair below 0.9: the default sits at 89.
        QTest::newRow("edge width") << 3 << 0 << 289 << 89;
        QTest::newRow("grid spacing") << 3 << 1 << 9500 << 500;
        QTest::newRow("grain") << 4 << 0 << 6000 << 1500;
        QTest::newRow("bloom") << 5 << 0 << 100 << 60;
        QTest::newRow("spread") << 5 << 1 << 1500 << 0;
        QTest::newRow("mosaic") << 6 << 0 << 60 << 0;
        QTest::newRow("sharpen") << 8 << 0 << 300 << 0;
        QTest::newRow("dispersion") << 9 << 0 << 2000 << 1500;
        QTest::newRow("oil") << 10 << 0 << 100 << 25;
        QTest::newRow("emboss") << 11 << 0 << 30 << 0;
        QTest::newRow("red") << 12 << 0 << 400 << 200;
    }
    void filterPositions() {
        QFETCH(int, type);
        QFETCH(int, row);
        QFETCH(int, positions);
        QFETCH(int, defaultPosition);
        // at() requires the page to have that row.
        const filter_rules::Row& r = filter_rules::page(type).rows.at(row);
        QCOMPARE(filter_rules::positions(r.minimum, r.maximum, r.stepsPerUnit), positions);
        QCOMPARE(filter_rules::positionOf(r.value, r.minimum, r.stepsPerUnit), defaultPosition);
    }

    // valueOf is minimum + position / stepsPerUnit: 0.1 + 289 / 100 = 2.99, and −1 + 300 / 200 =
    // 0.5.
    void filterValues() {
        // The hue row's last position stops short of 2 pi.
        QCOMPARE(filter_rules::valueOf(3945, 0, 628), 6.2818471f);
        QVERIFY(filter_rules::valueOf(3945, 0, 628) < float(2 * M_PI));
        QCOMPARE(filter_rules::valueOf(289, 0.1f, 100), 2.99f);
        QCOMPARE(filter_rules::valueOf(0, -1, 200), -1.0f);
        QCOMPARE(filter_rules::valueOf(300, -1, 200), 0.5f);
        // Whole-value pages send the value truncated toward zero.
        QCOMPARE(filter_rules::wholeValue(filter_rules::valueOf(297, 0, 100)), 2);
        QCOMPARE(filter_rules::wholeValue(filter_rules::valueOf(1550, 0, 100)), 15);
        // Pages 8 and 1 keep whole values; page 9 does not.
        QVERIFY(filter_rules::keepsWholeValues(8));
        QVERIFY(filter_rules::keepsWholeValues(1));
        QVERIFY(!filter_rules::keepsWholeValues(9));
        QCOMPARE(filter_rules::page(0).title, QStringLiteral("亮度转透明度"));
        // The third colour stop of page 12's second row is pure green.
        QCOMPARE(filter_rules::page(12).rows.at(1).colors.at(2), QColor(0, 255, 0));
    }
};

QTEST_MAIN(TestDialogRules)
#include "tst_dialog_rules.moc"
