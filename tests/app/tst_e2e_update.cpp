// Self-update as a person meets it: zov, installed in a folder whose "v.dat"
// is older than the service's update record, is started against the real
// service on a display of its own (Xvfb with openbox); the update dialog comes
// up on the first show, "升级" is clicked with xdotool, the installer (a
// harmless script the service serves with its SHA-256) lands in the Downloads
// folder and is started once the dialog has closed.

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "online/version_record.h"
#include "support/own_display.h"
#include "support/service_process.h"

namespace {

bool writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

}  // namespace

class TestE2eUpdate : public QObject {
    Q_OBJECT

    QTemporaryDir home_;
    QProcessEnvironment env_;
    OwnDisplay display_;
    std::unique_ptr<QProcess> zov_;
    QString zovLog_;
    ServiceProcess* service_ = nullptr;

    QString run(const QString& program, const QStringList& args, int timeoutMs = 30000) {
        return runTool(env_, program, args, timeoutMs);
    }
    QString waitForWindow(const QString& titleRegex, int ms = 60000) {
        QString id;
        waitFor(
            [&] {
                id = run("xdotool", {"search", "--onlyvisible", "--name", titleRegex})
                         .split('\n')
                         .value(0);
                return !id.isEmpty();
            },
            ms);
        return id;
    }
    QRect windowGeometry(const QString& id) {
        QRect r;
        for (const QString& line :
             run("xdotool", {"getwindowgeometry", "--shell", id}).split('\n')) {
            if (line.startsWith("X="))
                r.moveLeft(line.mid(2).toInt());
            if (line.startsWith("Y="))
                r.moveTop(line.mid(2).toInt());
            if (line.startsWith("WIDTH="))
                r.setWidth(line.mid(6).toInt());
            if (line.startsWith("HEIGHT="))
                r.setHeight(line.mid(7).toInt());
        }
        return r;
    }
    void shot(const QString& name) {
        run("import", {"-window", "root", QDir::current().filePath(name)});
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(home_.isValid());
        for (const char* tool : {"Xvfb", "openbox", "xdotool", "import"}) {
            if (QStandardPaths::findExecutable(tool).isEmpty())
                QSKIP(qPrintable(QStringLiteral("%1 is not installed").arg(tool)));
        }
        // The service offers 1.2.1 (code 121) with its installer.
        const QString data = home_.filePath("service");
        QVERIFY(writeFile(data + "/updates/zov-setup-1.2.1",
                          "#!/bin/sh\necho started > \"$HOME/installer-started\"\n"));
        QVERIFY(writeFile(data + "/seed.json", R"({"update": {
            "update_ver_code": "121", "update_ver_name": "1.2.1",
            "update_content": "更快的画笔\r\n修复若干问题",
            "update_url": "/index.php/api/update/file?name=zov-setup-1.2.1",
            "update_force": false, "update_show_ignore": true}})"));
        service_ = new ServiceProcess(data);
        QString error;
        QVERIFY2(service_->start(&error), qPrintable(error));
        const QString display = display_.startServer();
        QVERIFY(!display.isEmpty());
        env_ = userFoldersEnvironment(home_.path(), display);
        env_.insert("ZOV_SERVICE_URL", service_->baseUrl());
        QVERIFY(display_.startWindowManager(env_));
        // Signed in before (as a stored sign-in), so no sign-in dialog comes up.
        const QJsonObject user = service_->registerAndSignIn("13300000001", "update-pw", &error);
        QVERIFY2(!user.isEmpty(), qPrintable(error));
        const QJsonObject tokenInfo{
            {"t", "0"}, {"token", ServiceProcess::tokenOf(user)}, {"overTime", ""}};
        const QJsonObject stored{{"setting.User", QJsonObject{{"id", ServiceProcess::idOf(user)},
                                                              {"tokenInfo", tokenInfo}}}};
        QVERIFY(writeFile(home_.filePath("data/Korvanest/s.dat"),
                          qCompress(QJsonDocument(stored).toJson())));
    }

    void cleanupTestCase() {
        if (zov_ && zov_->state() != QProcess::NotRunning) {
            zov_->kill();
            zov_->waitForFinished(10000);
        }
        display_.stop();
        delete service_;
    }

    void olderVersionIsUpdated() {
        // An installation of version 1.2.0 (code 120): the program, its
        // pictures and the older record.
        const QString program = home_.filePath("install");
        QVERIFY(QDir().mkpath(program));
        const QString bin = QCoreApplication::applicationDirPath();
        QVERIFY(QFile::copy(bin + "/zov", program + "/zov"));
        QVERIFY(QFile::link(bin + "/icons", program + "/icons"));
        version_record::Version older;
        older.code = 120;
        older.major = 1;
        older.minor = 2;
        QVERIFY(writeFile(program + "/v.dat", version_record::encode(older)));

        zov_ = std::make_unique<QProcess>();
        zov_->setProcessEnvironment(env_);
        zov_->setProcessChannelMode(QProcess::MergedChannels);
        zov_->start(program + "/zov", QStringList());
        QVERIFY(zov_->waitForStarted(20000));

        const QString dialog = waitForWindow("^升级$");
        zovLog_ += QString::fromUtf8(zov_->readAll());
        if (dialog.isEmpty())
            shot("e2e-update-no-dialog.png");
        QVERIFY2(!dialog.isEmpty(), qPrintable(zovLog_.right(3000)));
        // The request carried the local version.
        QVERIFY(service_->log().contains("GET /index.php/api/update/checkUpdate"));
        QTest::qWait(500);
        shot("e2e-update-dialog.png");

        // "升级": at the right end of the button row, 460 wide and centred.
        const QRect g = windowGeometry(dialog);
        const QPoint upgrade(g.left() + g.width() / 2 + 230 - 40,
                             g.top() + 10 + 77 + 78 + 30 + 20 + 10 + 27 + 40 + 6 + 30 + 16);
        run("xdotool",
            {"mousemove", "--sync", QString::number(upgrade.x()), QString::number(upgrade.y())});
        run("xdotool", {"click", "1"});

        const QString marker = home_.filePath("installer-started");
        const bool started = waitFor([&] { return QFile::exists(marker); }, 60000);
        zovLog_ += QString::fromUtf8(zov_->readAll());
        if (!started)
            shot("e2e-update-not-started.png");
        QVERIFY2(started, qPrintable(zovLog_.right(3000)));
        const QString saved = home_.filePath("Downloads/zov-1.2.1");
        QVERIFY(QFile::exists(saved));
        QVERIFY(QFileInfo(saved).permissions() & QFile::ExeOwner);
        QVERIFY(service_->log().contains("served the installer zov-setup-1.2.1"));
        // The dialog closed itself once the installer was saved.
        QVERIFY(waitFor([&] { return waitForWindow("^升级$", 1000).isEmpty(); }, 20000));
    }
};

QTEST_MAIN(TestE2eUpdate)
#include "tst_e2e_update.moc"
