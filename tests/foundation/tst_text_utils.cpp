/*
 * Exercises the text helpers. New ids are 32 lowercase hex digits with no repeats, and MD5 is
 * taken over UTF-8 bytes. The 31-multiplier hash is checked against a 64-bit reference, and wide
 * text is cut at its first NUL. Base64 round-trips, sizes get their units, and points become
 * pixels through a process-wide DPI that the last slot puts back to 0.
 */
#include <QRegularExpression>
#include <QSet>
#include <QtTest>

#include "foundation/screen_dpi.h"
#include "foundation/text_utils.h"

class TestTextUtils : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void uuidAndMd5() {
        const QRegularExpression hex32(QStringLiteral("^[0-9a-f]{32}$"));
        QSet<QString> seen;
        // Fifty ids must each match the pattern and land in the set as fifty distinct entries; a
        // single repeat would leave the size at 49.
        for (int i = 0; i < 50; ++i) {
            const QString id = newUuid();
            QVERIFY2(hex32.match(id).hasMatch(), qPrintable(id));
            seen.insert(id);
        }
        QCOMPARE(seen.size(), 50);
        QCOMPARE(md5Hex(QString()), QStringLiteral("d41d8cd98f00b204e9800998ecf8427e"));
        QCOMPARE(md5Hex(QStringLiteral("abc")), QStringLiteral("900150983cd24fb0d6963f7d28e17f72"));
        // UTF-8 bytes of the text, not UTF-16 units.
        QCOMPARE(md5Hex(QStringLiteral("笔")),
                 QString::fromLatin1(
                     QCryptographicHash::hash(QByteArray("\xe7\xac\x94"), QCryptographicHash::Md5)
                         .toHex()));
    }

    void hash31_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("expected");
        QTest::newRow("empty") << QByteArray() << 0;
        QTest::newRow("0xff is signed -1") << QByteArray("\xff", 1) << -1;
        QTest::newRow("abc") << QByteArray("abc") << 96354;
        // 31 * -1 + -128: high bytes are negative.
        QTest::newRow("ff 80") << QByteArray("\xff\x80", 2) << -159;
        // 97*31*31 + 0*31 + 98: the NUL takes part as a zero byte instead of ending the input.
        QTest::newRow("embedded nul") << QByteArray("a\0b", 3) << (97 * 31 * 31 + 98);
        // Long input wraps around in 32 bits; reference in 64-bit arithmetic.
        const QByteArray longText("hello world, this wraps around \xe7\x94\xbb");
        // The reference keeps h in 64 bits and masks it to the low 32 after every step, which
        // matches 32-bit wraparound; the signed char cast makes the trailing UTF-8 bytes negative,
        // and quint32 then qint32 reads the result as a signed int.
        qint64 h = 0;
        for (char c : longText) {
            h = (h * 31 + static_cast<signed char>(c)) & 0xffffffffLL;
        }
        QTest::newRow("wraps") << longText << qint32(quint32(h));
    }
    void hash31() {
        QFETCH(QByteArray, bytes);
        QFETCH(int, expected);
        QCOMPARE(stringHash31(std::string(bytes.constData(), size_t(bytes.size()))), expected);
    }

    void localStdStringCutsAtNul() {
        QCOMPARE(toLocalStdString(QStringLiteral("abc")), std::string("abc"));
        // Five UTF-16 units are passed in, but the conversion stops at the NUL and keeps only the
        // two before it.
        QCOMPARE(toLocalStdString(QString::fromUtf16(u"ab\0cd", 5)), std::string("ab"));
        QCOMPARE(toLocalStdString(QStringLiteral("画")), std::string("\xe7\x94\xbb"));  // C.UTF-8
    }

    void base64() {
        const QByteArray raw("\x00\xfb\xff\x10zov", 7);
        const QString text = base64Encode(raw);
        QCOMPARE(text, QStringLiteral("APv/EHpvdg=="));  // standard alphabet with + and /
        QCOMPARE(base64FromBytes(raw.constData(), raw.size()), text);
        // A null pointer or a length of 0 gives a null QString, not a failure.
        QCOMPARE(base64FromBytes(nullptr, 4), QString());
        QCOMPARE(base64FromBytes(raw.constData(), 0), QString());
        QCOMPARE(base64Decode(text), raw);
        // Characters outside the alphabet (line breaks, spaces) are skipped.
        QCOMPARE(base64Decode(QStringLiteral("APv/\r\nEHp vdg==")), raw);
        QCOMPARE(base64Decode(QString()), QByteArray());
    }

    void byteSize_data() {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("1024") << qint64(1024) << "1024bytes";
        // A unit is used only above its step: 1024 stays in bytes, 1025 / 1024 rounds to 1.00K,
        // and 1048576 shows as 1024.00K.
        QTest::newRow("1025") << qint64(1025) << "1.00K";
        QTest::newRow("1536") << qint64(1536) << "1.50K";
        QTest::newRow("1 MiB") << qint64(1048576) << "1024.00K";
        QTest::newRow("1 MiB + 1") << qint64(1048577) << "1.00M";
        QTest::newRow("1 GiB + 1") << qint64(1073741825) << "1.00G";
        QTest::newRow("negative") << qint64(-5) << "-5bytes";
        QTest::newRow("zero") << qint64(0) << "0bytes";
        // Folder sizes above 2 GiB stay positive.
        QTest::newRow("3 GiB") << qint64(3) * 1073741824 << "3.00G";
        // G is the largest unit, so 5 * 1024 GiB shows as 5120.00G.
        QTest::newRow("5 TiB") << qint64(5) * 1024 * 1073741824 << "5120.00G";
    }
    void byteSize() {
        QFETCH(qint64, bytes);
        QFETCH(QString, text);
        QCOMPARE(formatByteSize(bytes), text);
    }

    void pointsToPixels() {
        // Until the start-up sequence records the screen, nothing has a size.
        QCOMPARE(screenLogicalDpi(), 0.0);
        QCOMPARE(ptToPx(12), 0.0);
        setScreenLogicalDpi(96);
        // 72 points make one inch, so at 96 DPI 72pt is 96px and 3pt is 3 * 96 / 72 = 4px.
        QCOMPARE(ptToPx(72), 96.0);
        QCOMPARE(ptToPx(3), 4.0);
        // The DPI is shared state, so it goes back to 0 for anything that runs afterwards.
        setScreenLogicalDpi(0);
    }
};

QTEST_GUILESS_MAIN(TestTextUtils)
#include "tst_text_utils.moc"
