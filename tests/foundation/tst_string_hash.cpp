/*
 * Checks stringHash31 against fixed values. The bytes are folded as h = h * 31 + byte, with each
 * byte read as a signed char, so empty input hashes to 0 and a result past 32 bits wraps.
 */
#include <QtTest>

#include "foundation/string_hash.h"

class TestStringHash : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void values_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("hash");
        QTest::newRow("empty") << QByteArray() << 0;
        QTest::newRow("byte 0xFF is signed") << QByteArray("\xff", 1) << -1;
        // 97*961 + 98*31 + 99 = 93217 + 3038 + 99 = 96354.
        QTest::newRow("ascii") << QByteArray("abc") << 96354;
        QTest::newRow("embedded NUL counts") << QByteArray("a\0b", 3) << 93315;
        // Ten bytes overflow 32 bits; the result wraps.
        QTest::newRow("wraps") << QByteArray("zzzzzzzzzz") << -1580979136;
        QTest::newRow("high bytes") << QByteArray("\x80\x90\xa0", 3) << -126576;
    }
    void values() {
        QFETCH(QByteArray, bytes);
        QFETCH(int, hash);
        QCOMPARE(stringHash31(bytes.toStdString()), hash);
    }
};

QTEST_GUILESS_MAIN(TestStringHash)
#include "tst_string_hash.moc"
