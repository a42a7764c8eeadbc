/*
 * Checks the program's process-wide accessors. Each one returns the same object on every call. The
 * UI object and the work area have no parent. The main window registers only the first one built.
 * The API object is tied to its owner and dies with it. A guard on the engine's mutex can be taken
 * twice by one thread. The environment is redirected in initTestCase before any accessor runs, and
 * QtTest runs slots in declaration order, so mainWindowRegistersOnce depends on no earlier slot
 * having built a main window.
 */
#include <QApplication>
#include <QMutex>
#include <QPointer>
#include <QTemporaryDir>
#include <QtTest>
#include <thread>

#include "app/shortcuts.h"
#include "app/zov_main_win.h"
#include "app/zov_work_area.h"
#include "engine/api/engine_runtime.h"
#include "foundation/housekeeping.h"
#include "foundation/mutex_guard.h"
#include "foundation/setting.h"
#include "online/upgrade.h"
#include "online/zov_api.h"
#include "ui/kit/ui.h"
#include "ui/toolbars/tools.h"

class TestSingletons : public QObject {
    Q_OBJECT

    QTemporaryDir home_;

private Q_SLOTS:
    // Runs before any slot touches an accessor, which is what lets the later check expect the
    // settings' data directory inside the temporary folder; home_ is a member, so that folder
    // lives for the whole run.
    void initTestCase() { qputenv("XDG_DATA_HOME", QFile::encodeName(home_.path())); }

    void accessorsReturnOneInstance() {
        QCOMPARE(UI::instance(), UI::instance());
        QCOMPARE(Setting::instance(), Setting::instance());
        QCOMPARE(EngineRuntime::instance(), EngineRuntime::instance());
        QCOMPARE(Tools::instance(), Tools::instance());
        QCOMPARE(Upgrade::instance(), Upgrade::instance());
        QCOMPARE(ZovWorkArea::instance(), ZovWorkArea::instance());
        QCOMPARE(Shortcuts::instance(), Shortcuts::instance());
        QVERIFY(UI::instance()->parent() == nullptr);
        QVERIFY(ZovWorkArea::instance()->parentWidget() == nullptr);
        // Seeded with -1 so each compare below proves monitorInfo wrote the value rather than
        // leaving it untouched.
        int logical = -1, physical = -1, percent = -1;
        UI::instance()->monitorInfo(&logical, &physical, &percent);
        QCOMPARE(logical, 0);
        QCOMPARE(physical, 0);
        QCOMPARE(percent, 100);
        // The engine is the settings worker's housekeeping host.
        QCOMPARE(Housekeeping::host(), static_cast<Housekeeping*>(EngineRuntime::instance()));
        // The data directory is the XDG data home plus one folder: a home of /tmp/x gives
        // /tmp/x/Korvanest.
        QCOMPARE(Setting::instance()->runTime.dataDir, home_.filePath("Korvanest"));
    }

    void mainWindowRegistersOnce() {
        // Passes only while no ZovMainWin has been built yet; a plain FramelessWidget made first
        // does not register.
        QVERIFY(ZovMainWin::instance() == nullptr);
        FramelessWidget other;
        ZovMainWin main;
        QCOMPARE(ZovMainWin::instance(), static_cast<FramelessWidget*>(&main));
        // Offering another widget does not replace the registered window; the first registration
        // stays.
        QCOMPARE(ZovMainWin::instance(&other), static_cast<FramelessWidget*>(&main));
    }

    void apiLivesAsLongAsOwner() {
        auto* owner = new QObject;
        // One ZovApi per owner, parented to it, so Qt's parent-child ownership deletes it together
        // with the owner.
        ZovApi* api = ZovApi::instanceFor(owner);
        QCOMPARE(ZovApi::instanceFor(owner), api);
        QCOMPARE(api->parent(), owner);
        QPointer<ZovApi> watch(api);
        QObject other;
        // A different owner gets a different object, not the shared one.
        QVERIFY(ZovApi::instanceFor(&other) != api);
        delete owner;  // must not delete the api twice (ASan/valgrind would see it)
        QVERIFY(watch.isNull());
        // A new owner after the deletion gets a live object parented to it, not the one that died
        // with the old owner.
        auto* next = new QObject;
        QPointer<ZovApi> fresh(ZovApi::instanceFor(next));
        QVERIFY(!fresh.isNull());
        QCOMPARE(fresh->parent(), next);
        delete next;
        QVERIFY(fresh.isNull());
    }

    void mutexGuardOnRecursiveMutex() {
        QMutex* mutex = EngineRuntime::instance()->mutex();
        {
            MutexGuard outer(mutex);
            {
                MutexGuard inner(mutex);  // same thread: must not block
            }
            // One level is still held: another thread cannot take it.
            bool taken = true;
            // taken starts true, so only a real false from tryLock on the other thread passes the
            // check.
            std::thread t([&] { taken = mutex->tryLock(); });
            t.join();
            QVERIFY(!taken);
        }
        // Both guards have released every level; the lock taken here is dropped at once so later
        // slots find the mutex free.
        QVERIFY(mutex->tryLock());
        mutex->unlock();
    }
};

QTEST_MAIN(TestSingletons)
#include "tst_singletons.moc"
