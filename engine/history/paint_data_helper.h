#pragma once

#include <QHash>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QThreadPool>
#include <QWaitCondition>
#include <functional>
#include <memory>

class ActionFragment;
class ActionManager;

// The history writer: one worker thread that writes history data files (see
// paint_cache_manager.h) in the order they were queued, so the painter never
// waits for the disk at the end of a stroke. Reads on the GUI thread and
// writes on the worker share one mutex.
//
// A queued task holds the manager's count of pending writes and the entry's
// byte count by shared ownership, never the manager or the entry, so either
// may be destroyed while a task for it is still queued.
//
// Process-wide; created on first use and kept until the program ends.
class PaintDataHelper : public QObject {
    Q_OBJECT
public:
    static PaintDataHelper* instance();

    // Writes `byteCount` bytes of `buffer` to `path` under a temporary name
    // renamed into place, so a reader never sees a partial file. An existing
    // file is kept as it is (an after-state file keeps what the first undo
    // wrote). On success the bytes are added to the cache counter and to the
    // entry's count; after every write attempt notifyFreeRedoUndoCache(key)
    // is emitted. Asynchronous: queued on the writer thread, counted in the
    // manager's pending writes until done. Otherwise written at once.
    // `entry` and `manager` may be null.
    void saveDataAsync(ActionFragment* entry, ActionManager* manager, const QString& path,
                       std::unique_ptr<unsigned char[]> buffer, quint32 byteCount, int key,
                       bool async);

    // Queues `task` (ownership taken) on the writer thread, counted in the
    // manager's pending writes (manager may be null) until it has run.
    void executeRunnable(ActionManager* manager, std::function<void()>* task);

    // The whole file, or null when it cannot be read or its size is not
    // `expectedBytes` (a damaged or short file reads as missing, never as a
    // short buffer). A write of that path still queued is waited for first,
    // and only that one: writes of other files (another open work's
    // included) never hold a read back.
    std::unique_ptr<unsigned char[]> readDataFile(const QString& path, quint32 expectedBytes);

    // Blocks until no queued write targets `path`.
    void waitForFile(const QString& path);

    // Blocks until every queued task has run.
    void waitForIdle();

Q_SIGNALS:
    // After a write finished; the canvas then decides whether to trim the
    // member's oldest history.
    void notifyFreeRedoUndoCache(int key);

private:
    PaintDataHelper();
    void writeData(const std::shared_ptr<std::atomic<qint64>>& entryBytes, const QString& path,
                   const unsigned char* buffer, quint32 byteCount, int key);

    void finishPath(const QString& path);

    QMutex fileMutex_;
    // Paths with queued writes, and how many each; guarded by pathMutex_.
    QMutex pathMutex_;
    QWaitCondition pathWritten_;
    QHash<QString, int> queuedPaths_;
    QThreadPool pool_;
};
