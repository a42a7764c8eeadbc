#include "ui/kit/custom_menu.h"

#include <QMouseEvent>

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
    setAttribute(Qt::WA_TranslucentBackground, true);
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
