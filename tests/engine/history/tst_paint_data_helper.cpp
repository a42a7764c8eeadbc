#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include "engine/history/action_fragment.h"
#include "engine/history/action_manager.h"
#include "engine/history/member_history.h"
#include "engine/history/paint_cache_manager.h"
#include "engine/history/paint_data_helper.h"
#include "foundation/file_utils.h"
#include "history_fixture.h"

namespace {

std::unique_ptr<unsigned char[]> pixels(quint32 count, unsigned char value) {
    std::unique_ptr<unsigned char[]> data(new unsigned char[count]);
    std::fill(data.get(), data.get() + count, value);
    return data;
}

}  // namespace

class TstPaintDataHelper : public QObject {
    Q_OBJECT
    QTemporaryDir home_;
    PaintDataHelper* helper_ = nullptr;

    QString cachePath(const QString& name) const { return QDir(historyCachePath()).filePath(name); }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(home_.isValid());
        useScratchHomes(home_);
        helper_ = PaintDataHelper::instance();
    }
    void cleanup() { helper_->waitForIdle(); }

    // The cache is inside the user's private temporary folder (0700), under
    // the cache home, never in the shared temporary folder.
    void cacheFolderIsPrivate() {
        const QString dir = historyCachePath();
        QVERIFY(QFileInfo(dir).isDir());
        QVERIFY(dir.startsWith(home_.filePath(QStringLiteral("cache")) + '/'));
        QVERIFY(dir.endsWith(QStringLiteral("/Cache/PaintCache")));
        struct stat st;
        QVERIFY(::stat(QFile::encodeName(tempDir()).constData(), &st) == 0);
        QCOMPARE(int(st.st_mode & 0777), 0700);
    }

    // Undo, redo, undo: the after-state file keeps the first undo's pixels
    // and its bytes are counted once; the read returns them whole.
    void existingFileIsKeptAndCountedOnce() {
        ActionManager m(false, 0);
        ActionFragment entry(IntRect(0, 0, 4, 2), 501, nullptr);
        const QString path = cachePath(entry.oldDataFileName());
        const qint64 before = historyCacheBytes();
        QSignalSpy written(helper_, &PaintDataHelper::notifyFreeRedoUndoCache);
        helper_->saveDataAsync(&entry, &m, path, pixels(32, 7), 32, 3, true);
        helper_->saveDataAsync(&entry, &m, path, pixels(32, 9), 32, 3, true);
        helper_->waitForIdle();
        QCOMPARE(m.pendingWrites(), 0);
        QCOMPARE(historyCacheBytes(), before + 32);
        QCOMPARE(entry.cachedBytes(), qint64(32));
        QCOMPARE(written.size(), 1);
        QCOMPARE(written.first().first().toInt(), 3);

        auto data = helper_->readDataFile(path, historyDataBytes(4, 2));
        QVERIFY(data);
        QCOMPARE(int(data[0]), 7);
        QCOMPARE(int(data[31]), 7);
        QCOMPARE(removeItemDataFiles(historyCacheDir(), entry), qint64(32));
        QCOMPARE(historyCacheBytes(), before);
        QVERIFY(!QFile::exists(path));
        // Never-written files remove nothing.
        QCOMPARE(removeItemDataFiles(historyCacheDir(), entry), qint64(0));
        QCOMPARE(historyCacheBytes(), before);
    }

    // A file whose size is not the entry's area × 4 reads as missing; so do
    // a missing file and an empty area.
    void readChecksTheSize_data() {
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<bool>("readable");
        QTest::newRow("exact") << 24 << 3 << 2 << true;
        QTest::newRow("short") << 20 << 3 << 2 << false;
        QTest::newRow("long") << 28 << 3 << 2 << false;
        QTest::newRow("missing") << -1 << 3 << 2 << false;
        QTest::newRow("empty area") << 0 << 0 << 2 << false;
    }
    void readChecksTheSize() {
        QFETCH(int, stored);
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(bool, readable);
        const QString path = cachePath(QStringLiteral("read-%1.dat").arg(QTest::currentDataTag()));
        QFile::remove(path);
        if (stored >= 0) {
            QVERIFY(writeBytes(path, stored));
        }
        QCOMPARE(bool(helper_->readDataFile(path, historyDataBytes(width, height))), readable);
    }

    // A synchronous write leaves the pending count alone; an empty area
    // writes no file but still tells the canvas.
    void synchronousAndEmptyWrites() {
        ActionManager m(false, 0);
        ActionFragment entry(IntRect(), 502, nullptr);
        QSignalSpy written(helper_, &PaintDataHelper::notifyFreeRedoUndoCache);
        const qint64 before = historyCacheBytes();
        helper_->saveDataAsync(&entry, &m, cachePath(entry.dataFileName()), pixels(16, 1), 16, 0,
                               false);
        QCOMPARE(m.pendingWrites(), 0);
        QCOMPARE(historyCacheBytes(), before + 16);
        helper_->saveDataAsync(&entry, &m, cachePath(entry.oldDataFileName()), nullptr, 0, 0,
                               false);
        QVERIFY(!QFile::exists(cachePath(entry.oldDataFileName())));
        QCOMPARE(written.size(), 2);
        removeItemDataFiles(historyCacheDir(), entry);
    }

    // A write that fails counts nothing and leaves no file, partial or
    // temporary, behind.
    void failedWriteLeavesNothing() {
        const QString blocker = cachePath(QStringLiteral("blocker"));
        QVERIFY(writeBytes(blocker, 1));
        const QString path = blocker + QStringLiteral("/9.dat");  // parent is a file
        ActionFragment entry(IntRect(0, 0, 1, 1), 9, nullptr);
        const qint64 before = historyCacheBytes();
        helper_->saveDataAsync(&entry, nullptr, path, pixels(4, 1), 4, 0, true);
        helper_->waitForIdle();
        QCOMPARE(historyCacheBytes(), before);
        QCOMPARE(entry.cachedBytes(), qint64(0));
        QVERIFY(!helper_->readDataFile(path, 4));
        const QStringList left = QDir(historyCacheDir()).entryList(QDir::Files | QDir::Hidden);
        for (const QString& name : left) {
            QVERIFY2(!name.endsWith(QStringLiteral(".tmp")), qPrintable(name));
        }
        QFile::remove(blocker);
    }

    // The entry and the manager may go while their write is still queued.
    void entryMayDieBeforeItsWrite() {
        QSemaphore gate;
        helper_->executeRunnable(nullptr, new std::function<void()>([&gate] { gate.acquire(); }));
        const QString path = cachePath(QStringLiteral("503.dat"));
        {
            ActionManager m(false, 0);
            auto* entry = new ActionFragment(IntRect(0, 0, 2, 2), 503, nullptr);
            helper_->saveDataAsync(entry, &m, path, pixels(16, 2), 16, 0, true);
            delete entry;
        }
        gate.release();
        helper_->waitForIdle();
        QVERIFY(helper_->readDataFile(path, 16));
        removeCacheFile(path);
    }

    // Clearing runs after the writes queued before it: the folder is gone
    // and the counter 0 even though those writes had counted bytes.
    void clearAllRunsAfterQueuedWrites() {
        ActionManager m(false, 0);
        ActionFragment entry(IntRect(0, 0, 8, 8), 504, nullptr);
        helper_->saveDataAsync(&entry, &m, cachePath(entry.dataFileName()), pixels(256, 3), 256, 0,
                               true);
        PaintCacheManager::clearAll(&m);
        helper_->waitForIdle();
        QCOMPARE(m.pendingWrites(), 0);
        QVERIFY(!QFileInfo::exists(historyCacheDir()));
        QCOMPARE(historyCacheBytes(), qint64(0));
        // A later write brings the folder back.
        helper_->saveDataAsync(&entry, &m, cachePath(entry.oldDataFileName()), pixels(256, 3), 256,
                               0, true);
        helper_->waitForIdle();
        QCOMPARE(historyCacheBytes(), qint64(256));
        removeItemDataFiles(historyCacheDir(), entry);
    }

    // The trim decision the canvas makes on each write signal: more than
    // 150 undo and redo entries (5 in a room) or more than 5 GiB.
    void trimDecision_data() {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<int>("entries");
        QTest::addColumn<bool>("room");
        QTest::addColumn<bool>("trim");
        QTest::newRow("150 entries") << qint64(1024) << 150 << false << false;
        QTest::newRow("151 entries") << qint64(1024) << 151 << false << true;
        QTest::newRow("room 5") << qint64(0) << 5 << true << false;
        QTest::newRow("room 6") << qint64(0) << 6 << true << true;
        QTest::newRow("5 GiB") << qint64(5368709120LL) << 1 << false << false;
        QTest::newRow("over 5 GiB") << qint64(5368709121LL) << 1 << false << true;
    }
    void trimDecision() {
        QFETCH(qint64, bytes);
        QFETCH(int, entries);
        QFETCH(bool, room);
        QFETCH(bool, trim);
        QCOMPARE(historyNeedsTrim(bytes, entries, room), trim);
    }

    // With 151 undo and redo entries, the write's signal makes the canvas
    // trim even with a nearly empty cache.
    void writeSignalLeadsToTrimAt151() {
        ActionManager m(false, 0);
        auto draft = scratchDraft(home_, QStringLiteral("trim"));
        ActionFragment* last = nullptr;
        for (int i = 0; i < 151; ++i) {
            last = m.addItem(0, draft.get(), nullptr, nullptr, false, false);
        }
        bool trimmed = false;
        const auto conn =
            connect(helper_, &PaintDataHelper::notifyFreeRedoUndoCache, this, [&](int key) {
                const MemberHistory* member = m.findUserRecord(key);
                trimmed = historyNeedsTrim(historyCacheBytes(),
                                           member->undo.size() + member->redo.size(), false);
            });
        helper_->saveDataAsync(last, &m, cachePath(last->dataFileName()), pixels(4, 0), 4, 0, true);
        QTRY_VERIFY(trimmed);
        disconnect(conn);
        removeItemDataFiles(historyCacheDir(), *last);
    }
};

QTEST_GUILESS_MAIN(TstPaintDataHelper)
#include "tst_paint_data_helper.moc"
