/*
 * Makes folders and files readable only by their owner through POSIX calls, so settings that hold
 * the sign-in token stay away from other users.
 */
#include "foundation/private_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <cerrno>

bool ensurePrivateDir(const QString& path) {
    if (path.isEmpty()) {
        return false;
    }
    if (!QDir().mkpath(path)) {
        return false;
    }
    // Permissions are set even when the folder already existed, so an older folder with wider
    // rights is narrowed too.
    return QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

bool writePrivateFile(const QString& path, const QByteArray& bytes) {
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        return false;
    }
    // The mode given to open applies only to a newly created file and is reduced by the umask;
    // fchmod also gives an existing file exactly 0600.
    bool ok = ::fchmod(fd, 0600) == 0;
    const char* p = bytes.constData();
    qint64 left = bytes.size();
    // write may store fewer bytes than asked, so the loop advances by what was written and retries
    // after an interrupting signal (EINTR).
    while (ok && left > 0) {
        const ssize_t n = ::write(fd, p, size_t(left));
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            ok = false;
            break;
        }
        p += n;
        left -= n;
    }
    if (ok && ::fsync(fd) != 0) {
        ok = false;
    }
    if (::close(fd) != 0) {
        ok = false;
    }
    return ok;
}
