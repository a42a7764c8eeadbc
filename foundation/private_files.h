#pragma once

#include <QByteArray>
#include <QString>

// Files that may hold secrets (settings with the sign-in token) live in a
// folder only the user can enter and are readable only by the user.

// Creates the folder (and missing parents) and restricts it to the owner (0700).
bool ensurePrivateDir(const QString& path);

// Creates or truncates the file with mode 0600, writes all bytes, flushes them
// to the disk and closes it. False on any failure; the caller decides what to
// do with a partial file.
bool writePrivateFile(const QString& path, const QByteArray& bytes);
