// Reading the room's history files: the records of one member's bytes, and
// archives read member by member in memory.
#include <QBuffer>
#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include "history_fixture.h"
#include "team/history_reader.h"

namespace {

// "seq/user/chunk" of every record read.
QStringList readAll(const QByteArray& bytes, int* count = nullptr) {
    // Formats each record as seq/user/data in delivery order; count, when asked for, gets
    // readHistoryRecords' own return value so a test can compare it with the records delivered.
    QStringList out;
    const int n = readHistoryRecords(bytes, [&out](std::unique_ptr<HisPData> r) {
        out << QStringLiteral("%1/%2/%3")
                   .arg(r->seq)
                   .arg(r->userId)
                   .arg(QString::fromLatin1(r->data));
    });
    if (count) {
        *count = n;
    }
    return out;
}

QStringList readArchive(const QByteArray& archive, HistoryArchiveResult* result) {
    // QBuffer is given a copy because it needs a modifiable array and archive is const.
    QByteArray copy = archive;
    QBuffer buffer(&copy);
    QStringList out;
    *result = readHistoryArchive(&buffer, [&out](std::unique_ptr<HisPData> r) {
        out << QStringLiteral("%1/%2/%3")
                   .arg(r->seq)
                   .arg(r->userId)
                   .arg(QString::fromLatin1(r->data));
    });
    return out;
}

}  // namespace

class TestHistoryReader : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void records_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("records");
        // Each chunk starts with a marker byte; the literals are split because "\x04ab" would be
        // read as one hex escape swallowing the letters.
        const QByteArray one = historyRecord(7, 3,
                                             "\x04"
                                             "ab");
        const QByteArray two = historyRecord(8, 4,
                                             "\x01"
                                             "cd");
        QTest::newRow("empty") << QByteArray() << QStringList{};
        // Four bytes are fewer than the 12-byte header, so no record is read.
        QTest::newRow("4 bytes") << QByteArray("\x07\0\0\0", 4) << QStringList{};
        // With all 12 header bytes present, n = 0 still gives a record with empty data.
        QTest::newRow("a header alone, n 0")
            << historyRecord(1, 2, QByteArray()) << QStringList{"1/2/"};
        // The last record is delivered when its chunk ends exactly at the end.
        QTest::newRow("one record ending at the end") << one
                                                      << QStringList{
                                                             "7/3/\x04"
                                                             "ab"};
        QTest::newRow("two records") << one + two
                                     << QStringList{
                                            "7/3/\x04"
                                            "ab",
                                            "8/4/\x01"
                                            "cd"};
        // Three trailing bytes are too few for another header and are ignored.
        QTest::newRow("trailing bytes after the last record") << one + QByteArray("xyz")
                                                              << QStringList{
                                                                     "7/3/\x04"
                                                                     "ab"};
        // Dropping the last byte leaves the second record's declared n one byte past the end, so
        // it is not delivered.
        QTest::newRow("a truncated second record ends the reading")
            << one + two.left(two.size() - 1)
            << QStringList{
                   "7/3/\x04"
                   "ab"};
        // The record declares 2 chunk bytes but only 1 is present.
        QTest::newRow("a length past the end") << one + historyRecord(9, 9, "x", 2)
                                               << QStringList{
                                                      "7/3/\x04"
                                                      "ab"};
        // A declared n of 0xffffffff with only 4 bytes present must count as past the end, not
        // wrap round to a small offset.
        QTest::newRow("a length of 4 GiB - 1 does not wrap")
            << one + historyRecord(9, 9, "xxxx", 0xffffffffLL)
            << QStringList{
                   "7/3/\x04"
                   "ab"};
        // 0x80000000 read as a signed 32-bit length would be negative; the bad record comes first
        // here, so nothing is read, not even the good record after it.
        QTest::newRow("a length of 2 GiB does not turn negative")
            << historyRecord(9, 9, "xxxx", 0x80000000LL) + one << QStringList{};
    }
    void records() {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, records);
        int count = -1;
        QCOMPARE(readAll(bytes, &count), records);
        // The reader's return value must equal the number of records it delivered.
        QCOMPARE(count, records.size());
    }

    // Large numbers are kept as the sender wrote them.
    void seqAndUserAreUnsigned32() {
        // A seq at the signed 32-bit maximum, 2147483647, and a nine-digit user id must come
        // through unchanged.
        QCOMPARE(readAll(historyRecord(0x7fffffff, 123456789,
                                       "\x04"
                                       "z")),
                 QStringList{"2147483647/123456789/\x04"
                             "z"});
    }

    void archives_data() {
        QTest::addColumn<QByteArray>("archive");
        QTest::addColumn<QStringList>("records");
        QTest::addColumn<int>("result");
        const QByteArray a = historyRecord(1, 5,
                                           "\x04"
                                           "a") +
                             historyRecord(2, 6,
                                           "\x04"
                                           "b");
        const QByteArray b = historyRecord(3, 5,
                                           "\x04"
                                           "c");
        // Records of all members arrive as one list, in member order and then record order within
        // each member.
        QTest::newRow("two members in archive order")
            << historyArchive({{"0001.bin", a}, {"0002.bin", b}})
            << QStringList{"1/5/\x04" "a", "2/6/\x04" "b", "3/5/\x04" "c"}
            << int(HistoryArchiveResult::Read);
        // The "d/" folder entry holds no data but does not stop the reading, unlike the empty file
        // member in the next row.
        QTest::newRow("folder entries are passed over")
            << historyArchive({{"d/", QByteArray()}, {"d/0001.bin", b}})
            << QStringList{"3/5/\x04" "c"} << int(HistoryArchiveResult::Read);
        // The empty 0002.bin ends the reading with MemberNotRead, so 0003.bin is never read
        // although it is valid.
        QTest::newRow("an empty member stops the archive")
            << historyArchive({{"0001.bin", b}, {"0002.bin", QByteArray()}, {"0003.bin", a}})
            << QStringList{"3/5/\x04" "c"} << int(HistoryArchiveResult::MemberNotRead);
        // Names that would leave a folder do not matter: nothing is written.
        QTest::newRow("names are never paths")
            << historyArchive({{"../../escape.bin", b}, {"/abs.bin", b}})
            << QStringList{"3/5/\x04" "c", "3/5/\x04" "c"} << int(HistoryArchiveResult::Read);
        // Plain bytes and an archive with no entries give the same NoMembers result.
        QTest::newRow("not an archive") << QByteArray("plain bytes, no zip") << QStringList{}
                                        << int(HistoryArchiveResult::NoMembers);
        QTest::newRow("an archive without members")
            << historyArchive({}) << QStringList{} << int(HistoryArchiveResult::NoMembers);
    }
    void archives() {
        QFETCH(QByteArray, archive);
        QFETCH(QStringList, records);
        QFETCH(int, result);
        // historyArchive returns an empty array when QuaZip fails, which would make the row check
        // nothing.
        QVERIFY(!archive.isEmpty());
        // Run in a folder of its own: nothing may land there.
        QTemporaryDir work;
        const QString before = QDir::currentPath();
        // Any relative write would land in work; the old folder is restored before the checks, so
        // a failing QCOMPARE does not leave the process in work.
        QDir::setCurrent(work.path());
        HistoryArchiveResult got;
        const QStringList read = readArchive(archive, &got);
        QDir::setCurrent(before);
        QCOMPARE(read, records);
        QCOMPARE(int(got), result);
        QVERIFY(QDir(work.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
        // The escape path is resolved against work, two levels above it.
        QVERIFY(!QFile::exists(QDir(work.path()).filePath(QStringLiteral("../../escape.bin"))));
    }

    // A member whose bytes were damaged after packing (CRC mismatch) is not
    // read, nor are the members after it.
    void damagedMemberStops() {
        const QByteArray good = historyRecord(1, 5,
                                              "\x04"
                                              "a");
        const QByteArray payload = historyRecord(2, 6, QByteArray(64, 'q'));
        QByteArray archive =
            historyArchive({{"0001.bin", good}, {"0002.bin", payload}, {"0003.bin", good}});
        // Flip a byte in the middle of the second member's packed data, found
        // from its local header: name and extra field lengths at 26 and 28,
        // the packed size at 18.
        const int name = archive.indexOf("0002.bin");
        // The fixed part of a ZIP local header is 30 bytes and the name follows it directly, so
        // the header starts 30 bytes before the name.
        const int local = name - 30;
        // The signature check confirms the computed offset really is a local header.
        QVERIFY(local > 0 && archive.mid(local, 4) == QByteArray("PK\x03\x04", 4));
        const auto u16 = [&archive](int at) {
            return int(uchar(archive.at(at))) | (int(uchar(archive.at(at + 1))) << 8);
        };
        // Only the low 16 bits of the 32-bit packed size field are read, which is enough for the
        // 64 'q's after compression.
        const int packed = u16(local + 18);
        QVERIFY(packed > 2);
        // Skips the header, name and extra field, then goes half way into the packed data; e.g. an
        // 8-byte name, extra length 0 and packed size 20 give local + 30 + 8 + 0 + 10.
        const int at = local + 30 + u16(local + 26) + u16(local + 28) + packed / 2;
        // XOR with 0x55 always changes the byte, so the stored CRC can no longer match.
        archive[at] = char(archive.at(at) ^ 0x55);
        HistoryArchiveResult got;
        const QStringList read = readArchive(archive, &got);
        QCOMPARE(read, QStringList{"1/5/\x04"
                                   "a"});
        // Either result is accepted, depending on whether the damage is noticed when the member is
        // opened or while it is read.
        QVERIFY(got == HistoryArchiveResult::MemberNotRead ||
                got == HistoryArchiveResult::MemberNotOpened);
    }

    // A member that claims a size past the limit is refused before reading.
    void oversizeMemberIsRefused() {
        QByteArray archive = historyArchive({{"0001.bin", historyRecord(1, 5,
                                                                        "\x04"
                                                                        "a")}});
        // Raise the uncompressed size in the central directory entry (offset 24
        // of the "PK\1\2" header) past the limit.
        const int dir = archive.indexOf(QByteArray("PK\x01\x02", 4));
        QVERIFY(dir > 0);
        // kMaxHistoryMemberSize + 1 is written little-endian into the 4-byte size field.
        const quint32 huge = quint32(kMaxHistoryMemberSize + 1);
        for (int i = 0; i < 4; ++i) {
            archive[dir + 24 + i] = char((huge >> (8 * i)) & 0xff);
        }
        HistoryArchiveResult got;
        // No records at all: the member is refused before any of its bytes are delivered.
        QCOMPARE(readArchive(archive, &got), QStringList{});
        QVERIFY(got != HistoryArchiveResult::Read);
    }
};

QTEST_GUILESS_MAIN(TestHistoryReader)
#include "tst_history_reader.moc"
