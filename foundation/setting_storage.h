#pragma once

#include <QJsonObject>
#include <QList>
#include <QMutex>
#include <QSemaphore>
#include <QString>
#include <QThread>
#include <atomic>

// Writer thread of the settings file "s.dat". It coalesces saves: only the
// newest queued state is written, at the latest after the wait interval, at
// once after ten saves, and once more when stopped.
//
// File format ("s.dat", "s.dat.new", "s.dat.old"): a 4-byte big-endian length
// of the JSON text, then a zlib stream of that text (exactly qCompress(-1)).
class SettingStorage : public QThread {
    Q_OBJECT
public:
    static constexpr int kDefaultWaitMs = 30000;
    static constexpr int kSavesPerWrite = 10;
    // Settings are a few kilobytes; anything claiming more than this is damaged.
    static constexpr quint32 kMaxJsonBytes = 64u * 1024u * 1024u;

    explicit SettingStorage(QObject* parent = nullptr);

    void setFolder(const QString& folder);
    QString folder() const { return folder_; }
    // Tests shorten the writer's wait so nothing sleeps for 30 s.
    void setWaitInterval(int ms) { waitMs_ = ms; }

    void enqueue(const QJsonObject& state);
    QJsonObject readFile();
    void writeFile();
    void stop();
    // Writes the newest queued state on the calling thread, without waiting
    // for the writer's wake-up; with `removeCopies` it then deletes "s.dat.new"
    // and "s.dat.old", so no earlier state (a sign-in token) stays behind.
    // Writes are serialised with the writer thread's, so an older state can
    // never land after this one. False when the state could not be written.
    bool writeNow(bool removeCopies);

    // Encoding and decoding of the file content; decode returns an empty
    // object for anything unusable (damaged, empty, not an object).
    static QByteArray encode(const QJsonObject& state);
    static QJsonObject decode(const QByteArray& bytes);

protected:
    void run() override;

private:
    bool writeState(const QJsonObject& state);

    QString folder_;
    std::atomic_bool running_{true};
    QSemaphore semaphore_{0};
    QMutex mutex_;
    QList<QJsonObject> pending_;
    // Held while taking a state and writing it, so writes land in queue order
    // whichever thread makes them.
    QMutex writeMutex_;
    bool lastWriteOk_ = true;  // guarded by writeMutex_
    int waitMs_ = kDefaultWaitMs;
};
