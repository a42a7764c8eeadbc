/*
 * Remembers where a left-button press happened and, while the button is down, calls startDrag with
 * that point once the pointer has moved the application's drag distance.
 */
#include "ui/kit/zov_list_view_item.h"

#include <QApplication>
#include <QMouseEvent>
#include <cstdlib>

ZovListViewItem::ZovListViewItem(QWidget* parent) : CustomWidget(parent) {}

void ZovListViewItem::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        pressed_ = true;
        pressPos_ = event->localPos().toPoint();
    }
    CustomWidget::mousePressEvent(event);
}

void ZovListViewItem::mouseMoveEvent(QMouseEvent* event) {
    if (pressed_) {
        const QPoint p = event->pos();
        // Distance is |dx| + |dy|; e.g. with a drag distance of 10, a move from (5,5) to (11,9)
        // gives 6 + 4 = 10 and starts the drag.
        if (std::abs(p.x() - pressPos_.x()) + std::abs(p.y() - pressPos_.y()) >=
            QApplication::startDragDistance()) {
            startDrag(pressPos_);
        }
    }
    QWidget::mouseMoveEvent(event);
}

void ZovListViewItem::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        pressed_ = false;
    }
    CustomWidget::mouseReleaseEvent(event);
}
