/*
 * Tests the user and team groups of the settings tree against "s.dat" in a fresh data folder. Each
 * test builds a Setting, sets a ten-minute writer wait, loads, changes fields and calls save,
 * writeNow or stop. SettingStorage::decode then reads the file back as JSON for inspection. The
 * checks cover which user keys reach the file, how the token fields are encoded, how logout
 * rewrites the file at once and deletes the backup and partial copies, the enter and leave signals
 * and field resets of team mode, and that room state is never stored.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include "foundation/setting.h"
#include "foundation/setting_storage.h"
#include "support/fresh_data_home.h"

namespace {

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Signs a user in the way the sign-in reply handling does.
void signIn(setting::User& user) {
    user.id = 42;
    user.phone = "13800000000";
    user.nick = "画师";
    user.avatar = "https://example.invalid/a.png";
    user.vipId = 2;
    user.vipLevel = 3;
    user.level = 4;
    user.tokenTime = 5000000000LL;  // beyond 32 bits
    user.token = "SECRET-TOKEN-abc";
    user.device = "dev";
    user.overTime = QDateTime(QDate(2030, 1, 2), QTime(3, 4, 5));
    user.isPhoneSeted = true;
    // save() copies the group into the settings root; the file is written later by stop or
    // writeNow.
    user.save();
}

}  // namespace

class TestSettingAccount : public QObject {
    Q_OBJECT

    QTemporaryDir home_;
    QString dir_;

private Q_SLOTS:
    // init runs before every test slot, so each test starts in a new data folder, and dir_ is
    // where its s.dat lives.
    void init() { dir_ = freshDataHome(home_); }

    void userRoundTrip() {
        {
            Setting s;
            s.storage.setWaitInterval(600000);
            s.load();
            signIn(s.user);
            s.stop();
        }
        const QJsonObject stored =
            SettingStorage::decode(readAll(QDir(dir_).filePath("s.dat")))["setting.User"]
                .toObject();
        // The keys come back sorted. The token, its time and overTime are nested under tokenInfo
        // rather than stored flat, and device is absent.
        QCOMPARE(stored.keys(), (QStringList{"avatar", "id", "isPhoneSeted", "level", "nick",
                                             "phone", "tokenInfo", "vipId", "vipLevel"}));
        const QJsonObject tokenInfo = stored["tokenInfo"].toObject();
        QCOMPARE(tokenInfo["t"], QJsonValue("5000000000"));  // decimal text
        // overTime is stored as text in the form yyyy-MM-dd HH:mm:ss.
        QCOMPARE(tokenInfo["overTime"], QJsonValue("2030-01-02 03:04:05"));
        QCOMPARE(tokenInfo.keys(), (QStringList{"overTime", "t", "token"}));

        // A second Setting on the same folder must read the saved values back.
        Setting s;
        s.storage.setWaitInterval(600000);
        s.load();
        QCOMPARE(s.user.id, 42);
        QCOMPARE(s.user.nick, QStringLiteral("画师"));
        QCOMPARE(s.user.vipLevel, 3);
        QCOMPARE(s.user.tokenTime, 5000000000LL);
        QCOMPARE(s.user.token, QStringLiteral("SECRET-TOKEN-abc"));
        QCOMPARE(s.user.overTime, QDateTime(QDate(2030, 1, 2), QTime(3, 4, 5)));
        QVERIFY(s.user.device.isEmpty());  // memory only
        QVERIFY(s.user.isPhoneSeted);
        s.stop();
    }

    void userReaderDefaults() {
        setting::User user;
        user.id = 7;
        user.deserialize({});  // an empty object changes nothing
        QCOMPARE(user.id, 7);
        // A non-empty object is applied as a whole: keys it lacks reset to defaults, so id falls
        // from 7 to 0. A "t" that does not parse fully as a number gives 0.
        user.deserialize({{"nick", "n"}, {"tokenInfo", QJsonObject{{"t", "12x"}, {"token", "k"}}}});
        QCOMPARE(user.id, 0);
        QCOMPARE(user.tokenTime, qint64(0));  // not a number
        QVERIFY(!user.overTime.isValid());    // missing
        // A null overTime is written as an empty string.
        user.overTime = QDateTime();
        QCOMPARE(user.serialize()["tokenInfo"].toObject()["overTime"], QJsonValue(""));
        // overTime text that cannot be parsed reads as an invalid date-time.
        user.deserialize({{"id", 1}, {"tokenInfo", QJsonObject{{"overTime", "garbage"}}}});
        QVERIFY(!user.overTime.isValid());
    }

    void logoutWritesAtOnceAndLeavesNoToken() {
        Setting s;
        s.storage.setWaitInterval(600000);  // the writer would not wake for ten minutes
        s.load();
        signIn(s.user);
        // writeNow(false) writes straight away. The second call leaves the earlier file behind as
        // s.dat.old, so two files hold the token.
        QVERIFY(s.storage.writeNow(false));
        s.user.nick = "second";
        s.user.save();
        QVERIFY(s.storage.writeNow(false));  // "s.dat" and "s.dat.old" both hold the token now
        const QString path = QDir(dir_).filePath("s.dat");
        QVERIFY(readAll(path + ".old").size() > 0);
        // A stale copy from an interrupted write.
        QFile stale(path + ".new");
        QVERIFY(stale.open(QIODevice::WriteOnly));
        stale.write(readAll(path));
        stale.close();

        // The spy confirms that logout clears the fields without emitting userInfoChanged.
        QSignalSpy info(&s.user, &setting::User::userInfoChanged);
        s.user.logout();
        QCOMPARE(info.count(), 0);  // logout emits nothing
        QCOMPARE(s.user.id, 0);
        QVERIFY(s.user.token.isEmpty() && s.user.device.isEmpty() && s.user.phone.isEmpty());
        QVERIFY(s.user.overTime.isNull());
        QVERIFY(!s.user.isPhoneSeted);

        // Written already, before any writer wake-up or stop.
        const QJsonObject stored = SettingStorage::decode(readAll(path))["setting.User"].toObject();
        // toInt(-1) tells a missing id apart from a stored 0.
        QCOMPARE(stored["id"].toInt(-1), 0);
        QCOMPARE(stored["nick"], QJsonValue(""));
        QCOMPARE(stored["isPhoneSeted"], QJsonValue(false));
        QCOMPARE(stored["tokenInfo"].toObject(),
                 (QJsonObject{{"t", "0"}, {"token", ""}, {"overTime", ""}}));
        // Logout also deletes the backup and the stale partial copy, both of which held the token.
        QVERIFY(!QFileInfo::exists(path + ".old"));
        QVERIFY(!QFileInfo::exists(path + ".new"));
        // The file is compressed, so it is uncompressed before searching for the token text.
        QVERIFY(!qUncompress(readAll(path)).contains("SECRET-TOKEN"));
        const QFileDevice::Permissions perms = QFileInfo(path).permissions();
        // The rewritten file must not be readable by group or others.
        QVERIFY(!(perms & (QFileDevice::ReadGroup | QFileDevice::ReadOther)));
        s.stop();
        // A later write by the writer thread does not bring it back.
        QVERIFY(!qUncompress(readAll(path)).contains("SECRET-TOKEN"));
    }

    void teamModes() {
        Setting s;
        setting::Team& team = s.team;
        QSignalSpy enter(&team, &setting::Team::enterTeamMode);
        QSignalSpy leave(&team, &setting::Team::enterPersonalMode);
        QSignalSpy exitRoom(&team, &setting::Team::prepareExitRoom);

        // Leaving without having entered still announces personal mode.
        team.endTeamMode();
        QCOMPARE(leave.count(), 1);

        team.roomId = 9;
        team.wsUrl = "ws://127.0.0.1:1/room/1/9/42";
        team.currOwnerId = 42;
        team.groupId = "g9";
        team.desc = "notice";
        team.expireTime = QDateTime(QDate(2030, 1, 1), QTime(0, 0));
        team.myPlace = 3;
        team.kicked = true;
        // Calling beginTeamMode twice emits enterTeamMode only once. Entering resets myPlace to -1
        // and kicked to false, but keeps the room fields set by the join.
        team.beginTeamMode();
        team.beginTeamMode();
        QCOMPARE(enter.count(), 1);
        QVERIFY(team.inTeamMode);
        QCOMPARE(team.myPlace, -1);
        QVERIFY(!team.kicked);
        QCOMPARE(team.roomId, 9);  // room fields stay as the join set them

        // requestExitRoom only emits prepareExitRoom carrying its flag.
        team.requestExitRoom(true);
        QCOMPARE(exitRoom.count(), 1);
        QCOMPARE(exitRoom.first().first().toBool(), true);
        QVERIFY(team.inTeamMode);  // asking changes nothing

        // Handlers of enterPersonalMode still see the room.
        int seenRoom = -1;
        QString seenGroup;
        // This handler runs during endTeamMode, before the room fields are cleared, which is why
        // it sees room 9 and group g9.
        connect(&team, &setting::Team::enterPersonalMode, this, [&] {
            seenRoom = team.roomId;
            seenGroup = team.groupId;
        });
        team.controlPlace = 2;
        team.occupiedPlaces = 4;
        team.endTeamMode();
        QCOMPARE(seenRoom, 9);
        QCOMPARE(seenGroup, QStringLiteral("g9"));
        QVERIFY(!team.inTeamMode);
        QCOMPARE(team.roomId, 0);
        QVERIFY(team.wsUrl.isEmpty() && team.groupId.isEmpty() && team.desc.isEmpty());
        QCOMPARE(team.currOwnerId, 0);
        QCOMPARE(team.myPlace, -1);
        QCOMPARE(team.controlPlace, -1);
        QCOMPARE(team.occupiedPlaces, 0);
        QCOMPARE(team.expireTime, QDateTime(QDate(2030, 1, 1), QTime(0, 0)));  // kept
    }

    void roomStateIsNeverStored() {
        {
            Setting s;
            s.storage.setWaitInterval(600000);
            s.load();
            s.team.roomId = 5;
            s.team.beginTeamMode();
            // Saving the user updates the root; team state set just before it must not be written
            // along with it.
            s.user.save();
            s.stop();
        }
        const QJsonObject stored = SettingStorage::decode(readAll(QDir(dir_).filePath("s.dat")));
        // The team group may be absent or null, but it must never hold data.
        QVERIFY(!stored.contains("setting.Team") || stored["setting.Team"].isNull());
        Setting s;
        s.storage.setWaitInterval(600000);
        s.load();
        QVERIFY(!s.team.inTeamMode);
        QCOMPARE(s.team.roomId, 0);
        // After load, the root's setting.Team entry is still null.
        QVERIFY(s.root["setting.Team"].isNull());
        s.stop();
    }
};

QTEST_GUILESS_MAIN(TestSettingAccount)
#include "tst_setting_account.moc"
