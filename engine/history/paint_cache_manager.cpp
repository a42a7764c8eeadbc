/*
 * Keeps the paint history cache: a cache folder chosen on first use under a mutex, and a
 * process-wide atomic byte count that callers adjust as cache files come and go. Helpers delete an
 * action fragment's data files and subtract their sizes, and historyNeedsTrim tests the count
 * against the manager's limits. clearAll and removeFolder hand their deletion to PaintDataHelper
 * as heap-allocated tasks, so the disk work and the counter update happen when those tasks run,
 * not at the call.
 */
#include "engine/history/paint_cache_manager.h"

#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QUuid>
#include <atomic>
#include <functional>

#include "engine/history/action_fragment.h"
#include "engine/history/paint_data_helper.h"
#include "foundation/file_utils.h"

namespace {

// Holds the sum of the deltas reported through addHistoryCacheBytes; it is never measured from the
// disk.
std::atomic<qint64> cacheBytes{0};

QMutex& dirMutex() {
    static QMutex mutex;
    return mutex;
}

QString& dirPath() {
    static QString path;
    return path;
}

}  // namespace

QString historyCacheDir() {
    QMutexLocker lock(&dirMutex());
    // The folder is fixed on first use; an empty result from paintCacheDir is asked for again on
    // the next call.
    if (dirPath().isEmpty()) {
        dirPath() = paintCacheDir();
    }
    return dirPath();
}

QString ensureHistoryCacheDir() {
    const QString dir = historyCacheDir();
    if (!dir.isEmpty() && !QFileInfo(dir).isDir()) {
        ensureDir(dir);
    }
    return dir;
}

QString historyCachePath() {
    return ensureHistoryCacheDir();
}

QString newCanvasHistoryDir() {
    const QString root = ensureHistoryCacheDir();
    if (root.isEmpty()) {
        return QString();
    }
    const QString dir = QDir(root).filePath(QUuid::createUuid().toString(QUuid::Id128));
    ensureDir(dir);
    return dir;
}

qint64 historyCacheBytes() {
    return cacheBytes.load(std::memory_order_acquire);
}

void addHistoryCacheBytes(qint64 delta) {
    cacheBytes.fetch_add(delta, std::memory_order_acq_rel);
}

void resetHistoryCacheBytes() {
    cacheBytes.store(0, std::memory_order_release);
}

qint64 removeCacheFile(const QString& path) {
    if (path.isEmpty()) {
        return 0;
    }
    const QFileInfo info(path);
    // Only existing regular files are removed and counted; anything else returns 0 and leaves the
    // count alone.
    if (!info.isFile()) {
        return 0;
    }
    const qint64 size = info.size();
    // The size is read before removal, because it cannot be read afterwards; a failed remove
    // leaves the count unchanged.
    if (!QFile::remove(path)) {
        return 0;
    }
    addHistoryCacheBytes(-size);
    return size;
}

QStringList itemDataFilePaths(const QString& folder, const ActionFragment& entry) {
    if (folder.isEmpty()) {
        return {};
    }
    const QDir dir(folder);
    QStringList paths;
    // Current and old names are listed unconditionally; removeCacheFile ignores any path that is
    // not an existing file.
    paths << dir.filePath(entry.dataFileName()) << dir.filePath(entry.oldDataFileName());
    for (const QString& name : entry.dataFileNames()) {
        paths << dir.filePath(name);
    }
    for (const QString& name : entry.oldDataFileNames()) {
        paths << dir.filePath(name);
    }
    return paths;
}

qint64 removeItemDataFiles(const QString& folder, const ActionFragment& entry) {
    qint64 total = 0;
    for (const QString& path : itemDataFilePaths(folder, entry)) {
        total += removeCacheFile(path);
    }
    return total;
}

quint32 historyDataBytes(int rectWidth, int rectHeight) {
    if (rectWidth <= 0 || rectHeight <= 0) {
        return 0;
    }
    // Four bytes per pixel, computed in 64 bits; e.g. 100 by 50 gives 20000, while a product above
    // INT_MAX returns 0 instead of wrapping.
    const quint64 bytes = quint64(rectWidth) * quint64(rectHeight) * 4;
    return bytes > quint64(INT_MAX) ? 0 : quint32(bytes);
}

bool historyNeedsTrim(qint64 cacheBytes, int undoRedoCount, bool teamRoom) {
    // Team rooms use their own entry limit; the byte limit is the same for both.
    const int limit =
        teamRoom ? PaintCacheManager::kMaxRoomEntries : PaintCacheManager::kMaxEntries;
    return cacheBytes > PaintCacheManager::kMaxCacheBytes || undoRedoCount > limit;
}

void PaintCacheManager::clearAll(ActionManager* manager) {
    // The counter reset runs inside the task, so historyCacheBytes keeps its old value until the
    // task has run.
    auto* task = new std::function<void()>([] {
        const QString dir = historyCacheDir();
        const QString root = tempDir();
        // Deletion is bounded by the temp folder, and the counter is reset even when nothing was
        // removed.
        if (!dir.isEmpty() && !root.isEmpty() && QFileInfo::exists(dir)) {
            removePathUnder(root, dir);
        }
        resetHistoryCacheBytes();
    });
    PaintDataHelper::instance()->executeRunnable(manager, task);
}

void PaintCacheManager::removeFolder(ActionManager* manager, const QString& folder) {
    if (folder.isEmpty()) {
        return;
    }
    // folder is captured by value, so the task holds its own copy.
    auto* task = new std::function<void()>([folder] {
        const QString root = historyCacheDir();
        if (root.isEmpty() || !QFileInfo(folder).isDir()) {
            return;
        }
        qint64 bytes = 0;
        // Only files directly in the folder are summed, hidden ones included; anything in
        // subfolders is not counted.
        for (const QFileInfo& file : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden)) {
            bytes += file.size();
        }
        // The count drops only when removePathUnder, bounded by the cache root, reports success.
        if (removePathUnder(root, folder)) {
            addHistoryCacheBytes(-bytes);
        }
    });
    PaintDataHelper::instance()->executeRunnable(manager, task);
}
