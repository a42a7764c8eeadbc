// The canvas's members: their paint states and name tags, the brush each
// paints with, and the local work mode.

#include "engine/canvas/compose/member_name_tag.h"
#include "engine/canvas/members/canvas_member_table.h"
#include "engine/canvas/members/member_paint_state.h"
#include "engine/canvas/view/canvas_view.h"
#include "engine/canvas/widget/core_function_widget.h"
#include "engine/canvas/widget/gl_context_guard.h"
#include "engine/history/action_manager.h"
#include "engine/history/draft_data.h"
#include "engine/protobuf/DrawModel.pb.h"
#include "engine/render/layer.h"
#include "engine/render/paint_surface.h"
#include "engine/render/render_texture.h"
#include "foundation/image_utils.h"

// Delegates entirely to the shared BrushRegistry; no state of this widget goes into the choice of
// brush.
Brush* CoreFunctionWidget::brushOf(int key, bool inSelection, int workMode) const {
    return BrushRegistry::instance()->brushOf(key, inSelection, workMode);
}

// Returns the member's paint state, creating it under member.key if absent, and can be called
// again: each call resizes its buffers to the current canvas size, so setupCanvas can rerun it
// after a size change.
MemberPaintState* CoreFunctionWidget::ensureMemberState(MemberInfo member) {
    CanvasMemberTable* table = memberTable_.get();
    MemberPaintState* state = table->state(member.key);
    if (!state) {
        state = new MemberPaintState();
        table->states.insert(member.key, state);
    }
    // Without a view the state has no buffers yet; a later call made once the view exists fills
    // them in.
    if (!view_) {
        return state;
    }
    GlContextGuard guard(this);
    auto newSurface = [this]() { return new PaintSurface(view_, vao_, nullptr, vertexPool_); };
    // The local member shares the widget's own stroke, scratch and overlay buffers, created once
    // and reused. They are not owned by the state (ownsBuffers false), unlike those of other
    // members.
    if (member.key == localMemberKey_) {
        if (!strokeSurface_) {
            strokeSurface_ = newSurface();
        }
        if (!scratchSurface_) {
            scratchSurface_ = newSurface();
        }
        strokeSurface_->setSize(canvasWidth_, canvasHeight_);
        scratchSurface_->setSize(canvasWidth_, canvasHeight_);
        if (!overlayLayer_) {
            overlayLayer_ = Layer::create(view_, vao_, vertexPool_);
        }
        overlayLayer_->setSize(canvasWidth_, canvasHeight_);
        overlaySurface_ = overlayLayer_->surface();
        state->strokeBuffer = strokeSurface_;
        state->secondBuffer = scratchSurface_;
        state->auxLayer = overlayLayer_;
        state->auxSurface = overlaySurface_;
        state->ownsBuffers = false;
    } else {
        // Remote members get their own buffers, which the state owns.
        state->ownsBuffers = true;
        if (!state->strokeBuffer) {
            state->strokeBuffer = newSurface();
        }
        if (!state->secondBuffer) {
            state->secondBuffer = newSurface();
        }
        if (!state->auxLayer) {
            state->auxLayer = Layer::create(view_, vao_, vertexPool_);
        }
        state->strokeBuffer->setSize(canvasWidth_, canvasHeight_);
        state->secondBuffer->setSize(canvasWidth_, canvasHeight_);
        state->auxLayer->setSize(canvasWidth_, canvasHeight_);
        state->auxSurface = state->auxLayer->surface();
    }

    // Outside a room the local member paints straight into the canvas layer. In a room, and for
    // every other member, each member gets a separate display layer.
    if (inTeamRoom_ || member.key != localMemberKey_) {
        if (!state->displayLayer) {
            state->displayLayer = Layer::create(view_, vao_, vertexPool_);
        }
        state->displayLayer->setSize(canvasWidth_, canvasHeight_);
    } else {
        state->displayLayer = table->canvasLayer;
    }
    if (state->displayLayer) {
        // The layer id prefixes the key, so key 3 gives "100003".
        state->displayLayer->setId("10000" + std::to_string(member.key));
        state->displayLayer->setName(member.nick.toStdString());
    }

    // Name tags are keyed by userId, not by member key. A member with an empty nick gets no tag.
    if (!member.nick.isEmpty()) {
        MemberNameTag* tag = table->nameTags.value(member.userId, nullptr);
        if (!tag) {
            tag = new MemberNameTag();
            table->nameTags.insert(member.userId, tag);
        }
        // The label is rendered again only when it is missing or the nick changed. If rendering
        // yields no image, the tag is left without a label after dropLabel.
        if (!tag->label || tag->nick != member.nick) {
            tag->dropLabel();
            std::unique_ptr<QImage> image(renderTextLabel(member.nick));
            if (image && !image->isNull()) {
                tag->label = std::make_unique<PaintSurface>(view_, vao_, new RenderTexture(*image),
                                                            vertexPool_);
            }
        }
        tag->userId = member.userId;
        tag->nick = member.nick;
        tag->key = member.key;
        DrawData* work = draftData_ ? draftData_->workDrawData() : nullptr;
        if (work) {
            const auto it = work->users().find(member.userId);
            if (it != work->users().end()) {
                tag->posX = it->second.posx();
                tag->posY = it->second.posy();
                // A stored position of (0, 0) counts as never placed, so the tag stays hidden.
                tag->shown = tag->posX != 0.0f || tag->posY != 0.0f;
            }
        }
    }
    if (actionManager_) {
        actionManager_->userRecord(member.key);
    }
    return state;
}

void CoreFunctionWidget::setWorkMode(int mode) {
    GlContextGuard guard(this);
    MemberPaintState* state = memberTable_->state(localMemberKey_);
    // With no local state, nothing changes, not even workMode_.
    if (!state) {
        return;
    }
    state->workMode = mode;
    // The tool bar applies its tool to a work as the work becomes current,
    // which can come while a stroke is being drawn on it: that stroke ends
    // with the mode it began with, and the next one takes the new mode.
    if (operationState_ == 1) {
        deferredWorkMode_ = mode;
    } else {
        workMode_ = mode;
    }
    // Only mode 6 sets a cursor here; any other mode leaves the current cursor in place.
    if (mode == 6) {
        setCursor(bucketCursor_);
    }
}

// Updates only users already in the working record; an unknown userId is ignored. The entry is
// copied, edited and written back under the same key.
void CoreFunctionWidget::setMemberCursorPos(MemberPos pos) {
    DrawData* work = draftData_ ? draftData_->workDrawData() : nullptr;
    if (!work) {
        return;
    }
    auto* users = work->mutable_users();
    const auto it = users->find(pos.userId);
    if (it == users->end()) {
        return;
    }
    UserInfo copy = it->second;
    copy.set_posx(pos.x);
    copy.set_posy(pos.y);
    (*users)[pos.userId] = copy;
}
