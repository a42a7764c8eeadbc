// The view relay to the work book's scroll bars and the zoom and angle
// boxes, the view commands, and resizing the canvas.

#include "engine/api/work/engine_work.h"
#include "engine/api/work/work_rules.h"
#include "engine/canvas/view/canvas_view.h"
#include "engine/canvas/widget/core_function_widget.h"

// With state.scale 0.5 the zoom box gets 50; with state.angle 190 the angle box gets -170.
void EngineWork::viewChanged(const CanvasViewState& state) {
    // All three, in this order, on every change, also when nothing moved.
    emit canvasMoved(state.rangeh, state.valueh, state.steph, state.rangev, state.valuev,
                     state.stepv);
    emit canvasZoomed(workrules::zoomPercent(state.scale));
    emit canvasRotated(workrules::foldedAngle(state.angle));
}

void EngineWork::scrollHorizontal(int value) {
    if (canvas_) {
        // The first argument picks the axis: true scrolls horizontally, false vertically.
        canvas_->scrollTo(true, value);
    }
}

void EngineWork::scrollVertical(int value) {
    if (canvas_) {
        canvas_->scrollTo(false, value);
    }
}

void EngineWork::setZoom(float factor) {
    if (canvas_) {
        canvas_->setZoom(factor);
    }
}

void EngineWork::resetView(int mode) {
    if (canvas_) {
        canvas_->resetView(mode);
    }
}

void EngineWork::setRotation(int degrees) {
    if (canvas_) {
        // The canvas takes a float angle, but only whole degrees reach it from here.
        canvas_->setRotation(float(degrees));
    }
}

void EngineWork::setViewFlipped(bool flipped) {
    if (canvas_) {
        canvas_->setViewFlipped(flipped);
    }
}

bool EngineWork::isViewFlipped() const {
    // False both without a canvas and while the canvas has no view.
    return canvas_ && canvas_->view() && canvas_->view()->mirrored;
}

void EngineWork::resizeCanvas(int width, int height, bool scaleContent, int anchor) {
    if (!canvas_) {
        return;
    }
    // workrules computes the placement, and its fields are copied one by one into the canvas's
    // CanvasSizeChange and applied for this member and user. Shrinking 100 x 100 to 60 x 60 around
    // the centre (anchor 4) copies a 60 x 60 block from 20, 20 to 0, 0.
    const workrules::CanvasPlacement p = workrules::canvasPlacement(
        canvas_->canvasWidth(), canvas_->canvasHeight(), width, height, scaleContent, anchor);
    CanvasSizeChange change;
    change.oldWidth = p.oldWidth;
    change.oldHeight = p.oldHeight;
    change.newWidth = p.newWidth;
    change.newHeight = p.newHeight;
    change.srcStartX = p.srcStartX;
    change.srcStartY = p.srcStartY;
    change.imgWidth = p.imgWidth;
    change.imgHeight = p.imgHeight;
    change.dstStartX = p.dstStartX;
    change.dstStartY = p.dstStartY;
    change.image = p.image;
    canvas_->changeCanvasSize(memberKey(), currentUserId(), change, true, true);
}
