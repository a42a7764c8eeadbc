#pragma once

#include "ui/kit/frameless_widget.h"

// The main window.
class ZovMainWin : public FramelessWidget {
    Q_OBJECT
public:
    explicit ZovMainWin(QWidget* parent = nullptr);

    // The registered main window. The first non-null argument registers it;
    // later arguments never replace it. Null before registration.
    static FramelessWidget* instance(FramelessWidget* window = nullptr);
};
