#pragma once

#include <QString>
#include <QUrl>

// The rules of the update download that need no network: where the new
// installer may come from, what it is called in the Downloads folder, and the
// percent the progress shows.
namespace installer_download {

// The offered version name as part of a file name: only [0-9A-Za-z._-] is
// kept (at most 64 characters), so no name can leave the folder.
QString safeVersionName(const QString& versionName);

// The first free name in `folder`: "zov-<name>" then "zov-<name>(1)",
// "zov-<name>(2)", ... (".exe" behind each on Windows).
QString freeInstallerPath(const QString& folder, const QString& versionName);

// An installer is fetched only over https; plain http only from this machine
// (loopback), which is what tests serve.
bool allowedSource(const QUrl& url);

// received × 100 / total, capped at 99 (100 means "saved"); -1 when the total
// is not known (0 or less), which changes nothing.
int percentOf(qint64 received, qint64 total);

}  // namespace installer_download
