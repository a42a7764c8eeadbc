/*
 * Tests the run-time settings group: where it places its folders and log file, how it reads and
 * writes its stored JSON form, when the run log counts as switched on, and the background
 * housekeeping thread. Before each case, init points XDG_DATA_HOME at a fresh numbered folder, so
 * every RunTime or Setting built in the case computes its data folder under it. The persistence
 * cases read the result back from "s.dat" through SettingStorage::decode. The thread cases install
 * a counting Housekeeping host, which cleanup clears so no later case reaches a host that has gone
 * out of scope.
 */
#include <time.h>

#include <QDate>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <atomic>
#include <thread>

#include "foundation/housekeeping.h"
#include "foundation/setting.h"
#include "foundation/setting_storage.h"

namespace {

// A file that cannot be opened yields an empty object, so a missing "s.dat" shows up as absent
// keys rather than as an error.
QJsonObject readStored(const QString& dir) {
    QFile f(QDir(dir).filePath("s.dat"));
    return f.open(QIODevice::ReadOnly) ? SettingStorage::decode(f.readAll()) : QJsonObject();
}

// tzset is needed after changing TZ so that later local-time conversions in this process use the
// new zone.
void setZone(const char* tz) {
    qputenv("TZ", tz);
    tzset();
}

// The text carries no offset, so it is read in the current zone; under PST8, "2024-05-03T20:00:00"
// is the instant 2024-05-04T04:00:00 UTC.
qint64 localSecs(const QString& text) {
    return QDateTime::fromString(text, Qt::ISODate).toSecsSinceEpoch();
}

// Stands in for the engine: counts the housekeeping calls.
class CountingHost : public Housekeeping {
public:
    // Both counters are atomic because the housekeeping thread increments them while the test
    // thread reads them.
    void saveBrushPackages() override { ++saves; }
    void purgeDiscardedDrafts() override { ++purges; }
    std::atomic_int saves{0};
    std::atomic_int purges{0};
};

}  // namespace

class TestSettingRunTime : public QObject {
    Q_OBJECT

    QTemporaryDir home_;
    QString xdg_;
    QString dir_;

private Q_SLOTS:
    void init() {
        // The static counter gives each case its own subfolder, so settings written by one case
        // never seed the next.
        static int counter = 0;
        xdg_ = home_.filePath(QString::number(++counter));
        QVERIFY(QDir().mkpath(xdg_));
        // This must be set before any settings object is built, because the data folder is
        // computed from it at construction.
        qputenv("XDG_DATA_HOME", QFile::encodeName(xdg_));
        dir_ = QDir(xdg_).filePath("Korvanest");
    }
    // The host is cleared after every case, because a case's CountingHost lives on its stack.
    void cleanup() { Housekeeping::setHost(nullptr); }

    // Both folders default to the data folder. The brushes, en_setting and shortcuts paths follow
    // cacheDir as soon as it is assigned, while the log path keeps the saved value until save() is
    // called.
    void foldersAndPaths() {
        setting::RunTime rt;
        QCOMPARE(rt.dataDir, dir_);
        QCOMPARE(rt.cacheDir, dir_);
        QVERIFY(!QFileInfo::exists(dir_));  // computed, not created
        QCOMPARE(rt.iconsDir, QDir(QCoreApplication::applicationDirPath()).filePath("icons"));
        rt.cacheDir = "/srv/cache";
        QCOMPARE(rt.brushesDir(), QStringLiteral("/srv/cache/brushes"));
        QCOMPARE(rt.enSettingFilePath(), QStringLiteral("/srv/cache/en_setting"));
        QCOMPARE(rt.shortcutsFilePath(), QStringLiteral("/srv/cache/shortcuts"));
        // The log path follows the cache folder once the group is saved.
        const QString day = QDate::currentDate().toString("yyyy-MM-dd");
        QCOMPARE(rt.todayLogFilePath(), QStringLiteral("%1/logs/%2/%2.log").arg(dir_, day));
        rt.save();
        QCOMPARE(rt.todayLogFilePath(), QStringLiteral("/srv/cache/logs/%1/%1.log").arg(day));
        // Saving only records the folder: the log folder is not created.
        QVERIFY(!QFileInfo::exists("/srv/cache/logs"));
    }

    // A reader thread builds the log path nonstop while this thread switches cacheDir and saves
    // 2000 times. Any path that starts with neither folder nor the default is counted in bad,
    // which catches a torn or half-updated value.
    void logPathFromOtherThreads() {
        setting::RunTime rt;
        std::atomic_bool stop{false};
        std::atomic_int bad{0};
        std::thread logger([&] {
            while (!stop) {
                const QString p = rt.todayLogFilePath();
                if (!p.startsWith("/a/") && !p.startsWith("/b/") && !p.startsWith(dir_)) {
                    ++bad;
                }
            }
        });
        for (int i = 0; i < 2000; ++i) {
            rt.cacheDir = (i % 2) ? "/a/cache" : "/b/cache";
            rt.save();
        }
        stop = true;
        logger.join();
        QCOMPARE(bad.load(), 0);
    }

    // A cache value is appended to the data folder unless it starts with "@", in which case the
    // rest is taken under the temporary home. The written column says whether cacheDir should
    // appear in the stored group.
    void containment_data() {
        QTest::addColumn<QString>("cache");
        QTest::addColumn<bool>("written");
        QTest::newRow("the data folder") << "" << false;
        QTest::newRow("inside") << "/sub/cache" << false;
        // Appended to the data folder this cleans to "<data>/cache", so it counts as inside.
        QTest::newRow("inside, uncleaned") << "/./sub/../cache/" << false;
        // The result shares the data folder's text as a prefix but is a sibling, so a plain prefix
        // test would wrongly keep it out of the file.
        QTest::newRow("sibling with suffix") << "-cache" << true;
        QTest::newRow("other case") << "CASE" << true;  // only the letters differ: elsewhere here
        QTest::newRow("elsewhere") << "@elsewhere/zov" << true;
    }
    void containment() {
        QFETCH(QString, cache);
        QFETCH(bool, written);
        QString cacheDir = cache.startsWith('@') ? home_.filePath(cache.mid(1)) : dir_ + cache;
        if (cache == "CASE") {
            cacheDir = QDir(xdg_).filePath("KORVANEST");
        }
        {
            Setting s;
            // With a ten-minute wait no timed write happens, so the file checked below is the one
            // written when s.stop() runs.
            s.storage.setWaitInterval(600000);
            s.load();
            s.runTime.cacheDir = cacheDir;
            // The non-default value makes the group stored even when cacheDir is left out, and
            // reading it back proves the save reached the file.
            s.runTime.tabletInterfaceTypeV2 = 1;
            s.runTime.save();
            s.stop();
        }
        const QJsonObject stored = readStored(dir_)["setting.RunTime"].toObject();
        QCOMPARE(stored.contains("cacheDir"), written);
        QCOMPARE(stored["tabletInterfaceTypeV2"].toInt(), 1);
        // A second Setting loads the same folder to show how the stored or omitted folder is read
        // back.
        Setting s;
        s.storage.setWaitInterval(600000);
        s.load();
        // Inside the data folder reverts to the data folder; elsewhere stays,
        // while "s.dat" stays in the data folder.
        QCOMPARE(s.runTime.cacheDir, written ? cacheDir : dir_);
        QCOMPARE(s.storage.folder(), dir_);
        s.stop();
    }

    // The rows expect paths to be cleaned before comparing. A trailing slash on the root does not
    // matter, ".." can take a path outside, "/" contains everything, and only the "case" row
    // depends on case sensitivity.
    void containmentTest_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("root");
        QTest::addColumn<bool>("sensitiveInside");
        QTest::addColumn<bool>("insensitiveInside");
        QTest::newRow("equal") << "/d/K"
                               << "/d/K" << true << true;
        QTest::newRow("child") << "/d/K/c"
                               << "/d/K/" << true << true;
        QTest::newRow("sibling") << "/d/K-cache"
                                 << "/d/K" << false << false;
        QTest::newRow("case") << "/d/k/c"
                              << "/d/K" << false << true;
        QTest::newRow("dotdot escapes") << "/d/K/../x"
                                        << "/d/K" << false << false;
        QTest::newRow("root") << "/x"
                              << "/" << true << true;
    }
    void containmentTest() {
        QFETCH(QString, path);
        QFETCH(QString, root);
        QFETCH(bool, sensitiveInside);
        QFETCH(bool, insensitiveInside);
        QCOMPARE(setting::RunTime::isPathWithin(path, root, Qt::CaseSensitive), sensitiveInside);
        QCOMPARE(setting::RunTime::isPathWithin(path, root, Qt::CaseInsensitive),
                 insensitiveInside);
    }

    // Keys missing from the object fall back to defaults, as renderModeV2 shows, while an empty
    // cacheDir text leaves the folder as it was.
    void readerDefaults() {
        setting::RunTime rt;
        rt.cacheDir = "/somewhere";
        rt.renderModeV2 = 1;
        rt.deserialize({{"cacheDir", ""}});  // an empty text keeps the folder
        QCOMPARE(rt.cacheDir, QStringLiteral("/somewhere"));
        QCOMPARE(rt.renderModeV2, 0);  // an empty or partial object still reads
        rt.deserialize({{"lastOpenFileLogTime", 1714700000.0}, {"scaleAlgorithm", 2}});
        QCOMPARE(rt.lastOpenFileLogTime, qint64(1714700000));
        QCOMPARE(rt.scaleAlgorithm, 2);
        // Numbers outside the 64-bit range read as the default, run log off.
        for (double huge : {1e300, -1e300, 9223372036854775808.0}) {
            rt.deserialize({{"lastOpenFileLogTime", huge}});
            QCOMPARE(rt.lastOpenFileLogTime, qint64(0));
        }
        // Times beyond 32 bits keep their value.
        rt.lastOpenFileLogTime = qint64(5000000000);
        // 5000000000 is above 2^32 and is still exact as a JSON double.
        QCOMPARE(rt.serialize()["lastOpenFileLogTime"].toDouble(), 5000000000.0);
    }

    // The rows expect the log to be on only when both times fall on the same local calendar day,
    // or when now is earlier than the switch. The 23:30 PST row is 07:30 UTC on the 4th, so a
    // comparison of UTC days would give the wrong answer.
    void runLogDay_data() {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QString>("switchedOn");
        QTest::addColumn<QString>("now");
        QTest::addColumn<bool>("enabled");
        // West of UTC in the evening the UTC date is already tomorrow.
        QTest::newRow("evening west") << QByteArray("PST8") << "2024-05-03T20:00:00"
                                      << "2024-05-03T23:30:00" << true;
        QTest::newRow("next day west") << QByteArray("PST8") << "2024-05-03T20:00:00"
                                       << "2024-05-04T00:10:00" << false;
        QTest::newRow("morning east") << QByteArray("CST-8") << "2024-05-03T06:00:00"
                                      << "2024-05-03T07:00:00" << true;
        // Only 90 seconds apart, but on different local days, so the log is off.
        QTest::newRow("late east") << QByteArray("CST-8") << "2024-05-03T23:59:00"
                                   << "2024-05-04T00:00:30" << false;
        QTest::newRow("clock set back") << QByteArray("UTC0") << "2024-05-05T10:00:00"
                                        << "2024-05-03T10:00:00" << true;
    }
    void runLogDay() {
        QFETCH(QByteArray, zone);
        QFETCH(QString, switchedOn);
        QFETCH(QString, now);
        QFETCH(bool, enabled);
        // The old TZ is put back afterwards so other cases run in the original zone, and an empty
        // value is unset rather than set to empty.
        const QByteArray saved = qgetenv("TZ");
        setZone(zone.constData());
        QCOMPARE(setting::RunTime::runLogEnabledAt(localSecs(switchedOn), localSecs(now)), enabled);
        if (saved.isEmpty()) {
            qunsetenv("TZ");
            tzset();
        } else {
            setZone(saved.constData());
        }
    }

    void runLogSwitch() {
        setting::RunTime rt;
        // A stored time of 0 means the log was never switched on.
        QVERIFY(!rt.runLogEnabled());  // 0: off
        rt.lastOpenFileLogTime = QDateTime::currentSecsSinceEpoch();
        QVERIFY(rt.runLogEnabled());
        // Exactly one day back is always a different local day, so the log reads as off.
        rt.lastOpenFileLogTime = QDateTime::currentDateTime().addDays(-1).toSecsSinceEpoch();
        QVERIFY(!rt.runLogEnabled());
    }

    // Two signals are emitted and caught by spies. The rest are only looked up in the meta-object
    // by their normalized signatures, which fails if a name or parameter type changes.
    void signalsAreDeclared() {
        setting::RunTime rt;
        QSignalSpy playing(&rt, &setting::RunTime::animationPlaying);
        QSignalSpy dmp(&rt, &setting::RunTime::dmpUploaded);
        rt.isAnimationPlaying = true;
        Q_EMIT rt.animationPlaying(true);
        Q_EMIT rt.dmpUploaded("l", "p", "m");
        QCOMPARE(playing.count(), 1);
        QCOMPARE(dmp.first().at(2).toString(), QStringLiteral("m"));
        for (const char* sig : {"incBrushSize(int)", "reverseMagnifier()", "canvasZoom(bool)",
                                "openBruFile(QString)", "netError()", "exitApp()"}) {
            QVERIFY2(rt.metaObject()->indexOfSignal(sig) >= 0, sig);
        }
    }

    // The wait is 300 ms. The hour-long purge delay keeps draft purging out of this case, as the
    // final purges check confirms.
    void brushSavesCoalesce() {
        CountingHost host;
        Housekeeping::setHost(&host);
        setting::RunTime rt;
        rt.thread.setWaitInterval(300);
        rt.thread.setPurgeDelay(3600);
        // A burst of requests before the thread's first wake-up: one save.
        rt.requestBrushPkgSave();
        rt.requestBrushPkgSave();
        rt.requestBrushPkgSave();
        rt.thread.start();
        QTRY_COMPARE_WITH_TIMEOUT(host.saves.load(), 1, 5000);
        // 800 ms spans about two more 300 ms wake-ups, none of which may save.
        QTest::qWait(800);  // more wake-ups without requests save nothing
        QCOMPARE(host.saves.load(), 1);
        rt.requestBrushPkgSave();
        QTRY_COMPARE_WITH_TIMEOUT(host.saves.load(), 2, 5000);
        QCOMPARE(host.purges.load(), 0);
        rt.thread.stop();
        QVERIFY(rt.thread.wait(5000));
    }

    // The ten-minute wait rules out a timed wake during the case, so the single save that appears
    // only after stop() shows that stopping serves a pending request.
    void stopServesPendingRequest() {
        CountingHost host;
        Housekeeping::setHost(&host);
        RunTimeThread thread;
        thread.setWaitInterval(600000);
        thread.start();
        QTest::qWait(100);
        thread.request();  // one permit does not wake a thread waiting for 500
        QTest::qWait(100);
        QCOMPARE(host.saves.load(), 0);
        thread.stop();
        QVERIFY(thread.wait(5000));
        QCOMPARE(host.saves.load(), 1);
    }

    // The thread wakes every 100 ms and may purge only after a one-second delay. Exactly one purge
    // must follow, with none before 500 ms and none more later, and no saves because none were
    // requested.
    void draftsPurgedOnceAfterDelay() {
        CountingHost host;
        Housekeeping::setHost(&host);
        RunTimeThread thread;
        thread.setWaitInterval(100);
        thread.setPurgeDelay(1);  // "more than one whole second"
        thread.start();
        QTest::qWait(500);
        QCOMPARE(host.purges.load(), 0);  // not before the delay
        QTRY_COMPARE_WITH_TIMEOUT(host.purges.load(), 1, 5000);
        QTest::qWait(500);
        QCOMPARE(host.purges.load(), 1);
        // cleaned() reports that the one purge has been done.
        QVERIFY(thread.cleaned());
        thread.stop();
        QVERIFY(thread.wait(5000));
        QCOMPARE(host.saves.load(), 0);
    }
};

QTEST_GUILESS_MAIN(TestSettingRunTime)
#include "tst_setting_runtime.moc"
