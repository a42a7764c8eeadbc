/*
 * Checks the byte_order helpers. The writers return new[] byte buffers in little- or big-endian
 * order. The readers decode values back, either unchecked at an offset or checked against a buffer
 * size. Checked reads report success and write their output only when the whole field fits.
 */
#include <QtTest>
#include <limits>
#include <memory>

#include "foundation/byte_order.h"

namespace {
QByteArray take(uchar* bytes, int n) {
    // take copies n bytes and frees the writer's new[] buffer through unique_ptr<uchar[]>.
    const std::unique_ptr<uchar[]> owned(bytes);
    return QByteArray(reinterpret_cast<const char*>(owned.get()), n);
}
}  // namespace

class TestByteOrder : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void writers() {
        QCOMPARE(take(u32ToLeBytes(0x11223344), 4), QByteArray("\x44\x33\x22\x11"));
        QCOMPARE(take(u32ToBeBytes(0x11223344), 4), QByteArray("\x11\x22\x33\x44"));
        // -2 goes through as its two's complement, 0xfffffffe.
        QCOMPARE(take(u32ToBeBytes(-2), 4), QByteArray("\xff\xff\xff\xfe"));
        QCOMPARE(take(u16ToBeBytes(0xABCD), 2), QByteArray("\xab\xcd"));
        // 0x12345 keeps only its low 16 bits, 0x2345.
        QCOMPARE(take(u16ToBeBytes(0x12345), 2), QByteArray("\x23\x45"));  // low 16 bits
        QCOMPARE(take(u64ToBeBytes(0x0102030405060708LL), 8),
                 QByteArray("\x01\x02\x03\x04\x05\x06\x07\x08"));
    }

    void roundTrip32() {
        // int(0x80000000u) is the lowest int, so the sign bit must survive both byte orders.
        for (int v : {0, 1, 0x7fffffff, int(0x80000000u), -1, 0x00ff00ff}) {
            const QByteArray le = take(u32ToLeBytes(v), 4);
            const QByteArray be = take(u32ToBeBytes(v), 4);
            const auto* l = reinterpret_cast<const uchar*>(le.constData());
            const auto* b = reinterpret_cast<const uchar*>(be.constData());
            QCOMPARE(readU32Le(l, 0), v);
            QCOMPARE(readU32Be(b, 0), v);
        }
    }

    void roundTrip64_data() {
        QTest::addColumn<qint64>("value");
        QTest::newRow("0") << qint64(0);
        QTest::newRow("1") << qint64(1);
        QTest::newRow("0x80000000") << qint64(0x80000000LL);
        QTest::newRow("0xFFFFFFFF") << qint64(0xFFFFFFFFLL);
        QTest::newRow("-1") << qint64(-1);
        QTest::newRow("max") << std::numeric_limits<qint64>::max();
        QTest::newRow("min") << std::numeric_limits<qint64>::min();
        QTest::newRow("low byte high bit") << qint64(0x00000080000000ffLL);
    }
    void roundTrip64() {
        QFETCH(qint64, value);
        // Put the field at an odd offset, as inside a package header.
        QByteArray buffer("xyz");
        // Three bytes of prefix put the field at offset 3; the checked read needs 3 + 8 = 11
        // bytes, exactly buffer.size().
        buffer += take(u64ToBeBytes(value), 8);
        const auto* p = reinterpret_cast<const uchar*>(buffer.constData());
        QCOMPARE(readI64Be(p, 3), value);
        qint64 checked = 0;
        QVERIFY(readI64Be(p, buffer.size(), 3, &checked));
        QCOMPARE(checked, value);
    }

    void checkedReadersStayInside() {
        const QByteArray bytes("\x80\x00\x00\x01\x02\x03", 6);
        const auto* p = reinterpret_cast<const uchar*>(bytes.constData());
        quint32 v = 7;
        QVERIFY(readU32Be(p, 6, 0, &v));
        // Bytes 80 00 00 01 read big-endian.
        QCOMPARE(v, 0x80000001u);  // unsigned: a length can never read negative
        QVERIFY(readU32Le(p, 6, 2, &v));
        // Little-endian from offset 2 reads bytes 00 01 02 03 as 0x03020100.
        QCOMPARE(v, 0x03020100u);
        v = 7;
        // Offset 3 plus four bytes needs 7 of the 6 available.
        QVERIFY(!readU32Be(p, 6, 3, &v));   // one byte short
        QVERIFY(!readU32Le(p, 6, -1, &v));  // before the start
        // An offset this large must be refused rather than wrap around when added to four.
        QVERIFY(!readU32Be(p, 6, std::numeric_limits<qint64>::max(), &v));
        QVERIFY(!readU32Be(nullptr, 6, 0, &v));
        QVERIFY(!readU32Be(p, -4, 0, &v));
        QVERIFY(!readU32Be(p, 6, 0, nullptr));
        QCOMPARE(v, 7u);  // failures leave the output alone
        qint64 w = 9;
        // Eight bytes cannot fit in six, so the 64-bit read fails and w keeps 9.
        QVERIFY(!readI64Be(p, 6, 0, &w));
        QCOMPARE(w, qint64(9));
    }
};

QTEST_GUILESS_MAIN(TestByteOrder)
#include "tst_byte_order.moc"
