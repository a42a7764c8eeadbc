// Saving a work: the records through a full-save snapshot, the cover, the
// layer-data files of the layers changed since the last save and the ".zov"
// document. Everything is written beside the draft's own files first and put
// in place together (FullDraftSave), and the undo history is dropped only once
// all of it stands: a save that fails leaves the draft, its history and the
// document as they were. Also the private draft of a room's work, and the
// pruning of layer and picture files the saved record no longer names.

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <algorithm>
#include <deque>
#include <new>

#include "engine/canvas/compose/compositor_layer_source.h"
#include "engine/canvas/compose/layer_compositor.h"
#include "engine/canvas/notices/toast.h"
#include "engine/canvas/widget/core_function_widget.h"
#include "engine/canvas/widget/gl_context_guard.h"
#include "engine/history/action_fragment.h"
#include "engine/history/action_manager.h"
#include "engine/history/auto_save_snapshot.h"
#include "engine/history/draft_data.h"
#include "engine/history/draft_file_names.h"
#include "engine/history/draft_package.h"
#include "engine/history/frame_list_model.h"
#include "engine/history/full_draft_save.h"
#include "engine/history/layer_data_bands.h"
#include "engine/history/layer_data_file.h"
#include "engine/history/layer_data_header.h"
#include "engine/history/paint_cache_manager.h"
#include "engine/history/replay_manager.h"
#include "engine/protobuf/BrushModel.pb.h"
#include "engine/protobuf/DrawModel.pb.h"
#include "engine/protobuf/ExportDraftInfoModel.pb.h"
#include "engine/protobuf/LayerAction.pb.h"
#include "engine/protobuf/record_validators.h"
#include "engine/render/layer.h"
#include "engine/render/paint_surface.h"
#include "foundation/file_utils.h"

namespace {

const char kCoverFailed[] = "封面获取失败";
const char kSaveFailed[] = "保存失败，错误码：";
const char kDraftSaveFailed[] = "保存草稿失败";
const char kDraftSaved[] = "保存草稿成功";
// The cover is rendered this wide (never above the canvas's own size).
constexpr float kCoverWidth = 500.0f;

// The pixels of a layer's changed rectangle, read back band by band into one
// buffer that serves every band and layer of a save.
struct BandBuffer {
    std::unique_ptr<uchar[]> bytes;
    size_t capacity = 0;

    uchar* reserve(size_t need) {
        if (need > capacity) {
            bytes.reset();
            bytes.reset(new (std::nothrow) uchar[need]);
            capacity = bytes ? need : 0;
        }
        return bytes.get();
    }
};

// Stages the layer-data file of a changed layer. A layer whose changed
// rectangle is empty gets a file without blocks, but only when it has an
// older file, whose pixels would otherwise come back when the draft is
// opened. False when the file could not be written.
bool stageLayerData(FullDraftSave& save, Layer* layer, const QString& layersFolder,
                    BandBuffer& buffer) {
    const QString id = QString::fromStdString(layer->id());
    if (!validators::isSafeId(id)) {
        // No file could ever be found for it again.
        qWarning() << "layer with an unusable id not saved:" << id;
        return true;
    }
    const int width = layer->width();
    const int height = layer->height();
    const IntRect* dirty = layer->dirtyRect();
    IntRect rect;
    if (dirty) {
        rect = IntRect(std::max(dirty->left, 0), std::max(dirty->top, 0),
                       std::min(dirty->right, width), std::min(dirty->bottom, height));
    }
    LayerDataHeader header;
    header.version = LayerDataHeader::kVersion;
    header.width = width;
    header.height = height;
    header.compressed = true;
    if (rect.isEmpty()) {
        if (!QFileInfo::exists(LayerDataFile::pathFor(layersFolder, id))) {
            return true;
        }
        return save.stageLayerFile(id, header, nullptr);
    }
    PaintSurface* surface = layer->surface();
    return save.stageLayerFile(id, header, [&](LayerDataFile& file) {
        for (const LayerDataBand& band : layerDataBands(rect, height)) {
            const size_t bytes = size_t(band.width) * size_t(band.height) * 4;
            uchar* pixels = buffer.reserve(bytes);
            if (!pixels || bytes > size_t(INT32_MAX)) {
                return false;
            }
            surface->readRegion(band.x, band.y, band.width, band.height, pixels);
            file.writeBlock(reinterpret_cast<const char*>(pixels), qint32(bytes), band.x, band.y,
                            band.width, band.height);
        }
        return true;
    });
}

// Removes every file of the folder tree whose name `keep` lacks. Deletes only
// inside the folder; links are neither followed nor entered.
void pruneFolder(const QString& folder, const QSet<QString>& keep) {
    const QFileInfo info(folder);
    if (!info.isDir() || info.isSymLink()) {
        return;
    }
    for (const QFileInfo& file : listFilesRecursive(folder)) {
        if (!keep.contains(file.fileName())) {
            removePathUnder(folder, file.filePath());
        }
    }
}

}  // namespace

QString CoreFunctionWidget::documentPathFor(const QString& targetPath) {
    if (targetPath.isEmpty() || targetPath.endsWith(QLatin1String(".zov"), Qt::CaseSensitive)) {
        return targetPath;
    }
    return targetPath + QLatin1String(".zov");
}

bool CoreFunctionWidget::saveDraft(const QString& targetPath, const QString& saveKey) {
    if (!draftData_ || !compositor_ || !actionManager_) {
        return false;
    }
    saveRunning_ = true;
    const int visibleWidth = frameWidth_ > 0 ? frameWidth_ : canvasWidth_;
    std::unique_ptr<QImage> cover = renderCanvasImage(
        visibleWidth > 0 ? kCoverWidth / float(visibleWidth) : 1.0f, false, nullptr);
    if (!cover || cover->isNull()) {
        saveRunning_ = false;
        showToast(QString::fromUtf8(kCoverFailed), this);
        return false;
    }
    GlContextGuard guard(this);
    const QString document = documentPathFor(targetPath);

    ExportDraftInfo* info = draftData_->info();
    const ExportDraftInfo before(*info);
    const DrawData* work = draftData_->workDrawData();
    info->set_savekey(saveKey.toStdString());
    info->set_isautosave(false);
    info->set_modifytime(draftClockMs());
    info->set_paintver(DraftData::kRecordVersion);
    info->set_compresslayerdata(true);
    info->set_compresslayertype(2);
    info->set_canvaswidth(canvasWidth_);
    info->set_canvasheight(canvasHeight_);
    info->set_coverwidth(cover->width());
    info->set_coverheight(cover->height());
    info->set_layercount(compositor_->layerCount());
    info->set_maxlayercount(work->maxlayercount());
    info->set_maxmem(work->maxmem());
    info->set_finalmem(work->finalmem());
    info->set_maxcanvassize(work->maxcanvassize());
    info->set_lastsavesynpos(info->syncpos());

    QList<Layer*> written;
    const int code = writeFullSave(document, *cover, &written);
    cover.reset();
    if (code == snapshot_code::kHelperEnd) {
        // Everything is in place; only "helper" still says a save is under
        // way, which the next save or the reopening corrects.
        qWarning() << "draft saved, but its helper file could not be reset";
    } else if (code != snapshot_code::kOk) {
        *info = before;
        if (code > 3 && replayManager_) {
            replayManager_->setCursor(0);
        }
        saveRunning_ = false;
        showToast(QString::fromUtf8(kSaveFailed) + QString::number(code), this);
        return false;
    }

    if (replayManager_) {
        replayManager_->setCursor(0);
    }
    // The history is part of the saved records now; nothing can be undone.
    actionManager_->clearAll(historyFolder(), draftData_->makePhotosPath(), false);
    actionManager_->resetUserStacks();
    QFile::remove(draftData_->brushAsPath());
    QFile::remove(draftData_->paintAsPath());
    pruneDraftFiles();
    for (Layer* layer : written) {
        layer->setModified(false);
    }
    savedHistoryNumber_ = latestHistoryNumber();
    markSavedOnDisk();
    saveRunning_ = false;
    return true;
}

int CoreFunctionWidget::writeFullSave(const QString& document, const QImage& cover,
                                      QList<Layer*>* written) {
    namespace code = snapshot_code;
    QList<ActionFragment*> all;
    QList<ActionFragment*> stack;
    std::deque<ActionFragment*> transfer;
    collectAllActions(&all, false);
    collectStackActions(&stack);
    collectTransferQueue(&transfer);
    const CompositorLayerSource layers(compositor_.get());
    const DrawData* work = draftData_->workDrawData();
    const GifAllFrameData* frames =
        frameList_ && frameList_->frameData() ? frameList_->frameData() : &work->gifallframedata();
    const std::unique_ptr<AutoSaveSnapshot> snapshot =
        draftData_->makeSnapshot(localMemberKey_, &all, &stack, &transfer, frames, &layers, false);
    if (!snapshot || !snapshot->drawData) {
        return code::kHelperBegin;
    }

    FullDraftSave save(*draftData_);
    int result = save.begin();
    if (result != code::kOk) {
        return result;
    }
    const QString layersFolder = DraftData::dataFile(draftData_->dataPath(), "layers");
    BandBuffer buffer;
    const QMap<int, QList<Layer*>*>& stacks = compositor_->layerMap();
    for (auto it = stacks.cbegin(); it != stacks.cend(); ++it) {
        if (!it.value()) {
            continue;
        }
        for (Layer* layer : *it.value()) {
            if (!layer || !layer->isModified()) {
                continue;
            }
            if (!stageLayerData(save, layer, layersFolder, buffer)) {
                return code::kLayerFile;
            }
            written->append(layer);
        }
    }
    buffer = BandBuffer();
    if (!save.stageCover(cover)) {
        qWarning() << "cover not saved; the draft keeps its old one";
    }
    result = save.writeRecords(*snapshot);
    if (result != code::kOk) {
        return result;
    }
    // An empty path (the save before publishing) packs no document.
    if (!document.isEmpty() && !save.writePackage(document, layerFileNamesOf(*snapshot->drawData),
                                                  photoFileNamesOf(*snapshot->drawData))) {
        return code::kPackage;
    }
    return save.commit();
}

void CoreFunctionWidget::pruneDraftFiles() {
    if (!draftData_ || draftData_->dataPath().isEmpty()) {
        return;
    }
    const DrawData* saved = draftData_->savedDrawData();
    pruneFolder(DraftData::dataFile(draftData_->dataPath(), "layers"), layerFileNamesOf(*saved));
    pruneFolder(draftData_->makePhotosPath(), photoFileNamesOf(*saved));
}

void CoreFunctionWidget::saveDraftInfo(const QString& targetPath, const QString& dataFolder,
                                       const QString& name, const QString& saveKey) {
    if (!draftData_) {
        showToast(QString::fromUtf8(kDraftSaveFailed), this);
        return;
    }
    std::unique_ptr<DraftData> draft = DraftData::create();
    draft->setDataPath(dataFolder);
    const ExportDraftInfo* current = draftData_->info();
    const DrawData* work = draftData_->workDrawData();
    ExportDraftInfo* info = draft->info();
    info->set_savekey(saveKey.toStdString());
    info->set_title(name.toStdString());
    info->set_canvaswidth(current->canvaswidth());
    info->set_canvasheight(current->canvasheight());
    info->set_initcanvaswidth(current->initcanvaswidth());
    info->set_initcanvasheight(current->initcanvasheight());
    info->set_initratetype(current->initratetype());
    info->set_coverwidth(current->coverwidth());
    info->set_coverheight(current->coverheight());
    info->clear_storageid();
    info->set_isautosave(true);
    info->set_layercount(compositor_ ? compositor_->layerCount() : 0);
    info->set_maxlayercount(work->maxlayercount());
    info->set_maxmem(work->maxmem());
    info->set_finalmem(work->finalmem());
    info->set_maxcanvassize(work->maxcanvassize());

    // Only the local painter's own room records go along, as the records of
    // a painter alone (member key 0).
    auto* records = new DrawData;
    records->set_canvaswidth(work->canvaswidth());
    records->set_canvasheight(work->canvasheight());
    records->set_initcanvaswidth(work->initcanvaswidth());
    records->set_initcanvasheight(work->initcanvasheight());
    records->set_initratetype(work->initratetype());
    records->set_createver(work->createver());
    records->set_ppi(work->ppi());
    for (const google::protobuf::Any& action : work->allactions()) {
        PaintMsg msg;
        if (!action.UnpackTo(&msg) || msg.key() != localMemberKey_) {
            continue;
        }
        msg.set_key(0);
        records->add_allactions()->PackFrom(msg);
    }
    draft->setWorkDrawData(records);
    draft->setWorkBrushData(new BrushData(*draftData_->workBrushData()));

    QList<ActionFragment*> entries;
    collectAllActions(&entries, true);
    const GifAllFrameData* frames = frameList_ ? frameList_->frameData() : nullptr;
    const std::unique_ptr<AutoSaveSnapshot> snapshot =
        draft->makeSnapshot(0, &entries, nullptr, nullptr, frames, nullptr, true);
    const int code = snapshot ? draft->saveSnapshot(*snapshot) : snapshot_code::kHelperBegin;
    qDeleteAll(entries);
    if (code != snapshot_code::kOk) {
        showToast(QString::fromUtf8(kDraftSaveFailed), this);
        return;
    }
    if (!targetPath.isEmpty() && !exportPackage(targetPath, {draft.get()})) {
        showToast(QString::fromUtf8(kDraftSaveFailed), this);
        return;
    }
    showToast(QString::fromUtf8(kDraftSaved), this);
}
