/*
 * Finds a ZIP payload appended to the installer's own file and unpacks it into an install folder.
 * FindPayload locates the archive behind a repeated marker in the memory-mapped file. ArchiveView
 * lets the ZIP reader work on those mapped bytes without a copy, and readEntries lists the
 * entries, whose names refusedEntryName and the link flag screen. InstallThread::extract checks
 * every entry before writing any, then walks the archive a second time in the same order, calling
 * writeEntry for each entry and reporting progress, failure or completion through signals. Each
 * file goes through QSaveFile into a folder whose canonical path must stay inside the install
 * folder.
 */
#include "setup/payload.h"

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipfileinfo.h>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <climits>
#include <cstring>

const char kInstallManifestName[] = "install.manifest";

namespace {

// The size of the buffer that writeEntry reads and writes in each step.
constexpr qint64 kBlock = 16 * 1024;

// An unset errno becomes -1, so a failure never reports code 0.
int lastErrno() {
    return errno != 0 ? errno : -1;
}

// Comparing against root plus '/' keeps "/opt/app2" from counting as inside "/opt/app".
bool isWithin(const QString& path, const QString& root) {
    return path == root || path.startsWith(root + QLatin1Char('/'));
}

// The archive bytes as a read-only device, without a copy.
struct ArchiveView {
    // The members are declared in this order because each is built on the one before. fromRawData
    // refers to the caller's bytes, so those bytes must stay valid for the whole life of the view.
    // int(length) relies on callers having refused lengths above INT_MAX.
    QByteArray bytes;
    QBuffer buffer;
    QuaZip zip;
    ArchiveView(const uchar* data, quint64 length)
        : bytes(QByteArray::fromRawData(reinterpret_cast<const char*>(data), int(length))),
          buffer(&bytes),
          zip(&buffer) {
        zip.setFileNameCodec("UTF-8");
    }
};

bool readEntries(QuaZip& zip, QList<PayloadEntry>* entries, QString* error) {
    entries->clear();
    // goToNextFile returns false both at the end of the list and on an error; the check after the
    // loop tells the two apart.
    for (bool more = zip.goToFirstFile(); more; more = zip.goToNextFile()) {
        QuaZipFileInfo64 info;
        if (!zip.getCurrentFileInfo(&info)) {
            *error = QStringLiteral("damaged central directory");
            return false;
        }
        PayloadEntry entry;
        entry.name = info.name;
        entry.folder = info.name.endsWith(QLatin1Char('/'));
        entry.link = info.isSymbolicLink();
        if ((info.versionCreated >> 8) == 3) {  // made on Unix: a mode in the high half
            entry.unixMode = info.externalAttr >> 16;
        }
        entries->append(entry);
    }
    if (zip.getZipError() != UNZ_OK && zip.getZipError() != UNZ_END_OF_LIST_OF_FILE) {
        *error = QStringLiteral("damaged central directory (%1)").arg(zip.getZipError());
        return false;
    }
    return true;
}

// An archive without entries is nothing but its end record (the ZIP reader
// refuses to open one).
bool isEmptyArchive(const uchar* data, quint64 length) {
    // 22 bytes is the size of an end record with no comment. Bytes 10 and 11 hold its total entry
    // count, which must be zero.
    static const uchar kEnd[4] = {'P', 'K', 5, 6};
    return length == 22 && std::memcmp(data, kEnd, 4) == 0 && data[10] == 0 && data[11] == 0;
}

}  // namespace

// Repeats the four-byte piece until there are at least kPayloadMarkerSize bytes; FindPayload
// compares only the first kPayloadMarkerSize of them.
QByteArray payloadMarker() {
    QByteArray marker;
    marker.reserve(kPayloadMarkerSize);
    const char piece[4] = {'z', 'o', 'v', '\0'};
    while (marker.size() < kPayloadMarkerSize) {
        marker.append(piece, 4);
    }
    return marker;
}

// Scans from kPayloadScanStart in whole steps of the marker's size, so the marker is found only at
// a multiple of its size past the scan start. Returns the first byte after the marker and, in
// remaining, how many bytes follow it. A marker with nothing after it is not found, because the
// loop needs more than one marker's worth of bytes left.
const uchar* FindPayload(const uchar* base, quint64 length, quint64* remaining) {
    if (!base || length <= kPayloadScanStart) {
        return nullptr;
    }
    const QByteArray marker = payloadMarker();
    quint64 left = length - kPayloadScanStart;
    const uchar* at = base + kPayloadScanStart;
    while (left > quint64(kPayloadMarkerSize)) {
        const bool equal = std::memcmp(at, marker.constData(), kPayloadMarkerSize) == 0;
        left -= kPayloadMarkerSize;
        at += kPayloadMarkerSize;
        if (equal) {
            if (remaining) {
                *remaining = left;
            }
            return at;
        }
    }
    return nullptr;
}

// Returns an empty string for an acceptable name, otherwise the reason for refusing it. One
// trailing '/' is allowed for folder entries. "a//b" and "a/../b" are refused for their empty or
// ".." part.
QString refusedEntryName(const QString& name) {
    if (name.isEmpty()) {
        return QStringLiteral("an empty name");
    }
    if (name.startsWith(QLatin1Char('/'))) {
        return QStringLiteral("an absolute name");
    }
    if (name.contains(QLatin1Char('\\'))) {
        return QStringLiteral("a backslash");
    }
    if (name.contains(QChar(0))) {
        return QStringLiteral("a NUL character");
    }
    QString body = name;
    if (body.endsWith(QLatin1Char('/'))) {
        body.chop(1);
    }
    const QStringList parts = body.split(QLatin1Char('/'));
    for (const QString& part : parts) {
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String("..")) {
            return QStringLiteral("an empty, \".\" or \"..\" component");
        }
    }
    return QString();
}

bool listPayloadArchive(const uchar* data, quint64 length, QList<PayloadEntry>* entries,
                        QString* error) {
    // The INT_MAX bound is needed because ArchiveView narrows the length to int.
    if (!data || length == 0 || length > quint64(INT_MAX)) {
        *error = QStringLiteral("no archive");
        return false;
    }
    entries->clear();
    // This case is handled here because the reader refuses to open such an archive, though it is a
    // valid payload with no entries.
    if (isEmptyArchive(data, length)) {
        return true;
    }
    ArchiveView view(data, length);
    if (!view.zip.open(QuaZip::mdUnzip)) {
        *error = QStringLiteral("not a ZIP archive (%1)").arg(view.zip.getZipError());
        return false;
    }
    const bool ok = readEntries(view.zip, entries, error);
    view.zip.close();
    return ok;
}

// Creates each prefix that ends before a '/', starting the search at index 1 so a leading '/'
// gives no empty prefix. The part after the last '/' is not created: "a/b/c" creates "a" and
// "a/b", and a path without '/' creates nothing.
void CreateDirectoryChain(const QString& path) {
    if (path.isEmpty() || !path.contains(QLatin1Char('/'))) {
        return;
    }
    for (int at = path.indexOf(QLatin1Char('/'), 1); at > 0;
         at = path.indexOf(QLatin1Char('/'), at + 1)) {
        const QString part = path.left(at);
        if (!QFileInfo::exists(part)) {
            QDir().mkdir(part);
        }
    }
}

InstallThread::InstallThread(const QString& installerPath, const QString& installFolder,
                             QObject* parent)
    : QThread(parent), installerPath_(installerPath), installFolder_(installFolder) {}

void InstallThread::extract() {
    written_.clear();
    // file is declared before zipView, so it is destroyed after it, and the mapping, which QFile
    // removes when it closes, stays valid while the reader uses it.
    QFile file(installerPath_);
    // errno is cleared so that a code left by an earlier call is not reported for this failure.
    errno = 0;
    if (!file.open(QIODevice::ReadOnly)) {
        Q_EMIT failed(lastErrno(), QStringLiteral("cannot open ") + installerPath_);
        return;
    }
    const qint64 size = file.size();
    errno = 0;
    // An empty installer is never mapped, so it fails here as "cannot map".
    const uchar* view = size > 0 ? file.map(0, size) : nullptr;
    if (!view) {
        Q_EMIT failed(lastErrno(), QStringLiteral("cannot map ") + installerPath_);
        return;
    }
    quint64 remaining = 0;
    const uchar* archive = FindPayload(view, quint64(size), &remaining);
    // remaining must fit in an int for ArchiveView.
    if (!archive || remaining > quint64(INT_MAX)) {
        Q_EMIT failed(-1, QStringLiteral("the installer holds no payload"));
        return;
    }
    // An empty payload counts as a successful install with nothing written.
    if (isEmptyArchive(archive, remaining)) {
        Q_EMIT done();
        return;
    }
    ArchiveView zipView(archive, remaining);
    if (!zipView.zip.open(QuaZip::mdUnzip)) {
        Q_EMIT failed(-1, QStringLiteral("the payload is not a ZIP archive"));
        return;
    }
    QList<PayloadEntry> entries;
    QString error;
    if (!readEntries(zipView.zip, &entries, &error)) {
        Q_EMIT failed(-1, error);
        return;
    }
    // Every name is checked before anything is written: a damaged or hostile
    // archive leaves the install folder as it was.
    for (const PayloadEntry& entry : entries) {
        const QString why = entry.link ? QStringLiteral("a link") : refusedEntryName(entry.name);
        if (!why.isEmpty()) {
            Q_EMIT failed(-1, QStringLiteral("refused entry \"%1\": %2").arg(entry.name, why));
            return;
        }
    }
    errno = 0;
    // The install folder must already exist, since canonicalFilePath is empty for a missing path.
    // writeEntry compares resolved folders against this canonical root.
    const QString root = QFileInfo(installFolder_).canonicalFilePath();
    if (root.isEmpty() || !QFileInfo(root).isDir()) {
        Q_EMIT failed(errno != 0 ? errno : ENOENT,
                      QStringLiteral("no install folder ") + installFolder_);
        return;
    }

    const int count = entries.size();
    if (count > 0) {
        Q_EMIT rangeChanged(0, count);
    }
    int index = 0;
    // This is a second pass over the same central directory, so entries.at(index) describes the
    // entry the reader is on. index stops at count even if the reader would go on.
    for (bool more = zipView.zip.goToFirstFile(); more && index < count;
         more = zipView.zip.goToNextFile(), ++index) {
        if (isInterruptionRequested()) {
            Q_EMIT failed(ECANCELED, QStringLiteral("cancelled"));
            return;
        }
        // stepped(index) is sent before each entry is written, and stepped(count) after the last
        // one, inside the range that rangeChanged announced.
        Q_EMIT stepped(index);
        int code = -1;
        QString detail;
        if (!writeEntry(&zipView.zip, entries.at(index), root, &code, &detail)) {
            Q_EMIT failed(code, detail);
            return;
        }
        // written_ lists the names written so far, in archive order, and is cleared at the start
        // of each extract.
        written_ << entries.at(index).name;
    }
    // If the second pass yields fewer entries than the first, extract reports a failure, not done.
    if (index != count) {
        Q_EMIT failed(-1, QStringLiteral("the archive ended early"));
        return;
    }
    if (count > 0) {
        Q_EMIT stepped(count);
    }
    zipView.zip.close();
    Q_EMIT done();
}

bool InstallThread::writeEntry(const void* archive, const PayloadEntry& entry, const QString& root,
                               int* code, QString* detail) {
    QuaZip* zip = const_cast<QuaZip*>(static_cast<const QuaZip*>(archive));
    QString relative = entry.name;
    if (entry.folder) {
        relative.chop(1);
    }
    const QString target = root + QLatin1Char('/') + relative;
    // For a file entry the folder is its parent. For a folder entry it is the target itself, which
    // is created and checked, and then the entry is finished.
    const QString folder = entry.folder ? target : QFileInfo(target).absolutePath();
    errno = 0;
    if (!QDir().mkpath(folder)) {
        *code = lastErrno();
        *detail = QStringLiteral("cannot create ") + folder;
        return false;
    }
    // A link already in the install folder must not carry a write outside it.
    if (!isWithin(QFileInfo(folder).canonicalFilePath(), root)) {
        *code = -1;
        *detail = QStringLiteral("%1 leads outside the install folder").arg(folder);
        return false;
    }
    if (entry.folder) {
        return true;
    }

    const QByteArray nativeTarget = QFile::encodeName(target);
    struct stat st;
    // A regular file at the target is left for QSaveFile to replace. When lstat fails, because
    // nothing is there, nothing needs doing.
    if (::lstat(nativeTarget.constData(), &st) == 0) {
        if (S_ISLNK(st.st_mode)) {
            // Replace the link itself; never write through it.
            ::unlink(nativeTarget.constData());
        } else if (S_ISDIR(st.st_mode)) {
            *code = EISDIR;
            *detail = target + QStringLiteral(" is a folder");
            return false;
        }
    }

    QuaZipFile in(zip);
    if (!in.open(QIODevice::ReadOnly)) {
        *code = -1;
        *detail = QStringLiteral("cannot read entry ") + entry.name;
        return false;
    }
    QSaveFile out(target);
    // Without the fallback, QSaveFile refuses to write in place when it cannot create a temporary
    // file, so a failed entry never leaves a half-written target.
    out.setDirectWriteFallback(false);
    errno = 0;
    if (!out.open(QIODevice::WriteOnly)) {
        *code = lastErrno();
        *detail = QStringLiteral("cannot create ") + target;
        return false;
    }
    // Copies in kBlock pieces: a read of 0 ends the entry, and a negative result is a
    // decompression error.
    QByteArray block(int(kBlock), Qt::Uninitialized);
    for (;;) {
        const qint64 got = in.read(block.data(), kBlock);
        if (got < 0) {
            *code = -1;
            *detail = QStringLiteral("cannot inflate ") + entry.name;
            // cancelWriting discards the temporary file, so any earlier target stays as it was.
            out.cancelWriting();
            return false;
        }
        if (got == 0) {
            break;
        }
        errno = 0;
        if (out.write(block.constData(), got) != got) {
            *code = lastErrno();
            *detail = QStringLiteral("cannot write ") + target;
            out.cancelWriting();
            return false;
        }
    }
    in.close();
    // Closing the entry is where the reader reports damage that shows only once all of it has been
    // read, so the file is committed only after this check.
    if (in.getZipError() != UNZ_OK) {
        *code = -1;
        *detail = QStringLiteral("damaged entry ") + entry.name;
        out.cancelWriting();
        return false;
    }
    errno = 0;
    if (!out.commit()) {
        *code = lastErrno();
        *detail = QStringLiteral("cannot write ") + target;
        return false;
    }
    // Read, write and execute bits only; a default for archives without them.
    const mode_t mode = entry.unixMode & 0777 ? mode_t(entry.unixMode & 0755) : mode_t(0644);
    ::chmod(nativeTarget.constData(), mode);
    return true;
}
