#include "ui/panels/panel.h"

#include <QVariant>

Panel::Panel(QWidget* parent) : QWidget(parent) {
    // Style-sheet backgrounds are painted for this widget and its subclasses.
    setAttribute(Qt::WA_StyledBackground, true);
    setProperty("panel", QVariant(true));
}

void Panel::switchPageTo(int) {}
