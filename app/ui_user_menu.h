#pragma once

#include "ui/kit/custom_widget.h"

class CustomMenu;
class QPushButton;

// The title bar's account row: the signed-in user's nick and VIP badge, and a
// menu with "退出登录". It also owns the sign-in prompt: askLoginIfNot opens
// the sign-in dialog when no token is stored (at most one at a time for the
// whole program) and refreshes the user record when one is.
class UIUserMenu : public CustomWidget {
    Q_OBJECT
public:
    explicit UIUserMenu(QWidget* parent = nullptr);

    QPushButton* nickButton() const { return nickBtn; }
    QPushButton* vipButton() const { return vipBtn; }
    QPushButton* arrowButton() const { return arrowBtn; }
    CustomMenu* popupMenu() const { return menu; }

    // True while a sign-in prompt is scheduled or open (one for the program).
    static bool isLoginPromptPending();

public Q_SLOTS:
    // False when a token is stored (its user record is refreshed in the
    // background); true when a sign-in prompt is pending or now scheduled.
    bool askLoginIfNot();
    // The row's "退出登录": refused in a team room; a never-saved work must be
    // saved first; then the user is signed out and asked to sign in again.
    void signOut();

private Q_SLOTS:
    void onLoginChanged();

private:
    void runLoginPrompt();

    QPushButton* nickBtn = nullptr;
    QPushButton* vipBtn = nullptr;
    QPushButton* arrowBtn = nullptr;
    CustomMenu* menu = nullptr;
};
