#pragma once

#include <QByteArray>
#include <QString>

// Replaces a file without ever leaving it half written: the new contents go
// to a temporary file beside the old one, are flushed to the disk, and only
// then renamed over it. Until commit() succeeds the old file is untouched; a
// failed or abandoned write removes the temporary file again.
class ReplaceFile {
public:
    explicit ReplaceFile(const QString& path);
    // As above, with a fixed temporary name instead of a hidden random one, so
    // a write cut short by a crash leaves a file the next write replaces.
    // Whatever is at `tempPath` when open() runs (a link included) is removed
    // first, never written through.
    ReplaceFile(const QString& path, const QString& tempPath);
    ~ReplaceFile();
    ReplaceFile(const ReplaceFile&) = delete;
    ReplaceFile& operator=(const ReplaceFile&) = delete;

    // Creates the temporary file; the target's folder must exist. A new file
    // keeps the permissions of the one it replaces.
    bool open();
    // The temporary file's descriptor, for writers that stream into it.
    int handle() const { return fd_; }
    bool write(const char* data, qint64 length);
    // Flushes, closes and renames over the target. False when any write or
    // this step failed; the target then still holds its old contents.
    bool commit();
    // Marks the contents as bad, so commit() refuses them.
    void fail() { failed_ = true; }
    // True for the name of a hidden temporary file this class makes beside
    // its target (".<target name>.<hex tag>.tmp", see open()). One that a
    // kill or a crash cut short keeps that name and is never read again, so
    // the owners of a folder may remove such files when no write of theirs
    // is running.
    static bool isTemporaryName(const QString& fileName);
    // Files that need not survive a crash (caches cleared at the next start)
    // skip the flushes to the disk; the rename still makes the whole file
    // appear at once.
    void setDurable(bool durable) { durable_ = durable; }

private:
    void discard();
    void keepMode();

    QByteArray target_;
    QByteArray temp_;
    QByteArray fixedTemp_;
    int fd_ = -1;
    bool failed_ = false;
    bool durable_ = true;
};
