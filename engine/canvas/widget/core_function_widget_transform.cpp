// Starting, committing and cancelling a transform: a placed picture or text
// image, the current layer, or the lifted selection is drawn into the
// transform surface (the local stroke buffer) with a deformation controller
// around it; committing files one history entry and merges the deformed
// result into the current layer or a new one above it.

#include <QDir>
#include <QImage>
#include <memory>

#include "engine/canvas/compose/layer_compositor.h"
#include "engine/canvas/deform/deformation_controller.h"
#include "engine/canvas/members/canvas_member_table.h"
#include "engine/canvas/members/member_paint_state.h"
#include "engine/canvas/rules/transform_rules.h"
#include "engine/canvas/view/canvas_view.h"
#include "engine/canvas/widget/core_function_widget.h"
#include "engine/canvas/widget/gl_context_guard.h"
#include "engine/history/action_fragment.h"
#include "engine/history/action_manager.h"
#include "engine/history/draft_data.h"
#include "engine/protobuf/DrawModel.pb.h"
#include "engine/protobuf/LayerAction.pb.h"
#include "engine/render/layer.h"
#include "engine/render/paint_surface.h"
#include "engine/render/render_texture.h"
#include "foundation/file_utils.h"
#include "foundation/image_utils.h"

namespace {

// The version of the transform records this program writes.
constexpr int kTransformRecordVersion = 3;
// What a placed photo is stored as when its texture was never made.
constexpr int kPlaceholderSide = 10;

// Writes `md5` into the DeformationAction inside the entry's PaintMsg.
void setRecordMd5(ActionFragment* entry, const QString& md5) {
    // If either unpack fails, the entry is left untouched. Otherwise the record is repacked into
    // its PaintMsg, and the message into a new Any that replaces the entry's action.
    if (!entry || !entry->action()) {
        return;
    }
    PaintMsg message;
    DeformationAction record;
    if (!entry->action()->UnpackTo(&message) || !message.msg().UnpackTo(&record)) {
        return;
    }
    record.set_md5(md5.toStdString());
    message.mutable_msg()->PackFrom(record);
    auto* packed = new google::protobuf::Any();
    packed->PackFrom(message);
    entry->setAction(packed);
}

}  // namespace

// Kinds: 0 and 1 place `picture`, 2 lifts the current layer's texture, and 3 lifts the scratch
// surface holding the selection. It refuses while a transform is running (state 5), when any
// surface is missing, or for an out-of-range kind. A kind of 0 or 1 needs a non-null picture; kind
// 2 needs a current layer with a texture.
bool CoreFunctionWidget::importImage(std::unique_ptr<QImage> picture, int kind, bool check) {
    if (operationState_ == 5) {
        return false;
    }
    if (!view_ || !compositor_ || !strokeSurface_ || !scratchSurface_ || !memberTable_ ||
        kind < 0 || kind > 3) {
        return false;
    }
    if ((kind == 0 || kind == 1) && (!picture || picture->isNull())) {
        return false;
    }
    Layer* current = compositor_->currentLayer(localMemberKey_);
    if (kind == 2 && (!current || !current->surface()->renderTexture())) {
        return false;
    }

    emit notifyLockLayerOpt(true);
    setCursor(Qt::ArrowCursor);
    GlContextGuard guard(this);
    MemberPaintState* state = memberTable_->state(localMemberKey_);
    transformKind_ = kind;
    if (state) {
        state->transformKind = kind;
    }
    // The widget takes the picture over, and scales it to placedSize when that differs from its
    // own size.
    placedImage_ = std::move(picture);

    if (placedImage_) {
        const QSize size = transformrules::placedSize(placedImage_->width(), placedImage_->height(),
                                                      canvasWidth_, canvasHeight_);
        if (size != placedImage_->size()) {
            placedImage_ = std::make_unique<QImage>(
                placedImage_->scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        }
    }

    // From here on, state 5 makes further imports and setSelectionMode refuse until
    // finishTransform resets it.
    operationState_ = 5;
    transformRect_.setEmpty();
    memberTable_->transformAsNewLayer = false;

    float fit = 1.0f;
    IntRect drawn;
    if (kind == 0 || kind == 1) {
        // The texture converts its own copy; the picture stays as given for
        // the photo file.
        QImage upload = *placedImage_;
        transformImage_ = new RenderTexture(upload);
        bool fitted = true;
        fit = transformrules::fitScale(transformImage_->width(), transformImage_->height(),
                                       canvasWidth_, canvasHeight_, kind, &fitted);
        view_->setTargetSize(float(transformImage_->width()), float(transformImage_->height()),
                             fitted);
        // Pictures are uploaded top row first.
        drawn = *strokeSurface_->drawTexture(transformImage_, 1.0f, false, 0, true);
    } else {
        // For kinds 2 and 3, transformImage_ points at a texture owned by an existing surface and
        // is not newly made.
        transformImage_ =
            kind == 2 ? current->surface()->renderTexture() : scratchSurface_->renderTexture();
        strokeSurface_->setBlendMode(current ? current->blendMode() : 0);
        view_->setTargetSize(float(transformImage_->width()), float(transformImage_->height()),
                             true);
        // Nearest filtering while drawing the lifted selection copies its pixels without
        // smoothing; linear filtering is restored after.
        if (kind == 3) {
            view_->setTextureFilter(transformImage_->texture(), GL_NEAREST);
        }
        drawn = *strokeSurface_->drawTexture(transformImage_, 1.0f, false, 0, false);
        if (kind == 3) {
            view_->setTextureFilter(transformImage_->texture(), GL_LINEAR);
        }
    }
    memberTable_->transformTexture = transformImage_;

    // The content's bounds, top-down.
    IntRect bounds;
    // For a selection, the bounds are the union of the rectangles in the selection undo list, not
    // the drawn alpha.
    if (kind == 3) {
        if (actionManager_) {
            for (const ActionFragment* entry : actionManager_->selectionUndo()) {
                bounds.unite(entry->rect());
            }
        }
    } else {
        bounds = strokeSurface_->alphaBounds(true);
    }
    const bool empty = bounds.isEmpty();
    // Empty content still gets a controller, framed around the whole canvas.
    if (empty) {
        bounds = IntRect(0, 0, canvasWidth_, canvasHeight_);
    }

    DeformationParams params;
    params.set_left(float(bounds.left));
    params.set_top(float(bounds.top));
    params.set_right(float(bounds.right));
    params.set_bottom(float(bounds.bottom));
    params.set_canvasw(float(canvasWidth_));
    params.set_canvash(float(canvasHeight_));
    // The controller is given the image size times the fit scale from fitScale.
    params.set_bmw(float(transformImage_->width()) * fit);
    params.set_bmh(float(transformImage_->height()) * fit);
    // Only placed pictures (0, 1) are marked reversed vertically.
    params.set_reversev(kind < 2);
    params.set_type(Standard);
    // Any earlier controller is deleted before the new one is made.
    delete memberTable_->deformation;
    memberTable_->deformation = new DeformationController();
    memberTable_->deformation->init(view_, vao_, params, true);

    transformRect_ = drawn;
    composeRegion(&transformRect_, localMemberKey_);
    requestRedraw();

    // With `check`, empty content cancels at once; e.g. startTransformSelection on an empty layer
    // returns false.
    if (check && empty) {
        // The cancel gives the layer operations back itself.
        finishTransform(false, false);
        return false;
    }
    if (check && view_->mirrored && kind < 2) {
        // Shown unmirrored in a mirrored view.
        flipDeformation(true);
    }
    emit notifyLayerOperateEnable(false);
    notifyNavigatorRefresh();
    return true;
}

// Mode 0 lifts the selection from the current layer; mode 1 also redraws the overlay as that layer
// without the selection. It then ends the selection and starts a kind 3 transform without the
// empty check. It fails while a transform runs or a surface is missing.
bool CoreFunctionWidget::setSelectionMode(int mode) {
    // A running transform owns the surfaces this would draw into.
    if (operationState_ == 5 || !strokeSurface_ || !scratchSurface_ || !overlayLayer_ || !view_) {
        return false;
    }
    GlContextGuard guard(this);
    selectionTransformMode_ = mode;
    if (MemberPaintState* state = memberTable_->state(localMemberKey_)) {
        state->selectionKind = mode;
    }
    Layer* current = currentLayerOf(localMemberKey_);
    scratchSurface_->drawSelection(current, overlayLayer_, true);
    if (mode == 1 && current) {
        // The overlay now shows the layer without the selection.
        strokeSurface_->drawSelection(current, overlayLayer_, false);
        view_->setTargetSize(float(strokeSurface_->width()), float(strokeSurface_->height()), true);
        overlayLayer_->surface()->drawTexture(strokeSurface_->renderTexture(), 1.0f, false, 0,
                                              false);
        overlayLayer_->setBlendMode(current->blendMode());
        overlayLayer_->setOpacity(current->opacity());
    }
    endSelection(false, false, localMemberKey_);
    return importImage(nullptr, 3, false);
}

bool CoreFunctionWidget::startTransformSelection() {
    return importImage(nullptr, 2, true);
}

// Does nothing when no transform is running. With `apply`, it files one history entry and saves
// the before-state. It then merges the deformed image into the current layer or a new one inserted
// above it, and updates dirty rectangles. Either way, the transform state is cleared and layer
// operations are handed back.
void CoreFunctionWidget::finishTransform(bool apply, bool reselect) {
    if (!transformImage_) {
        return;
    }
    GlContextGuard guard(this);
    const int key = localMemberKey_;
    const int kind = transformKind_;
    const bool asNewLayer = memberTable_->transformAsNewLayer;
    DeformationController* controller = memberTable_->deformation;
    Layer* current = compositor_ ? compositor_->currentLayer(key) : nullptr;

    IntRect rect;
    // When entryCoversCanvas holds, the entry spans the whole canvas. Otherwise it spans the
    // controller's bounds clamped to the canvas.
    if (transformrules::entryCoversCanvas(kind, asNewLayer, current != nullptr,
                                          current ? current->opacity() : 1.0f)) {
        rect = IntRect(0, 0, canvasWidth_, canvasHeight_);
    } else if (controller) {
        rect = controller->bounds();
        clampToCanvas(rect);
        if (rect.isEmpty()) {
            rect = IntRect();
        }
    }
    // Resetting the state before the merge lets a new transform start afterwards.
    operationState_ = 0;

    Layer* target = current;
    // A new layer is inserted only when applying onto an existing current layer.
    if (apply && current && asNewLayer) {
        target = insertLayer(key, userId_, 0, QString(), QString::fromStdString(current->id()),
                             false, false);
    }
    if (apply && current && target) {
        ActionFragment* entry = nullptr;
        const QString newLayerId =
            target != current ? QString::fromStdString(target->id()) : QString();
        const std::vector<DPoint> points =
            controller ? controller->controlPoints() : std::vector<DPoint>();
        // The controller's params are copied to the heap for the record and deleted here only when
        // no recorder takes them.
        DeformationParams* params = controller && controller->params()
                                        ? new DeformationParams(*controller->params())
                                        : nullptr;
        if (kind >= 0 && kind <= 2) {
            entry = history()->recordDeformation(key, userId_, 0, draftData_.get(), *current, kind,
                                                 points, params, asNewLayer, newLayerId,
                                                 kTransformRecordVersion, rect, true);
        } else if (kind == 3) {
            entry = history()->recordSelectionDeformation(
                key, userId_, 0, draftData_.get(), selectionTransformMode_ == 0, *current, kind,
                points, params, asNewLayer, newLayerId, kTransformRecordVersion, rect, true);
        } else {
            delete params;
        }
        // The saved photo's MD5 is written back into the entry's deformation record.
        if (entry && (kind == 0 || kind == 1)) {
            const QString md5 = savePlacedPhoto(entry);
            if (!md5.isEmpty()) {
                setRecordMd5(entry, md5);
            }
        }
        // The before-state is stored before the merge changes `current`. A new-layer commit skips
        // it unless selection mode 1 clears the current layer.
        if (entry && (!asNewLayer || (kind == 3 && selectionTransformMode_ == 1))) {
            storeLayerSnapshot(key, entry, entry->dataFileName(), current, &rect, true);
        }

        // What is merged is what the controller's points say, whether or not
        // a frame was drawn since the last drag.
        if (controller && strokeSurface_) {
            controller->renderImage(strokeSurface_->width(), strokeSurface_->height(),
                                    strokeSurface_->renderTexture(), transformImage_);
        }
        // Always normal, at full opacity, past the alpha lock.
        if (kind == 0 || kind == 1) {
            // Pictures merge at full opacity. An existing layer's opacity is also reset to 1 so
            // the picture shows as placed.
            target->blendOnto(strokeSurface_, mergeSurface_, 1.0f, 1, 0);
            if (!asNewLayer) {
                target->setOpacity(1.0f);
            }
        } else if (kind == 2) {
            // A lifted layer is cleared first, since its content now lives in the transform
            // surface and would otherwise appear twice.
            if (target == current) {
                current->clear(false);
            }
            target->surface()->blendOnto(strokeSurface_, mergeSurface_, 1.0f, 1.0f, false, 0);
        } else if (kind == 3) {
            if (selectionTransformMode_ == 0) {
                target->surface()->blendOnto(strokeSurface_, mergeSurface_, 1.0f, 1.0f, false, 0);
            } else if (selectionTransformMode_ == 1) {
                // Mode 1 rebuilds the current layer from the overlay (the layer without the
                // selection) before the moved selection is merged into the target.
                current->clear(false);
                current->surface()->blendOnto(overlayLayer_->surface(), mergeSurface_, 1.0f, 1.0f,
                                              false, 0);
                target->surface()->blendOnto(strokeSurface_, mergeSurface_, 1.0f, 1.0f, false, 0);
            }
        }
        if (kind == 0) {
            changePicCount(true);
        }
        // The second argument is true for layer and selection transforms (kinds 2 and 3).
        commitHistoryEntry(entry, kind == 2 || kind == 3, key, userId_);

        // Dirty rectangles are recomputed from the alpha bounds of both layers after the merge.
        IntRect bounds = target->surface()->alphaBounds(true);
        target->setDirtyRect(&bounds, true);
        if (target != current) {
            bounds = current->surface()->alphaBounds(true);
            current->setDirtyRect(&bounds, true);
        }
        notifyLayerContentChanged(target);
        if (target != current) {
            notifyLayerContentChanged(current);
        }
    }

    // The transform is cleared before any new selection is started.
    clearTransform();
    if (reselect) {
        beginSelection(key);
    }
    emit notifyLayerOperateEnable(true);
    notifyNavigatorRefresh();
    emit notifyGifMakeViewDataSetChanged(false, true, false);
    emit notifyLockLayerOpt(false);
}

// Writes the placed picture, or a transparent 10x10 placeholder when no texture was made, to the
// draft's photos folder under the entry's photo id. It returns the MD5 from fileMd5Hex for that
// path. If there is no picture, entry, draft data or folder, it returns an empty string.
QString CoreFunctionWidget::savePlacedPhoto(ActionFragment* entry) {
    if (!placedImage_ || !entry || !draftData_) {
        return QString();
    }
    const QString folder = draftData_->makePhotosPath();
    if (folder.isEmpty()) {
        return QString();
    }
    const QString path = folder + QDir::separator() + entry->photoId();
    std::unique_ptr<QByteArray> data;
    if (transformImage_) {
        data.reset(encodeImageInverted(placedImage_.get()));
    } else {
        QImage placeholder(kPlaceholderSide, kPlaceholderSide, QImage::Format_ARGB32_Premultiplied);
        placeholder.fill(Qt::transparent);
        data.reset(encodeImageInverted(&placeholder));
    }
    if (data && !data->isEmpty()) {
        // Empty or failed encodings write nothing, and the MD5 is still asked for the path.
        writeBytesToFile(path, data->constData(), quint32(data->size()), false);
    }
    return fileMd5Hex(path);
}
