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

// The archive's directory as we allow it, checked before QuaZip reads it:
// the reader walks every length it finds there, even ones that run past the
// end of the file, so a few damaged bytes could keep it busy for seconds.
// One package needs a small directory: few entries, short extra fields.
constexpr int kMaxEntries = 256;
constexpr int kMaxDirectorySize = 1024 * 1024;
constexpr int kMaxExtraLength = 4096;
constexpr int kEndRecordSize = 22;
constexpr int kCentralHeaderSize = 46;
constexpr int kLocalHeaderSize = 30;

enum class Directory { None, Sound, Damaged };

quint32 le(const QByteArray& b, int at, int bytes) {
    quint32 v = 0;
    for (int i = bytes - 1; i >= 0; --i) {
        v = (v << 8) | uchar(b[at + i]);
    }
    return v;
}

Directory checkDirectory(const QString& zipPath) {
    QFile f(zipPath);
    if (!f.open(QIODevice::ReadOnly) || f.size() < kEndRecordSize) {
        return Directory::None;
    }
    // The end record is the last one within the largest comment's reach.
    const qint64 tailStart = qMax<qint64>(0, f.size() - (kEndRecordSize + 0xffff));
    if (!f.seek(tailStart)) {
        return Directory::None;
    }
    const QByteArray tail = f.read(f.size() - tailStart);
    const int end = tail.lastIndexOf(QByteArray("PK\x05\x06", 4));
    if (end < 0 || end + kEndRecordSize > tail.size()) {
        return Directory::None;
    }
    const qint64 endAt = tailStart + end;
    const quint32 disk = le(tail, end + 4, 2), directoryDisk = le(tail, end + 6, 2);
    const quint32 onDisk = le(tail, end + 8, 2), entries = le(tail, end + 10, 2);
    const quint32 size = le(tail, end + 12, 4), offset = le(tail, end + 16, 4);
    // One disk, no 64-bit extension (a package is below 2 GiB), and a
    // directory that ends where the end record begins.
    if (disk != 0 || directoryDisk != 0 || onDisk != entries || entries > kMaxEntries ||
        size > quint32(kMaxDirectorySize) || qint64(offset) + size > endAt) {
        return Directory::Damaged;
    }
    if (!f.seek(offset)) {
        return Directory::Damaged;
    }
    const QByteArray dir = f.read(size);
    if (dir.size() != int(size)) {
        return Directory::Damaged;
    }
    int at = 0;
    for (quint32 i = 0; i < entries; ++i) {
        if (at + kCentralHeaderSize > dir.size() || dir.mid(at, 4) != QByteArray("PK\x01\x02", 4)) {
            return Directory::Damaged;
        }
        const int nameLength = int(le(dir, at + 28, 2));
        const int extraLength = int(le(dir, at + 30, 2));
        const int commentLength = int(le(dir, at + 32, 2));
        const quint32 packed = le(dir, at + 20, 4);
        const quint32 local = le(dir, at + 42, 4);
        if (extraLength > kMaxExtraLength ||
            at + kCentralHeaderSize + nameLength + extraLength + commentLength > dir.size() ||
            qint64(local) + kLocalHeaderSize + packed > offset) {
            return Directory::Damaged;
        }
        at += kCentralHeaderSize + nameLength + extraLength + commentLength;
    }
    return Directory::Sound;
}

// Reads up to `length` bytes of the open entry into `out`; fewer only at the
// entry's end. False on a read error.
bool readFully(QuaZipFile& in, char* out, qint64 length, qint64* got) {
    *got = 0;
    while (*got < length) {
        const qint64 n = in.read(out + *got, length - *got);
        if (n < 0) {
            return false;
        }
        if (n == 0) {
            break;
        }
        *got += n;
    }
    return true;
}

// Extracts the current entry, whose size the archive gives as `statedSize`,
// to `target`. The package header is read first and must describe a package
// of exactly that size; only then is anything written, and never more than
// the header's file size.
PackageZipResult extractCurrent(QuaZip& zip, qint64 statedSize, const QString& target) {
    PackageZipResult result;
    result.kind = PackageZipResult::Refused;
    QuaZipFile in(&zip);
    if (statedSize > kMaxZippedPackageSize || !in.open(QIODevice::ReadOnly)) {
        return result;
    }
    QByteArray head(PackageHeader::kSize, Qt::Uninitialized);
    qint64 got = 0;
    if (!readFully(in, head.data(), head.size(), &got)) {
        return result;
    }
    head.truncate(int(got));
    PackageHeader header;
    // A short entry has ended: its size is what came out.
    result.head = checkPackageHead(head, got < PackageHeader::kSize ? got : statedSize, &header);
    if (result.head != PackageHeadCheck::Sound) {
        result.kind = PackageZipResult::NotAPackage;
        return result;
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
        return result;
    }
    bool ok = out.write(head) == head.size();
    QByteArray chunk(int(kChunk), Qt::Uninitialized);
    qint64 left = header.fileSize - head.size();
    while (ok && left > 0) {
        // The archive's reader stops at the stated size; asking for no more
        // than the header's size keeps that bound ours too.
        if (!readFully(in, chunk.data(), qMin(left, kChunk), &got) || got == 0 ||
            out.write(chunk.constData(), got) != got) {
            ok = false;
            break;
        }
        left -= got;
    }
    // The whole entry has come out: closing checks its CRC.
    in.close();
    if (in.getZipError() != UNZ_OK) {
        ok = false;
    }
    if (!out.flush()) {
        ok = false;
    }
    out.close();
    if (!ok) {
        ::unlink(native.constData());
        return result;
    }
    result.kind = PackageZipResult::Extracted;
    result.path = target;
    return result;
}

}  // namespace

PackageZipResult extractZippedPackage(const QString& zipPath, const QString& folder) {
    PackageZipResult result;
    switch (checkDirectory(zipPath)) {
        case Directory::None:
            return result;
        case Directory::Damaged:
            result.kind = PackageZipResult::Refused;
            return result;
        case Directory::Sound:
            break;
    }
    QuaZip zip(zipPath);
    if (!zip.open(QuaZip::mdUnzip)) {
        result.kind = PackageZipResult::Refused;
        return result;
    }
    int files = 0;
    bool refused = false;
    int packageEntry = -1;
    qint64 packageSize = 0;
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
        packageSize = qint64(info.uncompressedSize);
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
    if (!found) {
        result.kind = PackageZipResult::Refused;
        return result;
    }
    return extractCurrent(zip, packageSize, target);
}
