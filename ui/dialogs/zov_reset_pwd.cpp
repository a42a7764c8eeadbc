/*
 * Builds the three-step password reset dialog on the shared account frame: a row of numbered step
 * markers above a QStackedWidget whose pages ask for the phone number, the code and the new
 * password. showStep keeps the markers and the page in step. onSendCode moves to the second page
 * only after the server accepts the code request, onNext only checks that a code was typed, and
 * onReset sends number, code and new password together. After a successful reset, login() signs in
 * with the new password and accepts once the user is stored.
 */
#include "ui/dialogs/zov_reset_pwd.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "online/zov_api.h"
#include "ui/dialogs/account_rules.h"
#include "ui/dialogs/zov_register.h"
#include "ui/kit/custom_widget.h"
#include "ui/kit/ui.h"

namespace {

// Every field made here shares the object name "input", so they share one style.
QLineEdit* field(const QString& placeholder, bool secret, QWidget* parent) {
    auto* edit = new QLineEdit(parent);
    edit->setPlaceholderText(placeholder);
    edit->setObjectName(QStringLiteral("input"));
    edit->setFixedHeight(50);
    if (secret) {
        edit->setEchoMode(QLineEdit::Password);
    }
    return edit;
}

// Full-height action button; autoDefault off keeps Return from pressing it.
QPushButton* nextButton(const QString& text, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QStringLiteral("next-btn"));
    b->setFixedHeight(50);
    b->setAutoDefault(false);
    return b;
}

}  // namespace

ZovResetPwd::ZovResetPwd(QWidget* parent) : FramelessDialog(parent) {
    setWindowTitle(QStringLiteral("找回密码"));
    QWidget* left = account_frame::build(this, QStringLiteral("resetpwd-central"));
    QVBoxLayout* column = UI::createVLayout(50, 24, 0, 0, 0, left);

    auto* title = new QLabel(QStringLiteral("找回密码"), left);
    title->setObjectName(QStringLiteral("lb-28-b-3"));
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);
    column->addSpacing(50);

    auto* steps = new QHBoxLayout();
    steps->setSpacing(12);
    steps->addStretch(1);
    // Yields three buttons with a line before each but the first: "1", line, "2", line, "3".
    for (int i = 0; i < 3; ++i) {
        if (i > 0) {
            CustomWidget* line = CustomWidget::createNamed(QStringLiteral("step-line"));
            line->setFixedSize(80, 2);
            steps->addWidget(line, 0, Qt::AlignVCenter);
        }
        stepBtns[i] = new QPushButton(QString::number(i + 1), left);
        stepBtns[i]->setObjectName(QStringLiteral("step-btn"));
        stepBtns[i]->setFixedSize(36, 36);
        // Checkable but disabled, so the markers only show the step: only showStep changes which
        // one is checked.
        stepBtns[i]->setCheckable(true);
        stepBtns[i]->setEnabled(false);
        steps->addWidget(stepBtns[i]);
    }
    steps->addStretch(1);
    column->addLayout(steps);
    column->addSpacing(25);

    // Page index equals step index (0 number, 1 code, 2 new password); showStep and currentStep
    // rely on this order.
    pages = new QStackedWidget(left);
    column->addWidget(pages, 1);

    // Step 1: the phone number.
    auto* page1 = new QWidget(pages);
    QVBoxLayout* p1 = UI::createVLayoutUniform(0, 0, page1);
    p1->addSpacing(20);
    auto* phoneRow = new QHBoxLayout();
    phoneRow->setSpacing(0);
    zoneBox = account_frame::zoneBox(page1);
    phoneRow->addWidget(zoneBox);
    phoneEdit = new QLineEdit(page1);
    phoneEdit->setPlaceholderText(QStringLiteral("手机号码"));
    phoneEdit->setObjectName(QStringLiteral("phone"));
    phoneEdit->setFixedHeight(50);
    phoneRow->addWidget(phoneEdit);
    p1->addLayout(phoneRow);
    p1->addSpacing(25);
    p1->addStretch(1);
    sendCodeBtn = nextButton(QStringLiteral("发送验证码"), page1);
    sendCodeBtn->setFixedSize(400, 50);
    p1->addWidget(sendCodeBtn);
    p1->addSpacing(66);
    pages->addWidget(page1);

    // Step 2: the code.
    auto* page2 = new QWidget(pages);
    QVBoxLayout* p2 = UI::createVLayoutUniform(0, 0, page2);
    p2->addSpacing(18);
    sentLabel = new QLabel(page2);
    sentLabel->setObjectName(QStringLiteral("lb-16-4-3"));
    sentLabel->setWordWrap(true);
    sentLabel->setAlignment(Qt::AlignCenter);
    // Plain text, so the typed number is always shown as text, never read as markup.
    sentLabel->setTextFormat(Qt::PlainText);
    p2->addWidget(sentLabel);
    p2->addSpacing(63);
    codeEdit = field(QStringLiteral("请输入验证码"), false, page2);
    codeEdit->setFixedSize(400, 50);
    p2->addWidget(codeEdit);
    p2->addStretch(1);
    QPushButton* nextBtn = nextButton(QStringLiteral("下一步"), page2);
    nextBtn->setFixedSize(400, 50);
    p2->addWidget(nextBtn);
    p2->addSpacing(66);
    pages->addWidget(page2);

    // Step 3: the new password.
    auto* page3 = new QWidget(pages);
    QVBoxLayout* p3 = UI::createVLayoutUniform(0, 0, page3);
    p3->addSpacing(18);
    newPwdEdit = field(QStringLiteral("新密码"), true, page3);
    p3->addWidget(newPwdEdit);
    p3->addSpacing(33);
    pwdAgainEdit = field(QStringLiteral("确认密码"), true, page3);
    p3->addWidget(pwdAgainEdit);
    p3->addStretch(1);
    resetBtn = nextButton(QStringLiteral("重置密码"), page3);
    p3->addWidget(resetBtn);
    p3->addSpacing(66);
    pages->addWidget(page3);

    connect(sendCodeBtn, &QPushButton::clicked, this, &ZovResetPwd::onSendCode);
    connect(nextBtn, &QPushButton::clicked, this, &ZovResetPwd::onNext);
    connect(resetBtn, &QPushButton::clicked, this, &ZovResetPwd::onReset);
    // The dialog opens on the phone-number step with the first marker checked.
    showStep(0);
}

QString ZovResetPwd::zone() const {
    return zoneBox->currentData().toString();
}

// Expects 0, 1 or 2; it checks that step's marker, unchecks the other two and shows the matching
// page.
void ZovResetPwd::showStep(int step) {
    for (int i = 0; i < 3; ++i) {
        stepBtns[i]->setChecked(i == step);
    }
    pages->setCurrentIndex(step);
}

int ZovResetPwd::currentStep() const {
    return pages->currentIndex();
}

void ZovResetPwd::onSendCode() {
    const QString phone = phoneEdit->text();
    if (!account::phoneAccepted(phone)) {
        account::notice(QString::fromUtf8(account::kPhoneRefused));
        return;
    }
    // Shows the first three characters and everything from the eighth on, e.g. "12345678901" gives
    // "123*****8901"; the label is set before the request is sent.
    sentLabel->setText(QStringLiteral("验证码已发送至%1*****%2").arg(phone.left(3), phone.mid(7)));
    // The button stays locked until one of the two handlers runs, so only one code request is out
    // at a time.
    sendCodeBtn->setEnabled(false);
    ZovApi::instanceFor(this)->sendSmsCode(zone(), phone,
                                           account::formCallback(
                                               [this](bool ok, const QJsonObject& reply) {
                                                   sendCodeBtn->setEnabled(true);
                                                   // Only status 1 moves on; any other reply leaves the
                                                   // user on the first step with the server's message.
                                                   if (account::statusIs(ok, reply, 1)) {
                                                       showStep(1);
                                                   } else {
                                                       account::notice(account::msgOf(reply));
                                                   }
                                               },
                                               [this] { sendCodeBtn->setEnabled(true); }));
}

// Only checks that the field is not empty; the code reaches the server only with the reset request
// in onReset.
void ZovResetPwd::onNext() {
    if (codeEdit->text().isEmpty()) {
        account::notice(QStringLiteral("请输入验证码！"));
        return;
    }
    showStep(2);
}

void ZovResetPwd::onReset() {
    const QString password = newPwdEdit->text();
    QString refusal;
    // Checks run in order and only the first failure is shown: empty, fewer than 6 UTF-16 units,
    // confirmation differs.
    if (password.isEmpty()) {
        refusal = QStringLiteral("请输入新密码！");
    } else if (password.size() < 6) {
        refusal = QStringLiteral("密码不能小于6位！");
    } else if (pwdAgainEdit->text() != password) {
        refusal = QStringLiteral("两次输入的密码不一致！");
    }
    if (!refusal.isEmpty()) {
        account::notice(refusal);
        return;
    }
    resetBtn->setEnabled(false);
    // Sends the zone and number from the first step and the code from the second together with the
    // new password.
    ZovApi::instanceFor(this)->resetPassword(zone(), phoneEdit->text(), codeEdit->text(), password,
                                             account::formCallback(
                                                 [this](bool ok, const QJsonObject& reply) {
                                                     resetBtn->setEnabled(true);
                                                     // Status 1 means the password was changed, so the
                                                     // user is signed in at once; any other reply keeps
                                                     // the dialog on step 3 with the server's message.
                                                     if (account::statusIs(ok, reply, 1)) {
                                                         login();
                                                     } else {
                                                         account::notice(account::msgOf(reply));
                                                     }
                                                 },
                                                 [this] { resetBtn->setEnabled(true); }));
}

// Signs in with the number from the first step and the new password; the button stays locked until
// a handler runs.
void ZovResetPwd::login() {
    resetBtn->setEnabled(false);
    ZovApi::instanceFor(this)->loginWithPhonePwd(phoneEdit->text(), newPwdEdit->text(),
                                                 account::formCallback(
                                                     [this](bool ok, const QJsonObject& reply) {
                                                         resetBtn->setEnabled(true);
                                                         if (ok) {
                                                             // accept() runs only after the user is stored, so an
                                                             // accepted reset always leaves a signed-in user.
                                                             account::storeSignedInUser(
                                                                 reply, [this] { accept(); });
                                                         } else {
                                                             account::notice(account::msgOf(reply));
                                                         }
                                                     },
                                                     [this] { resetBtn->setEnabled(true); }));
}

// Both new-password fields are cleared on every hide; the number and the code stay.
void ZovResetPwd::hideEvent(QHideEvent* event) {
    newPwdEdit->clear();
    pwdAgainEdit->clear();
    FramelessDialog::hideEvent(event);
}
