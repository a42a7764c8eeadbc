/*
 * Tests the run-log message handler by installing it with a fake clock and a throw-away data
 * folder, then reading back the per-day log files it writes. The clock returns now_, which tests
 * move to give each line a chosen stamp, and init deletes the logs folder so every test starts
 * with no file. setRunLogSwitch drives the undecided, on and off states that decide whether lines
 * are held, written or dropped. runLogLine is checked on its own for the line format of each
 * message type. The other tests cover start-up step lines, the split of files at midnight and
 * whole lines written from many threads at once.
 */
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>
#include <atomic>

#include "app/run_log.h"
#include "foundation/setting.h"

namespace {

// Returns the file's lines split on '\n', or an empty list when the file cannot be opened, so a
// missing day file reads the same as an empty one.
QStringList readLines(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    QStringList lines = QString::fromUtf8(file.readAll()).split('\n');
    // A file that ends in a newline splits into a trailing empty string; only that last one is
    // dropped, so "a\n" reads as one line while an empty line written earlier still shows.
    if (!lines.isEmpty() && lines.last().isEmpty()) {
        lines.removeLast();
    }
    return lines;
}

// The path the settings give for a given day's log, so checks read the very file the handler picks
// for that date.
QString dayFile(const QDate& day) {
    return Setting::instance()->runTime.logFilePathOn(day);
}

}  // namespace

// The handler as start-up installs it, writing where the settings say (a
// throw-away data folder here).
class TestRunLog : public QObject {
    Q_OBJECT

    QTemporaryDir home_;
    // The time the installed clock hands out; tests set or advance it to fix the stamp of the next
    // logged line.
    QDateTime now_;

private Q_SLOTS:
    void initTestCase() {
        // The next line checks that the settings' cache folder now lies under the temporary
        // folder, so no test writes logs outside it.
        qputenv("XDG_DATA_HOME", QFile::encodeName(home_.path()));
        QVERIFY(Setting::instance()->runTime.cacheDir.startsWith(home_.path()));
        now_ = QDateTime(QDate(2026, 3, 14), QTime(9, 30, 5));
        // The lambda captures this, which is why cleanupTestCase clears the clock before the test
        // object goes away.
        runlog::setClock([this] { return now_; });
        // From here on every qDebug, qInfo and qWarning in these tests passes through the handler
        // under test.
        qInstallMessageHandler(logMessageHandler);
    }
    void cleanupTestCase() {
        // The handler is removed before the clock it calls, the reverse of the order in
        // initTestCase.
        qInstallMessageHandler(nullptr);
        runlog::setClock(nullptr);
    }
    void init() {
        // Each test starts with no logs folder; heldLinesDroppedWhenOff checks that the folder is
        // still missing afterwards.
        QDir(Setting::instance()->runTime.cacheDir + "/logs").removeRecursively();
        // Needed because tests advance now_ or move it past midnight.
        now_ = QDateTime(QDate(2026, 3, 14), QTime(9, 30, 5));
    }

    void linesByLevel_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("line");
        // Debug lines have no ':' after the stamp, while warning, critical and fatal lines have
        // one, e.g. "[warning][2026-03-14 09:30:05]:careful".
        QTest::newRow("debug") << int(QtDebugMsg) << "hello"
                               << "[dbg][2026-03-14 09:30:05]hello";
        QTest::newRow("warning") << int(QtWarningMsg) << "careful"
                                 << "[warning][2026-03-14 09:30:05]:careful";
        QTest::newRow("critical") << int(QtCriticalMsg) << "bad"
                                  << "[critical][2026-03-14 09:30:05]:bad";
        QTest::newRow("fatal") << int(QtFatalMsg) << "end"
                               << "[fatal][2026-03-14 09:30:05]:end";
        // An info message gives an empty string rather than a line.
        QTest::newRow("info") << int(QtInfoMsg) << "ignored"
                              << "";
        // "%1" and "%2" come out literally, so the message is never passed through QString::arg.
        QTest::newRow("placeholders stay") << int(QtDebugMsg) << "%1 and %2"
                                           << "[dbg][2026-03-14 09:30:05]%1 and %2";
    }
    void linesByLevel() {
        QFETCH(int, type);
        QFETCH(QString, message);
        QFETCH(QString, line);
        // Every row is stamped with now_ as reset by init, 2026-03-14 09:30:05.
        QCOMPARE(runLogLine(QtMsgType(type), now_, message), line);
    }

    // Lines logged before the option is known wait with their own times and
    // land right before the first line logged after the decision, below the
    // lines of earlier runs of the day.
    void heldLinesWrittenWhenOn() {
        const QString path = dayFile(now_.date());
        // Makes the day file exist first, with a line from an earlier run, so the test shows the
        // held lines are appended below it rather than replacing the file.
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile earlier(path);
        QVERIFY(earlier.open(QIODevice::WriteOnly));
        earlier.write("[dbg][2026-03-14 08:00:00]earlier run\n");
        earlier.close();

        setRunLogSwitch(RunLogUndecided);
        qDebug().noquote() << "separator";
        // Each held line keeps the time it was logged: "separator" at 09:30:05, the warning at
        // 09:30:06.
        now_ = now_.addSecs(1);
        qInfo() << "info";
        // A literal "%1" in a held warning shows it is not formatted when it is finally written.
        qWarning().noquote() << "probe %1";
        QCOMPARE(readLines(path).size(), 1);
        setRunLogSwitch(RunLogOn);
        // "after load" is stamped 09:30:07, after both held lines, which come out just above it
        // with their own older stamps.
        now_ = now_.addSecs(1);
        qDebug().noquote() << "after load";
        QCOMPARE(readLines(path), QStringList({"[dbg][2026-03-14 08:00:00]earlier run",
                                               "[dbg][2026-03-14 09:30:05]separator", "",
                                               "[warning][2026-03-14 09:30:06]:probe %1",
                                               "[dbg][2026-03-14 09:30:07]after load"}));
    }

    void heldLinesDroppedWhenOff() {
        // Switching off throws away what was held, and later debug and warning lines are dropped
        // too.
        setRunLogSwitch(RunLogUndecided);
        qDebug() << "held";
        setRunLogSwitch(RunLogOff);
        qDebug() << "dropped";
        qWarning() << "dropped too";
        // The folder, not just the file, is checked, so while off not even the logs directory is
        // created.
        QVERIFY(!QFileInfo::exists(Setting::instance()->runTime.cacheDir + "/logs"));
        // Nothing held survives for a later switch either.
        setRunLogSwitch(RunLogOn);
        qDebug().noquote() << "on";
        // Only "on" appears: "held" did not survive the off state to be written once the switch
        // turned on.
        QCOMPARE(readLines(dayFile(now_.date())), QStringList({"[dbg][2026-03-14 09:30:05]on"}));
    }

    // Start-up steps are logged only under the debug switch, as
    // "startup: <step> <ms> ms" counted from the start of the process, which
    // the start-up benchmark reads.
    void startupStepsOnlyUnderTheSwitch() {
        setRunLogSwitch(RunLogOn);
        runlog::startClock();
        // With echo off, step writes nothing even though the run log is on, as the next check
        // shows.
        runlog::setEcho(false);
        runlog::step("quiet");
        QVERIFY(readLines(dayFile(now_.date())).isEmpty());
        runlog::setEcho(true);
        // The 20 ms wait sets a lower bound on the milliseconds the next step reports.
        QTest::qWait(20);
        runlog::step("loud step");
        // Echo is switched off again so later tests do not get step lines.
        runlog::setEcho(false);
        const QStringList lines = readLines(dayFile(now_.date()));
        QCOMPARE(lines.size(), 1);
        const QRegularExpression shape(
            QStringLiteral("^\\[dbg\\]\\[2026-03-14 09:30:05\\]startup: loud step (\\d+) ms$"));
        const QRegularExpressionMatch m = shape.match(lines.first());
        QVERIFY2(m.hasMatch(), qPrintable(lines.first()));
        // At least the wait since the clock started; the time before main
        // (this process's age when the clock started) comes on top.
        QVERIFY(m.captured(1).toLongLong() >= 20);
        // msSinceStart, read after the step, cannot be smaller than the figure the step printed,
        // since both count from the same start.
        QVERIFY(runlog::msSinceStart() >= m.captured(1).toLongLong());
    }

    void midnightSplitsTheFile() {
        setRunLogSwitch(RunLogOn);
        // One line at 23:59:59 on the 14th and one at 00:00:00 on the 15th must land in two
        // different day files, one line each.
        now_ = QDateTime(QDate(2026, 3, 14), QTime(23, 59, 59));
        qDebug().noquote() << "before";
        now_ = QDateTime(QDate(2026, 3, 15), QTime(0, 0, 0));
        qDebug().noquote() << "after";
        QCOMPARE(readLines(dayFile(QDate(2026, 3, 14))),
                 QStringList({"[dbg][2026-03-14 23:59:59]before"}));
        QCOMPARE(readLines(dayFile(QDate(2026, 3, 15))),
                 QStringList({"[dbg][2026-03-15 00:00:00]after"}));
    }

    void threadsWriteWholeLines() {
        setRunLogSwitch(RunLogOn);
        // 8 threads of 1000 lines each, so 8000 lines are expected in total.
        constexpr int kThreads = 8;
        constexpr int kLines = 1000;
        // ready works as a spin barrier: each thread counts itself in and then busy-waits until
        // all 8 are running, so their logging overlaps.
        std::atomic<int> ready{0};
        QList<QThread*> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads << QThread::create([t, &ready] {
                ++ready;
                while (ready.load() < kThreads) {
                }
                for (int i = 0; i < kLines; ++i) {
                    // The 40 'x' padding makes each line long enough that a torn or mixed write
                    // would fail the regex below.
                    qDebug().noquote() << QStringLiteral("thread %1 line %2 %3")
                                              .arg(t)
                                              .arg(i)
                                              .arg(QString(40, QChar('x')));
                }
            });
        }
        for (QThread* thread : threads) {
            thread->start();
        }
        for (QThread* thread : threads) {
            // Waits up to 60 s for each thread; the threads are deleted here because
            // QThread::create gives them no parent.
            QVERIFY(thread->wait(60000));
            delete thread;
        }
        const QStringList lines = readLines(dayFile(now_.date()));
        QCOMPARE(lines.size(), kThreads * kLines);
        const QRegularExpression whole(
            "^\\[dbg\\]\\[2026-03-14 09:30:05\\]thread (\\d) line (\\d+) x{40}$");
        // next[t] is the line number expected next from thread t; lines from different threads may
        // interleave, but each thread's numbers must rise by one.
        QVector<int> next(kThreads, 0);
        for (const QString& line : lines) {
            const QRegularExpressionMatch match = whole.match(line);
            QVERIFY2(match.hasMatch(), qPrintable(line));
            const int t = match.captured(1).toInt();
            // Each thread's lines arrive in its own order.
            QCOMPARE(match.captured(2).toInt(), next[t]++);
        }
        // Every thread must have delivered all 1000 of its lines, none lost.
        for (int t = 0; t < kThreads; ++t) {
            QCOMPARE(next[t], kLines);
        }
    }
};

// No widgets are needed, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(TestRunLog)
#include "tst_run_log.moc"
