/*
 * Chooses the folder for the lock file that the program, installer and uninstaller share, and
 * builds the lock file's full path there; the user's runtime folder is used only when the folder's
 * owner and mode show that no other user can reach it.
 */
#include "foundation/install_lock.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

#include "foundation/file_utils.h"

namespace {

// stat follows a symbolic link, so the owner and mode checked are those of the folder it points
// at; 0700 passes, while 0750 fails because group bits fall inside 0077.
bool isPrivateFolder(const QString& path) {
    struct stat st;
    const QByteArray native = QFile::encodeName(path);
    return ::stat(native.constData(), &st) == 0 && S_ISDIR(st.st_mode) &&
           st.st_uid == ::geteuid() && (st.st_mode & 0077) == 0;
}

}  // namespace

const char kInstallLockName[] = "3f9c1e07b2d84a6590e1c7d35a2b4f68";

QString installLockFolder() {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && isPrivateFolder(runtime)) {
        return runtime;
    }
    return tempDir();
}

QString installLockPath() {
    const QString folder = installLockFolder();
    if (folder.isEmpty()) {
        return QString();
    }
    return QDir(folder).absoluteFilePath(QString::fromLatin1(kInstallLockName) +
                                         QStringLiteral(".lock"));
}
