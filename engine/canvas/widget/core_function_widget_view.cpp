// View navigation: zoom by levels, by drag and to a value, rotation, fits,
// the display mirror, the scroll bars, pulling a lost canvas back, and
// telling the listeners and the navigator. The geometry is the view's; the
// arithmetic is in view_steps.

#include <QWheelEvent>
#include <cmath>

#include "engine/canvas/members/canvas_member_table.h"
#include "engine/canvas/view/canvas_view.h"
#include "engine/canvas/view/view_steps.h"
#include "engine/canvas/widget/core_function_widget.h"
#include "engine/canvas/widget/gl_context_guard.h"
#include "engine/history/draft_data.h"
#include "engine/protobuf/DrawModel.pb.h"

namespace {

bool g_zoomIn = true;
QRgb g_navigatorBackground = 0xFFFFFFFFu;

}  // namespace

void CoreFunctionWidget::setZoomInFlag(bool zoomIn) {
    g_zoomIn = zoomIn;
}

bool CoreFunctionWidget::zoomInFlag() {
    return g_zoomIn;
}

QRgb CoreFunctionWidget::navigatorBackground() {
    return g_navigatorBackground;
}

void CoreFunctionWidget::markWholeWidgetForRepair() {
    memberTable_->overlayRepairRect = IntRect(0, 0, widgetWidth_, widgetHeight_);
}

// Moves the view to the next entry of zoomLevels_ after the current zoom, in the given direction,
// keeping the canvas point under (x, y) fixed. It returns that level even when it equals the
// current zoom and nothing moved, and returns 0 when there is no view.
float CoreFunctionWidget::zoomAt(bool zoomIn, float x, float y) {
    if (!view_) {
        return 0.0f;
    }
    GlContextGuard guard(this);
    const float z = view_->zoom();
    const float target = viewsteps::levelStep(zoomLevels_, z, zoomIn);
    if (target != z) {
        const QPointF p = view_->mapToCanvasWith(x, y, false);
        // zoomRotateAt takes a factor relative to the current zoom: going from 0.5 to the level
        // 1.0 passes 2.
        view_->zoomRotateAt(float(p.x()), float(p.y()), target / z, 0, 0, 0);
        requestRedraw();
        // Recomputes viewState_ first, because notifyViewChanged hands that state to the
        // listeners.
        constrainView(false);
        markWholeWidgetForRepair();
        notifyViewChanged();
    }
    return target;
}

float CoreFunctionWidget::zoomStep(bool zoomIn) {
    return zoomAt(zoomIn, widgetWidth_ * 0.5f, widgetHeight_ * 0.5f);
}

void CoreFunctionWidget::wheelEvent(QWheelEvent* event) {
    // Each wheel event moves exactly one level whatever the size of its delta. A purely horizontal
    // scroll (y delta 0) zooms nothing but is still accepted.
    const int d = event->angleDelta().y();
    const QPointF pos = event->position();
    // Truncated toward zero to whole widget pixels before mapping.
    const float x = float(std::trunc(pos.x()));
    const float y = float(std::trunc(pos.y()));
    if (d > 0) {
        zoomAt(true, x, y);
    } else if (d < 0) {
        zoomAt(false, x, y);
    }
    event->accept();
}

void CoreFunctionWidget::setZoom(float zoom) {
    if (!view_) {
        return;
    }
    GlContextGuard guard(this);
    // Held to the drag zoom's range: 0 (or a negative zoom) would make the
    // view singular.
    zoom = viewsteps::clampAbsoluteZoom(zoom);
    const QPointF p = view_->mapToCanvasWith(widgetWidth_ * 0.5f, widgetHeight_ * 0.5f, false);
    // Turns the requested absolute zoom into a relative factor: at 2.0, a request for 0.5 passes
    // 0.25.
    view_->zoomRotateAt(float(p.x()), float(p.y()), zoom / view_->zoom(), 0, 0, 0);
    constrainView(false);
    notifyViewChanged();
    requestRedraw();
}

void CoreFunctionWidget::zoomByDrag(float amount) {
    if (!view_) {
        return;
    }
    GlContextGuard guard(this);
    const double z = view_->zoom();
    const double target = viewsteps::dragZoomTarget(z, amount);
    // Changes too small to count skip the pan, the notices and the redraw.
    if (!viewsteps::zoomDiffers(z, target)) {
        return;
    }
    const QPointF p = view_->mapToCanvasWith(widgetWidth_ * 0.5f, widgetHeight_ * 0.5f, false);
    view_->zoomRotateAt(float(p.x()), float(p.y()), float(target / z), 0, 0, 0);
    constrainView(false);
    notifyViewChanged();
    requestRedraw();
}

void CoreFunctionWidget::setRotation(float degrees) {
    if (!view_) {
        return;
    }
    GlContextGuard guard(this);
    const QPointF p = view_->mapToCanvasWith(widgetWidth_ * 0.5f, widgetHeight_ * 0.5f, false);
    // Only the difference is applied, about the widget centre: at 30 degrees, a request for 90
    // rotates by 60 with scale 1.
    view_->zoomRotateAt(float(p.x()), float(p.y()), 1, 0, 0, degrees - view_->rotation());
    requestRedraw();
    constrainView(false);
    notifyViewChanged();
}

void CoreFunctionWidget::resetView(int mode) {
    if (!view_) {
        return;
    }
    GlContextGuard guard(this);
    view_->resetView(mode, false);
    requestRedraw();
    constrainView(false);
    notifyViewChanged();
}

void CoreFunctionWidget::setViewFlipped(bool mirrored) {
    // Mirroring leaves viewState_ as it is, so only a redraw and a navigator refresh follow; an
    // unchanged flag does neither.
    if (!view_ || view_->mirrored == mirrored) {
        return;
    }
    view_->mirrored = mirrored;
    requestRedraw();
    notifyNavigatorRefresh();
}

// Takes the bounds of all four mapped corners, since rotation or mirroring can put any corner at
// any edge. It uses view_ unchecked; each shown caller tests it first.
QRectF CoreFunctionWidget::canvasScreenBox() const {
    const QPointF corners[4] = {view_->mapToScreen(0, 0), view_->mapToScreen(canvasWidth_, 0),
                                view_->mapToScreen(0, canvasHeight_),
                                view_->mapToScreen(canvasWidth_, canvasHeight_)};
    double l = corners[0].x(), r = l, t = corners[0].y(), b = t;
    for (const QPointF& c : corners) {
        l = std::min(l, c.x());
        r = std::max(r, c.x());
        t = std::min(t, c.y());
        b = std::max(b, c.y());
    }
    return QRectF(QPointF(l, t), QPointF(r, b));
}

void CoreFunctionWidget::scrollTo(bool horizontal, int value) {
    if (!view_) {
        return;
    }
    GlContextGuard guard(this);
    const QRectF box = canvasScreenBox();
    if (horizontal) {
        // Moves the box so that its left edge lands at widgetWidth_ - value: with width 800, value
        // 300 and left 100, it pans by 400 and the left edge ends at 500.
        view_->panBy(float(widgetWidth_ - value - box.left()), 0);
    } else {
        view_->panBy(0, float(widgetHeight_ - value - box.top()));
    }
    requestRedraw();
    notifyNavigatorRefresh();
}

void CoreFunctionWidget::constrainView(bool pullBack) {
    if (!view_) {
        return;
    }
    QRectF box = canvasScreenBox();
    if (pullBack) {
        // A non-zero delta pans the view, and the box is moved by the same amount so the state
        // below matches the pan without mapping the corners again. Every shown caller passes
        // false.
        const QPointF d = viewsteps::pullBackDelta(box, widgetWidth_, widgetHeight_);
        if (d.x() != 0 || d.y() != 0) {
            view_->panBy(float(d.x()), float(d.y()));
            box.translate(d);
        }
    }
    viewState_ =
        viewsteps::stateFromBox(box, widgetWidth_, widgetHeight_, view_->zoom(), view_->rotation());
    markWholeWidgetForRepair();
}

void CoreFunctionWidget::notifyViewChanged() {
    for (NotifyCanvasTransform* listener : transformListeners_) {
        // Listeners get whatever the last constrainView stored, so callers must run it first.
        listener->viewChanged(viewState_);
    }
    notifyNavigatorRefresh();
}

void CoreFunctionWidget::notifyNavigatorRefresh() {
    const DrawData* work = draftData_ ? draftData_->workDrawData() : nullptr;
    if (work) {
        // The navigator's colour follows the draft's background even when the refresh below is
        // held back; without work data it keeps its last value, opaque white at first.
        g_navigatorBackground = QRgb(work->bgcolor());
    }
    // During a replay the signal goes out only inside a team room when team history mode is off.
    if (replayPlaying() && !(inTeamRoom_ && !replayInTeamHistoryMode())) {
        return;
    }
    emit refreshNavMap();
}

void CoreFunctionWidget::onViewAreaChanged() {
    GlContextGuard guard(this);
    constrainView(false);
    notifyViewChanged();
    requestRedraw();
}

void CoreFunctionWidget::addTransformListener(NotifyCanvasTransform* listener) {
    if (listener) {
        // A null listener is dropped, but a duplicate is added again and then notified twice;
        // removeAll drops every copy.
        transformListeners_.append(listener);
    }
}

void CoreFunctionWidget::removeTransformListener(NotifyCanvasTransform* listener) {
    transformListeners_.removeAll(listener);
}

void CoreFunctionWidget::setViewTransform(float scaleX, float scaleY, float transX, float transY,
                                          float skewX, float skewY) {
    if (!view_) {
        return;
    }
    std::copy(identity_, identity_ + 9, viewMatrix_);
    view_->resetView(2, true);
    // Each scale is the length of a matrix column: scaleX 0 with skewY 2 (a 90-degree turn at
    // scale 2) gives 2 on x.
    view_->scaleView(std::sqrt(scaleX * scaleX + skewY * skewY),
                     std::sqrt(skewX * skewX + scaleY * scaleY));
    // The angle of the first column, in degrees; the example above gives 90. Neither constrainView
    // nor the listeners run here.
    view_->rotateView(float(std::atan2(skewY, scaleX) * 180.0 / 3.141592653589793));
    view_->panBy(transX, transY);
    requestRedraw();
}
