// Restoring a draft: the layers of every member from the saved records and
// their layer-data files, the current layer, and the history, rebuilt by
// replay behind a waiting mask for a draft that was only autosaved.

#include <QDebug>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>
#include <cstring>
#include <vector>

#include "engine/canvas/compose/layer_compositor.h"
#include "engine/canvas/members/canvas_member_table.h"
#include "engine/canvas/notices/toast.h"
#include "engine/canvas/notices/waiting_mask.h"
#include "engine/canvas/view/canvas_view.h"
#include "engine/canvas/widget/core_function_widget.h"
#include "engine/canvas/widget/gl_context_guard.h"
#include "engine/history/draft_data.h"
#include "engine/history/layer_data_file.h"
#include "engine/history/layer_data_prefetch.h"
#include "engine/history/replay_manager.h"
#include "engine/protobuf/DrawModel.pb.h"
#include "engine/protobuf/ExportDraftInfoModel.pb.h"
#include "engine/render/layer.h"
#include "engine/render/paint_surface.h"
#include "engine/render/render_texture.h"
#include "foundation/file_utils.h"

namespace {

// Text on the waiting mask while an autosaved draft is rebuilt by replay.
const char* const kRecovering = "正在恢复草稿";
// Toast text shown by failRecovery, after the canvas has been composed from whatever the layers
// hold.
const char* const kRecoveryFailed = "草稿恢复失败，已显示保存前的画面";

}  // namespace

// Makes a member's layer current. An empty id picks the member's layer at index 0, if there is
// one, instead of looking one up by id.
void CoreFunctionWidget::restoreActiveLayer(int key, const std::string& id) {
    if (!compositor_) {
        return;
    }
    if (id.empty()) {
        if (Layer* bottom = compositor_->layerAt(key, 0)) {
            compositor_->setCurrentLayer(key, bottom);
        }
        return;
    }
    compositor_->setCurrentLayerById(key, id);
}

// Fills a layer's pixels from one of two formats. Tagged data comes already decoded from the
// prefetch and is uploaded block by block. Untagged data is a raw file read here. With no header,
// tagged data of the wrong size, or the compressed flag on the untagged path, the layer is left
// unchanged.
void CoreFunctionWidget::loadLayerData(Layer* layer, bool compressedOlderData,
                                       DecodedLayerData& decoded, LayerDataPrefetch* prefetch) {
    if (!decoded.header) {
        return;
    }
    const int width = layer->width();
    const int height = layer->height();
    if (decoded.tagged) {
        // Tagged data whose size does not match the layer uploads nothing but still returns.
        if (decoded.sizeMatches) {
            // Each block is uploaded from the buffer it was decompressed into,
            // which goes back to the readers (or is freed) as soon as the
            // driver has its copy. Blocks that cover the whole layer make
            // its texture once, not cleared first.
            if (blocksCoverLayer(decoded, width, height) && layer->surface()->renderTexture()) {
                layer->surface()->renderTexture()->allocateUncleared();
            }
            for (std::unique_ptr<LayerDataBlock>& block : decoded.blocks) {
                layer->surface()->uploadPixelsAt(
                    reinterpret_cast<const uchar*>(block->pixels.get()), block->x, block->y,
                    block->width, block->height);
                // Each block goes back to the prefetch right after its upload. Without a prefetch,
                // reset frees it here instead.
                if (prefetch) {
                    prefetch->giveBack(std::move(block));
                }
                block.reset();
                layer->setModified(false);
            }
            // Only header versions up to 1 have their dirty rect set from the alpha bounds. Newer
            // tagged data leaves the dirty rect as the upload left it.
            if (decoded.header->version <= 1) {
                IntRect bounds = layer->surface()->alphaBounds(true);
                layer->setDirtyRect(&bounds, false);
            }
        }
        return;
    }
    const QString path =
        LayerDataFile::pathFor(draftData_->layersPath(), QString::fromStdString(layer->id()));
    // An older draft: the raw pixels of the whole layer, read only when the
    // file has exactly that size.
    if (compressedOlderData) {
        return;
    }
    const QFileInfo info(path);
    // Four bytes per pixel, computed in qint64. For example, a 720 by 1280 layer must be exactly
    // 3,686,400 bytes, and a large canvas cannot overflow int in this product.
    const qint64 expected = qint64(width) * height * 4;
    if (!info.isFile() || info.size() == 0 || info.size() != expected) {
        return;
    }
    int size = 0;
    std::unique_ptr<char[]> bytes(readRawFile(path, &size));
    // The size is checked again after the read, in case the file changed between the stat and the
    // read.
    if (!bytes || size != expected) {
        return;
    }
    // release() hands the buffer to writePixels, and the unique_ptr stops managing it.
    layer->writePixels(reinterpret_cast<uchar*>(bytes.release()));
    // The pixels make a round trip through strokeSurface_, drawn with mode 1 and back with mode 0,
    // while the view is sized to the layer. The view then returns to the widget's size. Without a
    // stroke surface or view, the raw pixels stay as written.
    if (strokeSurface_ && view_) {
        view_->setTargetSize(float(width), float(height), false);
        strokeSurface_->clear(nullptr, true, true);
        strokeSurface_->drawTexture(layer->surface()->renderTexture(), 1.0f, false, 1, false);
        layer->surface()->clear(nullptr, true, true);
        layer->surface()->drawTexture(strokeSurface_->renderTexture(), 1.0f, false, 0, false);
        strokeSurface_->clear(nullptr, true, true);
        view_->setTargetSize(float(widgetWidth_), float(widgetHeight_), false);
    }
    IntRect bounds = layer->surface()->alphaBounds(true);
    layer->setDirtyRect(&bounds, false);
}

void CoreFunctionWidget::recoverDraft() {
    if (!draftData_ || !compositor_) {
        return;
    }
    DrawData* saved = draftData_->savedDrawData();
    DrawData* work = draftData_->workDrawData();
    const ExportDraftInfo* info = draftData_->info();
    // An older draft keeps one flat layer list. It moves under the local member's key unless that
    // key already has a stack, and the flat list is cleared either way.
    if (saved->layers_size() > 0) {
        if (saved->mplayers().find(localMemberKey_) == saved->mplayers().end()) {
            MpLayers& stack = (*saved->mutable_mplayers())[localMemberKey_];
            for (const LayerInfo& layerInfo : saved->layers()) {
                *stack.add_layers() = layerInfo;
            }
        }
        saved->clear_layers();
    }
    {
        // Layers are numbered in the order met, and only those with layerno 0 take the next
        // counter value. For example, 0, 5, 0 become 1, 5, 2. Each copy also gets its member's
        // key.
        std::vector<LayerInfo> planned;
        int nextNumber = 1;
        for (const auto& member : saved->mplayers()) {
            for (const LayerInfo& stored : member.second.layers()) {
                LayerInfo copy(stored);
                if (copy.layerno() == 0) {
                    copy.set_layerno(nextNumber++);
                }
                copy.set_mpkey(member.first);
                planned.push_back(std::move(copy));
            }
        }
        // Worker threads read and decompress the layers' files a few ahead
        // while this thread makes each layer's texture and uploads the one
        // before.
        const QString layersFolder = draftData_->layersPath();
        // There is one request per planned layer, in the same order and each sized to the canvas.
        // prefetch.take(i) below depends on that order.
        QVector<LayerDataPrefetch::Request> requests;
        requests.reserve(int(planned.size()));
        for (const LayerInfo& copy : planned) {
            requests.append(
                {LayerDataFile::pathFor(layersFolder, QString::fromStdString(copy.id())),
                 compositor_->canvasWidth(), compositor_->canvasHeight()});
        }
        LayerDataPrefetch prefetch(requests);
        GlContextGuard guard(this);
        for (size_t i = 0; i < planned.size(); ++i) {
            const LayerInfo& copy = planned[i];
            // The layer takes the record it is made from.
            compositor_->addLayerFromInfo(new LayerInfo(copy), vertexPool_);
            // The entry is taken before the lookup, so a layer that cannot be found simply drops
            // its decoded data.
            DecodedLayerData decoded = prefetch.take(int(i));
            Layer* layer = compositor_->findLayer(copy.mpkey(), copy.id());
            if (!layer) {
                continue;
            }
            loadLayerData(layer, info->compresslayerdata(), decoded, &prefetch);
        }
    }
    // The current layer, the composition and the layer count reflect the loaded pixels. Input
    // unblocks here, and the autosave branch blocks it again straight away.
    restoreActiveLayer(localMemberKey_, work->activelayer());
    composeRegion(nullptr, localMemberKey_);
    requestRedraw();
    notifyLayerCountChanged(localMemberKey_);
    inputBlocked_ = false;

    if (info->isautosave()) {
        if (WaitingMask* mask = WaitingMask::mainWindow()) {
            mask->showWaiting(QString::fromUtf8(kRecovering));
        }
        inputBlocked_ = true;
        recovering_ = true;
        // The cursor is saved so finishRecovery and failRecovery can put it back.
        recoveryCursor_ = cursor();
        setCursor(Qt::BusyCursor);
        // The background is reset only when the saved data holds no actions.
        createReplayManager(1.0f, float(canvasWidth_), float(canvasHeight_),
                            saved->allactions_size() == 0, false);
        ReplayManager* manager = replayManager_;
        connect(manager, &ReplayManager::onReplayComplete, this,
                &CoreFunctionWidget::finishRecovery);
        // A manager that goes away before it completed leaves no blocked
        // canvas behind.
        connect(manager, &QObject::destroyed, this, [this]() {
            // When recovering_ is already false, finish or fail has run and the destruction is
            // ignored.
            if (recovering_) {
                replayManager_ = nullptr;
                failRecovery();
            }
        });
        // In a room, completion comes after the room's history has been fetched and replayed, so
        // there is no immediate failure check.
        if (inTeamRoom_) {
            manager->restart(true, false);
            requestRoomHistory();
        } else {
            manager->start(true, true);
        }
        // A start that leaves the manager neither Playing nor Finished fails at once. recovering_
        // is tested because a replay that completed during start has already run finishRecovery.
        if (manager->state() != ReplayManager::Playing &&
            manager->state() != ReplayManager::Finished && recovering_ && !inTeamRoom_) {
            failRecovery();
        }
        return;
    }
    // A room draft that was saved normally still needs a live manager and the history since its
    // sync position.
    if (inTeamRoom_) {
        createReplayManager(1.0f, float(canvasWidth_), float(canvasHeight_), false, true);
        requestRoomHistory();
        return;
    }
    const bool open = work->gifmakeopen();
    // The flag is copied into the lambda and checked 100 ms later.
    QTimer::singleShot(100, this, [this, open]() { emit checkShouldOpenGifMakeView(open); });
}

// Guarded by recovering_, so a second completion, or one after failRecovery, does nothing. In a
// room the manager stays and goes live. Outside a room it is released and the draft's current
// layer is applied again.
void CoreFunctionWidget::finishRecovery() {
    if (!recovering_) {
        return;
    }
    recovering_ = false;
    if (inTeamRoom_) {
        if (replayManager_) {
            replayManager_->enterLiveMode();
        }
    } else {
        if (replayManager_) {
            // Disconnecting first stops its signals, including destroyed, from reaching this
            // widget while deletion is pending.
            replayManager_->disconnect(this);
            replayManager_->deleteLater();
            replayManager_ = nullptr;
        }
        restoreActiveLayer(localMemberKey_, draftData_->workDrawData()->activelayer());
        composeRegion(nullptr, -1);
        requestRedraw();
        notifyLayerCountChanged(localMemberKey_);
    }
    inputBlocked_ = false;
    setCursor(recoveryCursor_);
    if (!inTeamRoom_) {
        const bool open = draftData_->workDrawData()->gifmakeopen();
        QTimer::singleShot(100, this, [this, open]() { emit checkShouldOpenGifMakeView(open); });
    }
    if (WaitingMask* mask = WaitingMask::mainWindow()) {
        mask->hideMask();
    }
}

// Runs without any guard. It leaves the layers as loaded, restores input and the cursor, and shows
// the toast. Unlike finishRecovery it neither restores the current layer nor checks the gif view.
void CoreFunctionWidget::failRecovery() {
    // Cleared first so the destroyed handler set up in recoverDraft ignores the deletion below.
    recovering_ = false;
    if (replayManager_) {
        replayManager_->disconnect(this);
        replayManager_->stop();
        replayManager_->deleteLater();
        replayManager_ = nullptr;
    }
    inputBlocked_ = false;
    setCursor(recoveryCursor_);
    composeRegion(nullptr, -1);
    requestRedraw();
    if (WaitingMask* mask = WaitingMask::mainWindow()) {
        mask->hideMask();
    }
    showToast(QString::fromUtf8(kRecoveryFailed), this);
}
