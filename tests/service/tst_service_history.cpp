// A room's older paint packed into history files: the late joiner's message
// list names the files, and the client's history reader reads from them the
// same records, in the same order, that the members heard live.

#include "history_expand.h"
#include "room_client.h"
#include "support/service_process.h"

#include <QJsonArray>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace roomtest;

// Runs against one service process started with history archiving, so the twelve chunks painted in
// initTestCase are split into files and inline entries. Every test compares what the late member
// reads with sent_. QtTest runs private slots in declaration order, so the restart test runs last
// and the earlier tests still see addresses issued by the first process.
class TstServiceHistory : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void archivesListedAndReadBack();
    void listFromTheMiddle();
    void downloadAddressesAreChecked_data();
    void downloadAddressesAreChecked();
    void addressesEndWithARestart();

private:
    // Sends chunk as member `client` and waits for the room's answer; its seq.
    qint64 paint(RoomClient& client, const QByteArray& chunk);

    // Shared by every test. It is started in initTestCase and stopped and started again in
    // addressesEndWithARestart.
    ServiceProcess service_;
    // owner_ creates the room and paints as client a, and member_ paints as client b. late_ joins
    // only after all twelve chunks are painted, so everything it lists is history.
    QJsonObject owner_, member_, late_;
    // Set by initTestCase and checked there to be positive; it stays 0 if room creation fails.
    qint64 room_ = 0;
    // What was sent, in seq order: (seq, sender, chunk).
    QList<HistoryEntry> sent_;
};

namespace {
// Passed as --history-archive. With twelve chunks and five per file, seqs 1-5 and 6-10 go into two
// files and 11 and 12 stay inline, which is the four-entry list archivesListedAndReadBack expects.
constexpr int kArchiveEvery = 5;
}

void TstServiceHistory::initTestCase() {
    QString error;
    // The same arguments are repeated at the restart, so that archiving behaves the same after it.
    QVERIFY2(service_.start(&error,
                            {QStringLiteral("--history-archive"), QString::number(kArchiveEvery)}),
             qPrintable(error));
    owner_ =
        service_.registerAndSignIn(QStringLiteral("13900000051"), QStringLiteral("pw"), &error);
    member_ =
        service_.registerAndSignIn(QStringLiteral("13900000052"), QStringLiteral("pw"), &error);
    late_ = service_.registerAndSignIn(QStringLiteral("13900000053"), QStringLiteral("pw"), &error);
    QVERIFY2(!owner_.isEmpty() && !member_.isEmpty() && !late_.isEmpty(), qPrintable(error));
    room_ = num(data(createRoom(service_, owner_)), "roomId");
    QVERIFY(room_ > 0);
    // The serverAddress from the member's join reply is the socket address that both painting
    // clients open.
    const QString address =
        data(joinRoom(service_, room_, member_)).value(QStringLiteral("serverAddress")).toString();
    QVERIFY(!address.isEmpty());

    RoomClient a, b;
    QVERIFY(a.open(address, room_, ServiceProcess::idOf(owner_), ServiceProcess::tokenOf(owner_)));
    QVERIFY(
        b.open(address, room_, ServiceProcess::idOf(member_), ServiceProcess::tokenOf(member_)));
    // Twelve chunks from two members: whole ones, a payload cut into first,
    // middle and last chunks, a full-size chunk and binary bytes of every value.
    QByteArray binary;
    // Every byte value from 0 to 255 appears exactly once, so one chunk covers every byte value on
    // its way through the file and the reader.
    for (int i = 0; i < 256; ++i)
        binary.append(char(i));
    // The split payload's first, middle and last chunks carry 5120, 5120 and 1760 bytes after
    // their marker byte, 12000 in all. All three come from the same client, so no other member's
    // chunk lands between them.
    const QList<QPair<RoomClient*, QByteArray>> chunks{
        {&a, wholeChunk("a1")},
        {&b, wholeChunk("b1")},
        {&a, QByteArray(1, '\x01') + QByteArray(5120, 'x')},
        {&a, QByteArray(1, '\x03') + QByteArray(5120, 'y')},
        {&a, QByteArray(1, '\x02') + QByteArray(1760, 'z')},
        {&b, wholeChunk(binary)},
        {&b, wholeChunk("b2")},
        {&a, wholeChunk("a2")},
        {&a, wholeChunk(QByteArray(5120, 'w'))},
        {&b, wholeChunk("b3")},
        {&a, wholeChunk("a3")},
        {&b, wholeChunk("b4")},
    };
    // paint waits for each answer before the next send, so the seqs come back in list order and
    // sent_ is in seq order.
    for (const auto& [client, chunk] : chunks) {
        const qint64 seq = paint(*client, chunk);
        QVERIFY(seq > 0);
        sent_.append({seq, ServiceProcess::idOf(client == &a ? owner_ : member_), chunk, false});
    }
    // The last of the twelve answers must carry seq 12, the count the archive layout in
    // archivesListedAndReadBack depends on.
    QCOMPARE(sent_.last().seq, qint64(12));
    // The late joiner is a member too (only members may read the history).
    QVERIFY(!data(joinRoom(service_, room_, late_)).isEmpty());
}

// Counting the responses before sending lets the new answer be picked out as the (before+1)-th
// response, even when earlier answers are already stored. A 5000 ms timeout, or no such entry,
// returns 0, which the caller's seq > 0 check rejects.
qint64 TstServiceHistory::paint(RoomClient& client, const QByteArray& chunk) {
    const int before = client.count(QStringLiteral("paint.broadcast"), QStringLiteral("response"));
    client.send(paintRequest(chunk, 1, 1));
    // qWaitFor keeps processing events while it polls, so the client keeps receiving until the
    // count rises or the timeout ends.
    if (!QTest::qWaitFor(
            [&] {
                return client.count(QStringLiteral("paint.broadcast"), QStringLiteral("response")) >
                       before;
            },
            5000))
        return 0;
    int n = 0;
    for (const auto& e : client.received)
        if (e.value(QStringLiteral("msgType")).toString() == QLatin1String("response") &&
            ++n == before + 1)
            return num(data(e), "paintSeq");
    return 0;
}

void TstServiceHistory::archivesListedAndReadBack() {
    // No from-seq is given, so the list covers the whole room history.
    const QJsonArray list = messageList(service_, room_, late_);
    // Two files (chunks 1-5 and 6-10, each entry at its last seq), then the
    // two chunks kept inline.
    QCOMPARE(list.size(), 4);
    // Type 1 entries name files and type 2 entries are inline chunks. A file entry carries the
    // last seq it holds, so the expected seqs are 5 and 10, then 11 and 12.
    const int types[] = {1, 1, 2, 2};
    const qint64 seqs[] = {5, 10, 11, 12};
    for (int i = 0; i < 4; ++i) {
        const QJsonObject m = list.at(i).toObject();
        QCOMPARE(m.value(QStringLiteral("type")).toInt(), types[i]);
        QCOMPARE(num(m, "seq"), seqs[i]);
    }
    // For a file entry, msg is a download address that must lie under the service's /store/ path.
    const QString url = list.at(0).toObject().value(QStringLiteral("msg")).toString();
    QVERIFY2(url.startsWith(service_.baseUrl() + QStringLiteral("/store/")), qPrintable(url));

    QString error;
    QList<QByteArray> archives;
    // The read must give back the twelve records in sent_ order, with the same seq, sender and
    // bytes. archives receives the raw bytes of each file that was read.
    const QList<HistoryEntry> read = expandHistory(list, &error, &archives);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(read.size(), sent_.size());
    for (int i = 0; i < read.size(); ++i) {
        QCOMPARE(read[i].seq, sent_[i].seq);
        QCOMPARE(read[i].userId, sent_[i].userId);
        QCOMPARE(read[i].chunk, sent_[i].chunk);
        // Indices 0 to 9 are seqs 1 to 10, the two archived files. The last two records come from
        // the inline entries.
        QCOMPARE(read[i].fromFile, i < 10);
    }

    // An outside tool agrees that the files are sound ZIP archives.
    QCOMPARE(archives.size(), 2);
    // The temporary directory and the ZIP written into it are removed when dir goes out of scope.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("history.zip"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(archives.first());
    f.close();
    QProcess unzip;
    // unzip -t checks every member of the archive and exits 0 only if all of them pass. If the
    // program cannot be started, waitForFinished returns false and the test fails at the next
    // line.
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-t"), path});
    QVERIFY(unzip.waitForFinished(10000));
    QVERIFY2(unzip.exitCode() == 0, unzip.readAllStandardOutput().constData());
}

// Asking from a seq inside a file gives that whole file (the reader skips
// what it already has), then what follows.
void TstServiceHistory::listFromTheMiddle() {
    // From seq 7, the list is the whole 6-10 file (entry seq 10), then 11 and 12: three entries.
    const QJsonArray list = messageList(service_, room_, late_, 7);
    QCOMPARE(list.size(), 3);
    QCOMPARE(num(list.at(0).toObject(), "seq"), qint64(10));
    QCOMPARE(list.at(0).toObject().value(QStringLiteral("type")).toInt(), 1);
    QCOMPARE(num(list.at(2).toObject(), "seq"), qint64(12));
    // From seq 11, no file is involved, so only the two inline entries 11 and 12 remain.
    QCOMPARE(messageList(service_, room_, late_, 11).size(), 2);
}

// Each row replaces the substring from with to in the first file's address; an empty from leaves
// the address unchanged. status is the HTTP status expected back: 403 for signature or expiry
// tampering, 400 for a key that is refused.
void TstServiceHistory::downloadAddressesAreChecked_data() {
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<int>("status");
    QTest::newRow("as given") << QString() << QString() << 200;
    // Putting a 0 in front of the signature value changes the signature while keeping the rest of
    // the address.
    QTest::newRow("signature changed")
        << QStringLiteral("&sig=") << QStringLiteral("&sig=0") << 403;
    // Putting a 9 in front of the expiry value changes the expiry. The request is refused with
    // 403, so the expiry is part of what the signature covers.
    QTest::newRow("expiry moved") << QStringLiteral("?expires=") << QStringLiteral("?expires=9")
                                  << 403;
    QTest::newRow("no signature") << QStringLiteral("&sig=") << QStringLiteral("&nosig=") << 403;
    // Swapping the file name while keeping the signature gives 403, so a signature is valid for
    // one file only.
    QTest::newRow("other file, same signature")
        << QStringLiteral("/1-5.zip") << QStringLiteral("/6-10.zip") << 403;
    QTest::newRow("key with a hidden segment")
        << QStringLiteral("/rooms/") << QStringLiteral("/.x/rooms/") << 400;
    // %25 is the percent-encoding of a percent sign, so the key reaches the service containing a
    // literal percent sign.
    QTest::newRow("key with a percent sign")
        << QStringLiteral("/rooms/") << QStringLiteral("/%2541/rooms/") << 400;
}

void TstServiceHistory::downloadAddressesAreChecked() {
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(int, status);
    QString url = messageList(service_, room_, late_)
                      .at(0)
                      .toObject()
                      .value(QStringLiteral("msg"))
                      .toString();
    if (!from.isEmpty()) {
        // Checking that the substring is present keeps a row from silently fetching the unchanged
        // address and passing for the wrong reason.
        QVERIFY(url.contains(from));
        url.replace(from, to);
    }
    int got = 0;
    // fetchUrl sets got to the HTTP status of the response.
    fetchUrl(url, &got);
    QCOMPARE(got, status);
}

void TstServiceHistory::addressesEndWithARestart() {
    const QString url = messageList(service_, room_, late_)
                            .at(0)
                            .toObject()
                            .value(QStringLiteral("msg"))
                            .toString();
    service_.stop();
    QString error;
    QVERIFY2(service_.start(&error,
                            {QStringLiteral("--history-archive"), QString::number(kArchiveEvery)}),
             qPrintable(error));
    int got = 0;
    QUrl old(url);
    // The port of the old address is replaced with the new process's port, so the 403 comes from
    // the new process refusing the old signature and not from an unreachable port.
    old.setPort(QUrl(service_.baseUrl()).port());
    fetchUrl(old.toString(), &got);
    QCOMPARE(got, 403);
    // A fresh list names the same files with new addresses.
    const QJsonArray list = messageList(service_, room_, late_);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // Reading through the fresh addresses still yields all twelve records, so the files outlived
    // the restart.
    QCOMPARE(expandHistory(list, &error).size(), sent_.size());
    QVERIFY2(error.isEmpty(), qPrintable(error));
}

QTEST_GUILESS_MAIN(TstServiceHistory)
#include "tst_service_history.moc"
