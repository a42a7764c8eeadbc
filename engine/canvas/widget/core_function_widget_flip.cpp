// Mirroring the canvas or one layer. Type 1 mirrors vertically, every other
// type horizontally (live actions use 0).

#include "engine/canvas/compose/layer_compositor.h"
#include "engine/canvas/members/canvas_member_table.h"
#include "engine/canvas/members/member_paint_state.h"
#include "engine/canvas/widget/core_function_widget.h"
#include "engine/canvas/widget/gl_context_guard.h"
#include "engine/history/action_manager.h"
#include "engine/render/layer.h"

// Mirrors either the one layer named by layerId or, when the id is empty, every layer of the
// member key, passing that member's stroke buffer to the compositor. It then marks the member's
// whole canvas for recomposition and asks for a redraw. The history record and the navigator
// refresh happen whether or not anything was drawn. flip takes the layer id from the local
// member's current layer, and always records and shares with frame 0.
void CoreFunctionWidget::flipLayers(int key, int userId, int frameId, bool record,
                                    const std::string& layerId, bool share, int type) {
    if (!compositor_) {
        return;
    }
    GlContextGuard guard(this);
    MemberPaintState* state = memberTable_ ? memberTable_->state(key) : nullptr;
    PaintSurface* scratch = state ? state->strokeBuffer : nullptr;
    // Without a member state or stroke buffer no pixels change, yet the flip is still recorded
    // when asked.
    if (scratch) {
        if (!layerId.empty()) {
            // A layer not in the stack changes nothing; the record still goes.
            if (Layer* layer = compositor_->findLayer(key, layerId)) {
                compositor_->drawLayerOfKey(key, layer, scratch, type);
                notifyLayerContentChanged(layer);
            }
        } else {
            compositor_->drawLayersOfKey(key, scratch, type);
            for (Layer* layer : *compositor_->layers(key)) {
                notifyLayerContentChanged(layer);
            }
        }
        composeRegion(nullptr, key);
        requestRedraw();
    }
    if (record) {
        ActionFragment* entry =
            history()->recordFlip(key, userId, frameId, draftData_.get(), layerId, type, share);
        commitHistoryEntry(entry, share, key, userId);
    }
    notifyNavigatorRefresh();
}

void CoreFunctionWidget::flip(int key, bool wholeCanvas, int type) {
    std::string id;
    if (!wholeCanvas) {
        Layer* current = currentLayerOf(localMemberKey_);
        // With no current layer nothing is flipped or recorded.
        if (!current) {
            return;
        }
        id = current->id();
    }
    flipLayers(key, userId_, 0, true, id, true, type);
}
