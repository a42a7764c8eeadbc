/*
 * Checks the built installer, ZOV_SETUP_FILE, with two readers. The unzip tool must list and test
 * it, treating the program bytes in front only as a warning. Both unzip and InstallThread must
 * extract trees that diff -r finds identical to the staging folder ZOV_SETUP_STAGING. A test is
 * skipped when a tool it needs is not on the PATH.
 */
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include "setup/payload.h"

// The built installer file: outside ZIP readers accept it as an archive with
// a program before it, and both they and our worker extract exactly the
// staging tree it was made from.
class TestSetupFile : public QObject {
    Q_OBJECT

    static QString tool(const QString& program, const QStringList& args, int* code) {
        // Runs a program with stdout and stderr merged, waits up to 120 s, and reports the exit
        // code, or -1 when the process did not exit normally.
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(program, args);
        p.waitForFinished(120000);
        *code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        return QString::fromUtf8(p.readAll());
    }

    // Skips the current test when the named program cannot be found on the PATH.
    static void requireTool(const char* name) {
        if (QStandardPaths::findExecutable(name).isEmpty()) {
            QSKIP(qPrintable(QStringLiteral("%1 is not installed").arg(name)));
        }
    }

private Q_SLOTS:
    void outsideReadersAccept() {
        requireTool("unzip");
        int code = 0;
        const QString list = tool("unzip", {"-l", ZOV_SETUP_FILE}, &code);
        // 1: a warning only, here the program before the archive.
        QVERIFY2(code == 0 || code == 1, qPrintable(list));
        // This unzip note confirms the archive sits after a program image rather than at offset 0.
        QVERIFY2(list.contains("extra bytes at beginning"), qPrintable(list));
        // Each name is matched with its leading space and trailing newline, so only the exact
        // entry counts, not a longer path ending the same way.
        QVERIFY(list.contains(" zov\n"));
        QVERIFY(list.contains(" purgo\n"));
        QVERIFY(list.contains(" icons/shape/1.png\n"));
        // -t decompresses every entry and checks its CRC without writing anything.
        const QString test = tool("unzip", {"-t", ZOV_SETUP_FILE}, &code);
        QVERIFY2(code == 0 || code == 1, qPrintable(test));
        QVERIFY2(test.contains("No errors detected"), qPrintable(test));
    }

    void extractedTreesEqualStaging() {
        requireTool("unzip");
        requireTool("diff");
        QTemporaryDir tmp;
        QVERIFY(tmp.isValid());
        const QString byUnzip = tmp.filePath("unzip");
        const QString byWorker = tmp.filePath("worker");
        QDir().mkpath(byUnzip);
        QDir().mkpath(byWorker);
        int code = 0;
        // -qq silences the listing and -o overwrites without prompting.
        tool("unzip", {"-qq", "-o", ZOV_SETUP_FILE, "-d", byUnzip}, &code);
        QVERIFY(code == 0 || code == 1);

        // extract() runs synchronously on this thread, so done or failure is already set when it
        // returns.
        InstallThread worker(ZOV_SETUP_FILE, byWorker);
        bool done = false;
        QString failure;
        connect(&worker, &InstallThread::done, [&] { done = true; });
        connect(&worker, &InstallThread::failed, [&](int, const QString& why) { failure = why; });
        worker.extract();
        QVERIFY2(done, qPrintable(failure));

        for (const QString& tree : {byUnzip, byWorker}) {
            const QString diff = tool("diff", {"-r", ZOV_SETUP_STAGING, tree}, &code);
            // diff exits 0 with no output only when names and contents all match.
            QVERIFY2(code == 0 && diff.isEmpty(), qPrintable(diff));
        }
        // diff -r ignores permission bits, so the executable bits the worker sets are checked
        // separately.
        QVERIFY(QFileInfo(byWorker + "/zov").isExecutable());
        QVERIFY(QFileInfo(byWorker + "/purgo").isExecutable());
    }
};

QTEST_GUILESS_MAIN(TestSetupFile)
#include "tst_setup_file.moc"
