// The colour editors' numbers for a colour and the colour an edited number
// makes: truncated percentages, undefined hues, base-16 RGB and CMYK.

#include <QtTest>

#include "ui/dialogs/color_rules.h"

using color_rules::Field;

// Registers Field with Qt's meta-type system, which addColumn<Field> and QFETCH need in order to
// keep it in the test table.
Q_DECLARE_METATYPE(Field)

class TestColorRules : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Rows pair a colour with what numbersOf shows: hue in degrees, the other HSV fields and the
    // CMYK fields as percentages cut down rather than rounded, RGB as 0–255 and hex as 0xRRGGBB.
    // Grey shows the cut: its value 128/255 is 50.2%, giving 50, while its black is 127/255,
    // 49.8%, giving 49 rather than 50.
    void numbers_data() {
        QTest::addColumn<QColor>("color");
        QTest::addColumn<QList<int>>("hsv");
        QTest::addColumn<QList<int>>("rgb");
        QTest::addColumn<int>("hex");
        QTest::addColumn<QList<int>>("cmyk");
        QTest::newRow("pure red") << QColor(255, 0, 0) << QList<int>{0, 100, 100}
                                  << QList<int>{255, 0, 0} << 0xff0000
                                  << QList<int>{0, 100, 100, 0};
        // Blue packs to 0x0000ff, written here as 0xff.
        QTest::newRow("pure blue") << QColor(0, 0, 255) << QList<int>{240, 100, 100}
                                   << QList<int>{0, 0, 255} << 0xff << QList<int>{100, 100, 0, 0};
        // Undefined hue shows 0.
        QTest::newRow("grey") << QColor(128, 128, 128) << QList<int>{0, 0, 50}
                              << QList<int>{128, 128, 128} << 0x808080 << QList<int>{0, 0, 0, 49};
        QTest::newRow("black") << QColor(0, 0, 0) << QList<int>{0, 0, 0} << QList<int>{0, 0, 0} << 0
                               << QList<int>{0, 0, 0, 100};
        // 0.29 is stored as 19005/65535 and shows as 28.
        QTest::newRow("saturation 0.29")
            << QColor::fromHsvF(0, 0.29, 1.0) << QList<int>{0, 28, 100} << QList<int>{255, 181, 181}
            << 0xffb5b5 << QList<int>{0, 28, 28, 0};
    }
    void numbers() {
        QFETCH(QColor, color);
        QFETCH(QList<int>, hsv);
        QFETCH(QList<int>, rgb);
        QFETCH(int, hex);
        QFETCH(QList<int>, cmyk);
        const color_rules::Numbers n = color_rules::numbersOf(color);
        // The extra parentheses keep the braced list's commas from splitting QCOMPARE's macro
        // arguments.
        QCOMPARE((QList<int>{n.h, n.s, n.v}), hsv);
        QCOMPARE((QList<int>{n.r, n.g, n.b}), rgb);
        QCOMPARE(n.hex, hex);
        QCOMPARE((QList<int>{n.c, n.m, n.y, n.k}), cmyk);
    }

    // Each row edits one field of `current` through edited() and gives the colour that results and
    // what that same field reads afterwards. From red, saturation 50 leaves value full, so R stays
    // 255 and G and B become 255 × 0.5 = 127.5, kept as 127; black 50 gives 127 for R in the same
    // way.
    void edits_data() {
        QTest::addColumn<QColor>("current");
        QTest::addColumn<Field>("field");
        QTest::addColumn<int>("value");
        QTest::addColumn<QColor>("expected");  // compared as 8-bit RGB
        QTest::addColumn<int>("shown");        // the edited field's number afterwards
        const QColor red(255, 0, 0);
        // 0xff00 is 0x00ff00: the missing leading byte is red 0, so the result is pure green.
        QTest::newRow("typed hex ff00")
            << red << Field::Hex << 0xff00 << QColor(0, 255, 0) << 0xff00;
        QTest::newRow("hex keeps only rgb")
            << red << Field::Hex << 0x123456 << QColor(0x12, 0x34, 0x56) << 0x123456;
        // Hue 120 keeps red's full saturation and value, so the result is pure green.
        QTest::newRow("hue 120") << red << Field::H << 120 << QColor(0, 255, 0) << 120;
        QTest::newRow("saturation one half")
            << red << Field::S << 50 << QColor(255, 127, 127) << 50;
        // Typing 29 stores the same saturation as the 0.29 row in numbers_data, so it comes back
        // as 181 in G and B and reads 28.
        QTest::newRow("saturation 29 shows 28")
            << red << Field::S << 29 << QColor(255, 181, 181) << 28;
        QTest::newRow("value 0") << red << Field::V << 0 << QColor(0, 0, 0) << 0;
        QTest::newRow("green 128") << red << Field::G << 128 << QColor(255, 128, 0) << 128;
        // Red's CMYK is 0, 100, 100, 0; cyan 100 makes all three inks full, hence black.
        QTest::newRow("cyan 100") << red << Field::C << 100 << QColor(0, 0, 0) << 100;
        QTest::newRow("magenta 0") << red << Field::M << 0 << QColor(255, 255, 0) << 0;
        QTest::newRow("black 100") << red << Field::K << 100 << QColor(0, 0, 0) << 100;
        // Yellow and black each change only their own number.
        QTest::newRow("yellow 0") << red << Field::Y << 0 << QColor(255, 0, 255) << 0;
        QTest::newRow("black 50") << red << Field::K << 50 << QColor(127, 0, 0) << 50;
        // A grey's undefined hue counts as the 0 it shows: saturation makes red.
        QTest::newRow("saturating a grey")
            << QColor(255, 255, 255) << Field::S << 100 << QColor(255, 0, 0) << 100;
    }
    void edits() {
        QFETCH(QColor, current);
        QFETCH(Field, field);
        QFETCH(int, value);
        QFETCH(QColor, expected);
        QFETCH(int, shown);
        const QColor result = color_rules::edited(current, field, value);
        QVERIFY(result.isValid());
        // Rebuilding from rgba() gives an 8-bit RGB colour, so the comparison ignores whatever
        // spec and precision edited() returns.
        QCOMPARE(QColor(result.rgba()), expected);
        // Every row expects an opaque result.
        QCOMPARE(result.alpha(), 255);
        const color_rules::Numbers n = color_rules::numbersOf(result);
        // The array is indexed by int(field), so its order has to follow Field's enumerators;
        // reordering either one would check the wrong number.
        const int numbers[] = {n.h, n.s, n.v, n.r, n.g, n.b, n.hex, n.c, n.m, n.y, n.k};
        QCOMPARE(numbers[int(field)], shown);
    }

    void savedSaturationIsTheTypedOne() {
        const QColor c = color_rules::edited(QColor(255, 0, 0), Field::S, 29);
        // 29% on QColor's 16-bit scale is 0.29 × 65535 = 19005.15, stored as 19005, so the kept
        // saturation is exactly that step.
        QCOMPARE(c.hsvSaturationF(), 19005.0 / 65535.0);
    }

    // Grooves are lists of colour stops: six for hue, ending in magenta, and two ends for
    // saturation and for value that hold the other HSV parts of `c`.
    void grooves() {
        QCOMPARE(color_rules::hueGroove().size(), 6);
        QCOMPARE(color_rules::hueGroove().last(), QColor(255, 0, 255));
        const QColor c = QColor::fromHsv(120, 128, 200);
        QCOMPARE(color_rules::saturationGroove(c),
                 (QVector<QColor>{QColor::fromHsv(120, 0, 200), QColor::fromHsv(120, 255, 200)}));
        // The value groove runs from black to `c` at full value, keeping its saturation of 128.
        QCOMPARE(color_rules::valueGroove(c),
                 (QVector<QColor>{QColor(0, 0, 0), QColor::fromHsv(120, 128, 255)}));
        // Value 0: the saturation groove is black from end to end.
        const QVector<QColor> dark = color_rules::saturationGroove(QColor::fromHsv(200, 100, 0));
        // A stop built in HSV form compares unequal to an RGB black even when both are black, so
        // each is converted with toRgb() first.
        QCOMPARE(dark[0].toRgb(), QColor(0, 0, 0));
        QCOMPARE(dark[1].toRgb(), QColor(0, 0, 0));
        // An undefined hue grooves as hue 0.
        QCOMPARE(color_rules::saturationGroove(QColor(128, 128, 128))[1],
                 QColor::fromHsv(0, 255, 128));
    }
};

// Only colour math runs here, so no application object is created.
QTEST_APPLESS_MAIN(TestColorRules)
#include "tst_color_rules.moc"
