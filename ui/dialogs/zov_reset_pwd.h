#pragma once

#include "ui/kit/frameless_dialog.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;

// Sets a new password in three steps (phone, code, new password), then signs
// in with it. Accepted: the user is signed in; rejected: abandoned.
class ZovResetPwd : public FramelessDialog {
    Q_OBJECT
public:
    explicit ZovResetPwd(QWidget* parent = nullptr);

    // Checks the step's button, clears the other two and shows its page.
    void showStep(int step);
    int currentStep() const;

protected Q_SLOTS:
    void onSendCode();
    void onNext();
    void onReset();
    void login();

protected:
    void hideEvent(QHideEvent* event) override;

private:
    QString zone() const;

    QPushButton* stepBtns[3] = {nullptr, nullptr, nullptr};
    QStackedWidget* pages = nullptr;
    QComboBox* zoneBox = nullptr;
    QLineEdit* phoneEdit = nullptr;
    QPushButton* sendCodeBtn = nullptr;
    QLabel* sentLabel = nullptr;
    QLineEdit* codeEdit = nullptr;
    QLineEdit* newPwdEdit = nullptr;
    QLineEdit* pwdAgainEdit = nullptr;
    QPushButton* resetBtn = nullptr;
};
