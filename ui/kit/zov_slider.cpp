/*
 * A painted horizontal slider whose pixel-to-value mapping all comes from zov_slider_rules. While
 * the mouse is pressed, applyPointer moves the handle with the pointer and emits valueChanged on
 * each change. Otherwise paintEvent recomputes the handle from the value. A release emits
 * sliderReleased; a window deactivation ends a drag without it.
 */
#include "ui/kit/zov_slider.h"

#include <QEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

#include "ui/kit/zov_slider_rules.h"

ZovSlider::ZovSlider(QWidget* parent) : QWidget(parent) {
    setCursor(Qt::PointingHandCursor);
    // Filtering its own events lets eventFilter catch WindowDeactivate.
    installEventFilter(this);
}

void ZovSlider::setValue(int value, bool notify) {
    if (value == value_) {
        return;
    }
    // The upper bound is never below minimum, so an inverted range pins the value to minimum.
    value_ = std::clamp(value, minimum_, std::max(minimum_, maximum_));
    update();
    if (notify) {
        Q_EMIT valueChanged(value_);
    }
}

void ZovSlider::setRange(int minimum, int maximum) {
    minimum_ = minimum;
    maximum_ = maximum;
    const int v = zov_slider_rules::valueAfterRange(value_, minimum, maximum);
    if (v != value_) {
        value_ = v;
        update();
    }
}

void ZovSlider::setGrooveHeight(int height) {
    grooveHeight_ = height;
    update();
}

void ZovSlider::setGradient(const QVector<QColor>& colors) {
    colors_ = colors;
    gradient_ = true;
    update();
}

void ZovSlider::setColors(const QColor& left, const QColor& rest) {
    colors_ = {left, rest};
    gradient_ = false;
}

bool ZovSlider::eventFilter(QObject* watched, QEvent* event) {
    if (watched == this && event->type() == QEvent::WindowDeactivate) {
        // The release may never come (another window took the pointer).
        grabOffset_ = 0;
        pressed_ = false;
        // Returning true consumes the event; a drag ended this way emits no sliderReleased.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void ZovSlider::applyPointer(int x) {
    const zov_slider_rules::Pick pick =
        zov_slider_rules::pickAt(width(), handleSize_, x, grabOffset_, minimum_, maximum_);
    if (!pick.moved) {
        return;  // no track to move along
    }
    // The handle takes the pointer's pixel position, not the position of the new value, so a drag
    // moves smoothly between value steps.
    handlePos_ = pick.handle;
    if (pick.value != value_) {
        value_ = pick.value;
        Q_EMIT valueChanged(value_);
    }
    update();
}

void ZovSlider::mousePressEvent(QMouseEvent* event) {
    const int x = event->pos().x();
    if (!pressed_) {
        // Refreshed from the value first, so the grab offset is measured against the handle as it
        // is painted for the current value.
        handlePos_ =
            zov_slider_rules::handleFromValue(width(), handleSize_, value_, minimum_, maximum_);
    }
    grabOffset_ = zov_slider_rules::grabOffsetFor(x, handlePos_, handleSize_);
    pressed_ = true;
    // A press alone already moves the handle and may emit valueChanged.
    applyPointer(x);
}

void ZovSlider::mouseMoveEvent(QMouseEvent* event) {
    if (pressed_) {
        applyPointer(event->pos().x());
    }
}

void ZovSlider::mouseReleaseEvent(QMouseEvent* event) {
    if (!pressed_) {
        return;
    }
    applyPointer(event->pos().x());
    Q_EMIT sliderReleased();
    grabOffset_ = 0;
    pressed_ = false;
}

void ZovSlider::paintEvent(QPaintEvent*) {
    if (!pressed_) {
        handlePos_ =
            zov_slider_rules::handleFromValue(width(), handleSize_, value_, minimum_, maximum_);
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(Qt::NoPen);
    const int y = (height() - grooveHeight_) / 2;
    const qreal r = grooveHeight_ / 2;
    if (gradient_ && !colors_.isEmpty()) {
        QLinearGradient g(0, y, width() - 1, y);
        const int n = colors_.size();
        for (int i = 0; i < n; ++i) {
            // Stops are spaced evenly; e.g. three colours sit at 0, 0.5 and 1, and a single colour
            // at 0.
            g.setColorAt(n > 1 ? qreal(i) / (n - 1) : 0.0, colors_[i]);
        }
        painter.setBrush(g);
        painter.drawRoundedRect(QRectF(0, y, width(), grooveHeight_), r, r);
    } else if (colors_.size() >= 2) {
        // The two colours split at the handle's centre.
        const int s = handlePos_ + handleSize_ / 2;
        painter.setBrush(colors_[0]);
        painter.drawRoundedRect(QRectF(0, y, s, grooveHeight_), r, r);
        painter.setBrush(colors_[1]);
        painter.drawRoundedRect(QRectF(s, y, width() - s, grooveHeight_), r, r);
    }
    painter.setBrush(Qt::white);
    painter.setPen(QPen(QColor(0x66, 0x66, 0x66), 1));
    const int half = handleSize_ / 2;
    // A circle of diameter 2 * (handleSize_ / 2), 12 pixels by default, centred vertically with
    // its left edge at handlePos_.
    painter.drawEllipse(QRect(handlePos_, height() / 2 - half, 2 * half, 2 * half));
}
