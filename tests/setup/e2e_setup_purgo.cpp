// The installer and the uninstaller as a person uses them, in a home folder
// of their own on a display of their own (Xvfb with openbox), driven with
// xdotool: setup installs with the quick-install button, zov registers
// itself, the success page starts the installed zov, which paints a stroke and
// saves it; then the installed purgo removes the installation with the data
// folder ticked. A listing of the home folder before and after shows what
// stayed. The programs run as an ordinary user: setup never starts zov as
// root, so a root test runs them as "nobody".

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>

#include <unistd.h>
#include "support/own_display.h"

namespace {

constexpr uid_t kNobody = 65534;

// Every path below `root`, relative to it, links not followed.
QSet<QString> listing(const QString& root) {
    QSet<QString> out;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        out.insert(QDir(root).relativeFilePath(it.next()));
    }
    return out;
}

void chownTree(const QString& root, uid_t uid) {
    if (::chown(QFile::encodeName(root).constData(), uid, uid) != 0) {
        return;
    }
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QByteArray path = QFile::encodeName(it.next());
        if (::lchown(path.constData(), uid, uid) != 0) {
            qWarning() << "cannot hand over" << path;
        }
    }
}

}  // namespace

class E2eSetupPurgo : public QObject {
    Q_OBJECT

    QTemporaryDir tmp_;
    QString home_;
    QProcessEnvironment env_;
    OwnDisplay display_;
    bool asNobody_ = false;

    QString run(const QString& program, const QStringList& args, int timeoutMs = 30000) {
        return runTool(env_, program, args, timeoutMs);
    }
    void xdo(const QStringList& args) { run("xdotool", args); }

    QString waitForWindow(const QString& title, int timeoutMs = 30000) {
        QString id;
        waitFor(
            [&] {
                id = run("xdotool", {"search", "--onlyvisible", "--name", title})
                         .split('\n')
                         .value(0);
                return !id.isEmpty();
            },
            timeoutMs);
        return id;
    }
    // A click at a point of a window, in the window's own coordinates.
    void clickIn(const QString& window, int x, int y) {
        xdo({"mousemove", "--window", window, QString::number(x), QString::number(y), "click",
             "1"});
        QTest::qWait(300);
    }

    // Starts a program as the test's user (or "nobody" under root).
    void startAsUser(QProcess* p, const QString& program) {
        p->setProcessEnvironment(env_);
        p->setProcessChannelMode(QProcess::MergedChannels);
        if (asNobody_) {
            p->start("setpriv", {"--reuid=65534", "--regid=65534", "--clear-groups", program});
        } else {
            p->start(program, QStringList());
        }
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(tmp_.isValid());
        for (const char* tool : {"Xvfb", "openbox", "xdotool", "xprop"}) {
            if (QStandardPaths::findExecutable(tool).isEmpty()) {
                QSKIP(qPrintable(QStringLiteral("%1 is not installed").arg(tool)));
            }
        }
        asNobody_ = ::geteuid() == 0;
        if (asNobody_ && QStandardPaths::findExecutable("setpriv").isEmpty()) {
            QSKIP("running as root without setpriv to start the programs as a user");
        }
        const QString display = display_.startServer();
        QVERIFY(!display.isEmpty());

        // The home folder and the folders outside it that the programs use.
        home_ = tmp_.filePath("home");
        for (const QString& dir : {home_ + "/Desktop", tmp_.filePath("cache"), tmp_.filePath("run"),
                                   tmp_.filePath("out"), tmp_.filePath("dl")}) {
            QVERIFY(QDir().mkpath(dir));
        }
        QFile::setPermissions(tmp_.filePath("run"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // The installer as a user downloads it: a copy outside the home folder.
        const QString setup = tmp_.filePath("dl/setup");
        QVERIFY(QFile::copy(QStringLiteral(ZOV_SETUP_FILE), setup));
        // Things of the user's that must stay.
        QFile mine(home_ + "/notes.txt");
        QVERIFY(mine.open(QIODevice::WriteOnly));
        mine.write("mine");
        mine.close();
        if (asNobody_) {
            QFile::setPermissions(
                tmp_.path(), QFile::permissions(tmp_.path()) | QFile::ExeOther | QFile::ReadOther);
            for (const QString& dir : {home_, tmp_.filePath("cache"), tmp_.filePath("run"),
                                       tmp_.filePath("out"), tmp_.filePath("dl")}) {
                chownTree(dir, kNobody);
            }
        }

        env_ = QProcessEnvironment();
        env_.insert("PATH", qEnvironmentVariable("PATH"));
        env_.insert("DISPLAY", display);
        env_.insert("HOME", home_);
        env_.insert("XDG_CACHE_HOME", tmp_.filePath("cache"));
        env_.insert("XDG_RUNTIME_DIR", tmp_.filePath("run"));
        env_.insert("TMPDIR", tmp_.filePath("cache"));
        env_.insert("LANG", "C.UTF-8");
        env_.insert("ZOV_LOG_STDERR", "1");
        env_.insert("ZOV_SKIP_GL_PROBE", "1");
        QVERIFY(display_.startWindowManager(env_));
    }

    void cleanupTestCase() { display_.stop(); }

    void installPaintUninstall() {
        const QSet<QString> before = listing(home_);
        const QString folder = home_ + "/.local/opt/Korvanest";

        // setup: tick the agreement, quick install into the per-user folder.
        QProcess setup;
        startAsUser(&setup, tmp_.filePath("dl/setup"));
        QVERIFY(setup.waitForStarted(10000));
        const QString setupWindow = waitForWindow("墨图岛安装程序");
        QVERIFY2(!setupWindow.isEmpty(), "no installer window");
        clickIn(setupWindow, 47, 357);   // acceptCbx
        clickIn(setupWindow, 300, 220);  // fastSetupBtn
        // zov registers itself: the desktop link, the menu entries, the type.
        const QStringList registered{"Desktop/墨图岛.desktop",
                                     ".local/share/applications/korvanest.desktop",
                                     ".local/share/applications/墨图岛/墨图岛.desktop",
                                     ".local/share/applications/墨图岛/卸载墨图岛.desktop",
                                     ".local/share/mime/packages/korvanest.xml"};
        QVERIFY2(waitFor(
                     [&] {
                         for (const QString& file : registered) {
                             if (!QFile::exists(home_ + "/" + file)) {
                                 return false;
                             }
                         }
                         return true;
                     },
                     60000),
                 qPrintable(QString::fromUtf8(setup.readAll())));
        QVERIFY(QFileInfo(folder + "/zov").isExecutable());
        QVERIFY(QFileInfo(folder + "/purgo").isExecutable());
        QVERIFY(QFile::exists(folder + "/icons/shape/1.png"));
        QFile entry(home_ + "/.local/share/applications/korvanest.desktop");
        QVERIFY(entry.open(QIODevice::ReadOnly));
        const QByteArray entryText = entry.readAll();
        QVERIFY2(entryText.contains("MimeType=application/x-korvanest"), entryText.constData());
        QVERIFY2(entryText.contains(QFile::encodeName(folder + "/zov")), entryText.constData());
        // The shell's database knows the type by its file name.
        QVERIFY(waitFor(
            [&] {
                return run("grep", {"x-korvanest", home_ + "/.local/share/mime/globs2"})
                    .contains("*.zov");
            },
            30000));

        // The success page starts the installed zov.
        clickIn(setupWindow, 300, 214);  // openlumis
        QVERIFY(setup.state() == QProcess::NotRunning || setup.waitForFinished(30000));
        const QString zovWindow = waitForWindow("墨图岛", 90000);
        QVERIFY2(!zovWindow.isEmpty(), "the installed zov shows no window");
        QTest::qWait(1000);
        xdo({"windowactivate", "--sync", zovWindow});

        // A new work, a stroke, and a save through the save dialog.
        xdo({"mousemove", "5", "600"});
        xdo({"key", "ctrl+n"});
        const QString newDraft = waitForWindow("新建草稿");
        QVERIFY2(!newDraft.isEmpty(), "no new-draft dialog");
        xdo({"windowactivate", "--sync", newDraft});
        xdo({"key", "Return"});
        QTest::qWait(3000);
        xdo({"mousemove", "800", "400", "mousedown", "1"});
        for (int i = 1; i <= 20; ++i) {
            xdo({"mousemove", QString::number(800 + i * 10), QString::number(400 + i * 5)});
        }
        xdo({"mouseup", "1"});
        xdo({"mousemove", "5", "600"});
        QTest::qWait(1500);
        const QString document = tmp_.filePath("out/painting.zov");
        xdo({"key", "ctrl+s"});
        const QString saveDialog = waitForWindow("保存草稿");
        QVERIFY2(!saveDialog.isEmpty(), "no save dialog");
        xdo({"windowactivate", "--sync", saveDialog});
        xdo({"key", "ctrl+a"});
        xdo({"type", "--delay", "20", document});
        xdo({"key", "Return"});
        QVERIFY2(waitFor([&] { return QFileInfo(document).size() > 0; }, 60000),
                 "the installed zov did not save");
        // Quit with the title bar's close button; the work is saved.
        QVERIFY(waitFor(
            [&] {
                xdo({"mousemove", "1902", "10", "click", "1"});
                return waitForWindow("墨图岛", 2000).isEmpty() ||
                       run("pgrep", {"-f", folder + "/zov"}).isEmpty();
            },
            60000, 3000));
        QVERIFY(waitFor([&] { return run("pgrep", {"-f", folder + "/zov"}).isEmpty(); }, 30000));

        // purgo from the install folder, with the data folder ticked.
        QProcess purgo;
        startAsUser(&purgo, folder + "/purgo");
        QVERIFY(purgo.waitForStarted(10000));
        const QString purgoWindow = waitForWindow("墨图岛卸载程序");
        QVERIFY2(!purgoWindow.isEmpty(), "no uninstaller window");
        clickIn(purgoWindow, 27, 363);   // deleteData
        clickIn(purgoWindow, 540, 363);  // deleteBtn
        QVERIFY2(purgo.state() == QProcess::NotRunning || purgo.waitForFinished(30000),
                 qPrintable(QString::fromUtf8(purgo.readAll())));

        const QSet<QString> after = listing(home_);
        // Nothing of the user's went.
        for (const QString& path : before) {
            QVERIFY2(after.contains(path), qPrintable("removed: " + path));
        }
        QVERIFY(QFileInfo::exists(document));
        // What stays of all the install and the program wrote: the folder the
        // install folder was made in, the registry file with its kept key,
        // the file dialog's state of Qt, and the shell's rebuilt caches.
        for (const QString& path : after - before) {
            const bool allowed =
                path == ".local" || path == ".local/opt" || path == ".local/share" ||
                path == ".config" || path == ".config/Korvanest" ||
                path == ".config/Korvanest/registry.ini" || path == ".config/QtProject.conf" ||
                path == ".local/share/applications" ||
                path == ".local/share/applications/mimeinfo.cache" ||
                (path.startsWith(".local/share/mime") && !path.contains("korvanest"));
            QVERIFY2(allowed, qPrintable("left behind: " + path));
        }
        QVERIFY(!QFileInfo::exists(folder));
        QVERIFY(!QFileInfo::exists(home_ + "/.local/share/Korvanest"));
    }
};

QTEST_GUILESS_MAIN(E2eSetupPurgo)
#include "e2e_setup_purgo.moc"
