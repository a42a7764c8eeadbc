/*
 * Wraps POSIX and Qt file calls for the program's temporary folders, recursive removal, whole-file
 * reads and replace-by-rename writes, folder sizes and listings. Removal works on open folder
 * descriptors: removePath and removePathUnder open a parent folder and hand it to removeAt, which
 * recurses with fstatat, openat and unlinkat and never follows a symbolic link. The writers go
 * through replaceFile, which fills a ReplaceFile temporary and commits it only after the writer
 * lambda has succeeded. The recursive walks share kMaxDepth as their limit, and the temporary
 * paths derive from tempDir(), which is empty when the folder cannot be made private.
 */
#include "foundation/file_utils.h"

#include <dirent.h>
#include <fcntl.h>
#include <google/protobuf/message.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTextCodec>
#include <QTextStream>
#include <cerrno>
#include <climits>
#include <new>
#include <string>
#include <vector>

#include "foundation/private_files.h"
#include "foundation/replace_file.h"

namespace {

// Deeper trees are not walked: it also ends a walk that a mount loop would
// otherwise keep going.
constexpr int kMaxDepth = 256;
// Files are hashed in reads of 10240 bytes.
constexpr qint64 kMd5ChunkSize = 10240;

// An empty folder gives an empty path rather than "/name", so when tempDir() fails, every path
// built from it is empty instead of pointing at the filesystem root.
QString join(const QString& folder, const QString& name) {
    if (folder.isEmpty()) {
        return QString();
    }
    return QDir::toNativeSeparators(folder + QLatin1Char('/') + name);
}

// Removes the entry `name` of the open folder `dirFd` without following a
// symbolic link anywhere: a link is removed as a link, and folders are opened
// with O_NOFOLLOW, so a link put in place of a folder meanwhile is refused.
bool removeAt(int dirFd, const char* name, int depth) {
    struct stat st;
    // A missing entry counts as success, so an entry that is already gone is not an error.
    if (::fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
        return errno == ENOENT;
    }
    if (!S_ISDIR(st.st_mode)) {
        // Files, links and special files are unlinked directly, and a link is removed only as
        // itself.
        return ::unlinkat(dirFd, name, 0) == 0 || errno == ENOENT;
    }
    // At depth 256 the folder is left in place, and false propagates up through every level of the
    // recursion.
    if (depth >= kMaxDepth) {
        qDebug() << "remove: folder tree too deep at" << name;
        return false;
    }
    const int fd = ::openat(dirFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return false;
    }
    // Names first: removing entries while reading the folder may skip some.
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string child = entry->d_name;
        if (child != "." && child != "..") {
            names.push_back(child);
        }
    }
    bool ok = true;
    for (const std::string& child : names) {
        // ok is placed last in the expression so that every child is still tried after a failure,
        // while the overall result stays false.
        ok = removeAt(::dirfd(dir), child.c_str(), depth + 1) && ok;
    }
    ::closedir(dir);
    // The folder goes last, after its children; if any child remains, this call fails and ok
    // becomes false.
    if (::unlinkat(dirFd, name, AT_REMOVEDIR) != 0 && errno != ENOENT) {
        ok = false;
    }
    return ok;
}

// lstat reports a dangling symbolic link as existing, so such a link can still be removed.
bool existsNoFollow(const QByteArray& path) {
    struct stat st;
    return ::lstat(path.constData(), &st) == 0;
}

// Removes `name` inside `folder`. The folder itself is opened normally.
bool removeInFolder(const QString& folder, const QString& name) {
    const int dirFd =
        ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0) {
        return false;
    }
    const bool ok = removeAt(dirFd, QFile::encodeName(name).constData(), 0);
    ::close(dirFd);
    return ok;
}

bool isRealDirectory(const QString& path) {
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Writes through a temporary file and renames it over `path`. A folder
// standing at `path` is removed, but only once the new contents are safe.
template <typename Writer>
bool replaceFile(const QString& path, Writer writeContents) {
    // The temporary file is opened before anything else, so an empty path or an open failure
    // leaves nothing written.
    ReplaceFile file(path);
    if (path.isEmpty() || !file.open()) {
        qDebug() << "创建文件夹失败";
        return false;
    }
    if (!writeContents(file)) {
        return false;
    }
    // isRealDirectory uses lstat, so a symbolic link that points at a folder does not count as a
    // folder here and is not removed through removePath.
    if (isRealDirectory(path) && !removePath(path)) {
        return false;
    }
    return file.commit();
}

quint64 dirSizeAt(const QString& path, int depth) {
    const QDir dir(path);
    // Depth at kMaxDepth contributes 0 instead of failing, so a very deep tree is under-counted.
    if (!QFileInfo(path).isDir() || depth >= kMaxDepth) {
        return 0;
    }
    quint64 total = 0;
    // Without QDir::Hidden, hidden files are skipped, and NoSymLinks leaves links out of both the
    // file list and the folder list.
    const QFileInfoList files = dir.entryInfoList(QDir::Files | QDir::NoSymLinks, QDir::Unsorted);
    for (const QFileInfo& file : files) {
        total += quint64(file.size());
    }
    const QFileInfoList folders =
        dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Unsorted);
    for (const QFileInfo& folder : folders) {
        total += dirSizeAt(join(path, folder.fileName()), depth + 1);
    }
    return total;
}

void listFilesAt(const QString& path, int depth, QList<QFileInfo>* out) {
    if (depth >= kMaxDepth) {
        return;
    }
    const QDir dir(path);
    // Hidden is requested for files only; the folder list below lacks it, so hidden folders are
    // not entered.
    out->append(dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDir::Unsorted));
    const QFileInfoList folders =
        dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Unsorted);
    for (const QFileInfo& folder : folders) {
        listFilesAt(folder.absoluteFilePath(), depth + 1, out);
    }
}

}  // namespace

QString tempDir() {
#ifdef Q_OS_WIN
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::TempLocation);
    QDir().mkpath(dir);
    return QDir::toNativeSeparators(dir);
#else
    // Never the shared /tmp: a folder only this user can enter, so nobody can
    // plant files or links under the fixed names used in it.
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    // Without a cache location nothing is created, and every path derived through join becomes
    // empty.
    if (cache.isEmpty()) {
        return QString();
    }
    const QString parent = QDir(cache).absoluteFilePath(QStringLiteral("Korvanest"));
    const QString dir = parent + QStringLiteral("/tmp");
    if (!ensurePrivateDir(parent)) {
        qDebug() << "创建文件夹失败";
        return QString();
    }
    const QByteArray native = QFile::encodeName(dir);
    // EEXIST is tolerated because the lstat check below decides whether an existing entry can be
    // used.
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST) {
        qDebug() << "创建文件夹失败";
        return QString();
    }
    struct stat st;
    // lstat is used rather than stat, so a symbolic link at this name fails the S_ISDIR test
    // instead of being followed; a folder owned by another user is also refused.
    if (::lstat(native.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) {
        qDebug() << "temporary folder is not ours:" << dir;
        return QString();
    }
    // Permissions are changed only when they differ, so mode 0755 becomes 0700, and a chmod
    // failure gives an empty result.
    if ((st.st_mode & 0777) != 0700 && ::chmod(native.constData(), 0700) != 0) {
        return QString();
    }
    return dir;
#endif
}

QString paintCacheDir() {
    // If tempDir() is empty, both joins pass the emptiness through.
    return join(join(tempDir(), QStringLiteral("Cache")), QStringLiteral("PaintCache"));
}

QString exportDraftTempDir() {
    const QString dir = join(tempDir(), QStringLiteral("exportDraftTmp"));
    if (!dir.isEmpty()) {
        ensureDir(dir);
    }
    return dir;
}

QString publishCoverPath() {
    return join(tempDir(), QStringLiteral("publish_cover.jpg"));
}

QString publishDataPath() {
    return join(tempDir(), QStringLiteral("publish_data.zip"));
}

QString publishVideoPath() {
    return join(tempDir(), QStringLiteral("publish_video.mp4"));
}

void ensureDir(const QString& path) {
    // A failure is only logged; callers that need the folder must check for it again.
    if (!path.isEmpty() && !QDir(path).exists() && !QDir().mkpath(path)) {
        qDebug() << "创建文件夹失败";
    }
}

bool ensureFile(const QString& path, bool removeFirst) {
    if (path.isEmpty()) {
        return false;
    }
    if (removeFirst) {
        // The result of removePath is ignored, and the existence check at the end decides the
        // outcome.
        removePath(path);
    }
    ensureDir(QFileInfo(path).absolutePath());
    if (!QFileInfo::exists(path)) {
        QFile file(path);
        if (file.open(QIODevice::WriteOnly)) {
            file.close();
        }
    }
    // This is also true when a folder, not a file, already stands at the path and removeFirst is
    // false, since QFileInfo::exists accepts folders.
    return QFileInfo::exists(path);
}

bool removePath(const QString& path) {
    if (path.isEmpty()) {
        return false;
    }
    // The path is made absolute and cleaned, so "/a/b/" becomes "/a/b" with the name "b"; "/"
    // cleans to an empty file name and is refused.
    const QString clean = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    const QFileInfo info(clean);
    if (info.fileName().isEmpty() || !existsNoFollow(QFile::encodeName(clean))) {
        return false;
    }
    return removeInFolder(info.absolutePath(), info.fileName());
}

bool removePathUnder(const QString& root, const QString& path) {
    if (root.isEmpty() || path.isEmpty() || QDir::isRelativePath(root) ||
        QDir::isRelativePath(path)) {
        qDebug() << "guarded remove refused:" << path << "root" << root;
        return false;
    }
    // canonicalFilePath is empty when the root does not exist, and the check below refuses that
    // case.
    const QString canonicalRoot = QFileInfo(root).canonicalFilePath();
    const QFileInfo target(QDir::cleanPath(path));
    const QString name = target.fileName();
    // The folders leading to the target are resolved; the target itself is not.
    const QString canonicalParent = QFileInfo(target.absolutePath()).canonicalFilePath();
    if (canonicalRoot.isEmpty() || canonicalParent.isEmpty() || name.isEmpty() ||
        name == QLatin1String(".") || name == QLatin1String("..")) {
        qDebug() << "guarded remove refused:" << path << "root" << root;
        return false;
    }
    // The trailing slash stops a sibling such as /data/rootx from matching the root /data/root,
    // and it also excludes the root itself, whose resolved path lacks the slash.
    const QString rootPrefix =
        canonicalRoot.endsWith(QLatin1Char('/')) ? canonicalRoot : canonicalRoot + QLatin1Char('/');
    const QString resolved = canonicalParent == QLatin1String("/")
                                 ? QLatin1Char('/') + name
                                 : canonicalParent + QLatin1Char('/') + name;
    if (!resolved.startsWith(rootPrefix)) {
        qDebug() << "guarded remove refused:" << path << "is not under" << root;
        return false;
    }
    // Walk down from the root one folder at a time without following links,
    // so a folder swapped for a link after the check above is refused too.
    const QStringList steps = resolved.mid(rootPrefix.size()).split(QLatin1Char('/'));
    int fd = ::open(QFile::encodeName(canonicalRoot).constData(),
                    O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    // Each folder descriptor is closed after the next one has been opened from it; a failed openat
    // leaves fd negative and ends the loop.
    for (int i = 0; fd >= 0 && i + 1 < steps.size(); ++i) {
        const int next = ::openat(fd, QFile::encodeName(steps.at(i)).constData(),
                                  O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        ::close(fd);
        fd = next;
    }
    if (fd < 0) {
        qDebug() << "guarded remove refused:" << path << "changed on the way";
        return false;
    }
    const QByteArray last = QFile::encodeName(name);
    struct stat st;
    bool ok = false;
    // A target that is already gone leaves ok false, unlike removeAt, which treats a vanished
    // entry as success.
    if (::fstatat(fd, last.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        ok = removeAt(fd, last.constData(), 0);
    }
    ::close(fd);
    return ok;
}

void syncFolder(const QString& path) {
    // An open or fsync failure is not reported to the caller.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

quint64 dirSize(const QString& path) {
    return dirSizeAt(path, 0);
}

QList<QFileInfo> listFilesRecursive(const QString& path) {
    QList<QFileInfo> files;
    if (QFileInfo(path).isDir()) {
        listFilesAt(path, 0, &files);
    }
    return files;
}

QString fileMd5Hex(const QString& path) {
    // Reading stops at the size taken before the file was opened, so bytes appended meanwhile are
    // not hashed, and a short read ends the loop with only the bytes read so far hashed.
    const qint64 expected = QFileInfo(path).size();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return QString();
    }
    QCryptographicHash md5(QCryptographicHash::Md5);
    QByteArray chunk;
    qint64 done = 0;
    while (done < expected) {
        chunk = file.read(qMin(kMd5ChunkSize, expected - done));
        if (chunk.isEmpty()) {
            break;
        }
        md5.addData(chunk);
        done += chunk.size();
    }
    return QString::fromLatin1(md5.result().toHex().toUpper());
}

bool writeTextFile(const QString& path, const QString& text) {
    QString contents = text;
    // Text after the first NUL is dropped before the Windows line-end conversion and the UTF-8
    // encoding.
    const int nul = contents.indexOf(QChar(0));
    if (nul >= 0) {
        contents.truncate(nul);
    }
#ifdef Q_OS_WIN
    contents.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
#endif
    const QByteArray bytes = contents.toUtf8();
    return replaceFile(
        path, [&](ReplaceFile& file) { return file.write(bytes.constData(), bytes.size()); });
}

bool writeRawFile(const QString& path, const char* data, int length) {
    // A null data pointer is accepted only with length 0.
    if (length < 0 || (length > 0 && !data)) {
        return false;
    }
    return replaceFile(path, [&](ReplaceFile& file) { return file.write(data, length); });
}

quint64 writeBytesToFile(const QString& path, const char* data, quint32 length, bool skip) {
    // Lengths above INT_MAX are refused because writeRawFile takes an int.
    if (skip || length > quint32(INT_MAX)) {
        return 0;
    }
    return writeRawFile(path, data, int(length)) ? length : 0;
}

bool writeMessageToFile(const QString& path, const google::protobuf::Message* message) {
    if (!message || path.isEmpty()) {
        return false;
    }
    // Unlike the other writers, this one creates the parent folder first.
    ensureDir(QFileInfo(path).absolutePath());
    return replaceFile(path, [&](ReplaceFile& file) {
        // The record is serialized straight into the temporary file's descriptor; on failure
        // file.fail() is called and false ends replaceFile before any commit.
        if (!message->SerializeToFileDescriptor(file.handle())) {
            qDebug() << "record not written:" << path;
            file.fail();
            return false;
        }
        return true;
    });
}

char* readRawFile(const QString& path, int* size) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qDebug() << "读取文件夹失败";
        return nullptr;
    }
    const qint64 length = file.size();
    // The limit matches the int that the size out-parameter can hold.
    if (length < 0 || length > qint64(INT_MAX)) {
        qDebug() << "file too large to read whole:" << path;
        return nullptr;
    }
    // nothrow new returns null instead of throwing when the file does not fit in memory.
    char* buffer = new (std::nothrow) char[size_t(length)];
    if (!buffer) {
        qDebug() << "no memory to read" << path;
        return nullptr;
    }
    qint64 done = 0;
    // read may return fewer bytes than requested, so the loop continues; 0 or -1 before the full
    // length means the file shrank or the read failed, and the buffer is freed.
    while (done < length) {
        const qint64 n = file.read(buffer + done, length - done);
        if (n <= 0) {
            qDebug() << "file read short:" << path;
            delete[] buffer;
            return nullptr;
        }
        done += n;
    }
    // size is written only on success, after the whole buffer has been filled.
    if (size) {
        *size = int(length);
    }
    return buffer;
}

char* readBytesFromFile(const QString& path, int* size, bool skip) {
    return skip ? nullptr : readRawFile(path, size);
}

QString readTextFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        return QString();
    }
    QTextStream stream(&file);
    stream.setCodec(QTextCodec::codecForLocale());
    stream.setAutoDetectUnicode(true);
    return stream.readAll();
}
