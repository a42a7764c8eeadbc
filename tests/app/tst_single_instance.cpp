#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

// The real program twice under the test's display: a second start hands its
// document to the first one and ends; the first one's run log (copied to its
// standard error by the debug switch) shows what it received. Nothing here is
// timed: every wait ends on what the programs print or on their exit.
class TestSingleInstance : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    QProcessEnvironment env_;

    static QString program() { return QCoreApplication::applicationDirPath() + "/zov"; }

    // Starts an instance and waits until its main window has shown its first
    // frame; by then it answers later starts.
    bool startFirst(QProcess* first) {
        first->setProcessEnvironment(env_);
        first->setWorkingDirectory(dir_.path());
        // The run log's copy comes on the standard error.
        first->setReadChannel(QProcess::StandardError);
        first->start(program(), QStringList());
        if (!first->waitForStarted()) {
            return false;
        }
        return waitForLine(first, "startup: first frame");
    }

    static bool waitForLine(QProcess* process, const QByteArray& text) {
        QByteArray seen = process->property("seen").toByteArray();
        while (!seen.contains(text)) {
            if (process->state() != QProcess::Running || !process->waitForReadyRead(60000)) {
                seen += process->readAllStandardError();
                process->setProperty("seen", seen);
                return seen.contains(text);
            }
            seen += process->readAllStandardError();
        }
        process->setProperty("seen", seen);
        return true;
    }

    static QStringList receivedPaths(QProcess* process) {
        QStringList paths;
        const QString seen = QString::fromUtf8(process->property("seen").toByteArray());
        for (const QString& line : seen.split('\n')) {
            const int at = line.indexOf("]open path: ");
            if (line.startsWith("[dbg][") && at > 0) {
                paths << line.mid(at + int(strlen("]open path: ")));
            }
        }
        return paths;
    }

    // A later start with `arguments` from the test's folder; it must end by
    // itself with 0 and without a window.
    void runSecond(const QStringList& arguments) {
        QProcess second;
        second.setProcessEnvironment(env_);
        second.setWorkingDirectory(dir_.path());
        second.start(program(), arguments);
        QVERIFY(second.waitForStarted());
        QVERIFY2(second.waitForFinished(60000), "the second start did not end");
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        QVERIFY(!second.readAllStandardError().contains("startup: first frame"));
    }

    void stop(QProcess* first) {
        first->kill();
        first->waitForFinished();
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(QFileInfo::exists(program()));
        env_ = QProcessEnvironment::systemEnvironment();
        for (const char* sub : {"runtime", "data", "cache", "config", "home"}) {
            QDir().mkpath(dir_.filePath(sub));
        }
        QFile::setPermissions(dir_.filePath("runtime"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        env_.insert("XDG_RUNTIME_DIR", dir_.filePath("runtime"));
        env_.insert("XDG_DATA_HOME", dir_.filePath("data"));
        env_.insert("XDG_CACHE_HOME", dir_.filePath("cache"));
        env_.insert("XDG_CONFIG_HOME", dir_.filePath("config"));
        env_.insert("HOME", dir_.filePath("home"));
        env_.insert("ZOV_LOG_STDERR", "1");
        env_.insert("ZOV_SKIP_GL_PROBE", "1");
        // The program's window (maximised, with the boxes it shows for the
        // paths it is handed) stays off the display other tests share.
        env_.insert("QT_QPA_PLATFORM", "offscreen");
    }

    void secondStartHandsOverItsDocument() {
        QProcess first;
        QVERIFY(startFirst(&first));

        runSecond({"path/A.zov"});
        QVERIFY(waitForLine(&first, "/path/A.zov"));
        // The path arrives absolute and with its letter case.
        runSecond({"Sub Folder/Mixed.ZOV"});
        QVERIFY(waitForLine(&first, "/Sub Folder/Mixed.ZOV"));
        // Without a document the running window only comes up.
        runSecond({});
        const QString longName = QString(600, QChar(0x753B)) + ".zov";
        runSecond({longName});
        QVERIFY(waitForLine(&first, longName.toUtf8()));
        QCOMPARE(receivedPaths(&first),
                 QStringList({dir_.filePath("path/A.zov"), dir_.filePath("Sub Folder/Mixed.ZOV"),
                              dir_.filePath(longName)}));
        QCOMPARE(first.state(), QProcess::Running);
        stop(&first);
    }

    // A killed instance leaves its lock and socket behind; they stop neither
    // the next first start nor the hand-over to it.
    void killedInstanceDoesNotBlock() {
        QProcess killed;
        QVERIFY(startFirst(&killed));
        stop(&killed);
        QCOMPARE(killed.exitStatus(), QProcess::CrashExit);
        const QDir runtime(dir_.filePath("runtime"));
        QCOMPARE(runtime.entryList({"*.lock"}, QDir::Files).size(), 1);
        QCOMPARE(runtime.entryList({"*.sock"}, QDir::System | QDir::Files).size(), 1);

        QProcess first;
        QVERIFY(startFirst(&first));
        runSecond({"path/B.zov"});
        QVERIFY(waitForLine(&first, "/path/B.zov"));
        QCOMPARE(receivedPaths(&first), QStringList({dir_.filePath("path/B.zov")}));
        stop(&first);
    }
};

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_single_instance.moc"
