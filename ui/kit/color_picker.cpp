/*
 * Paints the hue ring and the saturation-value square from color_picker_rules geometry, and turns
 * mouse input into colour changes. A press fixes the mode: ring for hue, square for saturation and
 * value. Moves and the release keep editing in that mode, each emitting colorChanged, and the
 * release resets it. Painting and picking use separate figures, which stay in step only through
 * those functions.
 */
#include "ui/kit/color_picker.h"

#include <QConicalGradient>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>

#include "ui/kit/color_picker_rules.h"

using namespace color_picker_rules;

ColorPicker::ColorPicker(QWidget* parent) : CustomWidget(parent) {}

void ColorPicker::setColor(const QColor& c) {
    // Opaque white has no hue (hsvHue is -1). It is rebuilt with the current hue and zero
    // saturation so the hue marker stays put.
    if (c == QColor(Qt::white)) {
        color_ = QColor::fromHsv(color_.hsvHue(), 0, 255);
    } else {
        color_ = c;
    }
    update();
}

void ColorPicker::paint(QPainter* painter) {
    painter->setRenderHint(QPainter::Antialiasing, true);
    const int W = width();
    const int H = height();
    const Paint f = paintFigure(W, H, ringWidth_);
    const int cx = (W - 1) / 2;
    const int cy = (H - 1) / 2;
    QConicalGradient ring(cx, cy, 0);
    // Six stops at sixths of the circle. Position 1 repeats the first colour so the ring closes
    // without a seam.
    for (int i = 0; i < ringStops_.size(); ++i) {
        ring.setColorAt(qreal(i) / 6, ringStops_[i]);
    }
    ring.setColorAt(1, ringStops_[0]);
    painter->setPen(Qt::NoPen);
    painter->setBrush(ring);
    painter->drawEllipse(f.outer);
    painter->setBrush(QColor(0xF3, 0xF3, 0xF3));
    painter->drawEllipse(f.inner);

    // The marker radius is two fifths of the ring width, so 8 pixels for the default 20.
    const int a = ringWidth_ * 2 / 5;
    painter->setPen(QPen(Qt::black, 2));
    painter->setBrush(Qt::NoBrush);
    const QPoint hm = hueMarker(f, ringWidth_, color_.hsvHue(), W, H);
    painter->drawEllipse(QRect(hm - QPoint(a, a), QSize(2 * a, 2 * a)));

    const QRect& q = f.square;
    const QRectF qf(q.left(), q.top(), q.width(), q.height());
    QLinearGradient across(q.left(), q.top(), q.right(), q.top());
    across.setColorAt(0, Qt::white);
    // max(0, ...) turns the hue -1 of grey into red for the square.
    across.setColorAt(1, QColor::fromHsv(std::max(0, color_.hsvHue()), 255, 255));
    painter->fillRect(qf, across);
    QLinearGradient down(q.left(), q.top(), q.left(), q.bottom());
    down.setColorAt(0, QColor(0, 0, 0, 0));
    down.setColorAt(1, QColor(0, 0, 0, 255));
    painter->fillRect(qf, down);

    const QPoint sm = satValMarker(f, color_.hsvSaturation(), color_.value());
    painter->drawEllipse(QRect(sm - QPoint(a, a), QSize(2 * a, 2 * a)));
}

void ColorPicker::pickAt(QPoint p) {
    const Pick f = pickFigure(width(), height(), ringWidth_);
    // Hue mode keeps saturation and value, square mode keeps the hue, and mode 0 changes nothing.
    if (pickMode_ == 1) {
        color_ = QColor::fromHsv(hueAt(f, p), color_.hsvSaturation(), color_.value());
    } else if (pickMode_ == 2) {
        int s = 0;
        int v = 0;
        satValAt(f, p, &s, &v);
        color_ = QColor::fromHsv(color_.hsvHue(), s, v);
    }
}

bool ColorPicker::event(QEvent* e) {
    switch (e->type()) {
        case QEvent::MouseButtonPress:
            // Only the first press picks. A press outside both ring and square is still swallowed
            // and sets pressed_, so the moves that follow are consumed as well.
            if (!pressed_) {
                const QPoint p = static_cast<QMouseEvent*>(e)->pos();
                const Pick f = pickFigure(width(), height(), ringWidth_);
                pickMode_ = 0;
                if (inRing(f, ringWidth_, p)) {
                    pickMode_ = 1;
                } else if (inSquare(f, p)) {
                    pickMode_ = 2;
                }
                if (pickMode_ != 0) {
                    pickAt(p);
                    Q_EMIT colorChanged(color_);
                    update();
                }
                pressed_ = true;
                return true;
            }
            break;
        case QEvent::MouseMove:
        case QEvent::MouseButtonRelease:
            if (pressed_) {
                if (pickMode_ != 0) {
                    pickAt(static_cast<QMouseEvent*>(e)->pos());
                    Q_EMIT colorChanged(color_);
                    update();
                }
                if (e->type() == QEvent::MouseButtonRelease) {
                    pickMode_ = 0;
                    pressed_ = false;
                    return true;
                }
                return true;
            }
            break;
        default:
            break;
    }
    return CustomWidget::event(e);
}
