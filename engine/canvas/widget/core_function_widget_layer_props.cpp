// Layer properties (visibility, opacity, blend mode, locks, clipping mask)
// and the canvas background. Their history entries carry parameters only,
// never pixels.

#include "engine/canvas/compose/layer_compositor.h"
#include "engine/canvas/notices/toast.h"
#include "engine/canvas/rules/clip_group_rules.h"
#include "engine/canvas/rules/paint_rules.h"
#include "engine/canvas/widget/core_function_widget.h"
#include "engine/canvas/widget/gl_context_guard.h"
#include "engine/history/action_fragment.h"
#include "engine/history/action_manager.h"
#include "engine/history/draft_data.h"
#include "engine/history/frame_list_model.h"
#include "engine/protobuf/DrawModel.pb.h"
#include "engine/protobuf/LayerAction.pb.h"
#include "engine/render/layer.h"

namespace {

// Toast texts shown when setLayerBlendMode and setClipMask refuse a change.
const char kOldRoomBlend[] = "房间版本低，不支持此操作";
const char kFirstLayerClip[] = "第一个图层不能设置剪贴蒙版";

}  // namespace

// The hide flag is inverted into the layer's visibility. When recording, the entry is committed at
// once. Only the layer's dirty rectangle is then recomposed, and the frame list for frameId is
// refreshed.
void CoreFunctionWidget::setLayerVisible(int key, int userId, Layer* layer, bool hide, bool record,
                                         int frameId, bool share) {
    if (!layer) {
        return;
    }
    GlContextGuard guard(this);
    layer->setVisible(!hide);
    if (record) {
        ActionFragment* entry =
            history()->recordHideShow(key, userId, frameId, draftData_.get(), *layer, share);
        commitHistoryEntry(entry, share, key, userId);
    }
    composeRegion(layer->dirtyRect(), key);
    requestRedraw();
    notifyNavigatorRefresh();
    refreshFrameLayers(frameId);
    frameViewChanged();
}

// previous is read before setOpacity so the history entry holds the value to go back to. Unlike
// setLayerVisible, the entry is not committed here; changeLayerOpacity records and commits a
// finished change. refreshFrames lets a caller leave the frame list alone.
void CoreFunctionWidget::setLayerOpacity(int key, int userId, Layer* layer, float opacity,
                                         bool record, int frameId, bool share, bool refreshFrames) {
    if (!layer) {
        return;
    }
    GlContextGuard guard(this);
    const float previous = layer->opacity();
    layer->setOpacity(opacity);
    if (record) {
        // Kept in the history, saved with the next commit.
        history()->recordLayerOpacity(key, userId, frameId, draftData_.get(), *layer, previous,
                                      share);
    }
    composeRegion(layer->dirtyRect(), key);
    requestRedraw();
    if (refreshFrames) {
        refreshFrameLayers(frameId);
        frameViewChanged();
    }
    notifyNavigatorRefresh();
}

// Records a change already applied to the layer, from opacityBefore to its current opacity, and
// commits it. A difference within opacityFuzzyEqual records nothing, so ending where the change
// started leaves no entry. Nothing is recomposed here; the pixels were composed while the opacity
// changed.
void CoreFunctionWidget::changeLayerOpacity(int key, int userId, int frameId, Layer* layer,
                                            float opacityBefore, bool share) {
    if (!layer || paintrules::opacityFuzzyEqual(layer->opacity(), opacityBefore)) {
        return;
    }
    ActionFragment* entry = history()->recordLayerOpacity(key, userId, frameId, draftData_.get(),
                                                          *layer, opacityBefore, share);
    refreshFrameLayers(frameId);
    frameViewChanged();
    commitHistoryEntry(entry, share, key, userId);
}

// Returns true only if the mode changed. The same mode returns false quietly, and a mode
// paint_rules refuses for this room version returns false with a toast. The guard's scope closes
// before the navigator is notified.
bool CoreFunctionWidget::setLayerBlendMode(int key, int userId, int frameId, Layer* layer, int mode,
                                           bool record, bool share) {
    if (!layer || layer->blendMode() == mode) {
        return false;
    }
    if (!paintrules::blendModeAllowed(inTeamRoom_, roomPaintVersion_, mode)) {
        showToast(QString::fromUtf8(kOldRoomBlend), this);
        return false;
    }
    {
        GlContextGuard guard(this);
        const int previous = layer->blendMode();
        layer->setBlendMode(mode);
        composeRegion(layer->dirtyRect(), key);
        requestRedraw();
        if (record) {
            ActionFragment* entry = history()->recordLayerBlendMode(
                key, userId, frameId, draftData_.get(), *layer, previous, share);
            commitHistoryEntry(entry, share, key, userId);
            frameViewChanged();
        }
    }
    notifyNavigatorRefresh();
    return true;
}

// Changes no pixels, so nothing is recomposed or redrawn and no context is taken. An unchanged
// lock records nothing.
void CoreFunctionWidget::setLayerLockAlpha(int key, int userId, int frameId, Layer* layer,
                                           bool lock, bool record, bool share) {
    if (!layer || layer->isLockAlpha() == lock) {
        return;
    }
    layer->setLockAlpha(lock);
    if (record) {
        ActionFragment* entry = history()->recordLockLayerAlpha(
            key, userId, frameId, draftData_.get(), *layer, lock, share);
        commitHistoryEntry(entry, share, key, userId);
    }
}

// Unlike the other setters, it records no history and notifies nobody.
void CoreFunctionWidget::setLayerLocked(Layer* layer, bool lock) {
    if (layer && layer->isLock() != lock) {
        layer->setLock(lock);
    }
}

// Two paths. With recordedClips, the listed changes are applied as stored, with oldDirection
// choosing which side of each change to apply, and their united dirty rectangles are recomposed.
// Otherwise the rule engine computes the changes for setting or clearing the mask on layer, and
// they go into a new entry. The bottom layer, index 0, is refused with a toast.
void CoreFunctionWidget::setClipMask(int key, int userId, int frameId,
                                     const google::protobuf::Any* recorded,
                                     const ClipMaskInfoList* recordedClips, bool oldDirection,
                                     Layer* layer, bool set, bool record, bool share) {
    if (!compositor_) {
        return;
    }
    if (recordedClips) {
        GlContextGuard guard(this);
        IntRect united;
        applyClipChanges(key, *recordedClips, oldDirection, &united);
        if (record && recorded) {
            // The recorded message itself becomes the history action.
            ActionFragment* entry = history()->addItem(key, draftData_.get(),
                                                       const_cast<google::protobuf::Any*>(recorded),
                                                       nullptr, share, true);
            commitHistoryEntry(entry, share, key, userId);
            frameViewChanged();
        }
        // When no layer's clip state changed, nothing is recomposed.
        if (!united.isEmpty()) {
            composeRegion(&united, key);
            requestRedraw();
        }
    } else if (layer) {
        GlContextGuard guard(this);
        const int index = compositor_->indexOf(key, layer);
        if (index < 0) {
            return;
        }
        if (index == 0) {
            showToast(QString::fromUtf8(kFirstLayerClip), this);
            return;
        }
        clip_group_rules::ClipStack stack = clipStackOf(key);
        const ClipMaskInfoList changes =
            applyClipRuleChanges(key, clip_group_rules::setClipMask(stack, index, set), nullptr);
        if (record) {
            ActionFragment* entry =
                history()->recordClipMask(key, userId, frameId, draftData_.get(), changes, share);
            commitHistoryEntry(entry, share, key, userId);
            frameViewChanged();
        }
        composeRegion(layer->dirtyRect(), key);
        requestRedraw();
    }
    // Reached on both paths unless one returned early, even when no layer changed.
    Q_EMIT layerClipMaskChanged();
    notifyNavigatorRefresh();
}

// The draft field stores hidden, while the history entry stores visibility, the inverse. Only
// outside team rooms does the selected animation frame follow the change.
void CoreFunctionWidget::setBackgroundHidden(int key, int userId, int frameId, bool hide,
                                             bool record, bool share) {
    DrawData* work = draftData_ ? draftData_->workDrawData() : nullptr;
    if (!work) {
        return;
    }
    work->set_bgishide(hide);
    composeRegion(nullptr, -1);
    requestRedraw();
    notifyNavigatorRefresh();
    Q_EMIT bgVisibleChanged(hide);
    if (record) {
        ActionFragment* entry =
            history()->recordBgVisible(key, userId, frameId, draftData_.get(), !hide, share);
        commitHistoryEntry(entry, share, key, userId);
        if (!inTeamRoom_) {
            syncFrameBackground();
        }
    }
}

// An unchanged colour skips the recompose and the signal but is still recorded when record is set.
// previous is read before the store so the entry can restore it.
void CoreFunctionWidget::setBackgroundColor(int key, int userId, int frameId, QRgb color,
                                            bool record, bool share) {
    DrawData* work = draftData_ ? draftData_->workDrawData() : nullptr;
    if (!work) {
        return;
    }
    const int previous = work->bgcolor();
    if (previous != int(color)) {
        work->set_bgcolor(int(color));
        composeRegion(nullptr, -1);
        requestRedraw();
        notifyNavigatorRefresh();
        Q_EMIT bgColorChanged(int(color));
    }
    if (record) {
        // Also for the same colour again: the painter chose it.
        ActionFragment* entry = history()->recordBgColor(key, userId, frameId, draftData_.get(),
                                                         previous, int(color), share);
        commitHistoryEntry(entry, share, key, userId);
    }
}

bool CoreFunctionWidget::isBackgroundHidden() const {
    const DrawData* work = draftData_ ? draftData_->workDrawData() : nullptr;
    return work && work->bgishide();
}

// With no draft data, the fallback is opaque white, which renderCanvasImage then lays under the
// picture.
QRgb CoreFunctionWidget::backgroundColor() const {
    const DrawData* work = draftData_ ? draftData_->workDrawData() : nullptr;
    return work ? QRgb(work->bgcolor()) : QRgb(0xFFFFFFFFu);
}

void CoreFunctionWidget::syncFrameBackground() {
    // The selected animation frame keeps the background as now shown.
    if (frameList_) {
        frameList_->setSelectedFrameBgVisible(!isBackgroundHidden());
    }
    frameViewChanged();
}
