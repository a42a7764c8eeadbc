/*
 * Writes and reads the history data files for every canvas through one process-wide object whose
 * pool has a single thread that never expires, so queued writes and tasks run one at a time in the
 * order they were started. saveDataAsync either writes on the caller's thread or queues a task
 * that shares ownership of the buffer, the entry's byte counter and the manager's pending count.
 * queuedPaths_ counts the queued writes of each path, so a read waits only for writes of its own
 * path, and finishPath wakes it. fileMutex_ keeps a file write apart from a size check and read of
 * a file.
 */
#include "engine/history/paint_data_helper.h"

#include <QDebug>
#include <QFileInfo>

#include "engine/history/action_fragment.h"
#include "engine/history/action_manager.h"
#include "engine/history/paint_cache_manager.h"
#include "foundation/file_utils.h"
#include "foundation/replace_file.h"

namespace {

// The history cache is emptied at the next canvas creation, so its files
// skip the flush to the disk; the rename still keeps partial files out.
quint64 writeCacheFile(const QString& path, const unsigned char* data, quint32 length) {
    ensureDir(QFileInfo(path).absolutePath());
    ReplaceFile file(path);
    file.setDurable(false);
    // A failure in open, write or commit returns 0, so the counters gain nothing for a file that
    // was not written.
    if (!file.open() || !file.write(reinterpret_cast<const char*>(data), qint64(length)) ||
        !file.commit()) {
        qDebug() << "history data not written:" << path;
        return 0;
    }
    return length;
}

}  // namespace

PaintDataHelper* PaintDataHelper::instance() {
    // A function-local static is initialized once, even when the first calls come from two threads
    // at the same time.
    static PaintDataHelper* helper = new PaintDataHelper;
    return helper;
}

PaintDataHelper::PaintDataHelper() {
    pool_.setMaxThreadCount(1);
    pool_.setExpiryTimeout(-1);
}

void PaintDataHelper::writeData(const std::shared_ptr<std::atomic<qint64>>& entryBytes,
                                const QString& path, const unsigned char* buffer, quint32 byteCount,
                                int key) {
    // An existing path returns here, before any counter change and before the signal is emitted.
    if (QFileInfo::exists(path)) {
        return;
    }
    quint64 written = 0;
    // With a null buffer or a zero count nothing is written and 0 is added, but the signal is
    // still emitted below.
    if (buffer && byteCount > 0) {
        QMutexLocker lock(&fileMutex_);
        written = writeCacheFile(path, buffer, byteCount);
    }
    // Only the bytes actually written are counted, so a failed write adds 0.
    addHistoryCacheBytes(qint64(written));
    if (entryBytes) {
        entryBytes->fetch_add(qint64(written), std::memory_order_acq_rel);
    }
    // For a queued write this runs on the worker thread, so Qt's automatic connection queues the
    // signal to receivers that live on other threads.
    Q_EMIT notifyFreeRedoUndoCache(key);
}

void PaintDataHelper::saveDataAsync(ActionFragment* entry, ActionManager* manager,
                                    const QString& path, std::unique_ptr<unsigned char[]> buffer,
                                    quint32 byteCount, int key, bool async) {
    std::shared_ptr<std::atomic<qint64>> entryBytes;
    if (entry) {
        entryBytes = entry->cachedBytesCounter();
    }
    // A synchronous write never touches queuedPaths_ or the pending count.
    if (!async) {
        writeData(entryBytes, path, buffer.get(), byteCount, key);
        return;
    }
    std::shared_ptr<std::atomic<int>> pending;
    if (manager) {
        pending = manager->pendingWritesCounter();
        // The count is raised before the task is queued, so anyone who reads it after this call
        // returns sees the write as pending.
        pending->fetch_add(1, std::memory_order_acq_rel);
    }
    {
        QMutexLocker lock(&pathMutex_);
        // The path is counted before start(), so a readDataFile right after this call waits. Two
        // queued writes of one path give a count of 2, and the wait lasts until both have
        // finished.
        ++queuedPaths_[path];
    }
    // std::function needs a copyable callable: the buffer rides in a
    // shared_ptr and is released when the task is done.
    std::shared_ptr<unsigned char[]> data(buffer.release(), std::default_delete<unsigned char[]>());
    pool_.start([this, entryBytes, pending, path, data, byteCount, key]() mutable {
        writeData(entryBytes, path, data.get(), byteCount, key);
        data.reset();
        // The path is released only after writeData has returned, so a reader that is woken finds
        // the file renamed into place.
        finishPath(path);
        if (pending) {
            pending->fetch_sub(1, std::memory_order_acq_rel);
        }
    });
}

void PaintDataHelper::finishPath(const QString& path) {
    QMutexLocker lock(&pathMutex_);
    auto it = queuedPaths_.find(path);
    // A path that was never counted is left alone. Each waiter is woken and checks its own path
    // again.
    if (it != queuedPaths_.end() && --it.value() <= 0) {
        queuedPaths_.erase(it);
    }
    pathWritten_.wakeAll();
}

void PaintDataHelper::waitForFile(const QString& path) {
    QMutexLocker lock(&pathMutex_);
    while (queuedPaths_.contains(path)) {
        pathWritten_.wait(&pathMutex_);
    }
}

void PaintDataHelper::executeRunnable(ActionManager* manager, std::function<void()>* task) {
    std::shared_ptr<std::function<void()>> owned(task);
    std::shared_ptr<std::atomic<int>> pending;
    if (manager) {
        pending = manager->pendingWritesCounter();
        pending->fetch_add(1, std::memory_order_acq_rel);
    }
    pool_.start([owned, pending]() mutable {
        if (owned && *owned) {
            (*owned)();
        }
        owned.reset();
        if (pending) {
            pending->fetch_sub(1, std::memory_order_acq_rel);
        }
    });
}

std::unique_ptr<unsigned char[]> PaintDataHelper::readDataFile(const QString& path,
                                                               quint32 expectedBytes) {
    if (path.isEmpty() || expectedBytes == 0) {
        return nullptr;
    }
    // This waits before taking fileMutex_. The worker needs that mutex in writeData before it can
    // reach finishPath, so holding it here while waiting would block both threads.
    waitForFile(path);
    QMutexLocker lock(&fileMutex_);
    // A missing file has size 0, which never equals expectedBytes here, so it returns null without
    // a message. For example, an area of 100 by 50 expects 20000 bytes, and a file of 19996 bytes
    // returns null.
    if (QFileInfo(path).size() != qint64(expectedBytes)) {
        if (QFileInfo::exists(path)) {
            qDebug() << "history data of the wrong size, not used:" << path;
        }
        return nullptr;
    }
    int size = 0;
    char* data = readRawFile(path, &size);
    if (!data) {
        return nullptr;
    }
    // The buffer is owned from here on, so the null return below releases it.
    std::unique_ptr<unsigned char[]> result(reinterpret_cast<unsigned char*>(data));
    if (quint32(size) != expectedBytes) {
        qDebug() << "history data of the wrong size, not used:" << path;
        return nullptr;
    }
    return result;
}

void PaintDataHelper::waitForIdle() {
    // Returns when every task queued or running has finished; tasks started afterwards are not
    // waited for.
    pool_.waitForDone();
}
