#pragma once

#include <QWidget>

// Base of the side panels. Every panel carries the dynamic property "panel"
// (true), which the application style sheet uses to scope the panel looks of
// bottom bars, check boxes and the brush reset button.
class Panel : public QWidget {
    Q_OBJECT
public:
    explicit Panel(QWidget* parent = nullptr);

public Q_SLOTS:
    // Panels with more than one page switch to page `id`; the others ignore
    // it, so it is safe to call on any panel.
    virtual void switchPageTo(int id);
};
