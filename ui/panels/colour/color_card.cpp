/*
 * Draws a swatch as a flat fill of its colour, or of kEmptyColor when empty, with a white inner
 * frame on the checked one. The setters differ in what they announce: setChecked() emits on
 * checking, trySetChecked() skips empty or unchanged swatches, and showChecked() only repaints. A
 * press toggles the mark and reports the direction through checked() or uncheckedByPress().
 */
#include "ui/panels/colour/color_card.h"

#include <QMouseEvent>
#include <QPainter>

const QColor ColorCard::kEmptyColor(232, 232, 235);

ColorCard::ColorCard(QWidget* parent) : CustomWidget(parent) {}

void ColorCard::setColor(const QColor& color) {
    color_ = color;
    empty_ = false;
    update();
}

void ColorCard::setEmpty() {
    empty_ = true;
    update();
}

void ColorCard::setChecked(bool checked) {
    checked_ = checked;
    update();
    if (checked) {
        Q_EMIT this->checked(this);
    }
}

void ColorCard::trySetChecked(bool checked) {
    if (empty_ || checked_ == checked) {
        return;
    }
    setChecked(checked);
}

void ColorCard::showChecked(bool checked) {
    if (checked_ != checked) {
        checked_ = checked;
        update();
    }
}

void ColorCard::paint(QPainter* painter) {
    painter->setRenderHint(QPainter::Antialiasing, false);
    const QRect r = rect();
    if (empty_) {
        painter->fillRect(r, kEmptyColor);
        // An empty swatch shows no mark even while checked_ is still set.
        return;
    }
    painter->fillRect(r, color_);
    if (checked_) {
        painter->setPen(QPen(Qt::white, 1));
        painter->setBrush(Qt::NoBrush);
        // One pixel inset: on a 24 px swatch the 1 px pen covers x and y from 1 to 22, just inside
        // the edge.
        painter->drawRect(1, 1, r.width() - 3, r.height() - 3);
    }
}

void ColorCard::mousePressEvent(QMouseEvent* event) {
    event->accept();
    if (empty_) {
        return;
    }
    checked_ = !checked_;
    update();
    if (checked_) {
        Q_EMIT checked(this);
    } else {
        Q_EMIT uncheckedByPress(this);
    }
}
