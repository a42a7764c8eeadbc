/*
 * Pins the 48-bit generator to fixed outputs from seeds 0 and 42, and checks that reseeding
 * restarts the same sequence. It also checks that next(bits) and nextFloat give expected values,
 * that floats stay in [0, 1), and that default-constructed generators created a moment apart
 * produce different values.
 */
#include <QtTest>

#include "foundation/rand48.h"

class TestRand48 : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void knownSequences_data() {
        QTest::addColumn<qint64>("seed");
        QTest::addColumn<QList<int>>("next24");
        QTest::newRow("seed 0") << qint64(0) << QList<int>{12263604, 13949265, 4035531};
        QTest::newRow("seed 42") << qint64(42) << QList<int>{12206493, 917130, 11462587};
    }
    void knownSequences() {
        QFETCH(qint64, seed);
        QFETCH(QList<int>, next24);
        Rand48 r(seed);
        for (int v : next24) {
            QCOMPARE(r.next(24), v);
        }
        // Reseeding restarts the same sequence.
        r.setSeed(seed);
        QCOMPARE(r.next(24), next24.first());
    }

    void floatsAndFullWidth() {
        Rand48 r(0);
        QCOMPARE(r.nextFloat(), 0.73096776f);
        QCOMPARE(r.nextFloat(), 0.8314410f);
        QCOMPARE(r.nextFloat(), 0.2405364f);
        r.setSeed(0);
        // next(32) returns a signed int, so a full-width value can be negative.
        QCOMPARE(r.next(32), -1155484576);
        // A stroke seed is a 32-bit value zero-extended.
        Rand48 a(qint64(quint32(-7)));
        Rand48 b(qint64(4294967289LL));
        QCOMPARE(a.next(31), b.next(31));
    }

    void floatNeverReachesOne() {
        Rand48 r(123456789);
        for (int i = 0; i < 200000; ++i) {
            const float f = r.nextFloat();
            QVERIFY(f >= 0.0f && f < 1.0f);
        }
    }

    void clockSeededGeneratorsDiffer() {
        Rand48 a;
        // The sleep lets time pass between constructing the two generators.
        QTest::qSleep(2);
        Rand48 b;
        QVERIFY(a.next(32) != b.next(32));
    }
};

QTEST_GUILESS_MAIN(TestRand48)
#include "tst_rand48.moc"
