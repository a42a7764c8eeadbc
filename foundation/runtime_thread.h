#pragma once

#include <QDateTime>
#include <QSemaphore>
#include <QThread>
#include <atomic>

// Low-priority housekeeping: saves the brush packages some time after the
// brush panel asked for it (one save serves every request since the last),
// and once, five minutes after start, deletes the folders of discarded drafts.
class RunTimeThread : public QThread {
    Q_OBJECT
public:
    static constexpr int kDefaultWaitMs = 30000;
    static constexpr int kDefaultPurgeAfterSec = 300;
    static constexpr int kRequestsPerWake = 500;

    explicit RunTimeThread(QObject* parent = nullptr);

    void request();
    void stop();

    // Tests shorten both timers so nothing sleeps for minutes.
    void setWaitInterval(int ms) { waitMs_ = ms; }
    void setPurgeDelay(int seconds) { purgeAfterSec_ = seconds; }

    int requestedCount() const { return requested_; }
    int savedCount() const { return saved_; }
    bool cleaned() const { return cleaned_; }

protected:
    void run() override;

private:
    void saveIfRequested();

    std::atomic_bool running_{true};
    QDateTime startTime_;
    QSemaphore semaphore_{0};
    std::atomic_int requested_{0};
    std::atomic_int saved_{0};
    std::atomic_bool cleaned_{false};
    int waitMs_ = kDefaultWaitMs;
    int purgeAfterSec_ = kDefaultPurgeAfterSec;
};
