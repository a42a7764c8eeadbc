// Animation frames on the canvas: applying a frame to the layers, the frame
// list operations with their history records, and the operations the
// animation view calls through the frame list.

#include <QDebug>
#include <limits>
#include <memory>
#include <vector>

#include "engine/canvas/compose/layer_compositor.h"
#include "engine/canvas/notices/toast.h"
#include "engine/canvas/widget/core_function_widget.h"
#include "engine/history/action_manager.h"
#include "engine/history/draft_data.h"
#include "engine/history/frame_list_model.h"
#include "engine/protobuf/DrawModel.pb.h"
#include "engine/protobuf/LayerAction.pb.h"
#include "engine/render/layer.h"

namespace {

// Keeps the animation frames in frameList_, each an id plus a map of which layers it shows and at
// what opacity. Unless in a team room, the selected frame's map is pushed onto the local member's
// layers. Each list change refreshes the animation view and, when asked to record, stores a
// history entry and posts an autosave; the redo paths take the recorded frames and reuse their
// ids. installAnimationOps gives the frame list the argument-free operations it calls back, and
// kCopied and kPasted are the copy and paste toast texts.
const char kCopied[] = "已复制";
const char kPasted[] = "已粘贴";

// The slots of the animation view's operation table.
enum AnimationOp {
    kOpenView = 0,
    kStopPreview = 2,
    kAddFrame = 4,
    kDeleteSelected = 5,
    kDeleteAnimation = 7,
    kCloseView = 8,
    kRefreshView = 9,
    kRefreshViewToo = 10,
    kFramesFromLayers = 12,
    kAutoSave = 13,
};

}  // namespace

// Null when there is no frame list or the id is not in it.
GifFrameData* CoreFunctionWidget::frameById(int id) const {
    if (!frameList_) {
        return nullptr;
    }
    const int index = frameList_->indexOf(id);
    return index < 0 ? nullptr : frameList_->frameData()->mutable_datas(index);
}

// A usable id is positive, below INT_MAX and not already in the list; without a frame list no id
// is free.
bool CoreFunctionWidget::isFreeFrameId(int id) const {
    if (!frameList_ || id <= 0 || id == std::numeric_limits<int>::max()) {
        return false;
    }
    return frameList_->indexOf(id) < 0;
}

// True when count more ids fit above the largest id in use. A largest id of INT_MAX − 2 with count
// 3 gives false, and an empty list counts as largest 0.
bool CoreFunctionWidget::frameIdsLeft(int count) const {
    int largest = 0;
    for (const GifFrameData& frame : frameList_->frames()) {
        largest = std::max(largest, frame.id());
    }
    return largest <= std::numeric_limits<int>::max() - count;
}

// A layer listed in the frame's map takes its visibility and opacity, and any other layer is
// hidden with its opacity reset to 1. Map entries for layers no longer in the stack are ignored.
// The whole canvas of every member is then marked and redrawn.
void CoreFunctionWidget::applyFrameVisibility(const GifFrameData* frame) {
    if (!frame || !compositor_) {
        return;
    }
    if (const QList<Layer*>* layers = compositor_->findLayers(localMemberKey_)) {
        const VisLayerMap& map = frame->allvislayersinfo();
        for (Layer* layer : *layers) {
            const auto it = map.find(layer->id());
            if (it != map.end()) {
                layer->setVisible(it->second.visible());
                layer->setOpacity(it->second.opacity());
            } else {
                layer->setVisible(false);
                layer->setOpacity(1.0f);
            }
        }
    }
    composeRegion(nullptr, -1);
    requestRedraw();
}

// An unknown id changes nothing; in a team room the selection moves but the layers keep their own
// visibility.
void CoreFunctionWidget::setCurrentFrame(int frameId) {
    GifFrameData* frame = frameById(frameId);
    if (!frame) {
        return;
    }
    frameList_->setSelFrameId(frameId);
    if (!inTeamRoom_) {
        applyFrameVisibility(frame);
    }
    frameViewChanged();
    notifyNavigatorRefresh();
}

bool CoreFunctionWidget::isOtherFrame(int frameId) const {
    return !inTeamRoom_ && frameList_ && frameId != frameList_->selFrameId();
}

// frameId -1 lets the frame list choose the id, so only room for one more id is checked, while an
// explicit id, as redo passes, must be free. Returns the new id, which becomes selected, or 0 when
// refused.
int CoreFunctionWidget::addFrame(int key, int srcFrameId, int frameId, const VisLayerMap* visLayers,
                                 bool bgVisible, bool record) {
    if (!frameList_) {
        return 0;
    }
    if (frameId == -1 ? !frameIdsLeft(1) : !isFreeFrameId(frameId)) {
        qWarning() << "CoreFunctionWidget: a frame id in use or no id was refused";
        return 0;
    }
    const AddedFrame added = frameList_->addFrame(srcFrameId, frameId, visLayers, bgVisible);
    frameList_->setSelFrameId(added.id);
    if (!inTeamRoom_) {
        applyFrameVisibility(added.frame);
    }
    notifyLayerCountChanged(key);
    notifyNavigatorRefresh();
    Q_EMIT notifyGifMakeViewDataSetChanged(true, true, true);
    if (record) {
        history()->recordAddFrame(key, draftData_.get(), added.id, added.srcFrameId, bgVisible);
        postAutoSave();
    }
    return added.id;
}

void CoreFunctionWidget::deleteFrame(int key, int frameId, bool bgVisible, bool record) {
    if (!frameList_) {
        return;
    }
    // The removed frame is owned here until return, so its map can still be read for the record.
    const std::unique_ptr<TakenFrame> taken = frameList_->takeFrame(frameId);
    if (!taken) {
        return;
    }
    if (!inTeamRoom_) {
        applyFrameVisibility(taken->neighbour);
    }
    Q_EMIT notifyGifMakeViewDataSetChanged(true, true, false);
    notifyLayerCountChanged(key);
    if (record) {
        // Undo puts the frame back after its predecessor (0: at the front).
        history()->recordDeleteFrame(key, draftData_.get(), taken->frame->allvislayersinfo(),
                                     frameId, taken->prevFrameId, bgVisible);
        postAutoSave();
    }
}

// showFrameId picks the frame to select afterwards if it still exists. Ids not in the list are
// skipped, and nothing happens when none of them was found.
void CoreFunctionWidget::deleteFrames(int key, int showFrameId, const QList<int>& frameIds,
                                      bool record) {
    if (!frameList_) {
        return;
    }
    const int selectedBefore = frameList_->selFrameId();
    // taken keeps the removed frames alive until the history call, because each record points into
    // its frame's layer map.
    std::vector<std::unique_ptr<TakenFrame>> taken;
    QList<TakenFrameRecord> records;
    // Frames are taken from the last id to the first, so records lists them in the reverse order
    // of frameIds.
    for (int i = frameIds.size() - 1; i >= 0; --i) {
        std::unique_ptr<TakenFrame> frame = frameList_->takeFrame(frameIds.at(i));
        if (!frame) {
            continue;
        }
        // The predecessor, not the frame the removal selected: when the
        // first frame goes, undo must put it back at the front.
        records.append(TakenFrameRecord{&frame->frame->allvislayersinfo(), frame->prevFrameId,
                                        frameIds.at(i), frame->frame->bgvisible()});
        taken.push_back(std::move(frame));
    }
    if (taken.empty()) {
        return;
    }
    // With -1 the frame the last removal selected stays selected (the first
    // remaining one when the removal took the first frame).
    if (showFrameId != -1 && frameById(showFrameId)) {
        frameList_->setSelFrameId(showFrameId);
    }
    if (!inTeamRoom_) {
        applyFrameVisibility(frameById(frameList_->selFrameId()));
    }
    Q_EMIT notifyGifMakeViewDataSetChanged(true, true, false);
    notifyLayerCountChanged(key);
    notifyNavigatorRefresh();
    if (record) {
        history()->recordDeleteFrames(key, draftData_.get(), selectedBefore, records);
        postAutoSave();
    }
}

// Equal indexes do nothing.
void CoreFunctionWidget::reorderFrame(int key, int from, int to, bool alreadyMoved, bool record) {
    if (from == to) {
        return;
    }
    moveFrame(key, from, to, alreadyMoved, record);
}

// from and to are list indexes, not ids, and the frame moves by adjacent swaps. Moving from 1 to 3
// in [A,B,C,D] swaps 1↔2 and then 2↔3, giving [A,C,D,B]. With alreadyMoved the list is already
// reordered, so only the view refresh and the record remain.
void CoreFunctionWidget::moveFrame(int key, int from, int to, bool alreadyMoved, bool record) {
    if (!frameList_) {
        return;
    }
    auto* datas = frameList_->frameData()->mutable_datas();
    if (from < 0 || from >= datas->size() || to < 0 || to >= datas->size()) {
        qWarning() << "CoreFunctionWidget: a frame index outside the list was refused";
        return;
    }
    if (!alreadyMoved) {
        for (int i = from; i < to; ++i) {
            datas->SwapElements(i, i + 1);
        }
        for (int i = from; i > to; --i) {
            datas->SwapElements(i, i - 1);
        }
    }
    frameViewChanged();
    if (record && from != to) {
        history()->recordReorderFrame(key, draftData_.get(), from, to);
        postAutoSave();
    }
}

void CoreFunctionWidget::copyFrames(const QList<int>& frameIds) {
    if (frameIds.isEmpty()) {
        return;
    }
    // Only the ids are kept; the frames themselves are built by frameList_->addFrames at paste
    // time.
    copiedFrames_ = frameIds;
    showToast(QString::fromUtf8(kCopied), this);
}

void CoreFunctionWidget::pasteFrames(int key, int afterFrameId, const CopyFramesAction* recorded,
                                     bool bgVisible, bool record) {
    if (!frameList_) {
        return;
    }
    QList<AddedFrame> added;
    if (recorded && recorded->frames_size() > 0) {
        // Redo: the frames the undo took come back as they were then, not
        // whatever the clipboard holds now.
        int src = afterFrameId;
        // Each recorded frame goes after the one added before it, the first after afterFrameId;
        // ids already in use are skipped.
        for (const CopyFrame& frame : recorded->frames()) {
            if (!isFreeFrameId(frame.frameid())) {
                continue;
            }
            added.append(
                frameList_->addFrame(src, frame.frameid(), &frame.vislayersinfo(), bgVisible));
            src = added.last().id;
        }
    } else {
        // The clipboard path needs room for one new id per copied frame and leaves when nothing
        // was copied.
        if (copiedFrames_.isEmpty() || !frameIdsLeft(copiedFrames_.size())) {
            return;
        }
        added = frameList_->addFrames(copiedFrames_, afterFrameId, bgVisible);
    }
    if (added.isEmpty()) {
        return;
    }
    // The last pasted frame becomes selected, and the record lists the new ids in order.
    const int last = added.last().id;
    frameList_->setSelFrameId(last);
    if (!inTeamRoom_) {
        applyFrameVisibility(frameById(last));
    }
    notifyLayerCountChanged(key);
    notifyNavigatorRefresh();
    Q_EMIT notifyGifMakeViewDataSetChanged(true, true, true);
    if (record) {
        QList<int> ids;
        for (const AddedFrame& frame : added) {
            ids.append(frame.id);
        }
        history()->recordCopyFrames(key, draftData_.get(), ids, afterFrameId, bgVisible);
        postAutoSave();
    }
    showToast(QString::fromUtf8(kPasted), this);
}

// Adds one frame per layer of key, each listing only its own layer, visible at that layer's
// opacity, so every other layer is hidden when the frame is applied. New frames chain from
// afterFrameId: layers L1 and L2 after frame 5 give a frame for L1 after 5 and one for L2 after
// that. The frames are not selected here.
void CoreFunctionWidget::layersToFrames(int key, int afterFrameId,
                                        const LayerToFrameAction* recorded, bool record) {
    if (!frameList_) {
        return;
    }
    // The actions are heap objects, handed to the history when recording and deleted otherwise.
    QList<AddFrameAction*> actions;
    if (recorded) {
        for (const AddFrameAction& frame : recorded->frames()) {
            if (!isFreeFrameId(frame.frameid())) {
                continue;
            }
            // On redo each frame keeps its recorded id and predecessor, and copies are made only
            // when recording again.
            frameList_->addFrame(frame.srcframeid(), frame.frameid(), &frame.vislayersinfo(), true);
            if (record) {
                actions.append(new AddFrameAction(frame));
            }
        }
    } else if (const QList<Layer*>* layers = compositor_ ? compositor_->findLayers(key) : nullptr) {
        if (!frameIdsLeft(layers->size())) {
            return;
        }
        int src = afterFrameId;
        for (Layer* layer : *layers) {
            VisLayerMap map;
            VisLayerInfo& info = map[layer->id()];
            info.set_opacity(layer->opacity());
            info.set_visible(true);
            const AddedFrame added = frameList_->addFrame(src, -1, &map, true);
            auto* action = new AddFrameAction;
            action->set_frameid(added.id);
            action->set_srcframeid(added.srcFrameId);
            *action->mutable_vislayersinfo() = map;
            action->set_bgvisible(true);
            actions.append(action);
            src = added.id;
        }
    }
    if (record) {
        history()->recordLayerToFrame(key, draftData_.get(), actions, afterFrameId);
        postAutoSave();
    } else {
        qDeleteAll(actions);
    }
}

void CoreFunctionWidget::setLayerVisibleInAllFrames(int key, const std::string& layerId,
                                                    bool visible, bool record) {
    if (!frameList_) {
        return;
    }
    // The frames that change: those listing the layer otherwise, and when
    // it is shown those not listing it (a frame that does not list a layer
    // hides it already).
    QList<int> changed;
    for (const GifFrameData& frame : frameList_->frames()) {
        const VisLayerMap& map = frame.allvislayersinfo();
        const auto it = map.find(layerId);
        if (it != map.end() ? it->second.visible() != visible : visible) {
            changed.append(frame.id());
        }
    }
    composeRegion(nullptr, -1);
    requestRedraw();
    applyLayerVisibleInAllFrames(key, layerId, changed, visible, record);
}

// Only frames whose ids are listed change, and a frame lacking the layer gains an entry with
// opacity 1. The selected frame is then applied to the layers again.
void CoreFunctionWidget::applyLayerVisibleInAllFrames(int key, const std::string& layerId,
                                                      const QList<int>& frameIds, bool visible,
                                                      bool record) {
    if (!frameList_) {
        return;
    }
    for (GifFrameData& frame : *frameList_->frameData()->mutable_datas()) {
        if (!frameIds.contains(frame.id())) {
            continue;
        }
        VisLayerMap* map = frame.mutable_allvislayersinfo();
        const auto it = map->find(layerId);
        if (it != map->end()) {
            it->second.set_visible(visible);
        } else {
            VisLayerInfo& info = (*map)[layerId];
            info.set_opacity(1.0f);
            info.set_visible(visible);
        }
    }
    if (!inTeamRoom_) {
        applyFrameVisibility(frameById(frameList_->selFrameId()));
    }
    frameViewChanged();
    if (record) {
        history()->recordLayerVisibleInAllFrames(key, draftData_.get(), layerId, frameIds, visible);
        postAutoSave();
    }
}

void CoreFunctionWidget::installAnimationOps() {
    // Each slot is a lambda capturing this, so the frame list can call back into the canvas.
    auto* ops = new FrameListModel::AnimationOps();
    // The slots that take arguments (select, delete a list, move, start the
    // preview, the exports) are the canvas operations themselves.
    (*ops)[kOpenView] = [this] {
        // Opening marks the draft's animation view as open and, when the list is empty, adds a
        // first frame whose background follows the canvas's hidden state.
        if (DrawData* work = draftData_ ? draftData_->workDrawData() : nullptr) {
            work->set_gifmakeopen(true);
        }
        if (frameList_->frames().empty()) {
            addFrame(localMemberKey_, -1, -1, nullptr, !isBackgroundHidden(), true);
        }
        Q_EMIT notifyGifMakeViewDataSetChanged(true, true, true);
    };
    (*ops)[kStopPreview] = [this] { frameList_->setPreviewPlaying(false); };
    (*ops)[kAddFrame] = [this] {
        addFrame(localMemberKey_, -1, -1, nullptr, !isBackgroundHidden(), true);
    };
    (*ops)[kDeleteSelected] = [this] {
        const int selected = frameList_->selFrameId();
        // Needs a selected id above 0.
        if (!frameList_->frames().empty() && selected > 0) {
            deleteFrame(localMemberKey_, selected, !isBackgroundHidden(), true);
            Q_EMIT notifyGifMakeViewDataSetChanged(true, false, false);
        }
    };
    (*ops)[kDeleteAnimation] = [this] {
        // Deletes every frame; -1 keeps whatever frame the removals left selected.
        if (frameList_->frames().empty() || frameList_->selFrameId() <= 0) {
            return;
        }
        QList<int> ids;
        for (const GifFrameData& frame : frameList_->frames()) {
            ids.append(frame.id());
        }
        deleteFrames(localMemberKey_, -1, ids, true);
        Q_EMIT notifyGifMakeViewDataSetChanged(true, false, false);
    };
    (*ops)[kCloseView] = [this] {
        if (DrawData* work = draftData_ ? draftData_->workDrawData() : nullptr) {
            work->set_gifmakeopen(false);
        }
    };
    (*ops)[kRefreshView] = [this] { Q_EMIT notifyGifMakeViewDataSetChanged(true, true, false); };
    (*ops)[kRefreshViewToo] = (*ops)[kRefreshView];
    (*ops)[kFramesFromLayers] = [this] {
        layersToFrames(localMemberKey_, frameList_->selFrameId(), nullptr, true);
        Q_EMIT notifyGifMakeViewDataSetChanged(true, true, false);
    };
    (*ops)[kAutoSave] = [this] { postAutoSave(); };
    frameList_->setCallbacks(ops);
}
