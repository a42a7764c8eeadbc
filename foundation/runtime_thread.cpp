/*
 * Low-priority housekeeping loop: request() counts save wishes, each pass of run() saves once when
 * any are new, a single purge follows the delay, and stop() ends the loop with one last save.
 */
#include "foundation/runtime_thread.h"

#include "foundation/housekeeping.h"

RunTimeThread::RunTimeThread(QObject* parent) : QThread(parent) {}

void RunTimeThread::request() {
    ++requested_;
    if (running_) {
        semaphore_.release(1);
    }
}

void RunTimeThread::stop() {
    running_ = false;
    semaphore_.release(kRequestsPerWake);
}

void RunTimeThread::saveIfRequested() {
    const int wanted = requested_;
    if (saved_ < wanted) {
        saved_ = wanted;
        if (Housekeeping* host = Housekeeping::host()) {
            host->saveBrushPackages();
        }
    }
}

void RunTimeThread::run() {
    startTime_ = QDateTime::currentDateTime();
    setPriority(QThread::LowPriority);
    while (running_) {
        // Returns early only once 500 permits have gathered, which stop() releases at once; single
        // requests wait out the interval.
        semaphore_.tryAcquire(kRequestsPerWake, waitMs_);
        saveIfRequested();
        if (!cleaned_ && startTime_.secsTo(QDateTime::currentDateTime()) > purgeAfterSec_) {
            cleaned_ = true;
            if (Housekeeping* host = Housekeeping::host()) {
                host->purgeDiscardedDrafts();
            }
        }
    }
    saveIfRequested();
}
