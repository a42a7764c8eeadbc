// Selection mode and the transform's controls: entering and leaving the
// lasso selection with its dark overlay, a fresh selection, the replay of a
// recorded move of selected pixels, the clean-up after a transform, the
// new-layer option and the flip, type and reset commands, and the edit state
// a tool change asks about.

#include <QMatrix4x4>
#include <algorithm>
#include <cmath>

#include "engine/canvas/compose/layer_compositor.h"
#include "engine/canvas/deform/deformation_controller.h"
#include "engine/canvas/members/canvas_member_table.h"
#include "engine/canvas/members/member_paint_state.h"
#include "engine/canvas/notices/toast.h"
#include "engine/canvas/rules/transform_rules.h"
#include "engine/canvas/view/canvas_view.h"
#include "engine/canvas/widget/core_function_widget.h"
#include "engine/canvas/widget/gl_context_guard.h"
#include "engine/history/action_manager.h"
#include "engine/history/draft_data.h"
#include "engine/history/paint_cache_manager.h"
#include "engine/render/brush_registry.h"
#include "engine/render/layer.h"
#include "engine/render/paint_surface.h"
#include "engine/render/render_texture.h"

namespace {

// Toast text shown by setTransformAsNewLayer when the member's layer stack already holds
// layerLimit() layers.
const char kTooManyLayers[] = "不能再添加图层了";
// The overlay darkens the canvas at this opacity outside the selection.
constexpr float kOverlayOpacity = 0.4f;
// The lasso's work mode (DrawLine.LineType SALIXLEAF).
constexpr int kLassoMode = 4;

}  // namespace

// The overlay is filled opaque black and then drawn at kOverlayOpacity, so the canvas outside the
// selection darkens by 40%. A null layer is ignored.
void CoreFunctionWidget::prepareSelectionOverlay(Layer* overlay) {
    if (!overlay) {
        return;
    }
    overlay->setOpacity(kOverlayOpacity);
    overlay->surface()->fill(0xFF000000u);
    overlay->setDirtyBounds(0, 0, 0, 0, true);
    overlay->setBlendMode(0);
}

// beginSelection and endSelection work as a pair through two maps keyed by member key. The brush
// and work mode held before the lasso are stored here, and endSelection puts them back.
void CoreFunctionWidget::beginSelection(int key) {
    // A member replayed or painting in a room must not hide the local pointer.
    if (key == localMemberKey_) {
        setCursor(Qt::BlankCursor);
    }
    GlContextGuard guard(this);
    BrushRegistry* brushes = BrushRegistry::instance();
    // A second start keeps the brush of the first: the registry holds the
    // selection brush by then.
    Brush* drawing = brushes->memberBrush(key);
    // If a second start arrives, the member already holds the alternate brush, so nothing is
    // stored and the brush saved by the first start stays in the map.
    if (drawing != brushes->alternateBrush()) {
        selectionSavedBrushes_.insert(key, drawing);
    }
    brushes->setMemberBrush(key, brushes->alternateBrush());

    MemberPaintState* state = memberTable_ ? memberTable_->state(key) : nullptr;
    if (state) {
        // endSelection reads this saved mode; without an entry it falls back to mode 0.
        savedWorkModes_.insert(key, state->workMode);
        state->workMode = kLassoMode;
        state->inSelection = true;
    }
    // Only the local member changes the widget-wide selectionMode_, workMode_ and operationState_;
    // other members change only their own state.
    if (key == localMemberKey_) {
        selectionMode_ = true;
        workMode_ = kLassoMode;
        operationState_ = 0;
    }
    // The overlay is prepared after the state switch, then the whole region (null rect) is
    // composed for this key.
    if (state) {
        prepareSelectionOverlay(state->auxLayer);
    }
    composeRegion(nullptr, key);
    requestRedraw();
}

void CoreFunctionWidget::endSelection(bool redraw, bool clearHistory, int key) {
    GlContextGuard guard(this);
    // value() leaves the saved mode in savedWorkModes_; a member without a state still updates
    // workMode_ from it below when it is the local member.
    const int mode = savedWorkModes_.value(key, 0);
    MemberPaintState* state = memberTable_ ? memberTable_->state(key) : nullptr;
    if (state) {
        state->workMode = mode;
        state->inSelection = false;
    }
    // The drawing brush comes back unless a brush was chosen meanwhile.
    BrushRegistry* brushes = BrushRegistry::instance();
    if (selectionSavedBrushes_.contains(key)) {
        // take() removes the saved brush even when it is not put back, so the next beginSelection
        // stores a new one.
        Brush* saved = selectionSavedBrushes_.take(key);
        if (brushes->memberBrush(key) == brushes->alternateBrush()) {
            brushes->setMemberBrush(key, saved);
        }
    }
    if (key == localMemberKey_) {
        workMode_ = mode;
        selectionMode_ = false;
    }
    // With clearHistory the local selection history is dropped and the member's aux layer is
    // wiped. The overlay is not rebuilt here, and redraw decides whether anything is composed.
    if (clearHistory) {
        if (actionManager_) {
            actionManager_->clearLocal(historyFolder(),
                                       draftData_ ? draftData_->photosPath() : QString());
        }
        if (state && state->auxLayer) {
            state->auxLayer->clear(true);
        }
    }
    if (redraw) {
        composeRegion(nullptr, key);
        requestRedraw();
        // The navigator draws the composed picture, which loses its dark
        // overlay here; nothing else repaints it until the next change.
        notifyNavigatorRefresh();
    }
}

// Starts a new selection on the local member. When no member state exists, overlayLayer_ is used
// instead of the aux layer.
void CoreFunctionWidget::resetSelectionLayer() {
    GlContextGuard guard(this);
    if (actionManager_) {
        actionManager_->clearLocal(historyFolder(),
                                   draftData_ ? draftData_->photosPath() : QString());
    }
    MemberPaintState* state = memberTable_ ? memberTable_->state(localMemberKey_) : nullptr;
    prepareSelectionOverlay(state ? state->auxLayer : overlayLayer_);
    composeRegion(nullptr, localMemberKey_);
    requestRedraw();
    notifyNavigatorRefresh();
}

// Replays a recorded move of selected pixels. The selection is drawn into scratchSurface_, and
// with mode 1 the layer is cleared and rebuilt from strokeSurface_ first. The scratch texture is
// then drawn through the matrix and blended onto the layer. Any missing surface, view or input
// makes the call do nothing.
void CoreFunctionWidget::liftSelectedPixels(Layer* layer, const float* matrix, int mode) {
    if (!layer || !matrix || !strokeSurface_ || !scratchSurface_ || !overlayLayer_ ||
        !mergeSurface_ || !view_) {
        return;
    }
    GlContextGuard guard(this);
    scratchSurface_->drawSelection(layer, overlayLayer_, true);
    if (mode == 1) {
        strokeSurface_->drawSelection(layer, overlayLayer_, false);
        layer->clear(false);
        layer->surface()->blendOnto(strokeSurface_, mergeSurface_, 1.0f, 1.0f, false, 0);
    }
    view_->setTargetSize(float(scratchSurface_->width()), float(scratchSurface_->height()), true);

    // The canvas quad through the matrix (perspective divide included).
    const QMatrix4x4 m(matrix);
    const float* quad = view_->quadVertices();
    float positions[18];
    float minX = 0, minY = 0, maxX = 0, maxY = 0;
    // quadVertices holds six vertices (two triangles) with x, y and z each. Only x and y go
    // through the matrix, and z is set to 0. The bounding box starts from the first vertex.
    for (int v = 0; v < 6; ++v) {
        const QPointF p = m.map(QPointF(quad[v * 3], quad[v * 3 + 1]));
        positions[v * 3] = float(p.x());
        positions[v * 3 + 1] = float(p.y());
        positions[v * 3 + 2] = 0.0f;
        minX = v == 0 ? float(p.x()) : std::min(minX, float(p.x()));
        maxX = v == 0 ? float(p.x()) : std::max(maxX, float(p.x()));
        minY = v == 0 ? float(p.y()) : std::min(minY, float(p.y()));
        maxY = v == 0 ? float(p.y()) : std::max(maxY, float(p.y()));
    }
    strokeSurface_->drawTextureTransformed(scratchSurface_->renderTexture(), positions, 1.0f, false,
                                           0);
    layer->surface()->blendOnto(strokeSurface_, mergeSurface_, 1.0f, 1.0f, false, 0);
    // Rotated or skewed quads reach past the draw's own rectangle.
    if (std::isfinite(minX) && std::isfinite(minY) && std::isfinite(maxX) && std::isfinite(maxY)) {
        // Each side is limited to one pixel past the canvas before the int conversion, then grown
        // by one pixel. Example: minX 12.3 on a 200-wide canvas gives floor 12 − 1 = 11, and maxX
        // 250 gives min(250, 201) = 201, ceil + 1 = 202, which clampToCanvas then cuts back.
        IntRect moved(int(std::floor(std::max(minX, -1.0f))) - 1,
                      int(std::floor(std::max(minY, -1.0f))) - 1,
                      int(std::ceil(std::min(maxX, float(canvasWidth_) + 1.0f))) + 1,
                      int(std::ceil(std::min(maxY, float(canvasHeight_) + 1.0f))) + 1);
        clampToCanvas(moved);
        if (!moved.isEmpty()) {
            layer->addDirtyRect(&moved, true);
        }
    }

    // The helper surfaces are cleared only after the blend has used them. The compose covers the
    // layer's dirty rectangle, which includes the moved area added above.
    scratchSurface_->clear(nullptr, true, true);
    strokeSurface_->clear(nullptr, true, true);
    overlayLayer_->clear(true);
    composeRegion(layer->dirtyRect(), localMemberKey_);
    requestRedraw();
}

// The deformation is reset before it is deleted. The table's texture and layer pointers are only
// nulled, not freed.
void CoreFunctionWidget::releaseTransformObjects() {
    if (memberTable_ && memberTable_->deformation) {
        memberTable_->deformation->reset();
        delete memberTable_->deformation;
        memberTable_->deformation = nullptr;
    }
    if (memberTable_) {
        memberTable_->transformTexture = nullptr;
        memberTable_->transformLayer = nullptr;
    }
    // Kinds 2 and 3 borrow the layer's or the lifted pixels' texture.
    if (transformKind_ == 0 || transformKind_ == 1) {
        delete transformImage_;
    }
    transformImage_ = nullptr;
    placedImage_.reset();
}

// transformKind_ is not changed by releaseTransformObjects, so the kind-3 check below still sees
// the kind that was just cleared.
void CoreFunctionWidget::clearTransform() {
    GlContextGuard guard(this);
    if (strokeSurface_) {
        strokeSurface_->clear(nullptr, true, true);
        // The preview of a layer or selection took the layer's blend mode.
        strokeSurface_->setBlendMode(0);
    }
    if (scratchSurface_) {
        scratchSurface_->clear(nullptr, true, true);
    }
    if (overlayLayer_) {
        overlayLayer_->clear(true);
    }
    releaseTransformObjects();
    composeRegion(nullptr, localMemberKey_);
    requestRedraw();
    if (transformKind_ == 3 && actionManager_) {
        // The selection's own history ends with the moved selection.
        actionManager_->clearLocal(historyFolder(),
                                   draftData_ ? draftData_->photosPath() : QString());
    }
}

// This acts only while operationState_ is 5. The limit is checked on the stack of key, but the
// blend mode comes from the local member's current layer.
void CoreFunctionWidget::setTransformAsNewLayer(bool asNewLayer, int key,
                                                const std::function<void()>* onRefused) {
    if (operationState_ != 5 || !compositor_) {
        return;
    }
    Layer* current = compositor_->currentLayer(localMemberKey_);
    // For kinds 2 and 3, the preview takes blend mode 0 when it becomes a new layer. Otherwise it
    // takes the current layer's mode, so the preview matches where the pixels will land.
    if (asNewLayer) {
        if (compositor_->layers(key)->size() >= layerLimit()) {
            showToast(QString::fromUtf8(kTooManyLayers), this);
            // onRefused may be a null pointer or an empty function; both cases are skipped.
            if (onRefused && *onRefused) {
                (*onRefused)();
            }
            return;
        }
        memberTable_->transformAsNewLayer = true;
        if ((transformKind_ == 2 || transformKind_ == 3) && strokeSurface_) {
            strokeSurface_->setBlendMode(0);
        }
    } else {
        memberTable_->transformAsNewLayer = false;
        if ((transformKind_ == 2 || transformKind_ == 3) && strokeSurface_) {
            strokeSurface_->setBlendMode(current ? current->blendMode() : 0);
        }
    }
    composeRegion(nullptr, key);
    requestRedraw();
}

// When there is no action manager, it counts as having no selection stroke, the same as an empty
// selection undo stack.
int CoreFunctionWidget::operationState() const {
    const bool noStroke = !actionManager_ || actionManager_->selectionUndo().isEmpty();
    return transformrules::editState(selectionMode_, operationState_, noStroke);
}

// Redraws only when a deformation exists.
void CoreFunctionWidget::flipDeformation(bool horizontal) {
    GlContextGuard guard(this);
    if (memberTable_ && memberTable_->deformation) {
        memberTable_->deformation->flipStep(horizontal);
        requestRedraw();
    }
}

// Unlike flipDeformation, this redraws even without a deformation.
void CoreFunctionWidget::setDeformationType(int type) {
    GlContextGuard guard(this);
    if (memberTable_ && memberTable_->deformation) {
        memberTable_->deformation->setType(type);
    }
    requestRedraw();
}

// The GL context is taken only when a deformation exists to reset its step.
void CoreFunctionWidget::deformationSnapshot() {
    if (memberTable_ && memberTable_->deformation) {
        GlContextGuard guard(this);
        memberTable_->deformation->resetStep();
        requestRedraw();
    }
}
