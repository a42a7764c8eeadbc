/*
 * Tests AutoSaveManager's background writing. Each case builds a manager around a Recorder's
 * writer, posts numbered snapshots, and checks which epochs reach the writer and how stop, join
 * and destruction end the thread. The Recorder's two semaphores let a test see that a save has
 * begun and keep that save running until the test frees it. This lets snapshots be posted while a
 * save is in progress. The cases expect the following: only the newest waiting snapshot follows a
 * running save; stop lets a running save finish but drops a waiting one; join is bounded by a
 * timeout that can be set.
 */
#include <QElapsedTimer>
#include <QMutex>
#include <QSemaphore>
#include <QtTest>
#include <atomic>

#include "engine/history/auto_save_manager.h"
#include "engine/history/auto_save_snapshot.h"
#include "engine/protobuf/DrawModel.pb.h"

namespace {

// Snapshots told apart by their epoch field; the writer records which it got
// and can be held inside a save.
struct Recorder {
    // Guards written, which the writer thread appends to while the test thread reads it.
    QMutex lock;
    QList<quint64> written;
    // Released once at the start of every write, so tryAcquire on the test side returns only after
    // a save has begun.
    QSemaphore entered;
    QSemaphore release;
    // Checked on each write; while it is true, the writer blocks on release until the test frees
    // it.
    std::atomic<bool> hold{false};
    std::atomic<int> alive{0};

    AutoSaveManager::Writer writer() {
        return [this](const AutoSaveSnapshot& s) {
            entered.release();
            if (hold.load())
                release.acquire();
            QMutexLocker l(&lock);
            written.append(s.epoch);
            return 0;
        };
    }
};

// Builds a snapshot identified only by epoch n, with an empty DrawData attached.
std::unique_ptr<AutoSaveSnapshot> numbered(quint64 n) {
    std::unique_ptr<AutoSaveSnapshot> s(new AutoSaveSnapshot);
    s->epoch = n;
    s->drawData.reset(new DrawData);
    return s;
}

}  // namespace

class TstAutoSaveManager : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void onlyTheNewestWaitingSnapshotIsWritten() {
        Recorder r;
        r.hold = true;
        AutoSaveManager m(nullptr, r.writer());
        m.start();
        m.postSnapshot(numbered(1));
        QVERIFY(r.entered.tryAcquire(1, 5000));  // save 1 running
        // Snapshots 2, 3 and 4 arrive while save 1 is held. The expected result {1, 4} shows that
        // each later post replaces the one still waiting.
        m.postSnapshot(numbered(2));
        m.postSnapshot(numbered(3));
        m.postSnapshot(numbered(4));
        // Clearing hold before the single release keeps the second save from blocking; the release
        // frees save 1.
        r.hold = false;
        r.release.release();
        // Waits for the second save, the one for epoch 4, to start.
        QVERIFY(r.entered.tryAcquire(1, 5000));
        QTRY_COMPARE(r.written.size(), 2);
        QCOMPARE(r.written, (QList<quint64>{1, 4}));
    }

    void stopDuringSaveFinishesItAndEnds() {
        Recorder r;
        r.hold = true;
        auto* m = new AutoSaveManager(nullptr, r.writer());
        m->start();
        m->postSnapshot(numbered(1));
        QVERIFY(r.entered.tryAcquire(1, 5000));
        m->postSnapshot(numbered(2));
        // stop() comes while save 1 is held and snapshot 2 waits. The expected {1} shows the
        // running save completes and the waiting one is never written.
        m->stop();
        r.release.release();
        // join returns true only if the thread ends within 5000 ms.
        QVERIFY(m->join(5000));
        QVERIFY(!m->isRunning());
        delete m;
        QCOMPARE(r.written, (QList<quint64>{1}));
    }

    void stopWithWaitingSnapshotEndsAtOnce() {
        Recorder r;
        AutoSaveManager m(nullptr, r.writer());
        // Posted before the thread runs: it is waiting when stop() comes.
        m.postSnapshot(numbered(7));
        m.stop();
        // The thread is started after stop(), yet snapshot 7 is never written.
        m.start();
        QVERIFY(m.join(5000));
        QVERIFY(r.written.isEmpty());
        m.postSnapshot(numbered(8));  // refused after stop
        QVERIFY(r.written.isEmpty());
    }

    void destroyWithoutSnapshotsReturnsAtOnce() {
        QElapsedTimer t;
        t.start();
        {
            AutoSaveManager m;
            m.start();
        }
        // With nothing posted, destruction must end the thread in less than the default join time.
        QVERIFY(t.elapsed() < AutoSaveManager::kDefaultJoinMs);
    }

    void joinIsBoundedWhenASaveHangs() {
        Recorder r;
        r.hold = true;
        QElapsedTimer t;
        {
            AutoSaveManager m(nullptr, r.writer());
            // Limits the destructor's wait to 100 ms, while save 1 stays held for as long as the
            // test wants.
            m.setJoinTimeout(100);
            m.start();
            m.postSnapshot(numbered(1));
            QVERIFY(r.entered.tryAcquire(1, 5000));
            t.start();
        }
        // The scope ends within 5 s even though save 1 is still blocked, so the destructor stopped
        // waiting.
        QVERIFY(t.elapsed() < 5000);
        // The save left to finish alone completes; its thread cleans up.
        r.release.release();
        QTRY_COMPARE(r.written.size(), 1);
        QCoreApplication::processEvents();
    }
};

QTEST_GUILESS_MAIN(TstAutoSaveManager)
#include "tst_auto_save_manager.moc"
