// The publish package: the saved draft's records and pictures in one zip,
// and the request the publish dialog consumes.

#include <quazip/JlCompress.h>
#include <QDebug>
#include <QDir>
#include <QFileInfo>

#include "engine/canvas/rules/history_rules.h"
#include "engine/canvas/widget/core_function_widget.h"
#include "engine/history/draft_data.h"
#include "engine/protobuf/BrushModel.pb.h"
#include "engine/protobuf/DrawModel.pb.h"
#include "engine/protobuf/ExportDraftInfoModel.pb.h"
#include "engine/protobuf/LayerAction.pb.h"
#include "foundation/file_utils.h"

namespace {

// A picture goes into the package only when it is a regular file (no link)
// standing directly in the photos folder.
bool isPackablePhoto(const QString& path, const QString& photosFolder) {
    const QFileInfo info(path);
    // Links are rejected before any canonical path is taken. A missing photos folder gives an
    // empty canonical path, and that rejects every picture.
    if (!info.exists() || info.isSymLink() || !info.isFile()) {
        return false;
    }
    const QString folder = QFileInfo(photosFolder).canonicalFilePath();
    return !folder.isEmpty() && QFileInfo(info.canonicalPath()).canonicalFilePath() == folder;
}

// Only PaintMsg entries are counted; other record types in allactions are skipped. The count
// becomes params.actionCount.
int paintActionCount(const DrawData& data) {
    int count = 0;
    for (const auto& action : data.allactions()) {
        if (action.Is<PaintMsg>()) {
            ++count;
        }
    }
    return count;
}

}  // namespace

bool CoreFunctionWidget::preparePublishPackage(PublishParams& params, const QString& sourcePath,
                                               int frameCount, int width, int height) {
    QStringList type0;
    QStringList type1;
    // The photo paths are collected from the drafts and the local undo history, then handed on as
    // two lists.
    collectPhotoPaths(&type0, &type1);
    return exportWorkPackage(params, type0, type1, frameCount, sourcePath, width, height);
}

bool CoreFunctionWidget::exportWorkPackage(PublishParams& params, const QStringList& type0Paths,
                                           const QStringList& type1Paths, int frameCount,
                                           const QString& sourcePath, int width, int height) {
    if (!draftData_) {
        return false;
    }
    const QString paintPath = draftData_->paintPath();
    const QString brushPath = draftData_->brushPath();
    // The saved draw and brush records are written out first. If either write fails, the function
    // returns false before any zip is made.
    if (!writeMessageToFile(paintPath, draftData_->savedDrawData()) ||
        !writeMessageToFile(brushPath, draftData_->savedBrushData())) {
        return false;
    }
    QStringList files{paintPath, brushPath};
    const QString photos = draftData_->photosPath();
    // A picture that fails the check is left out. A warning is logged only when the file exists,
    // so missing pictures are dropped without notice.
    for (const QStringList* list : {&type0Paths, &type1Paths}) {
        for (const QString& path : *list) {
            if (isPackablePhoto(path, photos)) {
                files.append(path);
            } else if (QFileInfo::exists(path)) {
                qWarning() << "publish package: picture left out:" << path;
            }
        }
    }
    const QString textures =
        DraftData::dataFile(draftData_->dataPath(), "textures");  // not created here
    // The textures folder, when it exists, is added recursively using absolute file paths.
    if (QFileInfo(textures).isDir()) {
        for (const QFileInfo& file : listFilesRecursive(textures)) {
            files.append(file.absoluteFilePath());
        }
    }
    const QString packagePath = publishDataPath();
    // Any old package is removed first. If compression fails, the function returns false and
    // params is left unchanged.
    QFile::remove(packagePath);
    if (!JlCompress::compressFiles(packagePath, files)) {
        return false;
    }
    const historyrules::PublishCrop crop = historyrules::publishCrop(width, height);
    params.coverPath = publishCoverPath();
    params.packagePath = packagePath;
    params.sourcePath = sourcePath;
    params.actionCount = paintActionCount(*draftData_->savedDrawData());
    params.outputWidth = width;
    params.outputHeight = height;
    params.cropWidth = crop.cutWidth;
    params.cropHeight = crop.cutHeight;
    params.cropValues.clear();
    // The four crop values are inserted only when the crop is filled. cropWidth and cropHeight are
    // set either way.
    if (crop.filled) {
        params.cropValues.insert(QStringLiteral("cutX"), crop.cutX);
        params.cropValues.insert(QStringLiteral("cutY"), crop.cutY);
        params.cropValues.insert(QStringLiteral("cutWidth"), crop.cutWidth);
        params.cropValues.insert(QStringLiteral("cutHeight"), crop.cutHeight);
    }
    params.flag = false;
    params.number = -1;
    params.text.clear();
    params.canvasWidth = canvasWidth_;
    params.canvasHeight = canvasHeight_;
    params.frameCount = frameCount;
    params.device = historyrules::deviceText(canvasWidth_, canvasHeight_);
    // The size is read from the package file that was just written to disk.
    params.packageSize = qint32(QFileInfo(packagePath).size());
    params.zero1 = params.zero2 = params.zero3 = 0;
    params.constant = 2;
    params.formatVersion = DraftData::kRecordVersion;
    return true;
}
