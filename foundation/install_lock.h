#pragma once

#include <QString>

// The lock that the running program, the installer and the uninstaller share:
// while one of them holds it, the others do not start their work. It is a
// lock file (QLockFile) that records its holder's process id, so a holder that
// was killed does not keep it.

// The shared name (32 lower-case hexadecimal digits).
extern const char kInstallLockName[];

// "$XDG_RUNTIME_DIR" when it is a folder only this user can enter, else the
// private temporary folder; empty when neither is usable.
QString installLockFolder();

// installLockFolder()/<name>.lock; empty without a folder.
QString installLockPath();
