// The option bars' pure rules: stabiliser clamp, the radial chooser index, shape modes, zoom
// direction, typed angles and the text dialog's vertical form, alignment and font size.
#include <QImage>
#include <QtTest>

#include "ui/toolbars/bar_rules.h"

using namespace bar_rules;

class TstBarRules : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each row pairs a value as the settings hold it with the level the chooser should show.
    // Values above 15 are held to 15, and negatives down to the smallest int give 0, so the legal
    // levels are 0 to 15.
    void stabiliser_data() {
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("level");
        QTest::newRow("in range") << 7 << 7;
        QTest::newRow("top") << 15 << 15;
        QTest::newRow("above") << 20 << 15;
        QTest::newRow("negative") << -3 << 0;
        QTest::newRow("int min") << std::numeric_limits<int>::min() << 0;
    }
    void stabiliser() {
        QFETCH(int, stored);
        QFETCH(int, level);
        QCOMPARE(clampStabiliser(stored), level);
        // The entry text is built from the held level, not from the stored value: a stored 20
        // reads as level 15.
        QCOMPARE(stabiliserEntryText(level), QStringLiteral("抖动修正：%1").arg(level));
    }

    void sections() {
        // Index 0 reads as off, and any other index i shows i + 1 sections: 1 gives 2 and 7 gives
        // 8.
        QCOMPARE(sectionEntryText(0), QStringLiteral("截面: 关"));
        QCOMPARE(sectionEntryText(1), QStringLiteral("截面: 2"));
        QCOMPARE(sectionEntryText(7), QStringLiteral("截面: 8"));
        // With 4 as the first argument the index follows the count: 5 gives 4, one less; 0 stays
        // 0; and 50 is held to 7, the last entry. With 3 as the first argument the result is 0.
        QCOMPARE(sectionIndexFor(4, 5), 4);
        QCOMPARE(sectionIndexFor(4, 0), 0);
        QCOMPARE(sectionIndexFor(4, 50), 7);
        QCOMPARE(sectionIndexFor(3, 5), 0);
    }

    void shapes() {
        // The three shape choices map to work modes out of order: 0 gives 9, 1 gives 11 and 2
        // gives 10. A cleared choice of -1 passes through, and on entry it becomes the first
        // shape, 0, while a valid kind is kept.
        QCOMPARE(shapeWorkMode(0), 9);
        QCOMPARE(shapeWorkMode(1), 11);
        QCOMPARE(shapeWorkMode(2), 10);
        QCOMPARE(shapeWorkMode(-1), -1);
        QCOMPARE(shapeKindOnEnter(-1), 0);
        QCOMPARE(shapeKindOnEnter(2), 2);
    }

    void zoom() {
        // The two directions map to work modes 14 and 15. Reversing flips 0 and 1, so reversing
        // twice gives back the start.
        QCOMPARE(zoomWorkMode(0), 14);
        QCOMPARE(zoomWorkMode(1), 15);
        QCOMPARE(reversedZoomDirection(0), 1);
        QCOMPARE(reversedZoomDirection(1), 0);
        QCOMPARE(reversedZoomDirection(reversedZoomDirection(0)), 0);
    }

    // The degree sign is optional, and results are held to -180 through 180: 200 gives 180 and
    // -999 gives -180. Text that is not a number, and empty text, both give 0.
    void rotation_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("angle");
        QTest::newRow("suffix") << QStringLiteral("45°") << 45;
        QTest::newRow("negative") << QStringLiteral("-90°") << -90;
        QTest::newRow("above range") << QStringLiteral("200°") << 180;
        QTest::newRow("below range") << QStringLiteral("-999") << -180;
        QTest::newRow("not a number") << QStringLiteral("abc°") << 0;
        QTest::newRow("empty") << QString() << 0;
    }
    void rotation() {
        QFETCH(QString, text);
        QFETCH(int, angle);
        QCOMPARE(rotationFromText(text), angle);
    }

    void verticalText_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("vertical");
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("one") << QStringLiteral("字") << QStringLiteral("字");
        // A newline goes between every two characters, so three characters make three lines.
        QTest::newRow("three") << QStringLiteral("春天a") << QStringLiteral("春\n天\na");
        // A line break stands on a line of its own: two empty lines show.
        QTest::newRow("line break") << QStringLiteral("a\nb") << QStringLiteral("a\n\n\nb");
        // Angle brackets are split like any other character, so the result never holds markup.
        QTest::newRow("markup stays text") << QStringLiteral("<b>") << QStringLiteral("<\nb\n>");
    }
    void verticalText() {
        QFETCH(QString, text);
        QFETCH(QString, vertical);
        QCOMPARE(verticalForm(text), vertical);
    }

    void alignmentAndSize() {
        // The index picks left, centre or right, and the vertical part is always top.
        QCOMPARE(textAlignment(0), int(Qt::AlignLeft | Qt::AlignTop));
        QCOMPARE(textAlignment(1), int(Qt::AlignHCenter | Qt::AlignTop));
        QCOMPARE(textAlignment(2), int(Qt::AlignRight | Qt::AlignTop));
        // Sizes are held to the range 12 to 100, so both 5 and 0 become 12.
        QCOMPARE(clampFontSize(5), 12);
        QCOMPARE(clampFontSize(0), 12);
        QCOMPARE(clampFontSize(36), 36);
        QCOMPARE(clampFontSize(500), 100);
    }

    void visiblePixels() {
        // An image filled with fully transparent white has no visible pixel, and a null image has
        // none either. A single pixel with alpha 1 in the last corner counts, so any nonzero alpha
        // is visible and the scan has to reach the final pixel.
        QImage image(8, 4, QImage::Format_ARGB32);
        image.fill(QColor(255, 255, 255, 0));
        QVERIFY(!hasVisiblePixel(image));
        QVERIFY(!hasVisiblePixel(QImage()));
        image.setPixel(7, 3, qRgba(0, 0, 0, 1));
        QVERIFY(hasVisiblePixel(image));
    }
};

// No QApplication is created, because every rule tested here is a plain function on values or a
// QImage.
QTEST_APPLESS_MAIN(TstBarRules)
#include "tst_bar_rules.moc"
