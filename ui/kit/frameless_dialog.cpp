/*
 * Builds the shared dialog frame. build() makes a frameless window whose outer layout leaves a
 * band, for a shadow or a plain border, around a central widget. content_ inside that widget holds
 * the title bar, the content and the button row. setTitleBar inserts at the top, setButtons
 * appends and insertContent places content after the first item. eventFilter raises the dialog on
 * activation, keyPressEvent applies the key flags and paintEvent draws the band.
 */
#include "ui/kit/frameless_dialog.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "foundation/window_compositing.h"
#include "ui/kit/custom_widget.h"
#include "ui/kit/dragable_widget.h"
#include "ui/kit/ui.h"

namespace {

// Bit flags combined in ignoreKeys_ by setIgnoreKeys.
constexpr int kIgnoreEscape = 1;
constexpr int kIgnoreEnter = 2;

QPushButton* makeRowButton(const QString& text, const char* name, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QLatin1String(name));
    button->setFixedSize(65, 25);
    // Return and Enter belong to the dialog (it accepts, or swallows them when
    // told to), whichever button has the focus.
    button->setAutoDefault(false);
    button->setDefault(false);
    return button;
}

}  // namespace

FramelessDialog::FramelessDialog(QWidget* parent) : QDialog(parent) {
    build();
    // This constructor always installs the filter, since raiseWithMainWindow_ defaults to true.
    installEventFilter(this);
}

FramelessDialog::FramelessDialog(bool raiseWithMainWindow, QWidget* parent)
    : QDialog(parent), raiseWithMainWindow_(raiseWithMainWindow) {
    build();
    if (raiseWithMainWindow_) {
        installEventFilter(this);
    }
}

void FramelessDialog::build() {
    setWindowFlag(Qt::FramelessWindowHint, true);
    // The soft shadow lives in a transparent band that only a compositor can
    // show; without one the band would come out black, so the dialog is
    // opaque and framed by a plain line instead.
    shadow_ = windowCompositing();
    setAttribute(Qt::WA_TranslucentBackground, shadow_);
    // The layout margin must match what paintEvent draws: 10 pixels for the shadow, or 1 for the
    // plain line.
    const int band = frameBand();

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(band, band, band, band);
    outer->setSpacing(0);
    central_ = CustomWidget::createNamed(QStringLiteral("central-widget"));
    outer->addWidget(central_, 1);

    content_ = new QVBoxLayout(central_);
    content_->setContentsMargins(0, 0, 0, 0);
    content_->setSpacing(0);
    // Fixed from the start; setTitleBar without a close button narrows it further.
    setFixedWidth(kWidth);
}

void FramelessDialog::setTitleBar(const QString& title, bool centerTitle, bool closable) {
    setWindowTitle(title);
    auto* bar = new DragableWidget(nullptr);
    bar->setObjectName(QStringLiteral("title-widget"));
    bar->setWindow(this, false, 0);
    // Index 0, so the bar stands above anything added before it.
    content_->insertWidget(0, bar);
    bar->setFixedHeight(31);

    auto* row = new QHBoxLayout(bar);
    auto* label = new QLabel(title, bar);
    label->setObjectName(QStringLiteral("lb-15-4-2"));
    if (closable) {
        row->setContentsMargins(18, 0, 12, 0);
        row->setSpacing(0);
        auto* close = new QPushButton(bar);
        close->setObjectName(QStringLiteral("close"));
        close->setIcon(QIcon(QStringLiteral(":/rc/svgs/close#aaa.svg")));
        close->setFixedSize(25, 25);
        close->setIconSize(QSize(20, 20));
        close->setAutoDefault(false);
        // Keeps focus, such as the ok button's initial focus from setButtons, away from the close
        // button.
        close->setFocusPolicy(Qt::NoFocus);
        connect(close, &QPushButton::clicked, this, &QDialog::close);
        row->addWidget(label, 0, Qt::AlignVCenter);
        row->addStretch();
        row->addWidget(close, 0, Qt::AlignVCenter);
    } else {
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        setFixedWidth(kWidthWithoutClose);
        if (centerTitle) {
            row->addStretch();
            row->addWidget(label, 0, Qt::AlignVCenter);
            row->addStretch();
        } else {
            // A bar without close button and without centring shows no title.
            label->hide();
        }
    }
}

void FramelessDialog::setButtons(const QString& okText, const QString& cancelText,
                                 bool okHandledByCaller, bool cancelHandledByCaller) {
    buttonRow_ = new QHBoxLayout();
    // Margins only on the top, right and bottom; the leading stretch pushes the buttons to the
    // right.
    buttonRow_->setContentsMargins(0, 18, 24, 20);
    buttonRow_->setSpacing(14);
    buttonRow_->addStretch();
    if (!cancelText.isEmpty()) {
        cancel_ = makeRowButton(cancelText, "cancel", central_);
        buttonRow_->addWidget(cancel_);
        if (!cancelHandledByCaller) {
            connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
        }
    }
    if (!okText.isEmpty()) {
        ok_ = makeRowButton(okText, "ok", central_);
        buttonRow_->addWidget(ok_);
        if (!okHandledByCaller) {
            connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
        }
        // Because neither row button is a default button, Return and Enter still reach
        // keyPressEvent whichever one has the focus.
        ok_->setFocus();
    }
    // Appended after everything present, so only content inserted later can stand below it.
    content_->addLayout(buttonRow_);
}

void FramelessDialog::insertContent(QWidget* widget, QLayout* layout) {
    // With nothing in the layout yet, the spacing and the content are simply appended.
    if (content_->count() == 0) {
        content_->addSpacing(kContentSpacing);
        if (widget) {
            content_->addWidget(widget, 1);
        } else {
            content_->addLayout(layout, 1);
        }
        return;
    }
    // Right after the first item (the title bar, when there is one).
    content_->insertSpacing(1, kContentSpacing);
    if (widget) {
        content_->insertWidget(2, widget, 1);
    } else {
        content_->insertLayout(2, layout, 1);
    }
}

void FramelessDialog::addContentWidget(QWidget* widget) {
    insertContent(widget, nullptr);
}

void FramelessDialog::addContentLayout(QLayout* layout) {
    insertContent(nullptr, layout);
}

FramelessDialog* FramelessDialog::setOkText(const QString& text) {
    if (ok_) {
        ok_->setText(text);
    }
    return this;
}

void FramelessDialog::setIgnoreKeys(bool ignoreEscape, bool ignoreEnter) {
    ignoreKeys_ = (ignoreEscape ? kIgnoreEscape : 0) | (ignoreEnter ? kIgnoreEnter : 0);
}

bool FramelessDialog::eventFilter(QObject* watched, QEvent* event) {
    // Returning true consumes the activation. Raising the main window first and the dialog second
    // leaves the main window directly below it.
    if (watched == this && raiseWithMainWindow_ && event->type() == QEvent::WindowActivate) {
        // Keep the main window directly below an activated dialog.
        if (QWidget* main = UI::mainWindow()) {
            main->raise();
        }
        raise();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void FramelessDialog::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Escape:
            // The key is accepted and dropped, so it does not reach the parent widget.
            if (ignoreKeys_ & kIgnoreEscape) {
                event->accept();
            } else {
                reject();
            }
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (ignoreKeys_ & kIgnoreEnter) {
                event->accept();
            } else {
                accept();
            }
            return;
        default:
            QDialog::keyPressEvent(event);
    }
}

int FramelessDialog::frameBand() const {
    return shadow_ ? kShadowBand : kPlainBorder;
}

void FramelessDialog::paintEvent(QPaintEvent* event) {
    // Without a compositor, one grey line is drawn on the outermost pixel, which the 1-pixel
    // margin leaves free of content.
    if (!shadow_) {
        QPainter painter(this);
        painter.setPen(QColor(0xAA, 0xAA, 0xAA));
        painter.drawRect(QRect(0, 0, width() - 1, height() - 1));
    } else if (!isMaximized()) {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing, true);
        QColor color(0xAA, 0xAA, 0xAA);
        painter.setPen(color);
        painter.drawRect(QRect(QPoint(kShadowBand, kShadowBand),
                               QPoint(width() - 1 - kShadowBand, height() - 1 - kShadowBand)));
        // Fading outwards: the line next to the content is the darkest.
        for (int i = 1; i < kShadowBand; ++i) {
            // Alpha runs from 0.09 at inset 9, beside the solid line, down to 0.01 at inset 1; the
            // outermost ring, at inset 0, stays clear.
            color.setAlphaF(0.1 - 0.01 * i);
            painter.setPen(color);
            const int inset = kShadowBand - i;
            painter.drawRect(
                QRect(QPoint(inset, inset), QPoint(width() - 1 - inset, height() - 1 - inset)));
        }
    }
    QDialog::paintEvent(event);
}
