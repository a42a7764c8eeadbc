/*
 * Builds a frameless tool window that holds one centred label and runs its whole life as a passing
 * notice. showToast creates one, sets its text, fits its width to the text, places it on the
 * primary screen and calls showFor. showFor fades the window opacity in, waits on a timer, then
 * fades it out. When the fade-out finishes, the toast closes and schedules its own deletion, so no
 * caller needs to keep a pointer to it.
 */
#include "engine/canvas/notices/toast.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPropertyAnimation>
#include <QScreen>
#include <QTimer>

#include "foundation/window_compositing.h"

Toast::Toast(QWidget* parent) : QWidget(parent) {
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("ToastClass"));
    // The minimum and maximum heights are equal, which pins the height at 52 pixels; only the
    // width changes, through adjustSize.
    resize(170, 52);
    setMinimumSize(0, 52);
    setMaximumSize(16777215, 52);
    auto* grid = new QGridLayout(this);
    grid->setObjectName(QStringLiteral("gridLayout"));
    grid->setSpacing(0);
    grid->setContentsMargins(0, 0, 0, 0);
    label_ = new QLabel(this);
    label_->setObjectName(QStringLiteral("label"));
    // The rounded see-through pill needs a compositor; without one its
    // transparent corners would come out black, so the toast is an opaque
    // square box then.
    const bool composited = windowCompositing();
    label_->setStyleSheet(
        QStringLiteral("background-color: %1;\n"
                       "border-radius: %2;\n"
                       "color: #FFFFFF;\n"
                       "font-family: microsoft yahei;\n"
                       "font-size: 16px;\n"
                       "padding-left:25px;\n"
                       "padding-right:25px;")
            .arg(composited ? QStringLiteral("rgba(0,0,0,0.80)") : QStringLiteral("#333333"),
                 composited ? QStringLiteral("26px") : QStringLiteral("0px")));
    label_->setAlignment(Qt::AlignCenter);
    label_->setIndent(-1);
    grid->addWidget(label_, 0, 0, 1, 1);
    setWindowTitle(QCoreApplication::translate("ToastClass", "Toast"));
    label_->setText(QCoreApplication::translate("ToastClass", "TextLabel"));
    // As a frameless tool window it shows only the label, with no title bar.
    setWindowFlags(windowFlags() | Qt::Tool | Qt::FramelessWindowHint);
    // Translucency follows the same compositor test that picked the style sheet above.
    setAttribute(Qt::WA_TranslucentBackground, composited);
}

void Toast::setText(const QString& text) {
    label_->setText(text);
}

QString Toast::text() const {
    return label_->text();
}

void Toast::showFor(int ms) {
    // The animation is a child of the toast and deletes itself when stopped. Opacity starts at 0
    // before show, so the window first appears invisible.
    auto* fadeIn = new QPropertyAnimation(this, "windowOpacity", this);
    fadeIn->setDuration(kFadeMs);
    fadeIn->setStartValue(0.0);
    fadeIn->setEndValue(1.0);
    fadeIn->start(QAbstractAnimation::DeleteWhenStopped);
    show();
    // The timer uses the toast as its context, so it is dropped if the toast is already gone. ms
    // counts from the start of the fade-in: with kFadeMs 1000 and kShowMs 2000, the notice is
    // fully opaque from about 1 s to 2 s and gone by about 3 s.
    QTimer::singleShot(ms, this, [this] {
        auto* fadeOut = new QPropertyAnimation(this, "windowOpacity", this);
        fadeOut->setDuration(kFadeMs);
        fadeOut->setStartValue(1.0);
        fadeOut->setEndValue(0.0);
        // close alone only hides the widget; deleteLater frees it once control returns to the
        // event loop.
        connect(fadeOut, &QPropertyAnimation::finished, this, [this] {
            close();
            deleteLater();
        });
        fadeOut->start(QAbstractAnimation::DeleteWhenStopped);
    });
}

void Toast::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // Filling with fully transparent white leaves nothing visible from the window itself; only the
    // label's styled background shows.
    painter.fillRect(rect(), QColor(255, 255, 255, 0));
}

void showToast(const QString& text, QWidget* parent) {
    auto* toast = new Toast(parent);
    // Stays-on-top is added after construction, so the notice is not covered by other windows.
    toast->setWindowFlags(toast->windowFlags() | Qt::WindowStaysOnTopHint);
    toast->setText(text);
    // adjustSize runs before move, so the centring below uses the width fitted to the text.
    toast->adjustSize();
    const QScreen* screen = QGuiApplication::primaryScreen();
    // QSize() is -1 x -1. Without a screen, a 170-pixel toast lands at x (-1-170)/2 = -85 and y
    // -7/10 = 0.
    const QSize area = screen ? screen->size() : QSize();
    // Example: a 1920 x 1080 screen and a 200-pixel toast give x (1920-200)/2 = 860 and y
    // 1080*7/10 = 756.
    toast->move((area.width() - toast->width()) / 2, area.height() * 7 / 10);
    toast->showFor(Toast::kShowMs);
}
