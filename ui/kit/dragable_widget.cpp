/*
 * Moves a window by a fixed offset from the global cursor, taken at a left press in the grab area.
 * This works only while the window is not maximised. A double click in the smaller area toggles
 * maximised and emits stateChanged. Events it does not take go to CustomWidget, which emits its
 * click signals.
 */
#include "ui/kit/dragable_widget.h"

#include <QMouseEvent>

DragableWidget::DragableWidget(QWidget* parent) : CustomWidget(parent) {}

void DragableWidget::setWindow(QWidget* window, bool maximizeOnDoubleClick, int inset) {
    window_ = window;
    maximizeOnDoubleClick_ = maximizeOnDoubleClick;
    inset_ = inset;
}

QRect DragableWidget::pressArea() const {
    QRect area(0, 0, width(), height());
    if (inset_ > 0) {
        // The bottom edge stays: nothing below the bar is a resize zone.
        area.adjust(inset_, inset_, -inset_, 0);
    }
    return area;
}

QRect DragableWidget::doubleClickArea() const {
    QRect area(0, 0, width(), height());
    if (inset_ > 0) {
        area.adjust(inset_, inset_, -inset_, -inset_);
    }
    return area;
}

void DragableWidget::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && window_ && pressArea().contains(event->pos()) &&
        !window_->isMaximized()) {
        dragging_ = true;
        // Example: a window at (100, 50) and a press at global (130, 60) give an offset of (-30,
        // -10). The cursor at (200, 90) then moves the window to (170, 80).
        dragOffset_ = window_->pos() - event->globalPos();
        event->accept();
        return;
    }
    CustomWidget::mousePressEvent(event);
}

void DragableWidget::mouseMoveEvent(QMouseEvent* event) {
    // window_ is a QPointer, so it turns null if the window is destroyed.
    if (dragging_ && window_) {
        window_->move(event->globalPos() + dragOffset_);
        event->accept();
        return;
    }
    CustomWidget::mouseMoveEvent(event);
}

void DragableWidget::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && dragging_) {
        dragging_ = false;
        event->accept();
        return;
    }
    CustomWidget::mouseReleaseEvent(event);
}

void DragableWidget::mouseDoubleClickEvent(QMouseEvent* event) {
    if (maximizeOnDoubleClick_ && window_ && doubleClickArea().contains(event->pos())) {
        // Full screen is also restored to normal here.
        if (window_->isMaximized() || window_->isFullScreen()) {
            window_->showNormal();
        } else {
            window_->showMaximized();
        }
        event->accept();
        Q_EMIT stateChanged();
        return;
    }
    CustomWidget::mouseDoubleClickEvent(event);
}
