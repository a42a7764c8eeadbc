#pragma once

#include "ui/kit/frameless_dialog.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QWidget;

// The two dialogs' common frame: the drawn shadow frame without title bar or
// buttons, 520 x 580, a dragable content area with the close button at its
// top right and the zone box ("+86"). Returns the left column's widget.
namespace account_frame {
QWidget* build(FramelessDialog* dialog, const QString& contentName);
QComboBox* zoneBox(QWidget* parent);
}  // namespace account_frame

// Creates an account from a phone number, a text-message code and a password,
// then signs in with them. Accepted: the user is signed in; rejected:
// abandoned (or the phone was registered already).
class ZovRegister : public FramelessDialog {
    Q_OBJECT
public:
    static constexpr int kCountdownSeconds = 60;

    explicit ZovRegister(QWidget* parent = nullptr);
    ~ZovRegister() override;

    int countdownTimerId() const { return timerId; }
    int countdownLeft() const { return countdown; }

    void onSendCode();
    void onRegist();
    void login();

protected:
    void timerEvent(QTimerEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QString zone() const;

    QComboBox* zoneBox = nullptr;
    QLineEdit* phoneEdit = nullptr;
    QLineEdit* codeEdit = nullptr;
    QPushButton* sendCodeBtn = nullptr;
    QLineEdit* pwdEdit = nullptr;
    QLineEdit* pwdAgainEdit = nullptr;
    QCheckBox* agreeBox = nullptr;
    QPushButton* registBtn = nullptr;
    int timerId = 0;
    int countdown = 0;
};
