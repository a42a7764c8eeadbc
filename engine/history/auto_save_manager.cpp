#include "engine/history/auto_save_manager.h"

#include <QDebug>
#include <QMutex>
#include <QThread>
#include <QWaitCondition>

#include "engine/history/auto_save_snapshot.h"

// Shared by the manager and its thread, so a thread left to finish a long
// save after the manager is gone still has it.
struct AutoSaveManager::Mailbox {
    QMutex lock;
    QWaitCondition wake;
    bool pending = false;
    bool stopping = false;
    std::unique_ptr<AutoSaveSnapshot> slot;
    Writer writer;
};

namespace {

void runWorker(const std::shared_ptr<AutoSaveManager::Mailbox>& box) {
    for (;;) {
        std::unique_ptr<AutoSaveSnapshot> snapshot;
        AutoSaveManager::Writer writer;
        {
            QMutexLocker lock(&box->lock);
            while (!box->pending && !box->stopping)
                box->wake.wait(&box->lock);
            if (box->stopping)
                return;
            snapshot = std::move(box->slot);
            box->pending = false;
            writer = box->writer;
        }
        // Written outside the lock: posting never waits for a save. The step
        // code is not reported; the next snapshot is written as usual.
        if (snapshot)
            writer(*snapshot);
    }
}

}  // namespace

AutoSaveManager::AutoSaveManager(QObject* parent, Writer writer)
    : QObject(parent), mailbox_(std::make_shared<Mailbox>()) {
    mailbox_->writer = writer ? std::move(writer) : Writer(&writeDraftSnapshot);
}

AutoSaveManager::~AutoSaveManager() {
    if (!thread_)
        return;
    if (!join(joinMs_)) {
        qWarning() << "autosave: a save is still running; it finishes alone";
        QThread* thread = thread_;
        thread_ = nullptr;
        QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
        // It may have ended between the wait and the connection.
        if (thread->isFinished())
            thread->deleteLater();
        return;
    }
    delete thread_;
}

void AutoSaveManager::start() {
    if (thread_)
        return;
    std::shared_ptr<Mailbox> box = mailbox_;
    thread_ = QThread::create([box] { runWorker(box); });
    thread_->start(QThread::InheritPriority);
}

void AutoSaveManager::postSnapshot(std::unique_ptr<AutoSaveSnapshot> snapshot) {
    std::unique_ptr<AutoSaveSnapshot> replaced;
    QMutexLocker lock(&mailbox_->lock);
    if (mailbox_->stopping)
        return;  // the refused snapshot is freed on return
    replaced = std::move(mailbox_->slot);
    mailbox_->slot = std::move(snapshot);
    mailbox_->pending = true;
    mailbox_->wake.wakeOne();
    lock.unlock();
    // `replaced` is freed here, outside the lock. Freeing it on this thread
    // is cheaper than handing it to the worker: memory freed on another
    // thread made the next snapshot's allocations several times slower.
}

void AutoSaveManager::stop() {
    std::unique_ptr<AutoSaveSnapshot> dropped;
    QMutexLocker lock(&mailbox_->lock);
    mailbox_->stopping = true;
    mailbox_->pending = false;
    dropped = std::move(mailbox_->slot);
    mailbox_->wake.wakeAll();
}

bool AutoSaveManager::join(int ms) {
    stop();
    return !thread_ || thread_->wait(static_cast<unsigned long>(ms < 0 ? 0 : ms));
}

void AutoSaveManager::setWriter(Writer writer) {
    QMutexLocker lock(&mailbox_->lock);
    mailbox_->writer = writer ? std::move(writer) : Writer(&writeDraftSnapshot);
}

bool AutoSaveManager::isRunning() const {
    return thread_ && thread_->isRunning();
}
