// The layer stack operations: insert, add, copy, delete, merge down, move,
// rename and clear. Each serves the live action, undo and redo, and the
// replay with the same code; the record flag writes the history entry (and
// the pixels undo needs), the share flag marks it the local painter's own.
// Clip groups are repaired by clip_group_rules, and every change is listed so
// that the history can apply it again in either direction.

#include <QDebug>
#include <algorithm>

#include "engine/canvas/compose/layer_compositor.h"
#include "engine/canvas/notices/toast.h"
#include "engine/canvas/rules/clip_group_rules.h"
#include "engine/canvas/widget/core_function_widget.h"
#include "engine/canvas/widget/gl_context_guard.h"
#include "engine/history/action_fragment.h"
#include "engine/history/action_manager.h"
#include "engine/history/draft_data.h"
#include "engine/history/frame_list_model.h"
#include "engine/history/history_record_packing.h"
#include "engine/protobuf/DrawModel.pb.h"
#include "engine/protobuf/ExportDraftInfoModel.pb.h"
#include "engine/protobuf/LayerAction.pb.h"
#include "engine/protobuf/history_entry.h"
#include "engine/protobuf/record_validators.h"
#include "engine/render/layer.h"
#include "engine/render/paint_surface.h"

namespace {

// Toast texts for refusals in addLayer and copyLayer, deleteLayer, and mergeLayerDown.
const char kTooManyLayers[] = "不能再添加图层了";
const char kLastLayer[] = "不能删除最后图层";
const char kFirstLayerMerge[] = "当前图层为第一图层，无法向下合并";

// Working buffers beside the layers in the memory estimate of drafts made
// since version 26 (the canvas keeps six from its first set-up on).
constexpr qint64 kExtraBuffers = 6;

// Copies a recorded clip change field by field into the rule engine's form; makeClipMaskLayerInfo
// goes the other way.
clip_group_rules::ClipChange toRule(const ClipMaskAction::ClipMaskLayerInfo& info) {
    return clip_group_rules::ClipChange{info.layerid(), info.oldtype(), info.oldgroupid(),
                                        info.newtype(), info.newgroupid()};
}

ClipMaskAction::ClipMaskLayerInfo makeClipMaskLayerInfo(const std::string& id, int oldType,
                                                        int oldGroupId, int newType,
                                                        int newGroupId) {
    ClipMaskAction::ClipMaskLayerInfo info;
    info.set_layerid(id);
    info.set_oldtype(LayerInfo::ClipMaskType(oldType));
    info.set_oldgroupid(oldGroupId);
    info.set_newtype(LayerInfo::ClipMaskType(newType));
    info.set_newgroupid(newGroupId);
    return info;
}

}  // namespace

// Snapshots the key's layers in stack order, bottom first (index 0 is the layer nothing lies
// under), as id, clip type and group for clip_group_rules. Without a compositor it returns an
// empty stack.
clip_group_rules::ClipStack CoreFunctionWidget::clipStackOf(int key) {
    clip_group_rules::ClipStack stack;
    if (!compositor_) {
        return stack;
    }
    for (Layer* layer : *compositor_->layers(key)) {
        stack.push_back({layer->id(), layer->clipMaskType(), layer->clipMaskGroupId()});
    }
    return stack;
}

// Turns the rule engine's changes into the recorded message form and applies them forward
// (oldDirection false). It returns the list so the caller can store it in its history entry.
ClipMaskInfoList CoreFunctionWidget::applyClipRuleChanges(
    int key, const clip_group_rules::ClipChanges& changes, IntRect* united) {
    ClipMaskInfoList list;
    for (const clip_group_rules::ClipChange& c : changes) {
        list.append(makeClipMaskLayerInfo(c.id, c.oldType, c.oldGroup, c.newType, c.newGroup));
    }
    applyClipChanges(key, list, false, united);
    return list;
}

// Applies a change list to a fresh snapshot of the stack, then writes back only layers whose type
// or group now differ. Their dirty rectangles are united into united when it is given. Snapshot
// and layers are matched by index, up to the shorter of the two.
void CoreFunctionWidget::applyClipChanges(int key, const ClipMaskInfoList& changes,
                                          bool oldDirection, IntRect* united) {
    if (!compositor_ || changes.isEmpty()) {
        return;
    }
    clip_group_rules::ClipChanges rule;
    for (const ClipMaskAction::ClipMaskLayerInfo& info : changes) {
        rule.push_back(toRule(info));
    }
    clip_group_rules::ClipStack stack = clipStackOf(key);
    clip_group_rules::applyChanges(stack, rule, oldDirection);
    QList<Layer*>* layers = compositor_->layers(key);
    for (int i = 0; i < layers->size() && size_t(i) < stack.size(); ++i) {
        Layer* layer = layers->at(i);
        const clip_group_rules::ClipEntry& e = stack[size_t(i)];
        if (layer->clipMaskType() == e.type && layer->clipMaskGroupId() == e.group) {
            continue;
        }
        layer->setClipMaskType(e.type);
        layer->setClipMaskGroupId(e.group);
        if (united) {
            united->unite(*layer->dirtyRect());
        }
    }
}

void CoreFunctionWidget::frameViewChanged() {
    Q_EMIT notifyGifMakeViewDataSetChanged(false, true, false);
}

// Frames are kept only outside team rooms and for positive frame ids; the frame's layer visibility
// is reset from the current layers.
void CoreFunctionWidget::refreshFrameLayers(int frameId) {
    if (inTeamRoom_ || frameId <= 0 || !frameList_) {
        return;
    }
    frameList_->setFrameVisibility(frameId, frameList_->currentLayersMap());
}

// Only canvas kinds 1 and 2 keep memory statistics.
void CoreFunctionWidget::updateStatisticsForKind() {
    if (canvasKind_ == 1 || canvasKind_ == 2) {
        updateMemoryStatistics();
    }
}

// Inserts a new layer just above srcId and makes it current, with the next layer number. The index
// is clamped, so a lookup result below 0 puts it at the bottom. For example, with 3 layers and
// srcId at index 1, the new layer goes to index 2.
Layer* CoreFunctionWidget::insertLayer(int key, int userId, int frameId, const QString& newId,
                                       const QString& srcId, bool record, bool share) {
    if (!compositor_) {
        return nullptr;
    }
    // An empty id is passed on to insertNewLayer as is; any other id must pass isSafeId.
    if (!newId.isEmpty() && !validators::isSafeId(newId)) {
        qWarning() << "CoreFunctionWidget: a layer id that is no id was refused";
        return nullptr;
    }
    QList<Layer*>* stack = compositor_->layers(key);
    // Records from the history, the replay or a peer must not take a member
    // past its budget either; the live add says so before it gets here.
    if (canvasKind_ != 3 && stack->size() >= layerLimit()) {
        return nullptr;
    }
    GlContextGuard guard(this);
    const int index = std::clamp(compositor_->indexOfId(key, srcId) + 1, 0, int(stack->size()));
    Layer* layer = compositor_->insertNewLayer(key, index, vertexPool_, newId);
    if (!layer) {
        return nullptr;
    }
    updateStatisticsForKind();
    assignNextLayerNo(layer, key);
    compositor_->setCurrentLayer(key, layer);
    notifyLayerCountChanged(key);
    if (record) {
        ActionFragment* entry = history()->recordAddLayer(
            draftData_.get(), *layer, srcId.toStdString(), key, userId, frameId, share);
        // The first layer of a blank draft is kept in the history but is
        // neither undoable nor worth saving for.
        if (!srcId.isEmpty()) {
            commitHistoryEntry(entry, share, key, userId);
        }
    }
    refreshFrameLayers(frameId);
    return layer;
}

// Adds above the current layer, or at the bottom when there is none. Kind 3 canvases are exempt
// from layerLimit here, as in insertLayer.
void CoreFunctionWidget::addLayer(int key, int userId, int frameId, const QString& newId,
                                  bool share) {
    if (!compositor_) {
        return;
    }
    GlContextGuard guard(this);
    if (compositor_->layers(key)->size() < layerLimit() || canvasKind_ == 3) {
        Layer* current = compositor_->currentLayer(key);
        const QString src = current ? QString::fromStdString(current->id()) : QString();
        insertLayer(key, userId, frameId, newId, src, true, share);
    } else {
        showToast(QString::fromUtf8(kTooManyLayers), this);
    }
}

// Inserts an empty layer above source without recording it, then copies source's info over it. The
// new id, the key and a fresh layer number are kept. Clip groups are repaired, and the pixels
// copied, before a single copy entry with the clip changes is recorded.
Layer* CoreFunctionWidget::copyLayer(int key, int userId, int frameId, const QString& newId,
                                     Layer* source, bool record, int version, bool share) {
    if (!compositor_ || !source) {
        return nullptr;
    }
    // Checked here with a toast, since insertLayer refuses silently.
    if (compositor_->layers(key)->size() >= layerLimit()) {
        showToast(QString::fromUtf8(kTooManyLayers), this);
        return nullptr;
    }
    GlContextGuard guard(this);
    const QString srcId = QString::fromStdString(source->id());
    Layer* copy = insertLayer(key, userId, frameId, newId, srcId, false, share);
    if (!copy) {
        return nullptr;
    }
    // Saved before the info copy overwrites the id, and written back right after.
    const std::string copyId = copy->id();
    *copy->info() = *source->info();
    copy->info()->set_id(copyId);
    copy->info()->set_mpkey(key);
    copy->setOpacity(source->opacity());
    copy->setLockAlpha(source->isLockAlpha());
    copy->setBlendMode(source->blendMode());
    copy->info()->set_layerno(0);
    assignNextLayerNo(copy, key);

    clip_group_rules::ClipStack stack = clipStackOf(key);
    const int sourceIndex = compositor_->indexOf(key, source);
    // The rule engine's repair after a copy depends on version. The resulting changes are stored
    // in the entry so they can be applied again as listed.
    const ClipMaskInfoList changes = applyClipRuleChanges(
        key, clip_group_rules::afterCopy(stack, sourceIndex, version), nullptr);

    compositor_->copyLayerPixels(source, copy);
    notifyLayerCountChanged(key);
    notifyLayerContentChanged(copy);
    if (record) {
        ActionFragment* entry = history()->recordCopyLayer(
            key, userId, frameId, draftData_.get(), *copy, source->id(), changes, version, share);
        commitHistoryEntry(entry, share, key, userId);
    }
    // The copy covers source's rectangle, so that region is recomposed.
    composeRegion(source->dirtyRect(), key);
    requestRedraw();
    refreshFrameLayers(frameId);
    frameViewChanged();
    return copy;
}

// Returns the clip changes made, which mergeLayerDown stores in its own entry. When repair or
// record is set, the rule engine computes the clip repairs. Otherwise recorded changes, if given,
// are applied as stored. The layer object is deleted near the end, after its rectangle and
// snapshot are taken, so callers must not touch it afterwards.
ClipMaskInfoList CoreFunctionWidget::deleteLayer(int key, int userId, int frameId,
                                                 const ClipMaskInfoList* recorded, bool repair,
                                                 bool oldDirection, Layer* layer, bool record,
                                                 bool share) {
    ClipMaskInfoList changes;
    if (!compositor_ || !layer) {
        return changes;
    }
    QList<Layer*>* stack = compositor_->layers(key);
    const int index = stack->indexOf(layer);
    if (index < 0) {
        return changes;
    }
    if (stack->size() == 1) {
        showToast(QString::fromUtf8(kLastLayer), this);
        return changes;
    }
    GlContextGuard guard(this);
    // The id of the layer below goes into the entry; it is empty when the bottom layer is deleted.
    const std::string below = index > 0 ? stack->at(index - 1)->id() : std::string();
    stack->removeAt(index);
    updateStatisticsForKind();
    if (compositor_->currentLayer(key) == layer) {
        // The layer below becomes current, or the new bottom when index 0 was deleted. For
        // example, deleting A from [A, B] leaves [B], and max(-1, 0) = 0 selects B.
        compositor_->setCurrentLayer(key, stack->at(std::max(index - 1, 0)));
    }
    if (repair || record) {
        // The deleted layer is no longer in the snapshot, so afterDelete gets its former index,
        // clip type and group explicitly.
        clip_group_rules::ClipStack clips = clipStackOf(key);
        changes =
            applyClipRuleChanges(key,
                                 clip_group_rules::afterDelete(clips, index, layer->clipMaskType(),
                                                               layer->clipMaskGroupId()),
                                 nullptr);
    }
    // Copied before the layer goes. When recording, storeLayerSnapshot saves the pixels inside it
    // under the entry's data file, and the rectangle is recomposed after the layer is gone.
    const IntRect dirty = *layer->dirtyRect();
    if (record) {
        ActionFragment* entry = history()->recordDeleteLayer(key, userId, frameId, draftData_.get(),
                                                             *layer, below, changes, dirty, share);
        storeLayerSnapshot(key, entry, entry->dataFileName(), layer, &dirty, true);
        commitHistoryEntry(entry, share, key, userId);
    } else if (recorded) {
        applyClipChanges(key, *recorded, oldDirection, nullptr);
    }
    composeRegion(&dirty, key);
    requestRedraw();
    // The stack no longer lists it, and this is where it is freed.
    delete layer;
    notifyLayerCountChanged(key);
    notifyNavigatorRefresh();
    refreshFrameLayers(frameId);
    frameViewChanged();
    return changes;
}

// Blends upper into lower, then deletes upper. When recording, both layers' pixels are stored
// first. The entry is committed only after deleteLayer, once the clip changes it made are added to
// the packed action. With recorded, the stored clip changes are applied instead of a fresh repair.
void CoreFunctionWidget::mergeLayerDown(int key, int userId, int frameId,
                                        const MergeLayerDownAction* recorded, bool oldDirection,
                                        Layer* upper, Layer* lower, int version, bool record,
                                        bool share) {
    if (!compositor_ || !upper) {
        return;
    }
    QList<Layer*>* stack = compositor_->layers(key);
    const int index = stack->indexOf(upper);
    if (index < 0) {
        return;
    }
    if (index == 0) {
        showToast(QString::fromUtf8(kFirstLayerMerge), this);
        return;
    }
    GlContextGuard guard(this);
    // Without an explicit lower, the layer just below upper is used.
    if (!lower) {
        lower = stack->at(index - 1);
    }
    compositor_->setCurrentLayer(key, lower);
    // Taken before the blend and the delete, which can change clip types.
    const bool lowerIsBase = lower->clipMaskType() == clip_group_rules::kBottom;

    ActionFragment* entry = nullptr;
    if (record) {
        if (recorded) {
            entry = history()->addItem(key, draftData_.get(),
                                       packAction(*recorded, true, key, userId, frameId), nullptr,
                                       share, false);
        } else {
            entry = history()->recordMergeLayerDown(key, userId, frameId, draftData_.get(), *upper,
                                                    *lower, version, share);
        }
        // Both layers as they were, before any pixel changes.
        entry->setDataFileCount(2);
        // Copied before the blend widens lower's rectangle, so each snapshot covers its layer's
        // own pixels.
        const IntRect lowerRect = *lower->dirtyRect();
        const IntRect upperRect = *upper->dirtyRect();
        storeLayerSnapshot(key, entry, entry->dataFileNames().at(0), lower, &lowerRect, false);
        storeLayerSnapshot(key, entry, entry->dataFileNames().at(1), upper, &upperRect, false);
        entry->addDataRect(lowerRect);
        entry->addDataRect(upperRect);
    }

    // Into a clip base the clipped layer keeps to the base's alpha, as the
    // group showed it; onto any other layer it blends freely, whatever that
    // layer's alpha lock. A clip base keeps its opacity (the group is drawn
    // at it), so its pixels take none of it here; any other lower layer's
    // opacity goes into the pixels.
    lower->surface()->blendOnto(upper->surface(), mergeSurface_, upper->opacity(),
                                lowerIsBase ? 1.0f : lower->opacity(), lowerIsBase,
                                upper->blendMode());
    lower->addDirtyRectOf(upper, true);
    if (!lowerIsBase && version >= 1) {
        // The blend already applied the lower layer's former opacity. Set
        // before the upper layer goes, so the layer panel, which reloads
        // then, shows the merged layer as it is.
        lower->setOpacity(1.0f);
    }

    // Recorded false: the merge keeps its own entry. Clip repair runs only when no recorded action
    // supplies the changes.
    const ClipMaskInfoList changes =
        deleteLayer(key, userId, frameId, nullptr, recorded == nullptr, false, upper, false, share);
    if (entry) {
        MergeLayerDownAction msg;
        UnwrappedEntry unwrapped;
        // The entry's action is unwrapped, extended with the clip changes and packed again. If
        // unwrapping or unpacking fails, the entry is committed without them.
        if (entry->action() && unwrapHistoryEntry(*entry->action(), &unwrapped) &&
            unwrapped.record.UnpackTo(&msg)) {
            for (const ClipMaskAction::ClipMaskLayerInfo& c : changes) {
                *msg.add_clipmasklayerinfos() = c;
            }
            entry->setAction(packAction(msg, true, key, userId, frameId));
        }
        commitHistoryEntry(entry, share, key, userId);
    }
    if (recorded) {
        ClipMaskInfoList list(recorded->clipmasklayerinfos().begin(),
                              recorded->clipmasklayerinfos().end());
        applyClipChanges(key, list, oldDirection, nullptr);
    }
    // addDirtyRectOf has grown lower's rectangle by upper's, so the whole merged area is
    // recomposed.
    composeRegion(lower->dirtyRect(), key);
    requestRedraw();
    notifyNavigatorRefresh();
    notifyLayerContentChanged(lower);
    refreshFrameLayers(frameId);
    frameViewChanged();
}

// Moves the layer at from to to by adjacent swaps, shifting those in between by one: from 0 to 2
// in [A, B, C] gives [B, C, A]. With applyRecorded, the given message is the history entry, added
// before the move, and no clip repair is computed. Otherwise the rules repair clips and a reorder
// entry is recorded.
void CoreFunctionWidget::moveLayer(int key, int userId, int frameId,
                                   const google::protobuf::Any* recorded,
                                   const ClipMaskInfoList* recordedClips, bool oldDirection,
                                   int from, int to, bool applyRecorded, bool record, bool share) {
    if (!compositor_ || from == to) {
        return;
    }
    QList<Layer*>* stack = compositor_->layers(key);
    if (from < 0 || to < 0 || from >= stack->size() || to >= stack->size()) {
        qWarning() << "CoreFunctionWidget: a layer move outside the stack was refused";
        return;
    }
    if (applyRecorded && record && recorded) {
        ActionFragment* entry =
            history()->addItem(key, draftData_.get(), const_cast<google::protobuf::Any*>(recorded),
                               nullptr, share, true);
        commitHistoryEntry(entry, share, key, userId);
    }
    const int step = to > from ? 1 : -1;
    for (int i = from; i != to; i += step) {
        stack->swapItemsAt(i, i + step);
    }
    if (!applyRecorded) {
        clip_group_rules::ClipStack clips = clipStackOf(key);
        const ClipMaskInfoList changes =
            applyClipRuleChanges(key, clip_group_rules::afterMove(clips, from, to), nullptr);
        if (record) {
            ActionFragment* entry = history()->recordReorderLayer(
                key, userId, frameId, draftData_.get(), from, to, changes, share);
            commitHistoryEntry(entry, share, key, userId);
        }
    }
    if (recordedClips) {
        applyClipChanges(key, *recordedClips, oldDirection, nullptr);
    }
    composeRegion(nullptr, key);
    requestRedraw();
    notifyLayerCountChanged(key);
}

// Records even when no layer with id is found. The frame id comes from the selected frame, and the
// entry is saved through postAutoSave instead of commitHistoryEntry.
void CoreFunctionWidget::renameLayer(int key, int userId, const std::string& id,
                                     const std::string& name, bool record) {
    if (!compositor_) {
        return;
    }
    if (Layer* layer = compositor_->findLayer(key, id)) {
        layer->setName(name);
    }
    if (record) {
        const int frameId = frameList_ ? frameList_->selFrameId() : 0;
        history()->recordLayerName(key, userId, frameId, draftData_.get(), id, name);
        postAutoSave();
    }
}

// The entry and its pixel snapshot are written before compositor_->clearLayer, so the stored
// pixels are the ones before the clear. The rectangle is copied first for both.
void CoreFunctionWidget::clearLayer(int key, int userId, int frameId, Layer* layer, bool record,
                                    bool share) {
    if (!compositor_ || !layer) {
        return;
    }
    GlContextGuard guard(this);
    const IntRect dirty = *layer->dirtyRect();
    if (record) {
        ActionFragment* entry = history()->recordClearLayer(key, userId, frameId, draftData_.get(),
                                                            *layer, dirty, share);
        storeLayerSnapshot(key, entry, entry->dataFileName(), layer, &dirty, true);
        commitHistoryEntry(entry, share, key, userId);
    }
    composeRegion(&dirty, key);
    requestRedraw();
    compositor_->clearLayer(layer);
    if (record) {
        frameViewChanged();
    }
    notifyLayerContentChanged(layer);
    notifyNavigatorRefresh();
}

// Estimates memory as width × height × 4 bytes per buffer, summed over the layers and the extra
// buffers. For example, a 1000 × 800 canvas with 3 layers in a draft made after version 25 gives
// 1000·800·4·(3+6) = 28,800,000. Layer count and final memory are overwritten, while the maxima
// only grow; the export info and the work data get the same numbers.
void CoreFunctionWidget::updateMemoryStatistics() {
    if (!draftData_ || !compositor_) {
        return;
    }
    const qint64 n = compositor_->layerCount();
    DrawData* work = draftData_->workDrawData();
    const bool extra = work && work->createver() > 25;
    const qint64 estimate =
        qint64(canvasWidth_) * qint64(canvasHeight_) * 4 * (n + (extra ? kExtraBuffers : 0));
    const int side = std::max(canvasWidth_, canvasHeight_);
    auto update = [&](auto* record) {
        record->set_layercount(int(n));
        record->set_maxlayercount(std::max<qint64>(record->maxlayercount(), n));
        record->set_finalmem(estimate);
        record->set_maxmem(std::max<qint64>(record->maxmem(), estimate));
        record->set_maxcanvassize(std::max(record->maxcanvassize(), side));
    };
    if (ExportDraftInfo* info = draftData_->info()) {
        update(info);
    }
    if (work) {
        update(work);
    }
}

// One above the highest number among the key's layers, including layer itself if it is already in
// the stack: numbers 1, 4 and 2 give 5. The number of a deleted top layer can be handed out again.
void CoreFunctionWidget::assignNextLayerNo(Layer* layer, int key) {
    if (!compositor_ || !layer || !layer->info()) {
        return;
    }
    int highest = 0;
    for (Layer* other : *compositor_->layers(key)) {
        if (other->info()) {
            highest = std::max(highest, other->info()->layerno());
        }
    }
    layer->info()->set_layerno(highest + 1);
}

void CoreFunctionWidget::notifyLayerContentChanged(Layer* layer) {
    if (!layer) {
        return;
    }
    // Nothing is emitted while a replay plays, except in a team room outside team history mode.
    if (replayPlaying() && (!inTeamRoom_ || replayInTeamHistoryMode())) {
        return;
    }
    Q_EMIT layer->layerContentChanged();
}
