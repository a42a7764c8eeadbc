// The picture files that recorded picture placements refer to: collecting
// them for the publish package, finding one by the name a record gives, and
// reading it.

#include <QColor>
#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <memory>

#include "engine/canvas/widget/core_function_widget.h"
#include "engine/history/action_fragment.h"
#include "engine/history/action_manager.h"
#include "engine/history/draft_data.h"
#include "engine/history/draft_file_names.h"
#include "engine/history/member_history.h"
#include "engine/protobuf/DrawModel.pb.h"
#include "engine/protobuf/record_validators.h"
#include "foundation/image_utils.h"

namespace {

// True when `path` is a regular file that, with every link resolved, still
// lies directly or deeper inside `folder`.
bool isFileInside(const QString& folder, const QString& path) {
    const QFileInfo info(path);
    if (!info.isFile()) {
        return false;
    }
    const QString root = QFileInfo(folder).canonicalFilePath();
    const QString resolved = info.canonicalFilePath();
    if (root.isEmpty() || resolved.isEmpty()) {
        return false;
    }
    const QString prefix = root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/');
    return resolved.startsWith(prefix);
}

}  // namespace

QString CoreFunctionWidget::photoFilePath(const std::string& imagePath) const {
    if (!draftData_) {
        return QString();
    }
    const QString dataFolder = draftData_->dataPath();
    if (dataFolder.isEmpty() || QDir::isRelativePath(dataFolder)) {
        return QString();
    }
    // Only a bare file name becomes a path: no separators, no "..".
    const QString name = QString::fromStdString(imagePath);
    if (!validators::isSafeFileName(name)) {
        return QString();
    }
    // Older drafts kept their pictures in the draft's folder itself.
    for (const QString& folder : {draftData_->makePhotosPath(), dataFolder}) {
        const QString path = folder + QDir::separator() + name;
        if (isFileInside(folder, path)) {
            return path;
        }
    }
    return QString();
}

QImage CoreFunctionWidget::readPhotoPicture(const QString& path, bool inverted) {
    if (inverted) {
        const std::unique_ptr<QImage> image(loadImageFile(path));
        return image ? *image : QImage();
    }
    return loadStoredImageFile(path, StoredPng);
}

QImage CoreFunctionWidget::placeholderPicture() {
    QRandomGenerator* random = QRandomGenerator::global();
    const int a = int(random->bounded(255));
    const int r = int(random->bounded(255));
    const int g = int(random->bounded(255));
    const int b = int(random->bounded(255));
    QImage image(10, 10, QImage::Format_RGBA8888_Premultiplied);
    image.fill(QColor(r, g, b, a));
    return image;
}

void CoreFunctionWidget::collectPhotoPaths(QStringList* type0Paths, QStringList* type1Paths) {
    if (!draftData_ || !type0Paths || !type1Paths) {
        return;
    }
    const QString folder = draftData_->makePhotosPath();
    auto take = [&](const google::protobuf::Any& entry) {
        std::string name;
        int type = -1;
        if (!photoOfRecord(entry, &name, &type)) {
            return;
        }
        // A record names its picture; only a bare file name becomes a path
        // inside the photos folder.
        const QString fileName = QString::fromStdString(name);
        if (!validators::isSafeFileName(fileName)) {
            return;
        }
        const QString path = folder + QDir::separator() + fileName;
        if (type == 0) {
            type0Paths->append(path);
        } else if (type == 1) {
            type1Paths->append(path);
        }
    };
    for (const DrawData* data : {draftData_->workDrawData(), draftData_->savedDrawData()}) {
        if (!data)
            continue;
        for (const auto& entry : data->allactions()) {
            take(entry);
        }
    }
    if (actionManager_) {
        if (MemberHistory* local = actionManager_->findUserRecord(localMemberKey_)) {
            for (ActionFragment* entry : local->undo) {
                if (entry->action())
                    take(*entry->action());
            }
        }
    }
}
