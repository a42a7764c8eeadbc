/*
 * Queues settings states from any thread and writes only the newest one to s.dat. The write
 * happens either in the writer thread's loop or at once through writeNow, and writeMutex_ keeps
 * both paths in queue order. Each write goes to s.dat.new first, then moves the previous file to
 * s.dat.old and renames the new one into place. readFile tries the three files in that order of
 * trust. The content is qCompress output, whose length header decode checks before using it.
 */
#include "foundation/setting_storage.h"

#include <zlib.h>

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSaveFile>
#include <cstdio>

#include "foundation/mutex_guard.h"
#include "foundation/private_files.h"

namespace {
const char kFileName[] = "s.dat";
const char kNewSuffix[] = ".new";
const char kOldSuffix[] = ".old";
}  // namespace

SettingStorage::SettingStorage(QObject* parent) : QThread(parent) {}

void SettingStorage::setFolder(const QString& folder) {
    folder_ = folder;
}

void SettingStorage::enqueue(const QJsonObject& state) {
    {
        MutexGuard guard(&mutex_);
        // Earlier unwritten states are dropped: each one holds the whole settings, so only the
        // newest matters.
        pending_.clear();
        pending_.append(state);
    }
    // One permit per save; once ten have gathered, the writer's tryAcquire(kSavesPerWrite)
    // succeeds before its wait ends. A timed-out wait takes no permits, so they keep counting
    // across writes.
    semaphore_.release(1);
}

void SettingStorage::run() {
    while (running_) {
        // Ten saves wake the writer at once; otherwise it writes after the wait.
        semaphore_.tryAcquire(kSavesPerWrite, waitMs_);
        writeFile();
    }
    // A state queued during the last write still reaches the disk.
    writeFile();
}

void SettingStorage::stop() {
    // The flag is cleared before the permits are released, so the woken loop ends and run makes
    // its final write.
    running_ = false;
    semaphore_.release(kSavesPerWrite);
}

void SettingStorage::writeFile() {
    MutexGuard writeGuard(&writeMutex_);
    QList<QJsonObject> taken;
    {
        MutexGuard guard(&mutex_);
        // Swapping under the queue lock keeps that lock short; the file work happens outside it
        // but still under writeMutex_.
        taken.swap(pending_);
    }
    if (!ensurePrivateDir(folder_)) {
        qWarning() << "settings: cannot create the data folder" << folder_;
    }
    // With nothing queued, lastWriteOk_ keeps the result of the previous write.
    if (taken.isEmpty()) {
        return;
    }
    lastWriteOk_ = writeState(taken.last());
}

bool SettingStorage::writeNow(bool removeCopies) {
    MutexGuard writeGuard(&writeMutex_);
    QList<QJsonObject> taken;
    {
        MutexGuard guard(&mutex_);
        taken.swap(pending_);
    }
    if (!taken.isEmpty()) {
        if (!ensurePrivateDir(folder_)) {
            qWarning() << "settings: cannot create the data folder" << folder_;
        }
        lastWriteOk_ = writeState(taken.last());
    }
    // With nothing queued, the newest state went out with the writer's last
    // write, whose result tells.
    if (!lastWriteOk_) {
        return false;
    }
    if (removeCopies) {
        const QString path = QDir(folder_).filePath(QLatin1String(kFileName));
        for (const QString& copy :
             {path + QLatin1String(kNewSuffix), path + QLatin1String(kOldSuffix)}) {
            if (QFileInfo::exists(copy) && !QFile::remove(copy)) {
                qWarning() << "settings: cannot remove" << copy;
                return false;
            }
        }
    }
    return true;
}

bool SettingStorage::writeState(const QJsonObject& state) {
    const QString path = QDir(folder_).filePath(QLatin1String(kFileName));
    const QString newPath = path + QLatin1String(kNewSuffix);
    const QString oldPath = path + QLatin1String(kOldSuffix);

    // The new state must be complete on disk before any file is rotated, so a
    // failed or interrupted write leaves the previous "s.dat" as it was.
    if (!writePrivateFile(newPath, encode(state))) {
        qWarning() << "settings: writing" << newPath << "failed; the previous settings are kept";
        QFile::remove(newPath);
        return false;
    }
    // QFile::rename refuses to replace an existing file, so an earlier s.dat.old is removed first.
    // If that removal fails, s.dat stays where it is and is replaced below.
    if (QFileInfo::exists(path)) {
        if (QFileInfo::exists(oldPath) && !QFile::remove(oldPath)) {
            qWarning() << "settings: cannot remove" << oldPath;
        } else if (!QFile::rename(path, oldPath)) {
            qWarning() << "settings: cannot keep the previous settings as" << oldPath;
        }
    }
    // rename(2) replaces the target atomically, so "s.dat" is always either
    // the old or the new complete state, even if keeping ".old" failed.
    if (std::rename(QFile::encodeName(newPath).constData(), QFile::encodeName(path).constData()) !=
        0) {
        qWarning() << "settings: cannot move" << newPath << "to" << path;
        return false;
    }
    return true;
}

QByteArray SettingStorage::encode(const QJsonObject& state) {
    return qCompress(QJsonDocument(state).toJson(), -1);
}

QJsonObject SettingStorage::decode(const QByteArray& bytes) {
    // Four header bytes plus at least one byte of stream.
    if (bytes.size() < 5) {
        return {};
    }
    const auto* b = reinterpret_cast<const uchar*>(bytes.constData());
    const quint32 length =
        (quint32(b[0]) << 24) | (quint32(b[1]) << 16) | (quint32(b[2]) << 8) | b[3];
    // The header is outside data: never allocate on its word alone.
    if (length == 0 || length > kMaxJsonBytes) {
        return {};
    }
    // When the stream inflates to more than the header claims, uncompress fails instead of
    // overrunning the buffer. When it yields less, the text is cut to the real length.
    QByteArray text(int(length), Qt::Uninitialized);
    uLongf outLen = length;
    const int rc =
        uncompress(reinterpret_cast<Bytef*>(text.data()), &outLen, b + 4, uLong(bytes.size() - 4));
    if (rc != Z_OK) {
        return {};
    }
    text.truncate(int(outLen));
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(text, &err);
    // A valid but empty JSON object also comes back empty, and readFile treats it as unusable.
    if (err.error != QJsonParseError::NoError || !doc.isObject()) {
        return {};
    }
    return doc.object();
}

QJsonObject SettingStorage::readFile() {
    const QString path = QDir(folder_).filePath(QLatin1String(kFileName));
    // s.dat.new is tried before s.dat.old because it is complete before any file is moved. After
    // an interruption between moving s.dat aside and the final rename, it holds the newest state.
    const QString candidates[] = {path, path + QLatin1String(kNewSuffix),
                                  path + QLatin1String(kOldSuffix)};
    for (const QString& candidate : candidates) {
        QFile file(candidate);
        if (!file.exists() || !file.open(QIODevice::ReadOnly)) {
            continue;
        }
        // The size is checked before readAll, so an oversized file is never loaded into memory.
        if (file.size() > qint64(kMaxJsonBytes)) {
            qWarning() << "settings: ignoring oversized" << candidate;
            continue;
        }
        const QJsonObject obj = decode(file.readAll());
        if (!obj.isEmpty()) {
            return obj;
        }
        qWarning() << "settings: ignoring unusable" << candidate;
    }
    return {};
}
