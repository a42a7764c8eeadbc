/*
 * Packs one draft's data folder into a single package file: a PackageHeader, then every member
 * file's bytes back to back, then a serialized ExportDraftInfo index giving each member's entry
 * path, start offset and length. collectMembers gathers the record files, the cover and the files
 * under the photos, layers and textures folders. addPackageMember drops anything that is not a
 * plain file, or whose entry path the validator refuses. writePackageFile works out every offset
 * before it writes, then streams the members through one reused chunk into a ReplaceFile, so a
 * failed write leaves the existing target in place.
 */
#include <sys/stat.h>

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "engine/history/draft_data.h"
#include "engine/history/draft_package.h"
#include "engine/history/package_header.h"
#include "engine/protobuf/ExportDraftInfoModel.pb.h"
#include "engine/protobuf/record_validators.h"
#include "foundation/file_utils.h"
#include "foundation/replace_file.h"

namespace {

// Copy chunk: large enough that the copy runs at the speed of the disk.
constexpr qint64 kCopyChunk = 256 * 1024;

using Member = PackageMember;

void addMember(const QString& dataFolder, const QFileInfo& info, QList<Member>* out) {
    // The entry path is the file's path relative to the data folder, with a leading slash: for
    // example <data>/layers/abc becomes /layers/abc.
    addPackageMember(QLatin1Char('/') + QDir(dataFolder).relativeFilePath(info.filePath()), info,
                     out);
}

QList<Member> collectMembers(DraftData& draft) {
    const QString data = draft.dataPath();
    QList<Member> members;
    static const char* const kRecords[] = {"brush.dat",    "brushTmp.dat",    "paint.dat",
                                           "paintTmp.dat", "brush_as.dat",    "brushTmp_as.dat",
                                           "paint_as.dat", "paintTmp_as.dat", "helper"};
    for (const char* name : kRecords) {
        addMember(data, QFileInfo(data + QLatin1Char('/') + QLatin1String(name)), &members);
    }
    addMember(data, QFileInfo(draft.coverPath(false)), &members);
    draft.makePhotosPath();
    for (const char* folder : {"photos", "layers", "textures"}) {
        const QString path = data + QLatin1Char('/') + QLatin1String(folder);
        const QFileInfo info(path);
        // Missing folders and symlinked folders are skipped, so no folder is scanned through a
        // link.
        if (!info.isDir() || info.isSymLink()) {
            continue;
        }
        for (const QFileInfo& file : listFilesRecursive(path)) {
            addMember(data, file, &members);
        }
    }
    return members;
}

bool copyMember(const Member& member, ReplaceFile& out, QByteArray& chunk) {
    QFile in(member.path);
    if (!in.open(QIODevice::ReadOnly)) {
        qDebug() << "package member cannot be read:" << member.path;
        return false;
    }
    // Copies exactly the size recorded when the members were collected, because the index offsets
    // were computed from it: a file that has since grown is cut at that size, and one that has
    // shrunk fails the export.
    qint64 left = member.size;
    while (left > 0) {
        const qint64 n = in.read(chunk.data(), qMin(left, qint64(chunk.size())));
        if (n <= 0) {
            qDebug() << "package member shorter than listed:" << member.path;
            return false;
        }
        if (!out.write(chunk.constData(), n)) {
            return false;
        }
        left -= n;
    }
    return true;
}

}  // namespace

bool addPackageMember(const QString& entry, const QFileInfo& info, QList<PackageMember>* out) {
    if (!info.exists() || !info.isFile() || info.isSymLink()) {
        return false;
    }
    // The reader refuses any other form, so such a file could never come back.
    if (!validators::isSafePackageEntryPath(entry)) {
        qDebug() << "not packed, name cannot travel:" << info.filePath();
        return false;
    }
    out->append({info.filePath(), entry, info.size()});
    return true;
}

bool exportPackage(const QString& targetPath, const QList<DraftData*>& drafts) {
    if (drafts.size() != 1 || !drafts.first() || targetPath.isEmpty()) {
        return false;
    }
    DraftData& draft = *drafts.first();
    if (draft.dataPath().isEmpty() || !QFileInfo(draft.dataPath()).isDir()) {
        return false;
    }
    const QList<Member> members = collectMembers(draft);
    ExportDraftInfo* own = draft.info();
    // The draft's own info also loses its file list; writePackageFile builds the list again on a
    // copy.
    own->clear_draftfileinfo();
    return writePackageFile(targetPath, *own, members);
}

bool writePackageFile(const QString& targetPath, const ExportDraftInfo& info,
                      const QList<PackageMember>& members) {
    if (targetPath.isEmpty()) {
        return false;
    }
    // A folder at the target is never replaced by a document.
    struct stat st;
    // lstat does not follow links, so a symlink that points to a folder does not count as a folder
    // here.
    if (::lstat(QFile::encodeName(targetPath).constData(), &st) == 0 && S_ISDIR(st.st_mode)) {
        qDebug() << "package target is a folder:" << targetPath;
        return false;
    }

    ExportDraftInfo index(info);
    index.clear_draftfileinfo();
    // Members follow the header in list order. For example, members of 10 and 20 bytes start at
    // kSize and kSize + 10, and the index then starts at kSize + 30.
    qint64 offset = PackageHeader::kSize;
    for (const Member& m : members) {
        DraftFileInfo* entry = index.add_draftfileinfo();
        entry->set_filepath(m.entry.toStdString());
        entry->set_beginbyteindex(offset);
        entry->set_bytelength(m.size);
        offset += m.size;
    }
    const std::string indexBytes = index.SerializeAsString();

    PackageHeader header;
    header.indexOffset = offset;
    header.indexLength = qint64(indexBytes.size());
    header.fileSize = offset + header.indexLength;

    ReplaceFile out(targetPath, targetPath + QStringLiteral(".tmp"));
    if (!out.open()) {
        qDebug() << "package not written:" << targetPath;
        return false;
    }
    const QByteArray head = header.toBytes();
    if (!out.write(head.constData(), head.size())) {
        out.commit();  // refused after a failed write: removes the temporary file
        return false;
    }
    // One chunk buffer serves every member, so the memory used stays at kCopyChunk whatever the
    // sizes of the files.
    QByteArray chunk(int(kCopyChunk), Qt::Uninitialized);
    for (const Member& m : members) {
        if (!copyMember(m, out, chunk)) {
            out.fail();
            out.commit();  // removes the temporary file; the target stays
            return false;
        }
    }
    if (!out.write(indexBytes.data(), qint64(indexBytes.size()))) {
        out.commit();
        return false;
    }
    // The export reports success only when this final commit succeeds.
    return out.commit();
}
