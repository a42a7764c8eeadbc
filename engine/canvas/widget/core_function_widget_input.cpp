// Pointer and tablet input and the dispatch of a gesture: one device owns a
// gesture from its press to its release; the right button (the pen's barrel
// button) is an eyedropper while held. A press, its moves and its release
// then go, in this order, to the barrel eyedropper, the hold tools, the
// pick-colour state, the painting checks, the transform handles, the
// symmetry guide, and finally a stroke by work mode.

#include <QMouseEvent>
#include <QTabletEvent>
#include <cmath>

#include "engine/canvas/deform/deformation_controller.h"
#include "engine/canvas/deform/mirror_controller.h"
#include "engine/canvas/members/canvas_member_table.h"
#include "engine/canvas/notices/toast.h"
#include "engine/canvas/rules/paint_rules.h"
#include "engine/canvas/view/canvas_view.h"
#include "engine/canvas/widget/core_function_widget.h"
#include "engine/canvas/widget/gl_context_guard.h"
#include "engine/protobuf/BrushModel.pb.h"
#include "engine/render/layer.h"
#include "engine/render/paint_surface.h"
#include "engine/render/stroke_sampler.h"
#include "foundation/screen_dpi.h"

void CoreFunctionWidget::takePress(Qt::MouseButton button) {
    if (button == Qt::RightButton && operationState_ == 0 && holdTool_ == 0 && workMode_ != 6) {
        heldButton_ = Qt::RightButton;
        barrelPickActive_ = true;
        setCursor(eyedropperCursor_);
    } else {
        heldButton_ = button;
    }
}

void CoreFunctionWidget::endBarrelPick() {
    if (heldButton_ == Qt::RightButton && barrelPickActive_) {
        barrelPickActive_ = false;
        setCursor(Qt::BlankCursor);
    }
}

// Tablet gestures are tagged pointerSource_ 2 and mouse gestures 1 (see event()). A gesture starts
// only when no button is held and no source owns the pointer. So a press the system makes from the
// pen, or a second press during a gesture, is ignored until the owning source releases.
void CoreFunctionWidget::tabletEvent(QTabletEvent* event) {
    if (canvasKind_ == 3 || inputBlocked_) {
        return;
    }
    const QPointF pos = event->posF();
    // Qt reports pressure from 0 to 1 and the stroke code takes 0 to 100, so 0.42 becomes 42;
    // mouse input passes -1 instead.
    const double pressure = event->pressure() * 100.0;
    switch (event->type()) {
        case QEvent::TabletPress:
            setAttribute(Qt::WA_MouseTracking, false);
            lastEventX_ = pos.x();
            lastEventY_ = pos.y();
            if (heldButton_ == Qt::NoButton && pointerSource_ == 0) {
                takePress(event->button());
                strokeBegin(pos.x(), pos.y(), pressure);
                requestRedraw();
                event->accept();
                // Set last, inside the taken branch: only a press that began a gesture claims the
                // pointer for the pen until its release.
                pointerSource_ = 2;
            }
            break;
        case QEvent::TabletMove:
            lastEventX_ = pos.x();
            lastEventY_ = pos.y();
            // Only moves from the pen, with the gesture's button still down, continue the stroke.
            // Hover moves, and pen moves while the mouse owns the gesture, just redraw, so the
            // brush outline follows the pointer.
            if ((event->buttons() & heldButton_) && pointerSource_ == 2) {
                strokeMove(pos.x(), pos.y(), pressure);
                event->accept();
            } else {
                requestRedraw();
            }
            break;
        case QEvent::TabletRelease:
            setAttribute(Qt::WA_MouseTracking, true);
            lastEventX_ = std::round(pos.x());
            lastEventY_ = std::round(pos.y());
            // The release must be of the button that began the gesture. The state is then unwound
            // in order, and freeing the button and the source last lets the next press start a new
            // gesture.
            if (event->button() == heldButton_ && pointerSource_ == 2) {
                strokeEnd(pos.x(), pos.y(), pressure);
                event->accept();
                requestRedraw();
                endBarrelPick();
                heldButton_ = Qt::NoButton;
                pointerSource_ = 0;
            }
            break;
        default:
            break;
    }
}

void CoreFunctionWidget::enterAt(QEvent* event) {
    // The pointer may come back without a move (a dialog closed over the
    // canvas, the canvas shown under it): the brush outline goes where it is
    // now, not where the last stroke ended or at the corner of a canvas that
    // has seen no move yet. An Enter made by hand may carry no position.
    if (auto* enter = dynamic_cast<QEnterEvent*>(event)) {
        lastEventX_ = enter->localPos().x();
        lastEventY_ = enter->localPos().y();
    }
    pointerInside_ = true;
}

// Kind 3 canvases take no input here, nor in tabletEvent. While input is blocked, Enter and Leave
// are still tracked, so the pointer position and inside flag are right once input resumes.
bool CoreFunctionWidget::event(QEvent* event) {
    if (canvasKind_ == 3) {
        return QOpenGLWidget::event(event);
    }
    if (inputBlocked_) {
        if (event->type() == QEvent::Enter) {
            enterAt(event);
        } else if (event->type() == QEvent::Leave) {
            pointerInside_ = false;
        }
        return QOpenGLWidget::event(event);  // clicks do nothing while a draft loads
    }
    switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            setAttribute(Qt::WA_MouseTracking, false);
            if (penNear()) {
                // Presses the system makes from pen input: the tablet events
                // already carry the gesture.
                break;
            }
            lastEventX_ = mouse->pos().x();
            lastEventY_ = mouse->pos().y();
            if (heldButton_ == Qt::NoButton && pointerSource_ == 0) {
                takePress(mouse->button());
                // Pressure -1 marks input that carries no pressure.
                strokeBegin(mouse->pos().x(), mouse->pos().y(), -1.0);
                requestRedraw();
                mouse->accept();
                // Claims the gesture for the mouse; pen gestures cannot start until this source is
                // freed at the matching release.
                pointerSource_ = 1;
            }
            break;
        }
        case QEvent::MouseMove: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            lastEventX_ = mouse->pos().x();
            lastEventY_ = mouse->pos().y();
            if ((mouse->buttons() & heldButton_) && pointerSource_ == 1) {
                strokeMove(mouse->pos().x(), mouse->pos().y(), -1.0);
                mouse->accept();
            } else {
                requestRedraw();
            }
            break;
        }
        case QEvent::MouseButtonRelease: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            setAttribute(Qt::WA_MouseTracking, true);
            lastEventX_ = mouse->pos().x();
            lastEventY_ = mouse->pos().y();
            if (mouse->button() == heldButton_ && pointerSource_ == 1) {
                strokeEnd(mouse->pos().x(), mouse->pos().y(), -1.0);
                mouse->accept();
                requestRedraw();
                endBarrelPick();
                heldButton_ = Qt::NoButton;
                pointerSource_ = 0;
            }
            break;
        }
        // A double click zooms only while hold tool 4 is active, at the rounded click position;
        // other tools ignore it.
        case QEvent::MouseButtonDblClick:
            if (holdTool_ == 4) {
                auto* mouse = static_cast<QMouseEvent*>(event);
                zoomAt(zoomInFlag(), float(std::round(mouse->localPos().x())),
                       float(std::round(mouse->localPos().y())));
            }
            break;
        case QEvent::Enter:
            enterAt(event);
            requestRedraw();
            break;
        case QEvent::Leave:
            pointerInside_ = false;
            requestRedraw();
            break;
        default:
            break;
    }
    return QOpenGLWidget::event(event);
}

// Called once per press, and strokeBegin keeps the answer in canPaintAtPress_, so hiding or
// locking the layer mid-stroke does not stop the stroke. With no current layer, painting is
// allowed. The hidden and locked checks apply only while operationState_ is 0, and when both hold,
// the toast names the lock.
bool CoreFunctionWidget::canPaint() {
    // In a team room only the user the room gives the local seat to paints.
    if (inTeamRoom_ && !checkControl()) {
        return false;
    }
    Layer* layer = currentLayerOf(localMemberKey_);
    if (layer && operationState_ == 0 && (!layer->isVisible() || layer->isLock())) {
        showToast(
            QStringLiteral("不能绘画，因为") + (layer->isLock() ? QStringLiteral("当前图层已锁定")
                                                                : QStringLiteral("当前图层已隐藏")),
            this);
        return false;
    }
    return true;
}

// Handles the press in the dispatch order. Hold tools 1 and 2 anchor a drag at the press point,
// and the colour pick waits for the release. Hold tool 4 starts a zoom that stays a click until
// the pointer moves. Everything else passes canPaint, then goes to the transform handles, the
// symmetry guide or a paint stroke.
void CoreFunctionWidget::strokeBegin(double x, double y, double pressure) {
    if (barrelPickActive_ || !canvasReady_ || !view_) {
        return;
    }
    // The leaf brush's alpha is refreshed at every press, before the tool is known, so it is also
    // set for presses that pan or pick.
    if (Brush* leaf = BrushRegistry::instance()->memberLeafBrush(localMemberKey_)) {
        leaf->set_alpha(float(leafPenOpacity()));
    }
    GlContextGuard guard(this);
    if (holdTool_ == 1 || holdTool_ == 2) {
        dragX_ = float(x);
        dragY_ = float(y);
        // Reset so that angle snapping in rotateByDrag measures from this press.
        accumulatedAngle_ = 0.0f;
        if (holdTool_ == 1) {
            setCursor(Qt::ClosedHandCursor);
            constrainView(true);
            notifyViewChanged();
        }
    } else if (operationState_ == 4 || holdTool_ == 3) {
        // The loupe follows the pointer; the colour is taken at the release.
    } else if (holdTool_ == 4) {
        pressX_ = float(x);
        pressY_ = float(y);
        lastX_ = x;
        lastY_ = y;
        // State 1 means pressed but not yet dragged. strokeMove turns it into 2 after 5 pt of
        // travel, and strokeEnd zooms by a click if it is still 1.
        zoomDragState_ = 1;
    } else {
        canPaintAtPress_ = canPaint();
        if (!canPaintAtPress_) {
            requestRedraw();
        } else {
            // States 5 and 6 drag transform handles. Both handle-drag flags are cleared at each
            // press, and only state 5 forwards the press to the deformation controller.
            if (operationState_ == 5 || operationState_ == 6) {
                memberTable_->handleDragA = false;
                memberTable_->handleDragB = false;
                if (operationState_ == 5 && memberTable_->deformation) {
                    setCursor(Qt::ArrowCursor);
                    memberTable_->deformation->press(float(x), float(y));
                }
                dragX_ = float(x);
                dragY_ = float(y);
            } else if (memberTable_->mirror && memberTable_->mirror->press(float(x), float(y))) {
                operationState_ = 2;
                requestRedraw();
            } else {
                beginPaintStroke(x, y, pressure);
            }
        }
        // Recorded on every branch of the painting path, including a refused press.
        lastX_ = x;
        lastY_ = y;
        pressX_ = float(x);
        pressY_ = float(y);
    }
}

// While the barrel eyedropper is held, moves only redraw; the colour is taken at the release.
void CoreFunctionWidget::strokeMove(double x, double y, double pressure) {
    if (barrelPickActive_) {
        requestRedraw();
        return;
    }
    if (!canvasReady_ || !view_) {
        return;
    }
    GlContextGuard guard(this);
    if (holdTool_ == 1) {
        // Pans by the delta since the last move, then makes the current point the new anchor, so
        // the deltas add up to the whole drag.
        view_->panBy(float(x) - dragX_, float(y) - dragY_);
        dragX_ = float(x);
        dragY_ = float(y);
        requestRedraw();
        constrainView(false);
        notifyViewChanged();
    } else if (holdTool_ == 2) {
        rotateByDrag(x, y);
    } else if (holdTool_ == 3 || operationState_ == 4) {
        requestRedraw();
    } else if (holdTool_ == 4) {
        if (zoomDragState_ == 1) {
            // The drag turns into a zoom only after the pointer has moved more than 5 pt from the
            // press point; smaller jitter keeps it a click.
            if (std::hypot(x - pressX_, y - pressY_) > ptToPx(5)) {
                zoomDragState_ = 2;
            }
        } else if (zoomDragState_ == 2) {
            // Horizontal motion since the last move sets the zoom step: ptToPx(4) pixels count
            // 1/500. For example, with ptToPx(4) = 8, a 40 px move right passes 40 / 8 / 500 =
            // 0.01, and a move left passes a negative value.
            zoomByDrag(float((x - lastX_) / ptToPx(4) / 500.0));
        }
        lastX_ = x;
        lastY_ = y;
    } else if (operationState_ == 5 || operationState_ == 6) {
        dragHandlesTo(float(x), float(y));
    } else if (canPaintAtPress_) {
        if (memberTable_->mirror && memberTable_->mirror->move(float(x), float(y))) {
            requestRedraw();
        } else {
            continuePaintStroke(x, y, pressure);
        }
    } else {
        requestRedraw();
    }
}

// Rotates by the angle the pointer swept around the widget centre since the last move. This is the
// angle between centre-to-previous and centre-to-current, signed by their cross product.
void CoreFunctionWidget::rotateByDrag(double x, double y) {
    const double cx = widgetWidth_ / 2.0;
    const double cy = widgetHeight_ / 2.0;
    // The view turns about the canvas point under the widget centre, so that point stays where it
    // is on screen.
    const QPointF pivot = view_->mapToCanvasWith(float(cx), float(cy), false);
    const double ax = dragX_ - cx, ay = dragY_ - cy;
    const double bx = x - cx, by = y - cy;
    const double lengths = std::hypot(ax, ay) * std::hypot(bx, by);
    // A point on the centre has no direction, so the anchor moves on without any rotation.
    if (lengths == 0.0) {
        dragX_ = float(x);
        dragY_ = float(y);
        return;
    }
    // The cosine is clamped because rounding can push it just outside [-1, 1], where acos returns
    // NaN; the result is then turned into degrees. For example, from (100, 0) to (0, 100) about
    // the centre, the cosine is 0, which gives 90°, and the cross product 100·100 − 0 > 0 keeps it
    // positive.
    double angle = std::acos(std::clamp((ax * bx + ay * by) / lengths, -1.0, 1.0)) * 57.29578;
    if (!(ax * by - ay * bx > 0)) {
        angle = -angle;
    }
    float rotateBy = float(angle);
    // With snapping, paint_rules accumulates the swept angle and decides how much to turn now,
    // which may be 0 until a snap step is reached.
    if (angleSnap_) {
        const paintrules::SnapStep step =
            paintrules::snapRotation(accumulatedAngle_, float(angle), view_->rotation());
        accumulatedAngle_ = step.accumulated;
        rotateBy = step.rotateBy;
    }
    if (rotateBy != 0.0f) {
        view_->zoomRotateAt(float(pivot.x()), float(pivot.y()), 1, 0, 0, rotateBy);
    }
    dragX_ = float(x);
    dragY_ = float(y);
    // A snapped move that did not turn the view skips the redraw and the view notifications.
    if (rotateBy == 0.0f && angleSnap_) {
        return;
    }
    requestRedraw();
    constrainView(false);
    notifyViewChanged();
}

// The colour is committed at the release for the barrel eyedropper, for the pick state with no
// hold tool, and for hold tool 3. This happens before the canvas-ready check.
void CoreFunctionWidget::strokeEnd(double x, double y, double pressure) {
    if (barrelPickActive_ || (operationState_ == 4 && holdTool_ == 0) || holdTool_ == 3) {
        commitPickedColor();
        return;
    }
    if (!canvasReady_ || !view_) {
        return;
    }
    GlContextGuard guard(this);
    if (holdTool_ == 1) {
        setCursor(Qt::OpenHandCursor);
    } else if (holdTool_ == 2) {
    } else if (holdTool_ == 4) {
        // Still 1 means the pointer never travelled 5 pt: a plain click, which zooms at the
        // release point.
        if (zoomDragState_ == 1) {
            zoomAt(zoomInFlag(), float(x), float(y));
        }
        zoomDragState_ = 0;
    } else {
        segmentRect_.setEmpty();
        // The guide's release() is asked only when the press was allowed, because of the short
        // circuit. A refused press, or a release the guide takes, ends with just a redraw; state 1
        // finishes the paint stroke.
        if (!canPaintAtPress_ || (memberTable_->mirror && memberTable_->mirror->release())) {
            requestRedraw();
        } else if (operationState_ == 1) {
            finishPaintStroke(x, y, pressure);
        }
        if (operationState_ == 5) {
            if (memberTable_->deformation) {
                memberTable_->deformation->release();
            }
            requestRedraw();
            notifyNavigatorRefresh();
        } else if (operationState_ == 6) {
            requestRedraw();
            notifyNavigatorRefresh();
        }
        // Unless this was a handle drag, an allowed gesture returns the widget to idle. A work
        // mode held back in deferredWorkMode_ (-1 for none) takes effect now, and the sampler and
        // both surfaces are cleared for the next stroke.
        if (canPaintAtPress_ && operationState_ != 5 && operationState_ != 6) {
            operationState_ = 0;
            if (deferredWorkMode_ >= 0) {
                workMode_ = deferredWorkMode_;
                deferredWorkMode_ = -1;
            }
            sampler_->reset();
            strokeSurface_->clear(nullptr, true, true);
            scratchSurface_->clear(nullptr, true, true);
        }
    }
}
