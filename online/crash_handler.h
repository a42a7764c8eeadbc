#pragma once

#include <QString>

// The crash filter: handlers for SIGSEGV, SIGBUS, SIGILL, SIGFPE and SIGABRT
// that write a small dump into the dump folder and let the signal end the
// process. The dump is text: the signal, its code and address, the registers,
// the return addresses of the crashing thread and the program's code
// mappings (to place those addresses). No memory contents are written.
//
// The dump is named by the local time of the crash, "yyyyMMddhhmmss.dmp".
// The handler uses async-signal-safe calls only: the folder, the time zone
// offset and the back-trace machinery are prepared by installCrashHandler.

// Installs the handlers; call first thing in main. `programFolder` empty:
// the folder of the running executable.
void installCrashHandler(const QString& programFolder = QString());

// The dump folder: "dmps" in the program folder, or in the per-user data
// folder when the program folder cannot be written. The crash handler creates
// it (owner-only) with the first dump.
QString dumpDir();
// Where dumpDir() would be for these two folders (pure choice, no creation).
QString chooseDumpDir(const QString& programFolder, const QString& dataFolder);
