/*
 * Imports a document package into a draft. importPackage takes the file as a package when its head
 * carries the magic; otherwise it tries the older ZIP form, unpacked into the scratch folder.
 * importFile then checks header and index, asks the installed DocumentDraftMatcher for the data
 * folder, writes the draft's info record and copies each member's byte range there. Members are
 * created through folder descriptors with O_NOFOLLOW and O_EXCL, so no link in the data folder is
 * followed. loadDraftData instead reopens an existing data folder from its info record.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>

#include "engine/history/document_draft_matcher.h"
#include "engine/history/draft_data.h"
#include "engine/history/draft_leftovers.h"
#include "engine/history/draft_package.h"
#include "engine/history/package_header.h"
#include "engine/history/package_zip.h"
#include "engine/protobuf/ExportDraftInfoModel.pb.h"
#include "engine/protobuf/record_validators.h"
#include "foundation/file_utils.h"

namespace {

// One copy buffer of this size serves every member of an import.
constexpr qint64 kChunk = 256 * 1024;
// Caps the index's member count before any member is examined.
constexpr int kMaxEntries = 100000;

QString msgSeveralDrafts() {
    return QStringLiteral("暂不支持包含多个草稿的文件");
}
QString msgFormat1() {
    return QStringLiteral("错误的文件格式1");
}
QString msgFormat2() {
    return QStringLiteral("错误的文件格式2");
}
QString msgVersion() {
    return QStringLiteral("版本错误，请升级墨图岛版本后再试");
}
QString msgDamaged1() {
    return QStringLiteral("损坏的文件1");
}
QString msgDamaged2() {
    return QStringLiteral("损坏的文件2");
}
QString msgDamaged3() {
    return QStringLiteral("损坏的文件3");
}

// Maps each head verdict to its fixed user message; Sound gives an empty string, and WrongSize
// shares its message with a refused ZIP entry.
QString headMessage(PackageHeadCheck check) {
    switch (check) {
        case PackageHeadCheck::Sound:
            break;
        case PackageHeadCheck::TooShort:
            return msgFormat1();
        case PackageHeadCheck::NoMagic:
            return msgFormat2();
        case PackageHeadCheck::NewerVersion:
            return msgVersion();
        case PackageHeadCheck::WrongSize:
            return msgDamaged1();
        case PackageHeadCheck::IndexOutside:
            return msgDamaged3();
    }
    return QString();
}

// An index entry's path: "/" and safe names joined by "/", already in clean
// form, and none of the data folder's own records (the import writes "info").
bool isAcceptedEntryPath(const QString& path) {
    // Refuses any path that cleanPath would change, such as one with ".", "..", doubled or
    // trailing slashes.
    if (!validators::isSafePackageEntryPath(path) || QDir::cleanPath(path) != path) {
        return false;
    }
    // The reserved names are refused only at the top level; "/sub/info" is accepted.
    return path != QLatin1String("/info") && path != QLatin1String("/tmp_info");
}

// Checks the open package; on success `index` holds its index record. Every
// refusal names the designed message; nothing is written here.
bool checkPackage(QFile& file, ExportDraftInfo* index, QString& error) {
    const qint64 size = file.size();
    PackageHeader header;
    // Reads from the start, right after open; a file shorter than kSize gives a short head, which
    // checkPackageHead reports as TooShort.
    const PackageHeadCheck head = checkPackageHead(file.read(PackageHeader::kSize), size, &header);
    if (head != PackageHeadCheck::Sound) {
        error = headMessage(head);
        return false;
    }
    QByteArray bytes;
    // A failed seek leaves bytes empty, so the length test below fails and the index is cleared.
    if (file.seek(header.indexOffset)) {
        bytes = file.read(header.indexLength);
    }
    // A record that does not parse is judged by what it then lacks.
    if (bytes.size() != header.indexLength ||
        !index->ParseFromArray(bytes.constData(), bytes.size())) {
        // A cleared index has an empty folder name, so it is refused below with the same message
        // as a bad entry.
        index->Clear();
    }
    const QString folderName = QString::fromStdString(index->foldername());
    // The member count is bounded before the per-entry loop walks them.
    if (folderName.isEmpty() || !validators::isSafeId(folderName) ||
        index->draftfileinfo_size() > kMaxEntries) {
        error = msgDamaged2();
        return false;
    }
    // Every member's bytes lie between the header and the index.
    for (const DraftFileInfo& entry : index->draftfileinfo()) {
        const qint64 begin = entry.beginbyteindex();
        const qint64 length = entry.bytelength();
        if (!isAcceptedEntryPath(QString::fromStdString(entry.filepath())) ||
            begin < PackageHeader::kSize || length < 0 || begin > header.indexOffset - length) {
            qDebug() << "package entry refused:" << QString::fromStdString(entry.filepath());
            error = msgDamaged2();
            return false;
        }
    }
    return true;
}

// Opens the folder reached by the names `parts` below the open folder `root`,
// making missing folders and following no link on the way: a link or a file
// where a folder should be ends the walk. -1 on failure.
int openFolderBelow(int root, const QStringList& parts) {
    // Works on a duplicate, so closing each level's descriptor never closes the caller's root.
    int fd = ::dup(root);
    for (const QString& part : parts) {
        // A failed openat leaves fd at -1, so the walk stops and returns -1.
        if (fd < 0) {
            break;
        }
        const QByteArray name = QFile::encodeName(part);
        // EEXIST also covers an existing file or link; the openat below then fails on those,
        // because of O_DIRECTORY and O_NOFOLLOW.
        if (::mkdirat(fd, name.constData(), 0777) != 0 && errno != EEXIST) {
            ::close(fd);
            return -1;
        }
        // Each level is opened from the previous one and the parent is closed at once, so only one
        // extra descriptor is held at a time.
        const int next =
            ::openat(fd, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        ::close(fd);
        fd = next;
    }
    return fd;
}

// Writes one member below the data folder. Whatever is at the destination
// (a link or a folder included) is removed first and never written through.
void writeMember(QFile& package, int dataFd, const QString& dataFolder, const DraftFileInfo& entry,
                 QByteArray& chunk) {
    const QString entryPath = QString::fromStdString(entry.filepath());
    // mid(1) drops the leading "/"; the last part is the file name and the rest are folders, e.g.
    // "/a/b/c.png" gives folders a and b and name c.png.
    QStringList parts = entryPath.mid(1).split(QLatin1Char('/'));
    const QByteArray name = QFile::encodeName(parts.takeLast());
    const int folder = openFolderBelow(dataFd, parts);
    if (folder < 0) {
        qDebug() << "package member skipped, no folder for" << entryPath;
        return;
    }
    struct stat st;
    // AT_SYMLINK_NOFOLLOW makes a link be seen as itself, not as its target.
    if (::fstatat(folder, name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        // A folder in the way goes to removePathUnder by its full path; any other entry, a link
        // included, is unlinked relative to the opened folder.
        if (S_ISDIR(st.st_mode)) {
            removePathUnder(dataFolder, dataFolder + entryPath);
        } else {
            ::unlinkat(folder, name.constData(), 0);
        }
    }
    // O_EXCL with O_NOFOLLOW fails if anything is at the name again, so the write never goes
    // through a link; a failure skips the member.
    const int fd = ::openat(folder, name.constData(),
                            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    ::close(folder);
    QFile out;
    // Once open succeeds, AutoCloseHandle lets the QFile close fd; on failure fd is closed by
    // hand.
    if (fd < 0 || !out.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        if (fd >= 0) {
            ::close(fd);
        }
        qDebug() << "package member skipped, cannot create" << entryPath;
        return;
    }
    // A short or failed read ends the copy, leaving a truncated member and reporting no error; a
    // length of 0 leaves an empty file.
    qint64 left = entry.bytelength();
    if (left > 0 && package.seek(entry.beginbyteindex())) {
        while (left > 0) {
            const qint64 n = package.read(chunk.data(), qMin(left, qint64(chunk.size())));
            if (n <= 0 || out.write(chunk.constData(), n) != n) {
                break;
            }
            left -= n;
        }
    }
}

std::unique_ptr<DraftData> importFile(const QString& file, const QString& documentPath,
                                      const QString& parentFolderId, QString& error) {
    QFile package(file);
    // A non-regular file, or one that cannot be opened, fails without setting error.
    if (!QFileInfo(file).isFile() || !package.open(QIODevice::ReadOnly)) {
        return nullptr;
    }
    ExportDraftInfo index;
    if (!checkPackage(package, &index, error)) {
        return nullptr;
    }
    // The data folder comes from the matcher, keyed by the index's save key and the document path;
    // without a matcher nothing is written.
    DocumentDraftMatcher* matcher = DocumentDraftMatcher::instance();
    if (!matcher) {
        qDebug() << "no draft matcher installed; document not imported";
        return nullptr;
    }
    const QString dataFolder = QDir::cleanPath(
        matcher->matchDraftForFile(QString::fromStdString(index.savekey()), documentPath));
    // Only a nonempty absolute path is accepted, so members never land relative to the working
    // directory.
    if (dataFolder.isEmpty() || QDir::isRelativePath(dataFolder)) {
        return nullptr;
    }
    ensureDir(dataFolder);
    std::unique_ptr<DraftData> draft =
        DraftData::create(nullptr, QString::fromStdString(index.foldername()));
    // The info record is written before any member, with the caller's parent folder id in place of
    // the index's.
    draft->copyInfoFrom(index);
    draft->setDataPath(dataFolder);
    draft->info()->set_parentfolderid(parentFolderId.toStdString());
    writeMessageToFile(draft->infoPath(), draft->info());

    // If the data folder cannot be opened, the draft is still returned, with its info but no
    // members.
    const int dataFd =
        ::open(QFile::encodeName(dataFolder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dataFd >= 0) {
        QByteArray chunk(int(kChunk), Qt::Uninitialized);
        for (const DraftFileInfo& entry : index.draftfileinfo()) {
            writeMember(package, dataFd, dataFolder, entry, chunk);
        }
        ::close(dataFd);
    }
    return draft;
}

}  // namespace

std::vector<std::unique_ptr<DraftData>> importPackage(const QString& packagePath,
                                                      const QString& extractionFolder,
                                                      QString& error,
                                                      const QString& parentFolderId) {
    std::vector<std::unique_ptr<DraftData>> result;
    QString message;
    QString file;
    {
        QFile package(packagePath);
        // The test reads at most kSize bytes; a file with the magic is taken as a package whatever
        // its other fields say, and importFile judges those.
        if (package.open(QIODevice::ReadOnly) && QFileInfo(packagePath).isFile()) {
            const QByteArray head = package.read(PackageHeader::kSize);
            if (package.size() >= PackageHeader::kSize &&
                PackageHeader::hasMagic(head.constData(), head.size())) {
                file = packagePath;
            }
        }
    }
    // The ZIP form is tried only when the magic was missing and a scratch folder was given; that
    // folder is emptied first and removed at the end.
    if (file.isEmpty() && !extractionFolder.isEmpty() && QFileInfo(packagePath).isFile()) {
        // The older zip form, unpacked into the scratch folder.
        removePath(extractionFolder);
        ensureDir(extractionFolder);
        const PackageZipResult zipped = extractZippedPackage(packagePath, extractionFolder);
        switch (zipped.kind) {
            case PackageZipResult::Extracted:
                file = zipped.path;
                break;
            case PackageZipResult::SeveralFiles:
                message = msgSeveralDrafts();
                break;
            case PackageZipResult::Refused:
                message = msgDamaged1();
                break;
            case PackageZipResult::NotAPackage:
                message = headMessage(zipped.head);
                break;
            // Keeps message empty, so a file that is neither form yields no drafts and no error.
            case PackageZipResult::NotAnArchive:
                break;
        }
    }
    if (!file.isEmpty()) {
        // importFile writes its refusal into message, which becomes error; an extracted package is
        // read from the scratch folder while documentPath stays the original path.
        std::unique_ptr<DraftData> draft = importFile(file, packagePath, parentFolderId, message);
        if (draft) {
            result.push_back(std::move(draft));
        }
    }
    error = message;
    if (!extractionFolder.isEmpty()) {
        // This also deletes the extracted "document.zov", after the draft's members have been
        // copied out of it.
        removePath(extractionFolder);
    }
    return result;
}

std::vector<std::unique_ptr<DraftData>> importPackageSimple(const QString& packagePath,
                                                            const QString& extractionFolder,
                                                            QString& error) {
    // Imports with an empty parent folder id.
    return importPackage(packagePath, extractionFolder, error, QString());
}

std::unique_ptr<DraftData> loadDraftData(const QString& dataFolder, QString& error) {
    qDebug() << "读取临时文件";
    // A snapshot stopped after its files were complete still owes its renames,
    // "info" among them (the very first save has no older "info" to read).
    DraftData::finishPendingSnapshot(dataFolder);
    removeDraftLeftovers(dataFolder);
    const QString path = draftInfoPath(dataFolder);
    // Missing, unopenable, empty and unparsable info files each get their own message, tested in
    // that order.
    if (!QFileInfo::exists(path)) {
        error = QStringLiteral("草稿数据文件丢失");
        return nullptr;
    }
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("草稿数据文件打开异常");
        return nullptr;
    }
    if (file.size() == 0) {
        error = QStringLiteral("草稿数据文件异常");
        return nullptr;
    }
    ExportDraftInfo record;
    if (!readMessageFile(path, record)) {
        error = QStringLiteral("草稿数据文件读取异常");
        return nullptr;
    }
    std::unique_ptr<DraftData> draft =
        DraftData::create(nullptr, QString::fromStdString(record.foldername()));
    draft->copyInfoFrom(record);
    draft->setDataPath(dataFolder);
    // The parent folder id is cleared on load, unlike importFile, which sets it.
    draft->info()->clear_parentfolderid();
    return draft;
}
