#include "ui/kit/frameless_widget.h"

FramelessWidget::FramelessWidget(QWidget* parent) : QWidget(parent) {
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint);
    setAttribute(Qt::WA_Hover, true);
    setAttribute(Qt::WA_MouseTracking, true);
    installEventFilter(this);
}

void FramelessWidget::setContentWidget(QWidget* widget) {
    content_ = widget;
    if (!widget) {
        return;
    }
    widget->setParent(this);
    widget->setGeometry(rect());
    widget->show();
}

bool FramelessWidget::eventFilter(QObject* watched, QEvent* event) {
    return QWidget::eventFilter(watched, event);
}

void FramelessWidget::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (content_) {
        content_->setGeometry(rect());
    }
}
