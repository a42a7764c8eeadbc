// Undo and redo of one painter's history on the canvas: the common step.
// What each record family does lives in core_function_widget_undo_layers.cpp,
// _undo_placements.cpp and _undo_frames.cpp.

#include "engine/canvas/compose/layer_compositor.h"
#include "engine/canvas/members/canvas_member_table.h"
#include "engine/canvas/members/member_paint_state.h"
#include "engine/canvas/notices/toast.h"
#include "engine/canvas/widget/core_function_widget.h"
#include "engine/canvas/widget/gl_context_guard.h"
#include "engine/canvas/widget/undo_step.h"
#include "engine/history/action_fragment.h"
#include "engine/history/action_manager.h"
#include "engine/history/frame_list_model.h"
#include "engine/history/history_record_packing.h"
#include "engine/protobuf/LayerAction.pb.h"
#include "engine/render/layer.h"

namespace {

struct LayerParams {
    Layer* layer = nullptr;
    int blendMode = 0;
    int clipMaskType = 0;
    bool lock = false;
    bool lockAlpha = false;
    float opacity = 0.0f;
};

LayerParams paramsOf(Layer* layer) {
    LayerParams p;
    if (!layer) {
        return p;
    }
    p.layer = layer;
    p.blendMode = layer->blendMode();
    p.clipMaskType = layer->clipMaskType();
    p.lock = layer->isLock();
    p.lockAlpha = layer->isLockAlpha();
    p.opacity = layer->opacity();
    return p;
}

}  // namespace

void UndoStep::repack(const google::protobuf::Message& changed) {
    // `record` points at the step's own copy, which stays valid.
    if (entry) {
        entry->setAction(packAction(changed, wrapped, key, userId, frameId));
    }
}

bool CoreFunctionWidget::undo(int key, bool number, bool replaying) {
    return historyStep(key, number, replaying, true);
}

bool CoreFunctionWidget::redo(int key, bool number, bool replaying) {
    return historyStep(key, number, replaying, false);
}

bool CoreFunctionWidget::historyStep(int key, bool number, bool replaying, bool undo) {
    ActionManager* manager = actionManager_.get();
    if (!manager) {
        return true;
    }
    if (!replaying) {
        // Files still being written are never read: the user may try again.
        if (manager->pendingWrites() > 0) {
            return false;
        }
        if (inTeamRoom_ && !checkControl()) {
            return true;
        }
    }
    if (refuseInOldRoom()) {
        return true;
    }
    if (key == localMemberKey_) {
        MemberPaintState* state = memberTable_ ? memberTable_->state(key) : nullptr;
        if (state && state->inSelection) {
            undo ? prepareUndo() : prepareRedo();
            return true;
        }
        if (operationState_ == 5) {
            undo ? undoTransformStep() : redoTransformStep();
            return true;
        }
    }
    if (undo ? !manager->canUndoUser(key) : !manager->canRedoUser(key)) {
        return true;
    }
    // A replayed step is never refused, and the record it follows may have
    // queued the very files it reads (a stroke and its undo arrive
    // together): each read waits for its own file's write, and for nothing
    // else the writer has queued (another open work's files included).

    GlContextGuard guard(this);
    UndoStep step;
    step.undo = undo;
    step.replaying = replaying;
    step.keyArg = key;
    step.entry = undo ? manager->takeUndoUser(key) : manager->takeRedoUser(key);
    if (!step.entry) {
        return true;
    }
    step.recompose = IntRect(0, 0, canvasWidth_, canvasHeight_);

    // The handlers read the record from a copy: re-packing replaces the
    // entry's action while they still hold the old one.
    google::protobuf::Any record;
    const google::protobuf::Any* action = step.entry->action();
    PaintMsg envelope;
    if (action && action->Is<PaintMsg>() && action->UnpackTo(&envelope)) {
        step.wrapped = true;
        step.key = envelope.key();
        step.userId = envelope.userid();
        step.frameId = envelope.frameid();
        if (envelope.has_msg()) {
            record = envelope.msg();
        }
        if (!inTeamRoom_ && frameList_ && frameList_->selFrameId() != step.frameId) {
            setCurrentFrame(step.frameId);
        }
    } else {
        step.key = key;
        step.userId = userId_;
        step.frameId = 0;
        if (action) {
            record = *action;
        }
    }
    step.record = &record;

    const LayerParams before =
        paramsOf(compositor_ ? compositor_->currentLayer(step.key) : nullptr);

    // The first family that knows the record applies it; a record no family
    // knows still moves between the lists and gets its marker.
    if (!applyLayerRecord(step) && !applyPlacementRecord(step)) {
        applyFrameRecord(step);
    }

    if (!step.frameRecord) {
        refreshFrameLayers(step.frameId);
        // The frame was chosen before the record changed the pixels; its
        // thumbnail is drawn again from what the step left.
        if (step.frameId > 0 && !inTeamRoom_) {
            frameViewChanged();
        }
    }
    if (!step.recompose.isEmpty()) {
        composeRegion(&step.recompose, step.key);
    }
    requestRedraw();

    ActionFragment* marker = manager->recordUndoRedoMarker(step.key, step.userId, step.frameId,
                                                           draftData_.get(), undo, number);
    commitHistoryEntry(marker, number, step.key, step.userId);
    notifyNavigatorRefresh();
    for (Layer* layer : step.touched) {
        notifyLayerContentChanged(layer);
    }

    if (step.key == localMemberKey_ && !replaying) {
        Layer* now = compositor_ ? compositor_->currentLayer(step.key) : nullptr;
        if (now && now == before.layer) {
            const LayerParams after = paramsOf(now);
            // A comparison with NaN counts as a change.
            const bool opacityChanged = !(after.opacity == before.opacity);
            if (after.blendMode != before.blendMode || after.clipMaskType != before.clipMaskType ||
                after.lock != before.lock || after.lockAlpha != before.lockAlpha ||
                opacityChanged) {
                Q_EMIT now->layerParamsChanged();
            }
        }
    }
    return true;
}
