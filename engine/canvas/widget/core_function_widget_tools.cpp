// The hold tools (hand, rotate, eyedropper, zoom): entering and leaving
// them with their cursors, the pick-colour state, the colour under the
// pointer, the loupe drawn while picking and the commit of a picked colour.
// None of them changes pixels.

#include "engine/canvas/deform/deformation_controller.h"
#include "engine/canvas/members/canvas_member_table.h"
#include "engine/canvas/rules/paint_rules.h"
#include "engine/canvas/view/canvas_view.h"
#include "engine/canvas/widget/core_function_widget.h"
#include "engine/protobuf/BrushModel.pb.h"
#include "engine/render/framebuffer_binding.h"
#include "engine/render/layer.h"
#include "engine/render/programs/pick_color_program.h"
#include "engine/render/programs/program_cache.h"
#include "foundation/color_utils.h"

// Codes as handled here: 1 shows an open hand, 3 the eyedropper and 4 a zoom cursor chosen by
// zoomInFlag(). Any other code only sets holdTool_. Nothing happens while a barrel pick is active.
// The cursor is saved for endTemporaryTool.
void CoreFunctionWidget::beginTemporaryTool(int tool) {
    if (barrelPickActive_) {
        return;
    }
    holdTool_ = tool;
    savedCursor_ = cursor();
    if (tool == 1) {
        setCursor(Qt::OpenHandCursor);
    } else if (tool == 3) {
        setCursor(eyedropperCursor_);
    } else if (tool == 4) {
        setCursor(zoomInFlag() ? zoomInCursor_ : zoomOutCursor_);
    }
    requestRedraw();
}

// Rotation is hold tool 2; `snap` is kept in angleSnap_ for the drag.
void CoreFunctionWidget::beginRotateCanvas(bool snap) {
    if (barrelPickActive_) {
        return;
    }
    angleSnap_ = snap;
    holdTool_ = 2;
    savedCursor_ = cursor();
    setCursor(rotateCursor_);
    requestRedraw();
}

void CoreFunctionWidget::endTemporaryTool(bool restoreCursor) {
    if (barrelPickActive_) {
        return;
    }
    // Leaving the eyedropper (3) commits the sampled colour before holdTool_ is reset.
    if (holdTool_ == 3) {
        commitPickedColor();
    }
    holdTool_ = 0;
    if (restoreCursor) {
        setCursor(savedCursor_);
    }
    requestRedraw();
}

// Acts only after drawPickerLoupe has sampled a colour. Clearing colorPicked_ keeps a second call
// from committing again.
void CoreFunctionWidget::commitPickedColor() {
    if (!colorPicked_) {
        return;
    }
    BrushRegistry::instance()->setCurrentBrushColor(int(pickedColor_));
    if (Brush* brush = brushOf(localMemberKey_, selectionMode_, workMode_)) {
        brush->set_color(int(pickedColor_));
    }
    emit pickColorComplete(int(pickedColor_));
    colorPicked_ = false;
}

// While input is blocked, the cursor is only saved, so it appears when input returns.
void CoreFunctionWidget::beginPickColor() {
    operationState_ = 4;
    if (inputBlocked_) {
        savedCursor_ = eyedropperCursor_;
    } else {
        setCursor(eyedropperCursor_);
    }
}

void CoreFunctionWidget::endPickColor() {
    // Leaving the eyedropper for a painting tool does not end a stroke being
    // drawn (the tool is applied again as a work becomes current): its
    // release finishes and keeps it.
    if (operationState_ != 1) {
        operationState_ = 0;
    }
    // The canvas draws its own brush outline.
    if (inputBlocked_) {
        savedCursor_ = QCursor(Qt::BlankCursor);
    } else {
        setCursor(Qt::BlankCursor);
    }
}

void CoreFunctionWidget::updateZoomCursor(bool zoomIn) {
    setZoomInFlag(zoomIn);
    if (holdTool_ == 4) {
        setCursor(zoomIn ? zoomInCursor_ : zoomOutCursor_);
    }
}

// Maps widget coordinates onto the canvas. A point off the canvas, or a missing canvas layer,
// gives workspaceColor_. The row is flipped for the bottom-up GL read: with canvasHeight_ 600 and
// p.y 10, row 590 is read.
QRgb CoreFunctionWidget::colorUnderPointer(int x, int y) {
    const QPointF p = view_ ? view_->mapToCanvas(float(x), float(y)) : QPointF(-1, -1);
    Layer* canvasLayer = memberTable_->canvasLayer;
    if (!canvasLayer || p.x() < 0 || p.x() > canvasWidth_ || p.y() < 0 || p.y() > canvasHeight_) {
        return workspaceColor_;
    }
    // The right and top edges pass the test but address the pixel beyond the
    // picture: the read is held to the texture.
    const int px = std::clamp(int(p.x()), 0, canvasWidth_ - 1);
    const int py = std::clamp(int(canvasHeight_ - p.y()), 0, canvasHeight_ - 1);
    // If the canvas texture cannot be bound, the current brush colour is returned.
    if (!FramebufferBinding::bind(this, view_->framebuffer(), canvasLayer->textureId())) {
        return BrushRegistry::instance()->currentBrushColor();
    }
    glViewport(0, 0, canvasWidth_, canvasHeight_);
    glReadPixels(px, py, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixelUnderPointer_);
    FramebufferBinding::bindDefault(this);
    // The viewport is put back to the member table's size after the one-pixel read.
    glViewport(0, 0, memberTable_->viewportWidth, memberTable_->viewportHeight);
    const uchar* b = pixelUnderPointer_;
    return paintrules::pickedColor(b[0], b[1], b[2], b[3],
                                   QRgb(BrushRegistry::instance()->currentBrushColor()));
}

// Samples the colour at the last event position and records it as the pending pick. Then it draws
// a loupe over a 160-pixel square centred there, showing the current brush colour and the sampled
// one. The square is added to the overlay rectangles so it is repaired later.
void CoreFunctionWidget::drawPickerLoupe() {
    const double x = lastEventX_;
    const double y = lastEventY_;
    const QRgb c = colorUnderPointer(int(x), int(y));
    pickedColor_ = c;
    colorPicked_ = true;

    PickColorProgram* p = ProgramCache::instance()->pickColorProgram();
    p->bind(vao_);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    const IntRect square(int(x - 80), int(y - 80), int(x + 80), int(y + 80));
    const float* v = view_->rectVertices(
        QRect(QPoint(square.left, square.top), QPoint(square.right, square.bottom)));
    float positions[18];
    std::copy(v, v + 18, positions);
    float oldColor[4];
    const float* o = toGlColor(uint(BrushRegistry::instance()->currentBrushColor()));
    std::copy(o, o + 4, oldColor);
    p->setInPosition(positions, 18)
        ->setInTexcoord(view_->quadTexCoords(), 12)
        ->setMvpMatrix(view_->canvasProjection())
        ->setPickSize(80.0f)
        ->setCircW(18.0f)
        ->setOldColor(oldColor)
        ->setNewColor(toGlColor2(uint(c)));
    glDrawArrays(GL_TRIANGLES, 0, 6);
    p->release();
    glDisable(GL_BLEND);
    if (!square.isEmpty()) {
        memberTable_->overlayRepairRect.unite(square);
        memberTable_->overlayRect.unite(square);
    }
}

// The drag position is stored even when there is no controller to move.
void CoreFunctionWidget::dragHandlesTo(float x, float y) {
    if (memberTable_->deformation) {
        memberTable_->deformation->move(x, y);
        requestRedraw();
    }
    dragX_ = x;
    dragY_ = y;
}
