/*
 * Draws one of two SVG pictures for an on/off state and flips the state on any mouse press;
 * setOpen reloads the picture and repaints.
 */
#include "ui/kit/switch_button.h"

#include <QMouseEvent>
#include <QPainter>
#include <QSvgRenderer>

SwitchButton::SwitchButton(bool open, QWidget* parent)
    : CustomWidget(parent), open_(open), renderer_(new QSvgRenderer(this)) {
    renderer_->load(iconPath());
}

QString SwitchButton::iconPath() const {
    return open_ ? QStringLiteral(":/rc/svgs/kaiguankai.svg")
                 : QStringLiteral(":/rc/svgs/kaiguanguan.svg");
}

void SwitchButton::setOpen(bool open) {
    if (open == open_) {
        return;
    }
    open_ = open;
    renderer_->load(iconPath());
    update();
    Q_EMIT statusChanged(open_);
}

void SwitchButton::paint(QPainter* painter) {
    renderer_->render(painter, QRectF(rect()));
}

void SwitchButton::mousePressEvent(QMouseEvent* event) {
    setOpen(!open_);
    // The flip comes first, so statusChanged is emitted before the base class sees the press.
    CustomWidget::mousePressEvent(event);
}
