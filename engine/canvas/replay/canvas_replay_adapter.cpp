/*
 * Implements the replay interface by forwarding each call to the canvas widget. Where the widget
 * has no single matching call, it reaches into the widget's member table, the brush registry or
 * the compositor. Calls that read or write a member's paint state skip that part when the key has
 * no state. Layer creation and clearing run between the widget's nested context calls. Apart from
 * the canvas pointer, the only state the adapter keeps is one copied leaf brush.
 */
#include "engine/canvas/replay/canvas_replay_adapter.h"

#include "engine/canvas/compose/layer_compositor.h"
#include "engine/canvas/members/canvas_member_table.h"
#include "engine/canvas/members/member_paint_state.h"
#include "engine/canvas/widget/core_function_widget.h"
#include "engine/history/action_fragment.h"
#include "engine/render/brush_registry.h"
#include "engine/render/layer.h"
#include "engine/render/paint_surface.h"

CanvasReplayAdapter::CanvasReplayAdapter(CoreFunctionWidget* canvas) : canvas_(canvas) {}

CanvasReplayAdapter::~CanvasReplayAdapter() = default;

void CanvasReplayAdapter::enterContext() {
    // Each enterContext must be paired with a leaveContext, as appendLayer and clearLayers do
    // internally.
    canvas_->makeCurrentNested();
}

void CanvasReplayAdapter::leaveContext() {
    canvas_->doneCurrentNested();
}

void CanvasReplayAdapter::setRedrawStep(int n) {
    canvas_->redrawThrottle().setStep(n);
}

int CanvasReplayAdapter::redrawCounter() const {
    return canvas_->redrawThrottle().counter();
}

void CanvasReplayAdapter::refreshAll() {
    canvas_->refreshAll();
}

bool CanvasReplayAdapter::isSeparateView() const {
    return canvas_->isSeparateView();
}

int CanvasReplayAdapter::localMemberKey() const {
    return canvas_->localMemberKey();
}

int CanvasReplayAdapter::signedInUserId() const {
    return canvas_->userId_;
}

// tools.brush is the registry's own pointer, while lassoBrush points at a copy held by the
// adapter.
MemberTools CanvasReplayAdapter::memberTools(int key) const {
    MemberTools tools;
    BrushRegistry* brushes = BrushRegistry::instance();
    tools.brush = brushes->memberBrush(key);
    const Brush* leaf = brushes->memberLeafBrush(key);
    // Each call replaces the saved copy, so the lassoBrush pointer handed out stays valid only
    // until the next memberTools call or the adapter's destruction. A member without a leaf brush
    // gets a null lassoBrush.
    savedLeafBrush_.reset(leaf ? new Brush(*leaf) : nullptr);
    tools.lassoBrush = savedLeafBrush_.get();
    // Without a paint state, workMode keeps its MemberTools default.
    if (MemberPaintState* state = canvas_->memberTable()->state(key)) {
        tools.workMode = state->workMode;
    }
    return tools;
}

void CanvasReplayAdapter::setMemberTools(int key, const MemberTools& tools) {
    BrushRegistry* brushes = BrushRegistry::instance();
    brushes->setMemberBrush(key, tools.brush);
    // The registry receives its own heap copy because it owns and frees leaf brushes; the caller's
    // lassoBrush stays the caller's. A null lassoBrush clears the member's leaf brush.
    brushes->setMemberLeafBrush(key, tools.lassoBrush ? new Brush(*tools.lassoBrush) : nullptr);
    if (MemberPaintState* state = canvas_->memberTable()->state(key)) {
        state->workMode = tools.workMode;
    }
}

PaintSurface* CanvasReplayAdapter::memberSurface(int key, StrokeSurface which) {
    MemberPaintState* state = canvas_->memberTable()->state(key);
    if (!state) {
        return nullptr;
    }
    // Overlay maps to auxSurface, not auxLayer.
    switch (which) {
        case StrokeSurface::First:
            return state->strokeBuffer;
        case StrokeSurface::Second:
            return state->secondBuffer;
        case StrokeSurface::Overlay:
            return state->auxSurface;
    }
    // This is reached only for a value outside the three enumerators.
    return nullptr;
}

void CanvasReplayAdapter::setMemberStroking(int key, bool stroking) {
    if (MemberPaintState* state = canvas_->memberTable()->state(key)) {
        state->replayStrokeActive = stroking;
    }
}

void CanvasReplayAdapter::composeMirroredRegion(int key, const MirrorInfo* mirror,
                                                const IntRect& changed, const IntRect& dirty) {
    // Without mirror info only the changed area is composed, and dirty is ignored.
    if (!mirror) {
        canvas_->composeRegion(&changed, key);
        return;
    }
    // The widget accumulates into a mutable copy, so the caller's dirty rectangle stays as it was.
    IntRect accumulated = dirty;
    canvas_->composeMirroredRegion(key, mirror, &changed, &accumulated);
}

IntRect CanvasReplayAdapter::clampToCanvas(const IntRect& rect) const {
    IntRect r = rect;
    canvas_->clampToCanvas(r);
    // The clamp works in place. A rectangle wholly outside the canvas comes back as a default
    // IntRect rather than whatever empty shape the clamp left.
    return r.isEmpty() ? IntRect() : r;
}

void CanvasReplayAdapter::refreshRegion(const IntRect& rect, int key) {
    canvas_->refreshRegion(&rect, key);
}

void CanvasReplayAdapter::drawMemberStroke(int key, const Brush* brush, const IntRect& lineRect,
                                           int lineType, ActionFragment* entry) {
    MemberPaintState* state = canvas_->memberTable()->state(key);
    if (!state) {
        return;
    }
    // The rectangle is copied because the widget takes a pointer to it.
    IntRect rect = lineRect;
    // The stroke is drawn with the member's two stroke buffers and the widget's merge surface.
    canvas_->drawMemberStroke(key, state->strokeBuffer, state->secondBuffer, canvas_->mergeSurface_,
                              const_cast<Brush*>(brush), &rect, lineType, entry);
}

void CanvasReplayAdapter::setMemberCursorPos(int userId, float x, float y) {
    canvas_->setMemberCursorPos(MemberPos{userId, x, y});
}

ActionManager* CanvasReplayAdapter::history() {
    return canvas_->history();
}

void CanvasReplayAdapter::storeLayerSnapshot(int key, ActionFragment* entry, const IntRect& rect) {
    // Without a history entry nothing is stored. Otherwise the member's current layer is stored
    // over rect into the entry's data file.
    if (!entry) {
        return;
    }
    canvas_->storeLayerSnapshot(key, entry, entry->dataFileName(), canvas_->currentLayerOf(key),
                                &rect, true);
}

void CanvasReplayAdapter::postAutoSave() {
    canvas_->postAutoSave();
}

Layer* CanvasReplayAdapter::findLayer(int key, const std::string& id) {
    LayerCompositor* compositor = canvas_->compositor();
    // Returns null while the widget has no compositor.
    return compositor ? compositor->findLayer(key, id) : nullptr;
}

Layer* CanvasReplayAdapter::appendLayer(int key, const std::string& id) {
    LayerCompositor* compositor = canvas_->compositor();
    if (!compositor) {
        return nullptr;
    }
    const QList<Layer*>* stack = compositor->findLayers(key);
    // Returns null once the member's stack already holds layerLimit layers; a member with no stack
    // yet may start one.
    if (stack && stack->size() >= CoreFunctionWidget::layerLimit()) {
        return nullptr;
    }
    // Creating the layer needs the canvas context current, and the context is released right
    // after.
    canvas_->makeCurrentNested();
    Layer* layer =
        compositor->appendNewLayer(key, canvas_->vertexPool_, QString::fromStdString(id));
    canvas_->doneCurrentNested();
    // The layer-count notice is sent only when a layer was actually made.
    if (layer) {
        canvas_->notifyLayerCountChanged(key);
    }
    return layer;
}

void CanvasReplayAdapter::endSelection(int key) {
    // The member's area is recomposed; its selection history stays.
    canvas_->endSelection(true, false, key);
}

void CanvasReplayAdapter::clearLayers() {
    // With no compositor nothing is cleared and the context is not touched.
    if (LayerCompositor* compositor = canvas_->compositor()) {
        canvas_->makeCurrentNested();
        compositor->clear();
        canvas_->doneCurrentNested();
    }
}

void CanvasReplayAdapter::setupCanvas(int width, int height, int rateType) {
    canvas_->setupCanvas(width, height, rateType, true);
}
