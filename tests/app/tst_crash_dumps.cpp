// Crash dumps end to end with the real main window and the real service: a
// child that really crashes leaves a dump of the designed name; the first show
// of the main window uploads it to the service's store, reports it with the
// system report and renames it ".d"; a later pass removes the ".d".
#include <QDate>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>
#include <csignal>

#include "app/zov_main_win.h"
#include "foundation/setting.h"
#include "foundation/shell_registration.h"
#include "foundation/text_utils.h"
#include "online/crash_handler.h"
#include "online/crash_mgr.h"
#include "online/object_uploader.h"
#include "online/upgrade.h"
#include "online/zov_api.h"
#include "support/service_process.h"
#include "work_area_fixture.h"

using namespace workarea_fixture;

namespace {

// Matches a name of exactly fourteen digits followed by a lowercase ".dmp". The match is case
// sensitive, so a ".DMP" file does not count as a dump.
const QRegularExpression kDumpName(QStringLiteral("^\\d{14}\\.dmp$"));

// Returns the plain file names sorted by name; a folder that does not exist gives an empty list.
QStringList dumps(const QString& folder) {
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

// Returns an empty array when the file cannot be opened, so a missing file compares equal to an
// empty one.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Polls every 20 ms, which is 1000 rounds for the default 20 s, and checks the condition once more
// at the end.
bool waitFor(const std::function<bool()>& condition, int ms = 20000) {
    for (int i = 0; i < ms / 20 && !condition(); ++i)
        QTest::qWait(20);
    return condition();
}

}  // namespace

class TstCrashDumps : public QObject {
    Q_OBJECT
    QTemporaryDir home_;
    Brush pen_ = roundBrush(10);
    ServiceProcess* service_ = nullptr;
    QString program_;
    qint64 userId_ = 0;

    // Runs the crashing child with `folder` as its program folder.
    bool crashChild(const QString& folder) {
        QProcess child;
        child.start(QCoreApplication::applicationDirPath() + "/crash_child", {folder});
        return child.waitForFinished(20000) && child.exitStatus() == QProcess::CrashExit &&
               child.exitCode() == SIGSEGV;
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(home_.isValid());
        startEngine(home_, &pen_);
        program_ = home_.filePath("program");
        QVERIFY(QDir().mkpath(program_));
        service_ = new ServiceProcess(home_.filePath("service"));
        QString error;
        QVERIFY2(service_->start(&error), qPrintable(error));
        // Signs a new user in on the real service and stores the id and token in the settings, so
        // the uploads and reports below are made as that user.
        const QJsonObject user = service_->registerAndSignIn("13600000001", "dump-pw", &error);
        QVERIFY2(!user.isEmpty(), qPrintable(error));
        userId_ = ServiceProcess::idOf(user);
        Setting::instance()->user.id = int(userId_);
        Setting::instance()->user.token = ServiceProcess::tokenOf(user);
        ZovApi::setServiceBase(service_->baseUrl());
        // Uploads go to the service's /store path; nextStartUploadsAndReports later reads the
        // stored objects back from the service's data folder.
        ObjectStoreUploader::setEndpoint(service_->baseUrl() + "/store");
        Upgrade::instance()->setVersion("1.2.0", 120);
    }

    void cleanupTestCase() { delete service_; }

    void childCrashLeavesDump_data() {
        QTest::addColumn<bool>("readOnlyProgram");
        QTest::newRow("program folder") << false;
        QTest::newRow("read-only program folder") << true;
    }

    void childCrashLeavesDump() {
        QFETCH(bool, readOnlyProgram);
        QTemporaryDir scratch;
        const QString folder = scratch.filePath("bin");
        QVERIFY(QDir().mkpath(folder));
        QString expected = folder + "/dmps";
        // For the read-only row the folder keeps only owner read and execute, so the dump falls
        // back to the data folder's dmps. Root ignores these permissions, so the row is skipped
        // under root.
        if (readOnlyProgram) {
            if (geteuid() == 0)
                QSKIP("root writes into read-only folders");
            QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
            expected = setting::RunTime::computeDataDir() + "/dmps";
            // Emptying the fallback folder first makes exactly one dump the expected count.
            QDir(expected).removeRecursively();
        }
        // Starting one second early allows for the name's one-second resolution; the name's time
        // must then fall between this and one second after now.
        const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
        QVERIFY(crashChild(folder));
        // Write permission comes back before the checks, so the scratch folder can still be
        // removed when a check fails.
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const QStringList names = dumps(expected);
        QCOMPARE(names.size(), 1);
        QVERIFY2(kDumpName.match(names.first()).hasMatch(), qPrintable(names.first()));
        const QDateTime named =
            QDateTime::fromString(names.first().left(14), QStringLiteral("yyyyMMddhhmmss"));
        QVERIFY(named >= before && named <= QDateTime::currentDateTime().addSecs(1));
        const QByteArray text = readAll(expected + "/" + names.first());
        // The dump is text: a format line and the signal line, then the fault address as sixteen
        // hex digits, a register dump and backtrace frames.
        QVERIFY(text.startsWith("zov crash dump 1\nsignal: 11 SIGSEGV\n"));
        QVERIFY(text.contains("\naddress: 0x0000000000000000\n"));
        QVERIFY(text.contains("\n  rip 0x"));
        QVERIFY(text.contains("\nbacktrace:\n  #0 0x"));
        QVERIFY(text.contains("crash_child"));  // the code mappings place the frames
    }

    // The next start: the first show of the main window uploads and reports.
    void nextStartUploadsAndReports() {
        installCrashHandler(program_);
        const QString folder = dumpDir();
        QCOMPARE(folder, program_ + "/dmps");
        QVERIFY(crashChild(program_));
        const QStringList pending = dumps(folder);
        QVERIFY(!pending.isEmpty());
        // A copy under a second valid name gives two pending dumps. The uppercase file beside them
        // must be left untouched.
        QVERIFY(QFile::copy(folder + "/" + pending.first(), folder + "/20200101000000.dmp"));
        QVERIFY(readAll(folder + "/20200101000000.dmp").size() > 0);
        QVERIFY(QFile(folder + "/20200101000000.DMP").open(QIODevice::WriteOnly));  // not ours
        // Only names that match the pattern are expected to be uploaded, so the ".DMP" file is
        // left out.
        const QStringList names = dumps(folder).filter(kDumpName);

        ZovMainWin window;
        window.show();
        // Waits until every pending dump has been renamed with ".d". On failure the message shows
        // the folder listing and the last 1500 characters of the service log.
        QVERIFY2(waitFor([&] {
                     for (const QString& n : names)
                         if (!QFile::exists(folder + "/" + n + ".d"))
                             return false;
                     return true;
                 }),
                 qPrintable(dumps(folder).join(' ') + "\n" + service_->log().right(1500)));
        QVERIFY(QFile::exists(folder + "/20200101000000.DMP"));
        const QString day = QDate::currentDate().toString("yyyy/MM/dd/");
        for (const QString& n : names) {
            // The stored object is named by the MD5 of the device id plus the dump's file name. It
            // sits under the user's folder and today's year/month/day path, and its bytes must
            // equal the renamed local file.
            const QString md5 = md5Hex(deviceId() + n);
            QCOMPARE(dumpTraceMd5(n), md5);
            const QString object = service_->dataDir() + "/objects/u" + QString::number(userId_) +
                                   "/pc/dmps/" + day + md5 + ".dmp";
            QCOMPARE(readAll(object), readAll(folder + "/" + n + ".d"));
        }
        // The service logs one report line per uploaded dump.
        QCOMPARE(service_->log().count("stored crash of user " + QString::number(userId_)),
                 names.size());

        // A new dump later: the pass uploads it and removes the reported ones.
        QVERIFY(QFile::copy(folder + "/" + names.first() + ".d", folder + "/20210101000000.dmp"));
        // The pass runs on another thread, so its results are polled rather than checked at once.
        CrashMgr::uploadDmpsInThread();
        QVERIFY(waitFor([&] { return QFile::exists(folder + "/20210101000000.dmp.d"); }));
        // The pass also removes the dumps that were already reported, so only the new dump's ".d"
        // file is left.
        QVERIFY(waitFor([&] { return dumps(folder).filter(".dmp.d").size() == 1; }));
        QCOMPARE(dumps(folder).filter(".dmp.d"), QStringList{"20210101000000.dmp.d"});
    }

    void systemReport() {
        const QString text = buildSystemReport();
        // The report is indented JSON whose top-level keys sit four spaces in.
        QVERIFY(text.startsWith("{\n    \""));
        // Qt's writer puts the keys in its own (sorted) order.
        QStringList keys;
        // The multiline match collects each top-level key in written order, so the comparison
        // checks the order as well as the set of keys.
        const QRegularExpression key(QStringLiteral("^    \"(\\w+)\": "),
                                     QRegularExpression::MultilineOption);
        for (auto it = key.globalMatch(text); it.hasNext();)
            keys << it.next().captured(1);
        QCOMPARE(keys,
                 (QStringList{"cpu", "disk", "engine", "mem", "scale", "screen", "sys", "zov"}));
        const QJsonObject o = QJsonDocument::fromJson(text.toUtf8()).object();
        QCOMPARE(o.value("zov").toString(), QStringLiteral("软件版本：1.2.0 (Build:120)"));
        QCOMPARE(o.value("engine").toString(),
                 QStringLiteral("引擎编译时间：2021-08-19 18:47:26（utc+8）"));
        QVERIFY(o.value("mem").toString().startsWith(QStringLiteral("内存：可用 ")));
        QVERIFY(o.value("screen").toString().startsWith(QStringLiteral("显示器：(")));
        QVERIFY(o.value("scale").toString().startsWith(QStringLiteral("缩放逻辑宽度")));
    }
};

QTEST_MAIN(TstCrashDumps)
#include "tst_crash_dumps.moc"
