/*
 * Tests SettingStorage, which keeps the whole settings tree as a single compressed JSON file
 * "s.dat" with ".new" and ".old" companions, together with the Setting object that loads that file
 * and queues saves through it. The cases cover the byte format and which file a read falls back to
 * when the current one is damaged. They also show that a few queued states wait out the interval
 * and merge into one write, that ten wake the writer early, and that stop writes the newest state
 * and moves the previous file to ".old". Each case starts from a fresh data folder given by
 * freshDataHome.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QtTest>

#include "foundation/setting.h"
#include "foundation/setting_storage.h"
#include "support/fresh_data_home.h"

namespace {

// The single group carries the marker n, so every file's contents can be told apart by one number.
QJsonObject state(int n) {
    return QJsonObject{{"setting.Menu", QJsonObject{{"n", n}}}};
}

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeAll(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), qint64(bytes.size()));
}

// Returns -1 whenever no marker can be read, whether the file is missing, cannot be decoded or
// lacks the group.
int stateNumber(const QString& path) {
    return SettingStorage::decode(readAll(path))["setting.Menu"].toObject()["n"].toInt(-1);
}

}  // namespace

class TestSettingStorage : public QObject {
    Q_OBJECT

    QTemporaryDir home_;
    QString dir_;  // the data folder of the current test

private Q_SLOTS:
    void init() { dir_ = freshDataHome(home_); }

    // The encoded form must be exactly qCompress at the default level of indented JSON: the keys
    // come out sorted, and non-ASCII text is kept unescaped.
    void fileFormat() {
        const QJsonObject obj{{"b", 1}, {"a", QJsonObject{{"z", true}, {"y", "文字"}}}};
        const QByteArray bytes = SettingStorage::encode(obj);
        const QByteArray json = QJsonDocument(obj).toJson();
        QCOMPARE(bytes, qCompress(json, -1));
        const auto* b = reinterpret_cast<const uchar*>(bytes.constData());
        // qCompress puts the uncompressed length first as four big-endian bytes, before the zlib
        // stream.
        QCOMPARE(int((b[0] << 24) | (b[1] << 16) | (b[2] << 8) | b[3]), json.size());
        QCOMPARE(uchar(bytes[4]), uchar(0x78));  // zlib header
        const QByteArray text = qUncompress(bytes);
        QVERIFY(
            text.startsWith("{\n    \"a\": {\n        \"y\": \"文字\",\n        \"z\": true\n    "
                            "},\n    \"b\": 1\n}\n"));
        QCOMPARE(SettingStorage::decode(bytes), obj);
    }

    // The rows expect the current file to be used only when it decodes to a non-empty object;
    // otherwise ".new" is used if it is present, then ".old". -1 means nothing was usable.
    void fallback_data() {
        QTest::addColumn<QByteArray>("current");
        QTest::addColumn<bool>("withNew");
        QTest::addColumn<bool>("withOld");
        QTest::addColumn<int>("expected");

        const QByteArray good = SettingStorage::encode(state(1));
        QByteArray hugeHeader = good;
        hugeHeader[0] = char(0x7f);  // claims about 2 GiB of JSON
        QByteArray bitFlip = good;
        // Flipping bits in the middle of the zlib stream corrupts it, so the current file cannot
        // be decoded.
        bitFlip[bitFlip.size() / 2] = char(bitFlip[bitFlip.size() / 2] ^ 0x55);

        QTest::newRow("good current") << good << true << true << 1;
        QTest::newRow("missing, new wins") << QByteArray() << true << true << 2;
        QTest::newRow("empty object, old") << SettingStorage::encode({}) << false << true << 3;
        QTest::newRow("garbage, new") << QByteArray("garbage bytes here") << true << false << 2;
        QTest::newRow("truncated, old") << good.left(good.size() - 5) << false << true << 3;
        QTest::newRow("empty file, old") << QByteArray("") << false << true << 3;
        QTest::newRow("huge header, new") << hugeHeader << true << true << 2;
        QTest::newRow("bit flip, old") << bitFlip << false << true << 3;
        // This is valid compressed JSON, but an array rather than an object, so it is rejected.
        QTest::newRow("json array, old") << qCompress("[1,2]", -1) << false << true << 3;
        QTest::newRow("nothing usable") << QByteArray("x") << false << false << -1;
    }

    void fallback() {
        QFETCH(QByteArray, current);
        QFETCH(bool, withNew);
        QFETCH(bool, withOld);
        QFETCH(int, expected);
        QVERIFY(QDir().mkpath(dir_));
        const QString path = QDir(dir_).filePath("s.dat");
        // A null array means no current file at all, while QByteArray("") writes an empty one.
        if (!current.isNull()) {
            writeAll(path, current);
        }
        if (withNew) {
            writeAll(path + ".new", SettingStorage::encode(state(2)));
        }
        if (withOld) {
            writeAll(path + ".old", SettingStorage::encode(state(3)));
        }
        SettingStorage storage;
        storage.setFolder(dir_);
        const QJsonObject obj = storage.readFile();
        QCOMPARE(obj["setting.Menu"].toObject()["n"].toInt(-1), expected);
    }

    // With no file present the root stays empty after load, and saving one group and then stopping
    // writes a file that holds it.
    void loadWithoutFileKeepsDefaultsAndWritesOnSave() {
        Setting s;
        s.storage.setWaitInterval(60000);
        QCOMPARE(s.storage.folder(), dir_);
        s.load();
        QVERIFY(s.root.isEmpty());
        s.menu.save();
        s.stop();
        const QJsonObject written = SettingStorage::decode(readAll(QDir(dir_).filePath("s.dat")));
        QVERIFY(written.contains("setting.Menu"));
        QVERIFY(written["setting.Menu"].isObject());
        // 0x0077 covers all group and other bits, so the data folder must be private to its owner.
        QCOMPARE(QFileInfo(dir_).permissions() & 0x0077, QFileDevice::Permissions());
        const QFileDevice::Permissions perms =
            QFileInfo(QDir(dir_).filePath("s.dat")).permissions();
        QCOMPARE(perms & (QFileDevice::ReadOwner | QFileDevice::WriteOwner),
                 QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        QVERIFY(
            !(perms & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteOther)));
    }

    // The file holds only setting.User, yet after load the root also carries setting.Menu as a
    // null placeholder, and a save that leaves Menu untouched writes it back as null.
    void missingKeyIsCarriedAsNull() {
        QVERIFY(QDir().mkpath(dir_));
        writeAll(QDir(dir_).filePath("s.dat"),
                 SettingStorage::encode({{"setting.User", QJsonObject{}}}));
        Setting s;
        s.storage.setWaitInterval(60000);
        s.load();
        QVERIFY(s.root.contains("setting.Menu"));
        QVERIFY(s.root["setting.Menu"].isNull());
        s.user.save();  // menu not saved: its key stays null in the written file
        s.stop();
        const QJsonObject written = SettingStorage::decode(readAll(QDir(dir_).filePath("s.dat")));
        QVERIFY(written.contains("setting.Menu"));
        QVERIFY(written["setting.Menu"].isNull());
        QVERIFY(written["setting.User"].isObject());
    }

    // With a ten-minute wait, state 10 appearing within ten seconds shows that ten queued saves
    // wake the writer early, and that the newest state is the one written.
    void tenSavesWriteAtOnce() {
        SettingStorage storage;
        storage.setFolder(dir_);
        storage.setWaitInterval(600000);
        storage.start();
        for (int i = 1; i <= 10; ++i) {
            storage.enqueue(state(i));
        }
        const QString path = QDir(dir_).filePath("s.dat");
        QTRY_COMPARE_WITH_TIMEOUT(stateNumber(path), 10, 10000);
        storage.stop();
        QVERIFY(storage.wait(5000));
    }

    void fewSavesWaitForTimeoutAndCoalesce() {
        SettingStorage storage;
        storage.setFolder(dir_);
        // Five saves leave fewer permits than a wake needs, so the writer
        // sleeps out its whole wait, however late the thread gets going.
        storage.setWaitInterval(3000);
        for (int i = 1; i <= 5; ++i) {
            storage.enqueue(state(i));
        }
        storage.start();
        const QString path = QDir(dir_).filePath("s.dat");
        QTest::qWait(200);
        // At 200 ms the writer is still in its three-second wait, so nothing has been written yet.
        QVERIFY(!QFileInfo::exists(path));
        QTRY_COMPARE_WITH_TIMEOUT(stateNumber(path), 5, 10000);
        // One write only: no earlier state was rotated into ".old".
        QVERIFY(!QFileInfo::exists(path + ".old"));
        storage.stop();
        QVERIFY(storage.wait(5000));
    }

    // The first storage writes state 1 on stop. The second queues 2 and 3, writes only the newest
    // and moves the earlier "s.dat" to ".old", and ".new" is gone afterwards.
    void stopFlushesNewestAndRotates() {
        SettingStorage storage;
        storage.setFolder(dir_);
        storage.setWaitInterval(600000);
        storage.start();
        storage.enqueue(state(1));
        storage.stop();
        QVERIFY(storage.wait(5000));
        const QString path = QDir(dir_).filePath("s.dat");
        QCOMPARE(stateNumber(path), 1);

        SettingStorage second;
        second.setFolder(dir_);
        second.setWaitInterval(600000);
        second.start();
        second.enqueue(state(2));
        second.enqueue(state(3));
        second.stop();
        QVERIFY(second.wait(5000));
        QCOMPARE(stateNumber(path), 3);
        QCOMPARE(stateNumber(path + ".old"), 1);
        QVERIFY(!QFileInfo::exists(path + ".new"));
    }

    // writeFile is called directly, without a thread. The failure must leave both "s.dat" and
    // ".old" unchanged, so nothing is rotated unless the new file was written.
    void failedWriteKeepsPreviousFiles() {
        QVERIFY(QDir().mkpath(dir_));
        const QString path = QDir(dir_).filePath("s.dat");
        writeAll(path, SettingStorage::encode(state(1)));
        writeAll(path + ".old", SettingStorage::encode(state(0)));
        // A folder where "s.dat.new" should go makes the write fail.
        QVERIFY(QDir().mkpath(path + ".new"));
        SettingStorage storage;
        storage.setFolder(dir_);
        storage.enqueue(state(2));
        storage.writeFile();
        QCOMPARE(stateNumber(path), 1);
        QCOMPARE(stateNumber(path + ".old"), 0);
    }
};

QTEST_GUILESS_MAIN(TestSettingStorage)
#include "tst_setting_storage.moc"
