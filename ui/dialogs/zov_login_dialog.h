#pragma once

#include <QDialog>

class CustomWidget;
class FramelessDialog;
class QLineEdit;
class QPushButton;
class QTimer;

// The sign-in window: a phone number with a password or with a code sent by
// text message. Run it with exec(); the outcome is the signed-in user of the
// settings (a successful sign-in stores it and closes the dialog). From here
// the user reaches registration and the password reset.
class ZovLoginDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr int kCountdownSeconds = 60;

    explicit ZovLoginDialog(QWidget* parent = nullptr);
    ~ZovLoginDialog() override;

    bool isPwdMode() const { return pwdMode; }
    int countdownLeft() const { return countdown; }
    // One second of the code button's countdown (its timer calls it).
    void countdownTick();

protected Q_SLOTS:
    void onSendSmsCodeClicked();
    void onSwitchClicked();
    void onPwdLogin();
    void onSmsLogin();
    void onResetPwd();
    void onRegister(QString link);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void onLoginClicked();
    void signIn(QLineEdit* secretEdit, const QString& emptyText, bool withCode);
    void setFormEnabled(QLineEdit* secretEdit, bool enabled);
    void placeShadow();

    bool pwdMode = true;
    QLineEdit* phoneEdit = nullptr;
    QLineEdit* pwdEdit = nullptr;
    CustomWidget* codeRow = nullptr;
    QLineEdit* codeEdit = nullptr;
    QPushButton* sendCodeBtn = nullptr;
    int countdown = 0;
    QTimer* countdownTimer = nullptr;
    QPushButton* switchBtn = nullptr;
    QPushButton* loginBtn = nullptr;
    FramelessDialog* shadow = nullptr;
};
