#pragma once

#include <QMutex>

// Scope lock: locks on construction, unlocks the same mutex on destruction.
// Works with recursive mutexes (EngineRuntime's is one).
class MutexGuard {
public:
    explicit MutexGuard(QMutex* mutex) : mutex_(mutex) { mutex_->lock(); }
    ~MutexGuard() { mutex_->unlock(); }

    MutexGuard(const MutexGuard&) = delete;
    MutexGuard& operator=(const MutexGuard&) = delete;
    MutexGuard(MutexGuard&&) = delete;
    MutexGuard& operator=(MutexGuard&&) = delete;

private:
    QMutex* mutex_;
};
