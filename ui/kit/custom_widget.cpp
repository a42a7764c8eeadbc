#include "ui/kit/custom_widget.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyleOption>

#include "engine/api/params.h"

CustomWidget::CustomWidget(QWidget* parent) : QWidget(parent) {}

CustomWidget* CustomWidget::createNamed(const QString& objectName) {
    auto* widget = new CustomWidget(nullptr);
    widget->setObjectName(objectName);
    return widget;
}

CustomWidget* CustomWidget::create() {
    return new CustomWidget(nullptr);
}

Params* CustomWidget::params() {
    if (!params_) {
        params_ = new Params(this);
    }
    return params_;
}

void CustomWidget::paint(QPainter* /*painter*/) {}

void CustomWidget::mousePressEvent(QMouseEvent* event) {
    // QWidget leaves the press unaccepted, so it also reaches the parent.
    QWidget::mousePressEvent(event);
    if (event->button() == Qt::LeftButton) {
        Q_EMIT mousePressed();
    }
}

void CustomWidget::mouseReleaseEvent(QMouseEvent* event) {
    QWidget::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton) {
        Q_EMIT mouseReleased();
    }
}

void CustomWidget::mouseDoubleClickEvent(QMouseEvent* event) {
    // QWidget's own double-click handling would call our press override and
    // report a second press; the second press of a double click is only a
    // double click.
    QWidget::mousePressEvent(event);
    if (event->button() == Qt::LeftButton) {
        Q_EMIT mouseDoubleClick();
    }
}

void CustomWidget::paintEvent(QPaintEvent* event) {
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    // Without this a plain QWidget subclass ignores background, border and
    // radius rules of the style sheet.
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
    paint(&painter);
    painter.end();
    QWidget::paintEvent(event);
}
