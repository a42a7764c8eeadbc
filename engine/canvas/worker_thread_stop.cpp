/*
 * Asks a worker QThread to stop, waits a bounded time, then either deletes it at once or arranges
 * for it to delete itself once it finishes.
 */
#include "engine/canvas/worker_thread_stop.h"

#include <QDebug>
#include <QThread>

bool retireWorkerThread(QThread* thread, const std::function<void()>& requestStop,
                        unsigned long waitMs) {
    if (!thread) {
        return true;
    }
    if (requestStop) {
        requestStop();
    }
    // A thread that is not running needs no wait, and `wait` returns true only when the thread
    // ended within `waitMs`.
    if (!thread->isRunning() || thread->wait(waitMs)) {
        delete thread;
        return true;
    }
    qWarning() << "retireWorkerThread: the worker did not stop within" << waitMs
               << "ms; it is freed when it ends";
    // Detaching it from its parent keeps the parent's destruction from deleting a thread that is
    // still running, so deleteLater on `finished` becomes its only owner.
    thread->setParent(nullptr);
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    // It may have ended between the wait and the connection.
    if (thread->isFinished()) {
        thread->deleteLater();
    }
    return false;
}
