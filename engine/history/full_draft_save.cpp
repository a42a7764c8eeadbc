/*
 * Runs a full save of a draft's data folder in stages, keeping lock_ on the draft's save-gate
 * mutex from construction to destruction. begin writes the helper as false and clears stale
 * staging and leftovers. stageLayerFile and stageCover then place new layer files and the cover
 * under "saveTmp", and writeRecords writes the snapshot's temporary records. writePackage can
 * bundle the would-be result into a package, and commit renames the records into place and moves
 * the staged files over the live ones. writePackage and commit need writeRecords to have succeeded
 * first, and the destructor deletes every temporary unless commit succeeded or kept its renaming
 * in progress.
 */
#include "engine/history/full_draft_save.h"

#include <QBuffer>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>

#include "engine/history/auto_save_snapshot.h"
#include "engine/history/draft_data.h"
#include "engine/history/draft_help_info.h"
#include "engine/history/draft_leftovers.h"
#include "engine/history/draft_package.h"
#include "engine/history/layer_data_file.h"
#include "engine/history/layer_data_header.h"
#include "engine/protobuf/ExportDraftInfoModel.pb.h"
#include "engine/protobuf/record_validators.h"
#include "foundation/file_utils.h"
#include "foundation/replace_file.h"

namespace {

// Staging folder layout: "saveTmp/cover" and "saveTmp/layers/<layer id>".
QString stagedLayersPath(const QString& dataPath) {
    return FullDraftSave::stagingPath(dataPath) + QLatin1String("/layers");
}

QString stagedCoverFile(const QString& dataPath) {
    return FullDraftSave::stagingPath(dataPath) + QLatin1String("/cover");
}

bool isPlainFile(const QFileInfo& info) {
    // Links are excluded, so a link in the data folder never brings another file into a package or
    // a move.
    return info.isFile() && !info.isSymLink();
}

// The plain files directly in `folder` (a linked folder is not entered).
QList<QFileInfo> plainFilesIn(const QString& folder) {
    QList<QFileInfo> out;
    const QFileInfo dir(folder);
    if (!dir.isDir() || dir.isSymLink()) {
        return out;
    }
    for (const QFileInfo& file :
         QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name)) {
        if (isPlainFile(file)) {
            out.append(file);
        }
    }
    return out;
}

// Files of a folder of the data folder, as the package lists them; only
// those whose file name `keep` accepts.
void addFolder(const QString& dataPath, const char* folder, const QSet<QString>* keep,
               const QSet<QString>& skip, QList<PackageMember>* members) {
    const QString path = dataPath + QLatin1Char('/') + QLatin1String(folder);
    const QFileInfo info(path);
    if (!info.isDir() || info.isSymLink()) {
        return;
    }
    for (const QFileInfo& file : listFilesRecursive(path)) {
        // A null keep accepts every file; skip wins over keep.
        if ((keep && !keep->contains(file.fileName())) || skip.contains(file.fileName())) {
            continue;
        }
        addPackageMember(QLatin1Char('/') + QDir(dataPath).relativeFilePath(file.filePath()), file,
                         members);
    }
}

}  // namespace

QString FullDraftSave::stagingPath(const QString& dataPath) {
    return DraftData::dataFile(dataPath, "saveTmp");
}

FullDraftSave::FullDraftSave(DraftData& draft) : draft_(draft), lock_(&draft.saveGate()->mutex) {}

FullDraftSave::~FullDraftSave() {
    // Once commit has started renaming, the temporaries stay even on failure, unless commit
    // reported kHelperValid and cleared renaming_.
    if (!committed_ && !renaming_) {
        discardTemporaries();
    }
}

void FullDraftSave::discardTemporaries() {
    const QString data = draft_.dataPath();
    if (data.isEmpty()) {
        return;
    }
    QFile::remove(draft_.paintTmpPath());
    QFile::remove(draft_.brushTmpPath());
    QFile::remove(draft_.tmpInfoPath());
    removePathUnder(data, stagingPath(data));
}

int FullDraftSave::begin() {
    namespace code = snapshot_code;
    const QString data = draft_.dataPath();
    // A relative or missing data folder, or a helper that cannot be written as false, ends the
    // save with kHelperBegin before anything is removed.
    if (data.isEmpty() || QDir::isRelativePath(data) || !QFileInfo(data).isDir() ||
        snapshotFaultAt(code::kHelperBegin) ||
        !writeDraftHelpInfo(draft_.helperPath(), DraftHelpInfo(false))) {
        return code::kHelperBegin;
    }
    // What an abandoned save staged is no part of this one, nor are the
    // temporary files of writes that a kill cut short.
    removePathUnder(data, stagingPath(data));
    removeDraftLeftovers(data);
    return code::kOk;
}

bool FullDraftSave::stageLayerFile(const QString& layerId, const LayerDataHeader& header,
                                   const std::function<bool(LayerDataFile&)>& writeBlocks) {
    const QString folder = stagedLayersPath(draft_.dataPath());
    const QString path = LayerDataFile::pathFor(folder, layerId);
    // pathFor gives an empty path for an id it cannot use; that layer is skipped and the caller
    // gets false.
    if (path.isEmpty()) {
        qDebug() << "layer with an unusable id not saved:" << layerId;
        return false;
    }
    ensureDir(folder);
    LayerDataFile file;
    file.create(path, header);
    // A failed block write drops the half-written file; only a cleanly closed file is listed in
    // stagedLayers_, which writePackage reads.
    if (!file.isOpen() || (writeBlocks && !writeBlocks(file)) ||
        snapshotFaultAt(snapshot_code::kLayerFile)) {
        file.discard();
        return false;
    }
    if (!file.close()) {
        return false;
    }
    stagedLayers_.append(layerId);
    return true;
}

bool FullDraftSave::stageCover(const QImage& cover) {
    const QString path = stagedCoverFile(draft_.dataPath());
    ensureDir(stagingPath(draft_.dataPath()));
    QByteArray png;
    {
        QBuffer buffer(&png);
        // The PNG is built in memory first, so a failed encode leaves no file behind.
        if (!buffer.open(QIODevice::WriteOnly) || !cover.save(&buffer, "PNG")) {
            return false;
        }
    }
    ReplaceFile file(path);
    // When staging fails, coverStaged_ stays false and writePackage falls back to the live cover.
    coverStaged_ = file.open() && file.write(png.constData(), png.size()) && file.commit();
    return coverStaged_;
}

int FullDraftSave::writeRecords(const AutoSaveSnapshot& snapshot) {
    // Only a snapshot that is not an auto-save and belongs to this same data folder is taken; any
    // other gets kHelperBegin with nothing written.
    if (snapshot.isAutoSave || snapshot.dataPath != draft_.dataPath()) {
        return snapshot_code::kHelperBegin;
    }
    // Only a pointer is kept: the snapshot must outlive writePackage and commit.
    snapshot_ = &snapshot;
    return writeSnapshotTemporaries(snapshot);
}

bool FullDraftSave::writePackage(const QString& targetPath, const QSet<QString>& layerIds,
                                 const QSet<QString>& photoNames) {
    if (!snapshot_ || !snapshot_->info || snapshotFaultAt(snapshot_code::kPackage)) {
        return false;
    }
    const QString data = draft_.dataPath();
    QList<PackageMember> members;
    // The order of exportPackage, with the saved records as they will be.
    addPackageMember(QStringLiteral("/brush.dat"), QFileInfo(draft_.brushTmpPath()), &members);
    addPackageMember(QStringLiteral("/paint.dat"), QFileInfo(draft_.paintTmpPath()), &members);
    addPackageMember(QStringLiteral("/helper"), QFileInfo(draft_.helperPath()), &members);
    const QFileInfo stagedCover(stagedCoverFile(data));
    if (coverStaged_ && isPlainFile(stagedCover)) {
        addPackageMember(QStringLiteral("/cover"), stagedCover, &members);
    } else {
        const QString cover = draft_.coverPath(false);
        addPackageMember(QLatin1Char('/') + QFileInfo(cover).fileName(), QFileInfo(cover),
                         &members);
    }
    draft_.makePhotosPath();
    addFolder(data, "photos", &photoNames, QSet<QString>(), &members);
    const QSet<QString> staged(stagedLayers_.begin(), stagedLayers_.end());
    // Staged ids are skipped in the live folder and added from staging instead: live {a, b} with b
    // staged packs live a and staged b, each layer once.
    addFolder(data, "layers", &layerIds, staged, &members);
    for (const QString& id : stagedLayers_) {
        addPackageMember(QStringLiteral("/layers/") + id,
                         QFileInfo(stagedLayersPath(data) + QLatin1Char('/') + id), &members);
    }
    addFolder(data, "textures", nullptr, QSet<QString>(), &members);
    return writePackageFile(targetPath, *snapshot_->info, members);
}

int FullDraftSave::commit() {
    namespace code = snapshot_code;
    if (!snapshot_) {
        return code::kHelperBegin;
    }
    // Set before any rename, so the destructor keeps the temporaries whatever happens next.
    renaming_ = true;
    const QString data = draft_.dataPath();
    // The staged files move inside the commit step; a failed move is reported as kLayerFile.
    const int result = commitSnapshotTemporaries(*snapshot_, [&data]() {
        return moveStagedFiles(data) ? int(code::kOk) : int(code::kLayerFile);
    });
    // kHelperEnd also counts as done: the draft takes the snapshot just as for kOk.
    if (result == code::kOk || result == code::kHelperEnd) {
        committed_ = true;
        draft_.commitFullSave(*snapshot_);
    } else if (result == code::kHelperValid) {
        // "helper" never said true: nothing is pending, the files can go.
        renaming_ = false;
    }
    return result;
}

bool FullDraftSave::moveStagedFiles(const QString& dataPath) {
    if (dataPath.isEmpty()) {
        return false;
    }
    const QString staging = stagingPath(dataPath);
    const QFileInfo stagingInfo(staging);
    // Nothing staged counts as success.
    if (!stagingInfo.exists()) {
        return true;
    }
    // A staging path that is a file or link is removed, not followed, and the move still counts as
    // done.
    if (!stagingInfo.isDir() || stagingInfo.isSymLink()) {
        removePathUnder(dataPath, staging);
        return true;
    }
    const QList<QFileInfo> layers = plainFilesIn(stagedLayersPath(dataPath));
    if (!layers.isEmpty()) {
        const QString target = DraftData::dataFile(dataPath, "layers");
        ensureDir(target);
        for (const QFileInfo& file : layers) {
            // Only layer files are staged there; anything else is not moved.
            if (validators::isSafeId(file.fileName()) &&
                !renameOver(file.filePath(), target + QLatin1Char('/') + file.fileName())) {
                return false;
            }
        }
        // The folder is synced after all renames, so the new entries reach the disk together.
        syncFolder(target);
    }
    const QFileInfo cover(stagedCoverFile(dataPath));
    if (isPlainFile(cover) &&
        !renameOver(cover.filePath(), DraftData::dataFile(dataPath, "cover"))) {
        return false;
    }
    // Staging is removed only after every move succeeded; an early false leaves the remaining
    // staged files in place.
    removePathUnder(dataPath, staging);
    return true;
}
