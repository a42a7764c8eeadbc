#include "ui/kit/custom_menu.h"

#include <QMouseEvent>

#include "foundation/window_compositing.h"

CustomMenu::CustomMenu(int style, QWidget* parent) : QMenu(parent), style_(style) {
    setUp();
}

CustomMenu::CustomMenu(const QString& title, int style, QWidget* parent)
    : QMenu(title, parent), style_(style) {
    setUp();
}

void CustomMenu::setUp() {
    // The style sheet pads menus of actions ("pd" true) and not widget holders.
    setProperty("pd", style_ != kWidgetHolder);
    setWindowFlag(Qt::NoDropShadowWindowHint, true);
    setWindowFlag(Qt::FramelessWindowHint, true);
    // The style sheet's frame image carries a soft shadow in transparent
    // pixels, which only a compositor shows; without one the menu is opaque
    // and the style sheet gives it a plain line ("shadow" false).
    const bool shadow = windowCompositing();
    setProperty("shadow", shadow);
    setAttribute(Qt::WA_TranslucentBackground, shadow);
}

bool CustomMenu::keepsClick(QMouseEvent* event) const {
    return style_ == kWidgetHolder && QRect(0, 0, width(), height()).contains(event->pos());
}

void CustomMenu::mousePressEvent(QMouseEvent* event) {
    if (keepsClick(event)) {
        event->accept();
        return;
    }
    QMenu::mousePressEvent(event);
}

void CustomMenu::mouseReleaseEvent(QMouseEvent* event) {
    if (keepsClick(event)) {
        event->accept();
        return;
    }
    QMenu::mouseReleaseEvent(event);
}
