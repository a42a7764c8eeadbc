/*
 * Exercises SqliteStorage against throwaway database files in QTemporaryDir folders. Each test
 * opens a fresh store, drives its record calls and checks what comes back. userVersion reads the
 * schema number straight through the sqlite3 C API, so that check does not go through the storage
 * class itself. seedRefusals is data-driven: each row's fault text must appear in the error that
 * parseSeed reports.
 */
#include "service/storage/seed_loader.h"
#include "service/storage/sqlite_storage.h"

#include <sqlite3.h>

#include <QtTest>

using namespace zov::service;

// The SQLite storage on its own: schema steps, ownership rules the handlers
// rely on, room message numbering, and the seed reader's refusals.
class TstServiceStorage : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void schemaStepsRunOnceAndNewerIsRefused();
    void damagedFileRefusedUntouched();
    void draftsStayWithTheirOwner();
    void roomMessagesAreNumberedPerRoom();
    void seatsFillFloorsUpToTheLimit();
    void seedRefusals_data();
    void seedRefusals();
};

static int userVersion(const QString& path) {
    sqlite3* db = nullptr;
    sqlite3_open(QFile::encodeName(path).constData(), &db);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &st, nullptr);
    const int v = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int(st, 0) : -1;
    sqlite3_finalize(st);
    sqlite3_close(db);
    return v;
}

void TstServiceStorage::schemaStepsRunOnceAndNewerIsRefused() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("service.db"));
    {
        SqliteStorage s(path.toStdString());
        UserRecord u;
        u.zone = "86";
        u.phone = "13800000001";
        u.passwordHash = "x";
        QVERIFY(s.createUser(u));
    }
    // After the first open, the file's user_version must equal the number the class reports, so
    // every step ran and was recorded.
    QCOMPARE(userVersion(path), SqliteStorage::schemaVersion());
    {
        SqliteStorage again(
            path.toStdString());  // no step runs twice (a second CREATE TABLE would throw)
        QVERIFY(again.userByPhone("13800000001"));
    }
    sqlite3* db = nullptr;
    sqlite3_open(QFile::encodeName(path).constData(), &db);
    // A number above any step the class knows makes the file look as if a later schema wrote it.
    sqlite3_exec(db, "PRAGMA user_version=999", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    bool refused = false;
    try {
        SqliteStorage newer(path.toStdString());
    } catch (const StorageError& e) {
        // Only a StorageError whose message mentions "newer" counts. Any other exception escapes
        // and fails the test, and a constructor that returns normally leaves refused false.
        refused = QString::fromUtf8(e.what()).contains(QStringLiteral("newer"));
    }
    QVERIFY(refused);
}

void TstServiceStorage::damagedFileRefusedUntouched() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("service.db"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // The file is non-empty text of 22 × 300 = 6600 bytes, so SQLite cannot treat it as a new
    // empty database.
    const QByteArray junk = QByteArray("not a database at all ").repeated(300);
    f.write(junk);
    f.close();
    bool refused = false;
    try {
        SqliteStorage s(path.toStdString());
    } catch (const StorageError&) {
        refused = true;
    }
    QVERIFY(refused);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // The byte-for-byte compare shows the refused open wrote nothing to the file.
    QCOMPARE(f.readAll(), junk);
}

void TstServiceStorage::draftsStayWithTheirOwner() {
    QTemporaryDir dir;
    SqliteStorage s(dir.filePath(QStringLiteral("service.db")).toStdString());
    UserRecord a, b;
    a.phone = "1";
    b.phone = "2";
    // createUser is relied on to fill in a.id and b.id, which the drafts below use.
    QVERIFY(s.createUser(a) && s.createUser(b));
    QVERIFY(!s.createUser(a));  // phone taken
    DraftRecord d;
    d.userId = a.id;
    d.uuid = "same";
    d.fileUrl = "f1";
    const auto id = s.syncDraft(d);
    d.fileUrl = "f2";
    QCOMPARE(s.syncDraft(d), id);  // same (user, uuid): a new version of one draft
    DraftRecord other = d;
    other.userId = b.id;
    QVERIFY(s.syncDraft(other) != id);  // another user's uuid is another draft
    // The two syncs under (a, "same") are two versions; b's sync is a separate draft and adds none
    // here.
    QCOMPARE(int(s.draftVersions(a.id, id)->size()), 2);
    // Asking with b's id for a's draft gives an empty result, so ownership is also checked on
    // read.
    QVERIFY(!s.draftVersions(b.id, id));
    // deleteDrafts returns how many it removed: 0 here, because id belongs to a.
    QCOMPARE(s.deleteDrafts(b.id, {id}), 0);
    // The repeated id is counted once, giving 1 rather than 2.
    QCOMPARE(s.deleteDrafts(a.id, {id, id}), 1);
    QVERIFY(s.drafts(a.id).empty());
    QCOMPARE(int(s.drafts(b.id).size()), 1);
}

void TstServiceStorage::roomMessagesAreNumberedPerRoom() {
    QTemporaryDir dir;
    SqliteStorage s(dir.filePath(QStringLiteral("service.db")).toStdString());
    RoomRecord r1, r2;
    r1.name = r2.name = "r";
    r1.userLimit = r2.userLimit = 2;
    s.createRoom(r1);
    s.createRoom(r2);
    // createRoom fills in the id and derives the group id from it, e.g. id 1 gives "room_1".
    QCOMPARE(r1.groupId, "room_" + std::to_string(r1.id));
    for (int i = 0; i < 3; ++i) {
        // The 7-byte payload "chunk", NUL, "x" checks that stored bytes are not cut at a NUL.
        RoomMessageRecord m{r1.id, 0, 2, 7, std::string("chunk\0x", 7)};
        // Within r1 the returned numbers run 1, 2, 3.
        QCOMPARE(s.appendRoomMessage(m), std::int64_t(i + 1));
    }
    RoomMessageRecord m{r2.id, 0, 1, 7, "url"};
    // r2 starts its own count at 1 even though r1 already holds three messages.
    QCOMPARE(s.appendRoomMessage(m), std::int64_t(1));
    const auto list = s.roomMessages(r1.id, 2, 0);
    QCOMPARE(int(list.size()), 2);
    QCOMPARE(list[0].seq, std::int64_t(2));
    QCOMPARE(list[0].msg, std::string("chunk\0x", 7));  // opaque bytes kept whole
    QCOMPARE(int(s.roomMessages(r1.id, 0, 1).size()), 1);
}

void TstServiceStorage::seatsFillFloorsUpToTheLimit() {
    QTemporaryDir dir;
    SqliteStorage s(dir.filePath(QStringLiteral("service.db")).toStdString());
    RoomRecord r;
    r.name = "r";
    r.creatorId = 1;
    r.userLimit = 3;
    s.createRoom(r);
    // With creatorId 1, the first other member is given floor 2.
    QCOMPARE(s.seatMember(r.id, 2, 3, 0), 2);
    QCOMPARE(s.seatMember(r.id, 3, 3, 0), 3);
    // A result of 0 means no seat: floors 1 to 3 are taken and the limit is 3.
    QCOMPARE(s.seatMember(r.id, 4, 3, 0), 0);  // full
    QCOMPARE(s.seatMember(r.id, 2, 3, 0), 2);  // already seated keeps the floor
    QVERIFY(s.removeMember(r.id, 2));
    // The lowest free floor is reused: user 4 gets floor 2, not 4.
    QCOMPARE(s.seatMember(r.id, 4, 3, 0), 2);  // the freed floor
}

void TstServiceStorage::seedRefusals_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("fault");
    // The second column is a substring the error must contain; e.g. "topics[0]" names the first
    // element of the topics list.
    QTest::newRow("not JSON") << QByteArray("{") << "not JSON";
    QTest::newRow("array top") << QByteArray("[]") << "top level";
    // Ids must be JSON numbers; the string "1" is refused even though it reads as one.
    QTest::newRow("id as text") << QByteArray(R"({"topics":[{"id":"1","name":"a"}]})")
                                << "topics[0]";
    // The id 1.5 is refused, so ids must be whole numbers.
    QTest::newRow("fractional id")
        << QByteArray(R"({"albums":[{"id":1.5,"albumName":"a"}]})") << "albums[0]";
    QTest::newRow("missing name") << QByteArray(R"({"factions":[{"id":1}]})") << "factions[0]";
    QTest::newRow("list not array") << QByteArray(R"({"activities":{}})") << "activities";
    QTest::newRow("dictionary number")
        << QByteArray(R"({"dictionary":[{"key":"k","values":3}]})") << "dictionary[0]";
    // The version code must be a string of digits: both the number 121 and the string "12a" are
    // refused.
    QTest::newRow("update code as number")
        << QByteArray(
               R"({"update":{"update_ver_code":121,"update_ver_name":"1","update_url":"u"}})")
        << "update";
    QTest::newRow("update code not digits")
        << QByteArray(
               R"({"update":{"update_ver_code":"12a","update_ver_name":"1","update_url":"u"}})")
        << "update";
}

void TstServiceStorage::seedRefusals() {
    QFETCH(QByteArray, json);
    QFETCH(QString, fault);
    SeedData seed;
    QString error;
    QVERIFY(!parseSeed(json, seed, &error));
    // On failure, QVERIFY2 prints the actual error text.
    QVERIFY2(error.contains(fault), qPrintable(error));
}

QTEST_APPLESS_MAIN(TstServiceStorage)
#include "tst_service_storage.moc"
