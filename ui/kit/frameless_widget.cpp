/*
 * A top-level frameless window that paints its own margin, resizes itself from its edges, and
 * holds one content widget with a mask over it. The constructor chooses between a translucent
 * shadow band and an opaque plain border, depending on compositing support, and frameBand,
 * contentRect and paintEvent follow that choice. The widget filters its own events: a resize
 * recomputes the edge zones, hover moves pick the zone and cursor, a left press in a zone starts a
 * drag, later hover moves resize through framerules, and a release ends the drag. resizeEvent
 * keeps the content and the mask on the content rectangle.
 */
#include "ui/kit/frameless_widget.h"

#include <QHoverEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "foundation/window_compositing.h"
#include "ui/kit/custom_widget.h"

FramelessWidget::FramelessWidget(QWidget* parent) : QWidget(parent) {
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint);
    // Drag resizing and zone tracking read pointer positions from HoverMove events only, which
    // this attribute enables.
    setAttribute(Qt::WA_Hover, true);
    // The shadow band is transparent, which only a compositor can show.
    shadow_ = windowCompositing();
    setAttribute(Qt::WA_TranslucentBackground, shadow_);
    setAttribute(Qt::WA_MouseTracking, true);
    // Filtering its own events lets eventFilter see each resize, press and hover before the
    // widget's own handlers run.
    installEventFilter(this);

    mask_ = CustomWidget::createNamed(QStringLiteral("fw-mask"));
    mask_->setStyleSheet(QStringLiteral("#fw-mask{   background:transparent;}"));
    mask_->setParent(this);
    auto* layout = new QVBoxLayout(mask_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The mask starts hidden and at the bottom of the stacking order, so it blocks nothing until
    // setMaskVisible(true).
    mask_->hide();
    mask_->lower();
}

void FramelessWidget::setContentWidget(QWidget* widget) {
    content_ = widget;
    // A null widget only clears content_; resizeEvent then places just the mask.
    if (!widget) {
        return;
    }
    widget->setParent(this);
    widget->show();
    // The net effect is that the mask stays above the newly added widget only while it is showing;
    // a hidden mask goes back to the bottom.
    mask_->raise();
    if (!mask_->isVisible()) {
        mask_->lower();
    }
    const QRect r = contentRect();
    widget->setGeometry(r);
}

void FramelessWidget::showWaiting(const QString& text) {
    // Clearing first deletes any earlier label, so repeated calls show a single waiting text.
    QLayout* layout = maskLayout(true);
    auto* label = new QLabel(text);
    label->setObjectName(QStringLiteral("lb-waiting"));
    label->setAlignment(Qt::AlignCenter);
    label->setFixedSize(160, 80);
    layout->addWidget(label);
    layout->setAlignment(label, Qt::AlignCenter);
    setMaskVisible(true);
}

void FramelessWidget::hideMask() {
    setMaskVisible(false);
    // The mask is hidden first and then emptied, which deletes the waiting label.
    maskLayout(true);
}

void FramelessWidget::setMaskVisible(bool visible) {
    if (visible) {
        mask_->show();
        mask_->raise();
    } else {
        mask_->hide();
        mask_->lower();
    }
}

bool FramelessWidget::isMaskVisible() const {
    return mask_->isVisible();
}

QLayout* FramelessWidget::maskLayout(bool clear) {
    QLayout* layout = mask_->layout();
    if (clear) {
        while (QLayoutItem* item = layout->takeAt(0)) {
            // Spacer items have no widget, and deleting a null pointer does nothing.
            delete item->widget();
            delete item;
        }
    }
    return layout;
}

bool FramelessWidget::eventFilter(QObject* watched, QEvent* event) {
    // While the window is maximized or full screen, the filter does no edge handling: zones, drag
    // state and cursor stay as they were.
    if (watched != this || isMaximized() || isFullScreen()) {
        return QWidget::eventFilter(watched, event);
    }
    switch (event->type()) {
        case QEvent::Resize: {
            // The zones are laid along the shadow band; a thinner frame moves
            // them outwards by the difference.
            const int out = kShadowBand - frameBand();
            // For example, with the plain border on a 400x300 window, out is 9: the zones are made
            // for 418x318 and then shifted 9 left and 9 up. With the shadow, out is 0.
            zones_ = framerules::zoneRects(width() + 2 * out, height() + 2 * out);
            for (QRect& zone : zones_) {
                zone.translate(-out, -out);
            }
            break;
        }
        case QEvent::MouseButtonPress: {
            auto* e = static_cast<QMouseEvent*>(event);
            // A press outside every zone, or with another button, starts no drag.
            if (e->button() == Qt::LeftButton && hoverZone_ != 0) {
                drag_.zone = hoverZone_;
                drag_.start = geometry();
                drag_.press = e->localPos().toPoint();
            }
            break;
        }
        case QEvent::MouseButtonRelease:
            drag_.zone = 0;
            break;
        case QEvent::HoverMove: {
            const QPoint pos = static_cast<QHoverEvent*>(event)->posF().toPoint();
            // The hover zone and cursor change only while no drag is active, so they keep the
            // drag's zone until release.
            if (drag_.zone == 0) {
                const int zone = framerules::zoneAt(zones_, pos);
                if (zone != 0) {
                    hoverZone_ = zone;
                    setCursor(framerules::cursorFor(zone));
                } else if (hoverZone_ != 0) {
                    hoverZone_ = 0;
                    setCursor(Qt::ArrowCursor);
                }
            } else {
                const QRect next = framerules::resized(drag_, geometry(), pos, minimumSize());
                // A geometry is set only when it changes, for instance not once the minimum size
                // stops the drag.
                if (next != geometry()) {
                    setGeometry(next);
                }
            }
            break;
        }
        default:
            break;
    }
    return QWidget::eventFilter(watched, event);
}

int FramelessWidget::frameBand() const {
    return shadow_ ? kShadowBand : kPlainBorder;
}

QRect FramelessWidget::contentRect() const {
    // When maximized or full screen, the margin is dropped and the content fills the window.
    if (isMaximized() || isFullScreen()) {
        return rect();
    }
    const int band = frameBand();
    // A 400x300 window gives (10,10) 380x280 with the shadow, or (1,1) 398x298 with the plain
    // border.
    return rect().adjusted(band, band, -band, -band);
}

void FramelessWidget::paintEvent(QPaintEvent* event) {
    if (!shadow_) {
        QPainter painter(this);
        // Without compositing the whole window is filled; the one-pixel border is the part the
        // content leaves uncovered.
        painter.fillRect(rect(), QColor(0xAA, 0xAA, 0xAA));
    } else if (!isMaximized() && !isFullScreen()) {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing, true);
        QColor colour(0xAA, 0xAA, 0xAA);
        // This is the same rectangle as contentRect: both corners are inclusive, so its size is
        // width-20 by height-20.
        const QRect inner(QPoint(kShadowBand, kShadowBand),
                          QPoint(width() - kShadowBand - 1, height() - kShadowBand - 1));
        painter.fillRect(inner, colour);
        for (int i = 1; i < kShadowBand; ++i) {
            // There are nine rings, i = 1 to 9: the ring at offset 9 gets alpha 0.09 and the ring
            // at offset 1 gets 0.01.
            colour.setAlphaF(0.1 - 0.01 * i);
            painter.setPen(colour);
            painter.drawRect(inner.adjusted(-(kShadowBand - i), -(kShadowBand - i), kShadowBand - i,
                                            kShadowBand - i));
        }
    }
    QWidget::paintEvent(event);
}

void FramelessWidget::resizeEvent(QResizeEvent* event) {
    Q_UNUSED(event);
    const QRect r = contentRect();
    if (content_) {
        content_->setGeometry(r);
    }
    mask_->setGeometry(r);
}
