#pragma once

#include <QString>

// The main window's waiting mask, as the canvas needs it while it rebuilds a
// draft by replay. The window kit above the engine implements it and
// registers its main window; without one nothing is shown.
class WaitingMask {
public:
    virtual ~WaitingMask() = default;
    // Shows the mask with a centred waiting label holding `text`.
    virtual void showWaiting(const QString& text) = 0;
    virtual void hideMask() = 0;

    // The main window's mask (null until the shell registers one).
    static WaitingMask* mainWindow();
    static void setMainWindow(WaitingMask* mask);
};
