/*
 * Checks the colour helpers against fixed inputs: hex text is parsed into QColor and written back
 * from it, and packed 32-bit ARGB values are turned into float arrays for GL and into other
 * integer and byte layouts. The hex cases are table-driven through hexText_data and hexText, and
 * the other slots call the helpers directly. glColors relies on the float helpers returning one of
 * two reused buffers, so it reads each buffer before the next call into it.
 */
#include <QtTest>
#include <memory>

#include "foundation/color_utils.h"

class TestColorUtils : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void hexText_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QColor>("color");
        QTest::newRow("#0a00ff") << "#0a00ff" << QColor(10, 0, 255);
        QTest::newRow("upper case") << "#0A00FF" << QColor(10, 0, 255);
        QTest::newRow("#fff is white") << "#fff" << QColor(255, 255, 255);
        QTest::newRow("empty is white") << "" << QColor(255, 255, 255);
        // Length decides the white fallback: "#12345" is only six characters and gives white,
        // while bad hex digits in a long enough text only zero their own pair, as the rows below
        // show.
        QTest::newRow("six chars is white") << "#12345" << QColor(255, 255, 255);
        // The first character is not checked for '#': "x102030" still gives 0x10, 0x20, 0x30, the
        // same pairs "#11223344" yields for its first three channels.
        QTest::newRow("first char unchecked") << "x102030" << QColor(0x10, 0x20, 0x30);
        QTest::newRow("bad pairs give 0") << "#zz80-1" << QColor(0, 0x80, 0);
        QTest::newRow("longer text, alpha not read") << "#11223344" << QColor(0x11, 0x22, 0x33);
    }
    void hexText() {
        QFETCH(QString, text);
        QFETCH(QColor, color);
        const QColor read = colorFromHex(text);
        QCOMPARE(read, color);
        QCOMPARE(read.alpha(), 255);
    }

    void toHex() {
        QCOMPARE(colorToHex(QColor(10, 0, 255)), QStringLiteral("#0a00ff"));
        QCOMPARE(colorToHex(QColor(10, 0, 255, 17)), QStringLiteral("#0a00ff"));  // alpha dropped
        QCOMPARE(colorToHex(QColor(0, 0, 0)), QStringLiteral("#000000"));
        // A round trip through text keeps every channel.
        QCOMPARE(colorFromHex(colorToHex(QColor(1, 2, 3))), QColor(1, 2, 3));
    }

    void glColors() {
        // 0x80ff0000 has alpha 0x80 and full red; the floats are premultiplied, so red becomes 1.0
        // * 128/255, the same as alpha.
        float* a = toGlColor(0x80ff0000u);
        const float alpha = 128.0f / 255.0f;
        QCOMPARE(a[0], alpha);  // premultiplied red
        QCOMPARE(a[1], 0.0f);
        QCOMPARE(a[3], alpha);
        // The second buffer holds a colour at the same time.
        float* b = toGlColor2(0xff00ff00u);
        QVERIFY(a != b);
        QCOMPARE(a[0], alpha);
        QCOMPARE(b[1], 1.0f);
        // The next call into buffer A overwrites it in place.
        float* a2 = toGlColorScaled(0xff0000ffu, 0.5f);
        QCOMPARE(a2, a);
        QCOMPARE(a[2], 0.5f);
        QCOMPARE(a[3], 0.5f);
        float* b2 = toGlColorScaled2(0xffffffffu, 0.25f);
        QCOMPARE(b2, b);
        QCOMPARE(b[0], 0.25f);
    }

    void integerConversions() {
        // Factor 0.5 gives alpha 0x7f (255 * 0.5 = 127.5, truncated), and R, G, B 0x22, 0x33, 0x44
        // swap to B, G, R; the input alpha byte 0x11 is ignored, as the 0x00 input in the next row
        // also shows.
        QCOMPARE(uint(argbToAbgrWithAlpha(int(0x11223344u), 0.5f)), 0x7f443322u);
        QCOMPARE(uint(argbToAbgrWithAlpha(int(0x00AABBCCu), 1.0f)), 0xffccbbaau);
        QCOMPARE(uint(argbToAbgrWithAlpha(int(0x00AABBCCu), 3.0f)), 0xffccbbaau);  // capped
        // A negative factor clamps the alpha to 0.
        QCOMPARE(uint(argbToAbgrWithAlpha(int(0xffAABBCCu), -1.0f)), 0x00ccbbaau);

        // Each channel is scaled by 0x80/255 and truncated: 0xff becomes 0x80, 0x80 becomes 0x40
        // (64.25), and 0x01 becomes 0x00 (0.5).
        QCOMPARE(uint(premultiplyArgb(0x80ff8001u)), 0x80804000u);  // truncated
        QCOMPARE(uint(premultiplyArgb(0xffabcdefu)), 0xffabcdefu);
        QCOMPARE(uint(premultiplyArgb(0x00ffffffu)), 0x00000000u);

        // The helper allocates the bytes and unique_ptr<uchar[]> frees them with delete[]; they
        // come out in R, G, B, A order.
        const std::unique_ptr<uchar[]> rgba(argbToRgbaBytes(int(0x80102030u)));
        QCOMPARE(int(rgba[0]), 0x10);
        QCOMPARE(int(rgba[1]), 0x20);
        QCOMPARE(int(rgba[2]), 0x30);
        QCOMPARE(int(rgba[3]), 0x80);
    }
};

QTEST_GUILESS_MAIN(TestColorUtils)
#include "tst_color_utils.moc"
