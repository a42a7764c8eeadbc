/*
 * Drives the upgrade flow against an HttpFake service. It uses a version record in a temporary
 * program folder, a checkUpdate reply built by reply(), and UpgradeDialogs answered through
 * ModalAnswerer. initTestCase points HOME at a temporary folder so the Downloads folder lives
 * inside it. init gives each test a fresh fake service, a record with code 120 and an empty
 * Downloads folder, and cleanup clears the service base and program folder again. Data rows cover
 * reading the record, which offered codes count as newer, installer file names, the dialog's
 * faces, progress, and whether a downloaded installer is run, kept or refused.
 */
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include "http_fake.h"
#include "online/installer_download.h"
#include "online/upgrade.h"
#include "online/version_record.h"
#include "online/zov_api.h"
#include "ui/dialogs/upgrade/upgrade_dialog.h"
#include "ui/kit/modal_answerer.h"

namespace {

// Builds the compact JSON checkUpdate answer with status 1 and version name 2.0.1. The code is a
// QJsonValue so rows can offer it as text or as a number, and the notes carry a "\r\n" line break
// that dialogFaces looks for as <br>.
QByteArray reply(const QJsonValue& code, const QString& url, const QString& sha256,
                 bool force = false, bool showIgnore = true) {
    QJsonObject o{{"status", 1},
                  {"update_ver_code", code},
                  {"update_ver_name", "2.0.1"},
                  {"update_content", "修复\r\n新增"},
                  {"update_url", url},
                  {"update_force", force},
                  {"update_show_ignore", showIgnore}};
    // An empty digest leaves update_sha256 out of the object altogether, which the "no digest"
    // installer row relies on.
    if (!sha256.isEmpty())
        o.insert("update_sha256", sha256);
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    // True only when the file opened for writing and every byte was written; opening a QFile
    // WriteOnly truncates any earlier content.
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

}  // namespace

class TestUpgrade : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void versionRecord_data();
    void versionRecord();
    void builtRecordReads();
    void offeredVersions_data();
    void offeredVersions();
    void downloadNames_data();
    void downloadNames();
    void dialogFaces_data();
    void dialogFaces();
    void progressNeverGoesDown();
    void installer_data();
    void installer();

private:
    // Lives for the whole run: HOME, the config folder, the program folder and Downloads all sit
    // inside it.
    QTemporaryDir home_;
    QString program_;
    QString downloads_;
    // Recreated in init and deleted in cleanup, so each test starts with no registered answers and
    // no held requests.
    HttpFake* service_ = nullptr;
};

void TestUpgrade::initTestCase() {
    // The Downloads folder and the device id live in the test's own home.
    qputenv("HOME", QFile::encodeName(home_.path()));
    // Set before any QStandardPaths lookup, so the Downloads location is derived from the
    // temporary home; the startsWith check below stops the run if it is not.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home_.filePath("config")));
    program_ = home_.filePath("program");
    QVERIFY(QDir().mkpath(program_));
    downloads_ = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    QVERIFY(downloads_.startsWith(home_.path()));
    // Called once for the whole run, before any test creates an Upgrade or an UpgradeDialog.
    UpgradeDialog::install();
}

void TestUpgrade::init() {
    service_ = new HttpFake();
    // Every ZovApi request in this test goes to the fake's base address.
    ZovApi::setServiceBase(service_->base());
    Upgrade::setProgramFolder(program_);
    // Each test starts at version code 120 (major 1, minor 2), so an offer of 121 is newer and 120
    // is not.
    version_record::Version v;
    v.code = 120;
    v.major = 1;
    v.minor = 2;
    QVERIFY(writeFile(program_ + "/v.dat", version_record::encode(v)));
    // Removes Downloads itself; the verified installer rows still find zov-2.0.1 there, so saving
    // an installer creates the folder again.
    QDir(downloads_).removeRecursively();
}

void TestUpgrade::cleanup() {
    // Empty strings undo init's settings before the fake they pointed at is deleted.
    ZovApi::setServiceBase(QString());
    Upgrade::setProgramFolder(QString());
    delete service_;
}

void TestUpgrade::versionRecord_data() {
    QTest::addColumn<QByteArray>("bytes");  // "-" for no file
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("name");
    // kept: whether the record file still exists after the Upgrade has read it.
    QTest::addColumn<bool>("kept");
    version_record::Version v;
    v.code = 231;
    v.major = 2;
    v.minor = 3;
    v.patch = 1;
    const QByteArray good = version_record::encode(v);
    QByteArray badCheck = good;
    // Byte 20 always changes: an 'a' becomes 'b' and anything else becomes 'a'.
    badCheck[20] = badCheck[20] == 'a' ? 'b' : 'a';
    QByteArray otherCode = good;
    otherCode[0] = char(232);  // the code no longer matches its check
    QTest::newRow("missing") << QByteArray("-") << 0 << QString() << false;
    // 47 bytes read as code 0, yet the file stays, unlike the rows with wrong content, where
    // reading deletes it.
    QTest::newRow("short") << good.left(47) << 0 << QString() << true;
    QTest::newRow("bad check") << badCheck << 0 << QString() << false;
    QTest::newRow("edited code") << otherCode << 0 << QString() << false;
    // Bytes after a valid record are ignored, as the next row shows.
    QTest::newRow("valid") << good << 231 << QStringLiteral("2.3.1") << true;
    QTest::newRow("valid, trailing bytes")
        << good + "xyz" << 231 << QStringLiteral("2.3.1") << true;
}

void TestUpgrade::versionRecord() {
    QFETCH(QByteArray, bytes);
    QFETCH(int, code);
    QFETCH(QString, name);
    QFETCH(bool, kept);
    const QString path = program_ + "/v.dat";
    QFile::remove(path);
    if (bytes != "-")
        QVERIFY(writeFile(path, bytes));
    // A new Upgrade reads program_/v.dat; readVersionRecord's result and both getters must agree,
    // with code 0 and an empty name for every rejected file.
    Upgrade upgrade;
    QCOMPARE(upgrade.readVersionRecord(), code);
    QCOMPARE(upgrade.versionCode(), code);
    QCOMPARE(upgrade.versionName(), name);
    QCOMPARE(QFile::exists(path), kept);
}

void TestUpgrade::builtRecordReads() {
    // The build's own record beside the test programs: writer and reader agree.
    Upgrade::setProgramFolder(QCoreApplication::applicationDirPath());
    Upgrade upgrade;
    QVERIFY(upgrade.readVersionRecord() > 0);
    QVERIFY(QFile::exists(QCoreApplication::applicationDirPath() + "/v.dat"));
    // Two dots: the name has the major.minor.patch shape that "2.3.1" has above.
    QVERIFY(upgrade.versionName().count('.') == 2);
}

void TestUpgrade::offeredVersions_data() {
    QTest::addColumn<QJsonValue>("offered");
    QTest::addColumn<bool>("offeredDialog");
    // Against the record's 120, only a code sent as text and above 120 opens the dialog: the
    // number 121 is no offer, while a text code past the 32-bit signed range still counts as
    // newer.
    QTest::newRow("text 121") << QJsonValue("121") << true;
    QTest::newRow("text 120") << QJsonValue("120") << false;
    QTest::newRow("number 121") << QJsonValue(121) << false;
    QTest::newRow("text 4294967295") << QJsonValue("4294967295") << true;
}

void TestUpgrade::offeredVersions() {
    QFETCH(QJsonValue, offered);
    QFETCH(bool, offeredDialog);
    service_->answer("/index.php/api/update/checkUpdate", 200,
                     reply(offered, service_->base() + "/setup", QString()));
    Upgrade upgrade;
    QSignalSpy found(&upgrade, &Upgrade::hasNewUpgrade);
    // Armed with a button object name and a timeout in milliseconds; its callback records the
    // dialog's class name and every label's text into seen.
    ModalAnswerer answer;
    QString seen;
    // The dialog is declined; without an offer the user's check says so.
    answer.arm(offeredDialog ? "upgrade-later" : "ok", 5000, [&seen](QWidget* w) {
        seen = w->metaObject()->className();
        for (QLabel* l : w->findChildren<QLabel*>())
            seen += "|" + l->text();
    });
    // true marks a check the user asked for, which is why the notice appears when nothing newer is
    // offered.
    upgrade.checkUpgrade(true);
    QTRY_VERIFY(answer.answered());
    if (offeredDialog)
        QVERIFY2(seen.startsWith("UpgradeDialog|") && seen.contains("Ver 2.0.1"), qPrintable(seen));
    else
        QVERIFY2(seen.contains(QStringLiteral("当前是最新版本，无需升级！")), qPrintable(seen));
    // hasNewUpgrade fires once per offer; after the dialog is declined the state is back to Idle
    // and nothing has been downloaded.
    QCOMPARE(found.count(), offeredDialog ? 1 : 0);
    QCOMPARE(upgrade.state(), int(Upgrade::Idle));
    QVERIFY(QDir(downloads_).entryList(QDir::Files).isEmpty());
}

void TestUpgrade::downloadNames_data() {
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("expected");
    // A taken name gets the lowest free (n) suffix: with zov-2.0.1 and zov-2.0.1(1) present the
    // next is zov-2.0.1(2).
    QTest::newRow("free") << QStringList() << "2.0.1"
                          << "zov-2.0.1";
    QTest::newRow("one taken") << QStringList{"zov-2.0.1"} << "2.0.1"
                               << "zov-2.0.1(1)";
    QTest::newRow("two taken") << QStringList{"zov-2.0.1", "zov-2.0.1(1)"} << "2.0.1"
                               << "zov-2.0.1(2)";
    // Slashes, semicolons, spaces and the tilde are dropped while dots, letters and hyphens stay.
    QTest::newRow("hostile") << QStringList() << "../../.bashrc; rm -rf ~"
                             << "zov-.....bashrcrm-rf";
    QTest::newRow("absolute") << QStringList() << "/etc/passwd"
                              << "zov-etcpasswd";
}

void TestUpgrade::downloadNames() {
    QFETCH(QStringList, existing);
    QFETCH(QString, version);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    for (const QString& name : existing)
        QVERIFY(writeFile(dir.filePath(name), "x"));
    const QString path = installer_download::freeInstallerPath(dir.path(), version);
    QCOMPARE(QFileInfo(path).fileName(), expected);
    // Whatever the version string holds, the file must sit directly in dir.
    QCOMPARE(QFileInfo(path).absolutePath(), QFileInfo(dir.path()).absoluteFilePath());
}

void TestUpgrade::dialogFaces_data() {
    QTest::addColumn<bool>("force");
    QTest::addColumn<bool>("showIgnore");
    QTest::addColumn<int>("height");
    QTest::addColumn<QStringList>("buttons");
    QTest::addColumn<int>("state");
    // A forced offer gives a 380-high face without the three choices and moves straight to
    // Downloading; optional offers are 420 high and stay Idle, with upgrade-later only when the
    // service allows ignoring.
    QTest::newRow("forced") << true << true << 380 << QStringList() << int(Upgrade::Downloading);
    QTest::newRow("optional") << false << true << 420
                              << QStringList{"upgrade-details", "upgrade-later", "upgrade-now"}
                              << int(Upgrade::Idle);
    QTest::newRow("optional, no ignore")
        << false << false << 420 << QStringList{"upgrade-details", "upgrade-now"}
        << int(Upgrade::Idle);
}

void TestUpgrade::dialogFaces() {
    QFETCH(bool, force);
    QFETCH(bool, showIgnore);
    QFETCH(int, height);
    QFETCH(QStringList, buttons);
    QFETCH(int, state);
    service_->hold(true);  // a forced download stays pending
    Upgrade upgrade;
    // takeReply hands the service's JSON object to the Upgrade directly, without a checkUpdate
    // request.
    upgrade.takeReply(QJsonDocument::fromJson(
                          reply("121", service_->base() + "/setup", QString(), force, showIgnore))
                          .object());
    UpgradeDialog dialog(nullptr, &upgrade);
    // The height is compared without the frame band added above and below.
    QCOMPARE(dialog.height() - 2 * dialog.frameBand(), height);
    QStringList shown;
    for (QPushButton* b : dialog.findChildren<QPushButton*>()) {
        // upgrade-back is left out of the comparison.
        if (b->objectName().startsWith("upgrade-") && b->objectName() != "upgrade-back")
            shown << b->objectName();
    }
    shown.sort();
    QCOMPARE(shown, buttons);
    QCOMPARE(upgrade.state(), state);
    if (!force) {
        // The notes: one line per "\r\n", the service's text never markup.
        dialog.findChild<QPushButton*>("upgrade-details")->click();
        bool found = false;
        for (QLabel* l : dialog.findChildren<QLabel*>()) {
            if (l->text().contains(QStringLiteral("修复<br>新增")))
                found = true;
        }
        QVERIFY(found);
    }
}

void TestUpgrade::progressNeverGoesDown() {
    Upgrade upgrade;
    UpgradeDialog dialog(nullptr, &upgrade);
    QList<int> shown;
    // 35 after 40 must not pull the bar back; the dialog shows the highest value so far.
    for (int percent : {40, 35, 60, 99}) {
        upgrade.raiseProgress(percent);
        shown << dialog.progressBar()->value();
    }
    QCOMPARE(shown, (QList<int>{40, 40, 60, 99}));
    QCOMPARE(installer_download::percentOf(1000, 1000), 99);  // held until saved
    // A zero total gives -1 rather than a percentage.
    QCOMPARE(installer_download::percentOf(5, 0), -1);
    // 1 of 3 rounds down to 33.
    QCOMPARE(installer_download::percentOf(1, 3), 33);
    dialog.show();
    // Reaching 100 closes the shown dialog.
    upgrade.raiseProgress(100);
    QVERIFY(!dialog.isVisible());
}

void TestUpgrade::installer_data() {
    QTest::addColumn<QString>("digest");  // "good", "bad" or empty
    QTest::addColumn<bool>("https");
    QTest::addColumn<bool>("started");
    QTest::addColumn<bool>("kept");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("force");
    QTest::newRow("verified") << "good" << true << true << true << QString() << false;
    QTest::newRow("forced, verified") << "good" << true << true << true << QString() << true;
    // A wrong digest deletes the download and shows the check-failed notice; with no digest the
    // file stays in Downloads unstarted and a notice says where it was saved.
    QTest::newRow("mismatch") << "bad" << true << false << false << "安装程序校验失败" << false;
    QTest::newRow("no digest") << "" << true << false << true << "新版本安装程序已下载到" << false;
    // The unsafe address is refused whether or not the offer is forced, and nothing is saved.
    QTest::newRow("plain http elsewhere")
        << "good" << false << false << false << "升级地址不安全" << false;
    QTest::newRow("forced, plain http elsewhere")
        << "good" << false << false << false << "升级地址不安全" << true;
}

void TestUpgrade::installer() {
    QFETCH(QString, digest);
    QFETCH(bool, https);
    QFETCH(bool, started);
    QFETCH(bool, kept);
    QFETCH(QString, message);
    QFETCH(bool, force);
    // The served script writes this marker when run, so its existence proves the installer was
    // started.
    const QString marker = home_.filePath("installer-ran");
    QFile::remove(marker);
    const QByteArray script = "#!/bin/sh\necho ran > '" + QFile::encodeName(marker) + "'\n";
    // good hashes the exact script bytes the fake serves; bad is 64 zeros, a well-formed hex
    // digest that does not match the script.
    const QString sha =
        digest == "good" ? QString::fromLatin1(
                               QCryptographicHash::hash(script, QCryptographicHash::Sha256).toHex())
        : digest == "bad" ? QString(64, '0')
                          : QString();
    // A plain http address of another machine is refused before any request.
    const QString url =
        https ? service_->base() + "/files/setup" : QStringLiteral("http://192.0.2.1/setup");
    // The installer's address reaches the Upgrade only through the reply's update_url.
    service_->answer("/index.php/api/update/checkUpdate", 200, reply("121", url, sha, force));
    service_->answer("/files/setup", 200, script);

    Upgrade upgrade;
    ModalAnswerer press;
    // Forced offers have no upgrade-now button and download on their own, so nothing is pressed.
    if (!force)
        press.arm("upgrade-now", 20000);
    ModalAnswerer notice;
    QString text;
    // Generous: on a loaded machine the download, its check and the notice
    // can take seconds.
    QTimer::singleShot(300, this, [&] {
        // Armed from the event loop about 300 ms in, after press; the callback gathers every
        // label's text of the notice for the message check.
        notice.arm("ok", 40000, [&text](QWidget* w) {
            for (QLabel* l : w->findChildren<QLabel*>())
                text += l->text();
        });
    });
    // false: not a user's check, so only the rows with a message expect a notice.
    upgrade.checkUpgrade(false);
    if (!force)
        QTRY_VERIFY_WITH_TIMEOUT(press.answered(), 20000);
    if (!message.isEmpty()) {
        QTRY_VERIFY_WITH_TIMEOUT(notice.answered(), 45000);
        QVERIFY2(text.contains(message), qPrintable(text));
    }
    if (started) {
        QTRY_VERIFY(QFile::exists(marker));
        // The saved installer was made executable for its owner before it ran.
        QVERIFY(QFileInfo(downloads_ + "/zov-2.0.1").permissions() & QFile::ExeOwner);
    } else {
        // Half a second for a wrongly started installer to leave its marker.
        QTest::qWait(500);
        QVERIFY(!QFile::exists(marker));
    }
    const QStringList saved = QDir(downloads_).entryList(QDir::Files);
    // The first free name for 2.0.1 in the emptied Downloads folder, or nothing where the file was
    // refused or deleted.
    QCOMPARE(saved, kept ? QStringList{"zov-2.0.1"} : QStringList());
}

QTEST_MAIN(TestUpgrade)
#include "tst_upgrade.moc"
