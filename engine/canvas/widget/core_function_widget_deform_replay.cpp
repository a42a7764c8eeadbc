// Recorded deformations redrawn into a layer: the selected pixels, a whole
// layer or a placed picture, deformed by a controller that takes the
// recorded parameters and control points (no handles). With the record flag
// the recorded action is filed as a new undoable entry, with the layer's
// pixels before the change as its data file.

#include <QDebug>
#include <QImage>

#include "engine/canvas/deform/deformation_controller.h"
#include "engine/canvas/members/canvas_member_table.h"
#include "engine/canvas/members/member_paint_state.h"
#include "engine/canvas/widget/core_function_widget.h"
#include "engine/canvas/widget/gl_context_guard.h"
#include "engine/history/action_fragment.h"
#include "engine/history/action_manager.h"
#include "engine/protobuf/LayerAction.pb.h"
#include "engine/render/layer.h"
#include "engine/render/paint_surface.h"
#include "engine/render/render_texture.h"

// Each call builds a fresh controller from the record: its parameters, or a default-constructed
// DeformationParams when the record carries none, plus its control points. It renders `source`
// into `out`'s texture at canvas size and takes the controller's bounds before resetting it. The
// bounds are clamped to the canvas before they are marked dirty on `out`. Callers use the returned
// rectangle for the history entry, the snapshot and the placement, so all three cover only pixels
// inside the canvas.
IntRect CoreFunctionWidget::renderRecordedDeformation(const DeformationAction& action,
                                                      PaintSurface* out, RenderTexture* source) {
    DeformationController controller;
    controller.init(view_, vao_,
                    action.has_deforparams() ? action.deforparams() : DeformationParams(), false);
    controller.applyParams(action.points());
    controller.renderImage(canvasWidth_, canvasHeight_, out->renderTexture(), source);
    IntRect rect = controller.bounds();
    controller.reset();
    clampToCanvas(rect);
    out->setDirtyRect(&rect, true);
    return rect;
}

// With a recorded message, a copy of that record is filed as the entry. Without one, a paint
// action is built from `action`. Either way the entry covers `rect`, and it is returned for the
// caller to attach the snapshot to and commit.
ActionFragment* CoreFunctionWidget::fileRecordedDeformation(const google::protobuf::Any* recorded,
                                                            const DeformationAction& action,
                                                            int key, int userId, int frameId,
                                                            const IntRect& rect, bool share) {
    if (recorded) {
        // addItem only reads the record it copies.
        return history()->addItem(key, draftData_.get(),
                                  const_cast<google::protobuf::Any*>(recorded), &rect, share, true);
    }
    return history()->addPaintAction(key, userId, frameId, draftData_.get(), action, &rect, share);
}

// Three buffers of the member named by `key` are used: `strokeBuffer` receives the deformed
// result, `secondBuffer` holds the selected pixels, and `auxLayer` is the selection mask. If any
// of them is missing, nothing happens and nothing is filed. `copy` keeps the target's pixels;
// otherwise the selection is cut from the target, which makes the operation a move.
void CoreFunctionWidget::deformSelectionFromRecord(int key, int userId, int frameId,
                                                   const google::protobuf::Any* recorded,
                                                   const DeformationAction* action, Layer* target,
                                                   bool copy, bool record, bool share) {
    MemberPaintState* state = memberTable_ ? memberTable_->state(key) : nullptr;
    if (!action || !target || !compositor_ || !mergeSurface_ || !state || !state->strokeBuffer ||
        !state->secondBuffer || !state->auxLayer) {
        return;
    }
    // The guard lives to the end of the function, so every surface call below runs inside it.
    GlContextGuard guard(this);
    bool created = false;
    // The receiver is either the target or a layer made for the result, in which case `created` is
    // set. Without a receiver, nothing is drawn and nothing is filed.
    Layer* receiver = placementReceiver(key, userId, frameId, action->newlayer(),
                                        action->newlayerid(), target, share, &created);
    if (!receiver) {
        return;
    }
    PaintSurface* result = state->strokeBuffer;
    PaintSurface* selected = state->secondBuffer;
    Layer* mask = state->auxLayer;
    // The buffer is cleared before the selection is drawn into it, so only this selection feeds
    // the deformation.
    selected->clear(nullptr, true, true);
    selected->drawSelection(target, mask, true);
    const IntRect rect = renderRecordedDeformation(*action, result, selected->renderTexture());
    // The snapshot is stored before the cut and the blend, so the entry's data file holds the
    // target as it was. For example, when the selection is moved into a new layer (`created` and
    // not `copy`), the target still changes and gets a snapshot; when it is copied into a new
    // layer, it gets none.
    if (record) {
        ActionFragment* entry =
            fileRecordedDeformation(recorded, *action, key, userId, frameId, rect, share);
        // A copy into a new layer leaves the target as it was.
        if (!(created && copy)) {
            storeLayerSnapshot(key, entry, entry->dataFileName(), target, &rect, true);
        }
        commitHistoryEntry(entry, share, key, userId);
    }
    if (!copy) {
        cutSelection(target, mask, selected);
    }
    // The result is blended onto the receiver through `mergeSurface_`. The buffers and the mask
    // are then cleared for the member's next operation.
    receiver->surface()->blendOnto(result, mergeSurface_, 1.0f, 1.0f, false, 0);
    result->clear(nullptr, true, true);
    selected->clear(nullptr, true, true);
    mask->clear(true);
    finishPlacement(key, target, receiver, rect);
}

// The whole layer's texture is the source, so only the member's `strokeBuffer` is needed.
void CoreFunctionWidget::deformLayerFromRecord(int key, int userId, int frameId,
                                               const google::protobuf::Any* recorded,
                                               const DeformationAction* action, Layer* target,
                                               bool record, bool share) {
    MemberPaintState* state = memberTable_ ? memberTable_->state(key) : nullptr;
    if (!action || !target || !target->surface() || !compositor_ || !mergeSurface_ || !state ||
        !state->strokeBuffer) {
        return;
    }
    GlContextGuard guard(this);
    bool created = false;
    Layer* receiver = placementReceiver(key, userId, frameId, action->newlayer(),
                                        action->newlayerid(), target, share, &created);
    if (!receiver) {
        return;
    }
    PaintSurface* result = state->strokeBuffer;
    const IntRect rect =
        renderRecordedDeformation(*action, result, target->surface()->renderTexture());
    if (record) {
        ActionFragment* entry =
            fileRecordedDeformation(recorded, *action, key, userId, frameId, rect, share);
        if (!created) {
            storeLayerSnapshot(key, entry, entry->dataFileName(), target, &rect, true);
        }
        commitHistoryEntry(entry, share, key, userId);
    }
    // The target is cleared after its snapshot and before the blend. When the receiver is the
    // target itself, the deformed pixels therefore replace the original ones instead of landing on
    // top of them.
    target->clear(false);
    receiver->blendOnto(result, mergeSurface_, 1.0f, 1, 0);
    result->clear(nullptr, true, true);
    finishPlacement(key, target, receiver, rect);
}

// The picture is chosen before any GL work or history entry. An empty path gives the placeholder.
// For `version` above 2, an unreadable file skips the whole action. For `version` 2 or below, it
// falls back to the placeholder. For example, a missing file at version 3 changes nothing, while
// at version 2 it deforms the placeholder.
void CoreFunctionWidget::deformPhotoFromRecord(const google::protobuf::Any* recorded, int key,
                                               int userId, int frameId,
                                               const DeformationAction* action, Layer* target,
                                               const QString& photoPath, int version, bool record,
                                               bool share) {
    MemberPaintState* state = memberTable_ ? memberTable_->state(key) : nullptr;
    if (!action || !target || !compositor_ || !mergeSurface_ || !state || !state->strokeBuffer) {
        return;
    }
    // The picture first: a stored photo that cannot be read changes nothing.
    QImage picture;
    if (photoPath.isEmpty()) {
        picture = placeholderPicture();
    } else if (version > 2) {
        picture = readPhotoPicture(photoPath, true);
        if (picture.isNull()) {
            qWarning() << "CoreFunctionWidget: a deformed picture that cannot be read was "
                          "skipped:"
                       << photoPath;
            return;
        }
    } else {
        picture = readPhotoPicture(photoPath, false);
        if (picture.isNull()) {
            qWarning() << "CoreFunctionWidget: a deformed picture that does not decode is shown "
                          "as a placeholder:"
                       << photoPath;
            picture = placeholderPicture();
        }
    }
    GlContextGuard guard(this);
    bool created = false;
    Layer* receiver = placementReceiver(key, userId, frameId, action->newlayer(),
                                        action->newlayerid(), target, share, &created);
    if (!receiver) {
        return;
    }
    PaintSurface* result = state->strokeBuffer;
    IntRect rect;
    {
        // The texture is scoped to this block, so it is destroyed right after the render while the
        // guard is still held.
        RenderTexture texture(picture);
        rect = renderRecordedDeformation(*action, result, &texture);
    }
    // The target's opacity is about to go into all of its pixels.
    if (!created && !qFuzzyCompare(target->opacity(), 1.0f)) {
        // For example, with a 0.5-opacity target that already existed, the rectangle grows to (0,
        // 0, canvasWidth_, canvasHeight_). The entry and the snapshot then cover every pixel that
        // the opacity change touches.
        rect = IntRect(0, 0, canvasWidth_, canvasHeight_);
    }
    if (record) {
        ActionFragment* entry =
            fileRecordedDeformation(recorded, *action, key, userId, frameId, rect, share);
        // An empty rectangle, or a receiver made for this action, stores no snapshot.
        if (!rect.isEmpty() && !created) {
            storeLayerSnapshot(key, entry, entry->dataFileName(), target, &rect, true);
        }
        commitHistoryEntry(entry, share, key, userId);
    }
    receiver->blendOnto(result, mergeSurface_, 1.0f, version, 0);
    // For `version` above 0, the blend has put the target's opacity into its pixels, so the
    // layer's own opacity goes back to 1 to avoid applying it twice.
    if (version > 0 && !created) {
        target->setOpacity(1.0f);
    }
    result->clear(nullptr, true, true);
    finishPlacement(key, target, receiver, rect);
}
