#pragma once

#include "ui/kit/custom_menu.h"

class RadioGroup;

// The replay window's speed menu: six speed buttons (1, 2, 4, 8, 16, 32),
// one checked, in a pop-up that holds widgets.
class UIPlaySpeedMenu : public CustomMenu {
    Q_OBJECT
public:
    explicit UIPlaySpeedMenu(QWidget* parent = nullptr);

    RadioGroup* group() const { return group_; }
    static int speedAt(int index);

Q_SIGNALS:
    void changed(int speed);

private:
    RadioGroup* group_ = nullptr;
};
