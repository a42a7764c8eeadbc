/*
 * Replaces a file by writing a separate temporary file and renaming it over the target on commit,
 * so the target changes in one rename step. open creates the temporary file, under a fixed name or
 * a hidden random name beside the target, and copies the target's permission bits; write appends
 * to it; commit optionally flushes, then closes and renames. discard, also run by the destructor,
 * closes and removes any temporary file that was not committed.
 */
#include "foundation/replace_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDebug>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <cerrno>
#include <cstring>

namespace {

// "a" gives ".", "/a" gives "/" and "x/y/a" gives "x/y"; the result names the temporary file's
// folder and is the folder that commit flushes.
QByteArray folderOf(const QByteArray& path) {
    const int slash = path.lastIndexOf('/');
    if (slash < 0) {
        return QByteArrayLiteral(".");
    }
    return slash == 0 ? QByteArrayLiteral("/") : path.left(slash);
}

}  // namespace

ReplaceFile::ReplaceFile(const QString& path) : target_(QFile::encodeName(path)) {}

ReplaceFile::ReplaceFile(const QString& path, const QString& tempPath)
    : target_(QFile::encodeName(path)), fixedTemp_(QFile::encodeName(tempPath)) {}

ReplaceFile::~ReplaceFile() {
    discard();
}

// Matches the names open makes: "." + name + "." + one to eight hex digits + ".tmp", for example
// ".a.txt.1f3.tmp".
bool ReplaceFile::isTemporaryName(const QString& fileName) {
    // The tag is a 32-bit random number in lower-case hexadecimal.
    static const QRegularExpression pattern(QStringLiteral("^\\..+\\.[0-9a-f]{1,8}\\.tmp$"));
    return pattern.match(fileName).hasMatch();
}

bool ReplaceFile::open() {
    // A second open on an object that already holds a file fails.
    if (target_.isEmpty() || fd_ >= 0) {
        return false;
    }
    if (!fixedTemp_.isEmpty()) {
        // A file left by an earlier write that was cut short, or anything
        // else planted there: unlink removes a link itself, not its target.
        if (::unlink(fixedTemp_.constData()) != 0 && errno != ENOENT) {
            return false;
        }
        // O_EXCL with O_NOFOLLOW makes the open fail, rather than follow a link, if something
        // reappears at the name after unlink.
        fd_ = ::open(fixedTemp_.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                     0666);
        if (fd_ < 0) {
            return false;
        }
        temp_ = fixedTemp_;
        keepMode();
        return true;
    }
    const QByteArray folder = folderOf(target_);
    const QByteArray name = target_.mid(target_.lastIndexOf('/') + 1);
    // A hidden name, so folder listings of other parts of the program skip it
    // while it is being written.
    for (int attempt = 0; attempt < 16 && fd_ < 0; ++attempt) {
        const QByteArray tag = QByteArray::number(QRandomGenerator::global()->generate(), 16);
        temp_ = folder + "/." + name + "." + tag + ".tmp";
        fd_ = ::open(temp_.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        // Only a name collision (EEXIST) tries another random tag, up to 16 in all; any other
        // error stops at once.
        if (fd_ < 0 && errno != EEXIST) {
            break;
        }
    }
    if (fd_ < 0) {
        temp_.clear();
        return false;
    }
    keepMode();
    return true;
}

void ReplaceFile::keepMode() {
    struct stat old;
    // lstat, so a symbolic link is not followed for its mode; without a regular target the file
    // keeps 0666 less the umask.
    if (::lstat(target_.constData(), &old) == 0 && S_ISREG(old.st_mode)) {
        ::fchmod(fd_, old.st_mode & 07777);
    }
}

bool ReplaceFile::write(const char* data, qint64 length) {
    // Any bad call marks the object as failed, so a later commit discards the file instead of
    // renaming a partial one.
    if (fd_ < 0 || failed_ || length < 0 || (length > 0 && !data)) {
        failed_ = true;
        return false;
    }
    while (length > 0) {
        const ssize_t n = ::write(fd_, data, size_t(length));
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            qDebug() << "write failed:" << QFile::decodeName(temp_) << std::strerror(errno);
            failed_ = true;
            return false;
        }
        data += n;
        length -= n;
    }
    return true;
}

bool ReplaceFile::commit() {
    if (fd_ < 0 || failed_) {
        discard();
        return false;
    }
    // With durable_ set, the data reaches the disk before the rename makes it visible under the
    // target name.
    if (durable_ && ::fsync(fd_) != 0) {
        qDebug() << "flush failed:" << QFile::decodeName(temp_) << std::strerror(errno);
        discard();
        return false;
    }
    const int fd = fd_;
    // fd_ is cleared before close, so a failure path through discard does not close the descriptor
    // a second time.
    fd_ = -1;
    if (::close(fd) != 0) {
        discard();
        return false;
    }
    // rename swaps the target in one step when both names lie on the same file system; on failure
    // discard removes the temporary file.
    if (::rename(temp_.constData(), target_.constData()) != 0) {
        qDebug() << "rename failed:" << QFile::decodeName(target_) << std::strerror(errno);
        discard();
        return false;
    }
    // Clearing temp_ stops discard and the destructor from unlinking the file that now carries the
    // target name.
    temp_.clear();
    if (!durable_) {
        return true;
    }
    // Make the rename itself durable.
    const int dir = ::open(folderOf(target_).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

void ReplaceFile::discard() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!temp_.isEmpty()) {
        ::unlink(temp_.constData());
        temp_.clear();
    }
}
