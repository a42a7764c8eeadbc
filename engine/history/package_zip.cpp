#include "engine/history/package_zip.h"

#include <fcntl.h>
#include <unistd.h>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipfileinfo.h>
#include <QDebug>
#include <QFile>

#include "engine/protobuf/record_validators.h"

namespace {

constexpr qint64 kChunk = 256 * 1024;

// Entry names are relative: the package-entry rule applies to them with a
// leading slash. A folder entry ends with "/".
bool isSafeEntryName(QString name, bool* isFolder) {
    *isFolder = name.endsWith(QLatin1Char('/'));
    if (*isFolder) {
        name.chop(1);
    }
    return validators::isSafePackageEntryPath(QLatin1Char('/') + name);
}

bool extractCurrent(QuaZip& zip, const QString& target) {
    QuaZipFile in(&zip);
    if (!in.open(QIODevice::ReadOnly)) {
        return false;
    }
    const QByteArray native = QFile::encodeName(target);
    ::unlink(native.constData());
    const int fd =
        ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    QFile out;
    if (fd < 0 || !out.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        if (fd >= 0) {
            ::close(fd);
        }
        return false;
    }
    QByteArray chunk(int(kChunk), Qt::Uninitialized);
    qint64 total = 0;
    bool ok = true;
    for (;;) {
        const qint64 n = in.read(chunk.data(), chunk.size());
        if (n < 0) {
            ok = false;
            break;
        }
        if (n == 0) {
            break;
        }
        total += n;
        // The stored size may lie; count what really comes out.
        if (total > kMaxZippedPackageSize || out.write(chunk.constData(), n) != n) {
            ok = false;
            break;
        }
    }
    in.close();
    // A damaged entry shows as a CRC error when it is closed.
    if (in.getZipError() != UNZ_OK) {
        ok = false;
    }
    if (!out.flush()) {
        ok = false;
    }
    out.close();
    if (!ok) {
        ::unlink(native.constData());
    }
    return ok;
}

}  // namespace

PackageZipResult extractZippedPackage(const QString& zipPath, const QString& folder) {
    PackageZipResult result;
    QuaZip zip(zipPath);
    if (!zip.open(QuaZip::mdUnzip)) {
        return result;
    }
    int files = 0;
    bool refused = false;
    int packageEntry = -1;
    int position = 0;
    for (bool more = zip.goToFirstFile(); more; more = zip.goToNextFile(), ++position) {
        QuaZipFileInfo64 info;
        if (!zip.getCurrentFileInfo(&info)) {
            refused = true;
            break;
        }
        bool isFolder = false;
        // A link entry, however its maker marked it: the Unix mode in the high
        // half of the external attributes.
        const bool link = info.isSymbolicLink() || ((info.externalAttr >> 16) & 0170000) == 0120000;
        if (!isSafeEntryName(info.name, &isFolder) || link) {
            qDebug() << "archive entry refused:" << info.name;
            refused = true;
            break;
        }
        if (isFolder) {
            continue;
        }
        ++files;
        if (info.uncompressedSize > quint64(kMaxZippedPackageSize)) {
            refused = true;
            break;
        }
        packageEntry = position;
    }
    if (!refused && zip.getZipError() != UNZ_OK) {
        refused = true;
    }
    if (refused) {
        result.kind = PackageZipResult::Refused;
        return result;
    }
    if (files == 0) {
        return result;
    }
    if (files > 1) {
        result.kind = PackageZipResult::SeveralFiles;
        return result;
    }
    const QString target = folder + QStringLiteral("/document.zov");
    // Back to the entry by its position, never by its stored name.
    bool found = zip.goToFirstFile();
    for (int i = 0; found && i < packageEntry; ++i) {
        found = zip.goToNextFile();
    }
    if (!found || !extractCurrent(zip, target)) {
        result.kind = PackageZipResult::Refused;
        return result;
    }
    result.kind = PackageZipResult::Extracted;
    result.path = target;
    return result;
}
