// Accounts as a person uses them: zov is started against the real service
// on a display of its own (Xvfb with openbox) and driven with xdotool: the
// start-up sign-in dialog, its registration link, the registration with the
// code read from the service's log, quit; a second start is signed in
// without a prompt; sign out from the title bar's menu, and sign in again
// with the password. Every wait polls with a generous bound.

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>
#include <memory>

#include "support/own_display.h"
#include "support/service_process.h"

namespace {

const QString kPhone = QStringLiteral("13600000001");
const QString kPassword = QStringLiteral("painter-pw");

}  // namespace

class TestE2eAccounts : public QObject {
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
    void xdo(const QStringList& args) { run("xdotool", args); }

    QString findWindow(const QString& titleRegex) {
        return run("xdotool", {"search", "--onlyvisible", "--name", titleRegex})
            .split('\n')
            .value(0);
    }
    QString waitForWindow(const QString& titleRegex, int ms = 30000) {
        QString id;
        waitFor([&] { return !(id = findWindow(titleRegex)).isEmpty(); }, ms);
        return id;
    }
    QPoint windowPos(const QString& id) {
        QPoint p;
        for (const QString& line :
             run("xdotool", {"getwindowgeometry", "--shell", id}).split('\n')) {
            if (line.startsWith("X="))
                p.setX(line.mid(2).toInt());
            if (line.startsWith("Y="))
                p.setY(line.mid(2).toInt());
        }
        return p;
    }
    void clickAt(QPoint p) {
        xdo({"mousemove", "--sync", QString::number(p.x()), QString::number(p.y())});
        xdo({"click", "1"});
    }
    void shot(const QString& name) {
        run("import", {"-window", "root", QDir::current().filePath(name)});
    }

    bool startZov() {
        zovLog_.clear();
        zov_ = std::make_unique<QProcess>();
        zov_->setProcessEnvironment(env_);
        zov_->setProcessChannelMode(QProcess::MergedChannels);
        zov_->start(QCoreApplication::applicationDirPath() + "/zov", QStringList());
        if (!zov_->waitForStarted(20000)) {
            return false;
        }
        return waitFor(
            [this] {
                zovLog_ += QString::fromUtf8(zov_->readAll());
                return zovLog_.contains("startup: first frame");
            },
            90000);
    }

    bool quitZov() {
        const QString main = waitForWindow("^墨图岛$");
        xdo({"windowactivate", "--sync", main});
        xdo({"key", "--clearmodifiers", "alt+F4"});
        return waitFor([this] { return zov_->state() == QProcess::NotRunning; }, 30000);
    }

    // The signed-in user as saved in the settings file.
    QJsonObject savedUser() {
        QFile f(home_.filePath("data/Korvanest/s.dat"));
        if (!f.open(QIODevice::ReadOnly)) {
            return {};
        }
        const QJsonObject all = QJsonDocument::fromJson(qUncompress(f.readAll())).object();
        return all.value("setting.User").toObject();
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(home_.isValid());
        for (const char* tool : {"Xvfb", "openbox", "xdotool", "import"}) {
            if (QStandardPaths::findExecutable(tool).isEmpty()) {
                QSKIP(qPrintable(QStringLiteral("%1 is not installed").arg(tool)));
            }
        }
        service_ = new ServiceProcess(home_.filePath("service"));
        QString error;
        QVERIFY2(service_->start(&error), qPrintable(error));
        const QString display = display_.startServer();
        QVERIFY(!display.isEmpty());
        env_ = userFoldersEnvironment(home_.path(), display);
        env_.insert("ZOV_SERVICE_URL", service_->baseUrl());
        QVERIFY(display_.startWindowManager(env_));
    }

    void cleanupTestCase() {
        if (zov_ && zov_->state() != QProcess::NotRunning) {
            zov_->kill();
            zov_->waitForFinished(10000);
        }
        display_.stop();
        if (service_) {
            // Nothing the program sent as a secret reached the service's log.
            QVERIFY(!service_->log().contains(kPassword));
            delete service_;
        }
    }

    void registerQuitRestartSignOutSignIn() {
        // First start: nobody is signed in, so the sign-in dialog comes up.
        QVERIFY2(startZov(), qPrintable(zovLog_));
        QString login = waitForWindow("^登录$");
        QVERIFY2(!login.isEmpty(), "no sign-in dialog at the first start");
        // Its "点击注册" link, at the foot of the form (once the dialog has
        // settled where the window manager placed it).
        xdo({"windowactivate", "--sync", login});
        QTest::qWait(500);
        qInfo() << "sign-in dialog at" << windowPos(login);
        clickAt(windowPos(login) + QPoint(751, 463));
        const QString reg = waitForWindow("^创建账户$");
        if (reg.isEmpty()) {
            shot("e2e_accounts_last.png");
        }
        QVERIFY2(!reg.isEmpty(), "no registration dialog");
        xdo({"windowactivate", "--sync", reg});
        // The phone field has the focus; then the code, its button, the two
        // passwords, "注册" and the agreement box.
        xdo({"type", "--delay", "20", kPhone});
        xdo({"key", "Tab", "Tab", "space"});
        const QString code = service_->codeFor(kPhone);
        QVERIFY2(!code.isEmpty(), "no code in the service's log");
        xdo({"key", "shift+Tab"});
        xdo({"type", "--delay", "20", code});
        xdo({"key", "Tab", "Tab"});
        xdo({"type", "--delay", "20", kPassword});
        xdo({"key", "Tab"});
        xdo({"type", "--delay", "20", kPassword});
        xdo({"key", "Tab", "Tab", "space", "shift+Tab", "space"});
        // "注册成功！"
        const QString notice = waitForWindow("^提示$");
        if (notice.isEmpty()) {
            shot("e2e_accounts_last.png");
        }
        QVERIFY2(!notice.isEmpty(), "no notice after the registration");
        xdo({"windowactivate", "--sync", notice});
        xdo({"key", "Return"});
        QVERIFY(waitFor([this] { return findWindow("^提示$").isEmpty(); }, 10000));
        QVERIFY(findWindow("^登录$").isEmpty());
        QVERIFY2(quitZov(), "zov did not end");
        QJsonObject saved = savedUser();
        QVERIFY(saved.value("id").toInt() > 0);
        const QString firstToken = saved.value("tokenInfo").toObject().value("token").toString();
        QVERIFY(!firstToken.isEmpty());
        QCOMPARE(saved.value("phone").toString(), kPhone);
        QCOMPARE(QFile(home_.filePath("data/Korvanest/s.dat")).permissions() &
                     (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
                 QFileDevice::Permissions());

        // Second start: signed in, no prompt.
        QVERIFY2(startZov(), qPrintable(zovLog_));
        QTest::qWait(3000);
        QVERIFY2(findWindow("^登录$").isEmpty(), "asked to sign in although signed in");

        // Sign out through the title bar: the arrow left of the window
        // buttons opens the menu with its one row.
        const QString main = waitForWindow("^墨图岛$");
        xdo({"windowactivate", "--sync", main});
        const QPoint origin = windowPos(main);
        const QString width = run("xdotool", {"getwindowgeometry", "--shell", main})
                                  .section("WIDTH=", 1)
                                  .section('\n', 0, 0);
        const int right = origin.x() + width.toInt();
        // Window buttons 4 x 35 (one hidden: 3 shown), 8 + 1 + 10 pixels, the 15-pixel arrow.
        clickAt(QPoint(right - 3 * 35 - 8 - 1 - 10 - 8, origin.y() + 12));
        QTest::qWait(500);
        shot("e2e_accounts_menu.png");
        xdo({"key", "Down", "Return"});
        login = waitForWindow("^登录$", 10000);
        if (login.isEmpty()) {
            shot("e2e_accounts_last.png");
        }
        QVERIFY2(!login.isEmpty(), "no sign-in dialog after signing out");
        QVERIFY(waitFor(
            [&] {
                return savedUser()
                    .value("tokenInfo")
                    .toObject()
                    .value("token")
                    .toString()
                    .isEmpty();
            },
            10000));

        // Sign in with the password.
        xdo({"windowactivate", "--sync", login});
        const QPoint at = windowPos(login);
        clickAt(at + QPoint(709, 131));
        xdo({"type", "--delay", "20", kPhone});
        clickAt(at + QPoint(709, 184));
        xdo({"type", "--delay", "20", kPassword});
        xdo({"key", "Return"});
        QVERIFY2(waitFor([&] { return findWindow("^登录$").isEmpty(); }, 15000),
                 "the sign-in dialog stayed");
        QVERIFY(zov_->state() == QProcess::Running);
        QVERIFY2(quitZov(), "zov did not end");
        saved = savedUser();
        const QString secondToken = saved.value("tokenInfo").toObject().value("token").toString();
        QVERIFY(!secondToken.isEmpty());
        QVERIFY(secondToken != firstToken);
        QCOMPARE(saved.value("phone").toString(), kPhone);
        // The program's own log holds neither the password nor a token.
        QVERIFY(!zovLog_.contains(kPassword));
        QVERIFY(!zovLog_.contains(secondToken));
    }
};

QTEST_GUILESS_MAIN(TestE2eAccounts)
#include "tst_e2e_accounts.moc"
