// Putting paint chunks back together per sender, as they arrive in the room's
// order.
#include <QtTest>

#include "team/chunk_reassembly.h"

namespace {

// One arriving chunk: its sender and bytes ([marker][payload]).
struct Arrival {
    int sender;
    QByteArray chunk;
};

// Builds a chunk as one marker byte followed by the payload, e.g. c(1, "ab") is the bytes 0x01 'a'
// 'b'.
QByteArray c(char marker, const QByteArray& payload) {
    return QByteArray(1, marker) + payload;
}

}  // namespace

// Registers the row type so QList<Arrival> can be a QTest data column and be read back with
// QFETCH.
Q_DECLARE_METATYPE(QList<Arrival>)

class TestChunkReassembly : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each row: the chunks in arrival order and the payloads they complete
    // ("sender:payload"), in order.
    void sequences_data() {
        QTest::addColumn<QList<Arrival>>("arrivals");
        QTest::addColumn<QStringList>("payloads");
        // Markers as these rows use them: 4 a whole payload, 1 a first chunk, 3 a middle one, 2 a
        // last one.
        QTest::newRow("whole") << QList<Arrival>{{1, c(4, "abc")}} << QStringList{"1:abc"};
        QTest::newRow("first, middle, last")
            << QList<Arrival>{{1, c(1, "ab")}, {1, c(3, "cd")}, {1, c(2, "e")}}
            << QStringList{"1:abcde"};
        QTest::newRow("first and last")
            << QList<Arrival>{{1, c(1, "ab")}, {1, c(2, "c")}} << QStringList{"1:abc"};
        QTest::newRow("a new first chunk discards the unfinished payload")
            << QList<Arrival>{{1, c(1, "old")}, {1, c(3, "OLD")}, {1, c(1, "new")}, {1, c(2, "!")}}
            << QStringList{"1:new!"};
        QTest::newRow("last without a first is ignored")
            << QList<Arrival>{{1, c(2, "x")}, {1, c(4, "w")}} << QStringList{"1:w"};
        QTest::newRow("middle without a first is ignored")
            << QList<Arrival>{{1, c(3, "x")}, {1, c(2, "y")}} << QStringList{};
        // QByteArray(1, 2) is a lone last marker with no payload and QByteArray() has no marker at
        // all; neither ends the pending "a".
        QTest::newRow("a chunk of 1 byte or less is ignored")
            << QList<Arrival>{{1, c(1, "a")},
                              {1, QByteArray(1, 2)},
                              {1, QByteArray()},
                              {1, c(2, "b")}}
            << QStringList{"1:ab"};
        QTest::newRow("a whole chunk of 1 byte is ignored")
            << QList<Arrival>{{1, QByteArray(1, 4)}} << QStringList{};
        QTest::newRow("unknown markers are ignored")
            << QList<Arrival>{{1, c(1, "a")}, {1, c(0, "?")}, {1, c(5, "?")}, {1, c(2, "b")}}
            << QStringList{"1:ab"};
        QTest::newRow("a whole chunk leaves a pending payload alone")
            << QList<Arrival>{{1, c(1, "a")}, {1, c(4, "w")}, {1, c(2, "b")}}
            << QStringList{"1:w", "1:ab"};
        QTest::newRow("senders interleave") << QList<Arrival>{{1, c(1, "a")},
                                                              {2, c(1, "x")},
                                                              {1, c(2, "b")},
                                                              {2, c(3, "y")},
                                                              {2, c(2, "z")}}
                                            << QStringList{"1:ab", "2:xyz"};
        // After "ab" completes nothing is pending, so the second last chunk "c" has no first and
        // is dropped.
        QTest::newRow("a finished payload is not continued")
            << QList<Arrival>{{1, c(1, "a")}, {1, c(2, "b")}, {1, c(2, "c")}}
            << QStringList{"1:ab"};
    }
    void sequences() {
        QFETCH(QList<Arrival>, arrivals);
        QFETCH(QStringList, payloads);
        ChunkReassembler reassembler;
        QStringList got;
        for (const Arrival& a : arrivals) {
            // take returns a value only when a payload completes; the list is compared in arrival
            // order, so the order of completions counts too.
            if (auto done = reassembler.take(a.sender, a.chunk)) {
                got << QString::number(a.sender) + QLatin1Char(':') + QString::fromLatin1(*done);
            }
        }
        QCOMPARE(got, payloads);
    }

    // A sender's unfinished payload is held only up to the limit: past it the
    // payload is dropped, and its last chunk then completes nothing.
    void unfinishedPayloadIsCapped() {
        // With a limit of 10 bytes, 5 + 5 reaches exactly 10 and is still pending; one more byte
        // makes 11, which drops the payload.
        ChunkReassembler reassembler(10);
        QVERIFY(!reassembler.take(1, c(1, "12345")));
        QVERIFY(!reassembler.take(1, c(3, "67890")));
        QVERIFY(reassembler.hasPending(1));
        QVERIFY(!reassembler.take(1, c(3, "x")));
        QVERIFY(!reassembler.hasPending(1));
        // With nothing pending, the last chunk "y" is ignored like any last chunk without a first.
        QVERIFY(!reassembler.take(1, c(2, "y")));
        // Exactly at the limit completes.
        QVERIFY(!reassembler.take(1, c(1, "12345")));
        QCOMPARE(reassembler.take(1, c(2, "67890")).value_or("<none>"), QByteArray("1234567890"));
    }
};

QTEST_GUILESS_MAIN(TestChunkReassembly)
#include "tst_chunk_reassembly.moc"
