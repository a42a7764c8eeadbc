/*
 * Builds the frameless sign-in window: a picture on the left, and on the right a form with the
 * phone field, a password field or a code row, a mode switch, a forgot-password button and a
 * register link, plus a separate shadow window kept 10 px outside the dialog on every side.
 * pwdMode decides which secret field is shown and which request onLoginClicked sends. signIn
 * checks the form, locks it, sends the request and unlocks it in the reply handlers. The code
 * button's countdown runs on a QTimer owned by the dialog. The forgot and register actions close
 * this dialog, run their own dialog modally, and run a fresh login dialog when theirs is not
 * accepted.
 */
#include "ui/dialogs/zov_login_dialog.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "online/zov_api.h"
#include "ui/dialogs/account_rules.h"
#include "ui/dialogs/zov_register.h"
#include "ui/dialogs/zov_reset_pwd.h"
#include "ui/kit/custom_widget.h"
#include "ui/kit/dragable_widget.h"
#include "ui/kit/frameless_dialog.h"
#include "ui/kit/image_widget.h"
#include "ui/kit/ui.h"

namespace {

// Style for the form only: the rules key on the object names set below (login-code,
// btn-group-right, login-switch, login-forgot, login), so renaming one of those widgets drops its
// look. The code field's right corners are squared so that it joins the button beside it.
const char* const kFormStyle =
    "QLineEdit{border:1px solid #C0C0C2;border-radius:8px;padding:0 20px;"
    "font-family:'Microsoft YaHei';font-size:14px;font-weight:400;color:#333333;}"
    "QLineEdit#login-code{border-top-right-radius:0;border-bottom-right-radius:0;}"
    "QPushButton#btn-group-right{border:1px solid #C0C0C2;border-left:none;"
    "border-top-left-radius:0;border-bottom-left-radius:0;border-top-right-radius:8px;"
    "border-bottom-right-radius:8px;background:#ffffff;color:#2A7CFF;"
    "font-family:'Microsoft YaHei';font-size:14px;}"
    "QPushButton#login-switch,QPushButton#login-forgot{border:none;padding:0;background:"
    "transparent;color:#666666;"
    "font-family:'Microsoft YaHei';font-size:14px;}"
    "QPushButton#login{background:#2A7CFF;border:none;border-radius:8px;"
    "font-family:'Microsoft YaHei';font-size:16px;font-weight:bold;color:#F8F8FA;}"
    "QPushButton#login:disabled{background:#8FB8FF;}";

// Label of the code button while it waits, e.g. 60 gives "(60s)可重发".
QString countdownText(int seconds) {
    return QStringLiteral("(%1s)可重发").arg(seconds);
}

// Flat, link-like button with a hand cursor; its colours come from kFormStyle through the object
// name the caller sets.
QPushButton* textButton(const QString& text, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setFlat(true);
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

}  // namespace

ZovLoginDialog::ZovLoginDialog(QWidget* parent) : QDialog(parent) {
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    setWindowTitle(QStringLiteral("登录"));
    setFixedSize(900, 500);

    // Fills the whole dialog and holds both sides, so the frameless window can be dragged by any
    // spot not taken by a control.
    auto* cover = new DragableWidget(this);
    cover->setStyleSheet(QStringLiteral("DragableWidget{ background:#ffffff;}"));
    cover->setWindow(this, false, 0);
    UI::createVLayoutUniform(0, 0, this)->addWidget(cover);
    QHBoxLayout* sides = UI::createHLayoutUniform(0, 0, cover);

    // 520 px of picture plus the 380 px form make the fixed 900 px width.
    auto* picture = new ImageWidget(
        QCoreApplication::applicationDirPath() + QStringLiteral("/icons/login.png"), cover, false);
    picture->setFixedSize(520, 500);
    picture->setFocusPolicy(Qt::NoFocus);
    sides->addWidget(picture);

    CustomWidget* form = CustomWidget::create();
    form->setFixedSize(380, 500);
    form->setStyleSheet(QLatin1String(kFormStyle));
    sides->addWidget(form);
    QVBoxLayout* column = UI::createVLayout(55, 0, 0, 26, 0, form);

    auto* closeRow = new QHBoxLayout();
    closeRow->setContentsMargins(0, 0, 0, 0);
    closeRow->addStretch(1);
    auto* closeBtn = new QPushButton(form);
    closeBtn->setObjectName(QStringLiteral("close"));
    closeBtn->setIcon(QIcon(QStringLiteral(":/rc/svgs/close#aaa.svg")));
    closeBtn->setFixedSize(30, 30);
    closeBtn->setIconSize(QSize(20, 20));
    closeBtn->setStyleSheet(QStringLiteral("border:none;background:transparent;"));
    closeBtn->setFocusPolicy(Qt::NoFocus);
    closeRow->addWidget(closeBtn, 0, Qt::AlignTop);
    column->addLayout(closeRow);
    column->addSpacing(33);

    auto* title = new QLabel(QStringLiteral("登录"), form);
    title->setObjectName(QStringLiteral("lb-20-b-3"));
    column->addWidget(title);
    column->addSpacing(23);

    phoneEdit = new QLineEdit(form);
    phoneEdit->setObjectName(QStringLiteral("login-phone"));
    phoneEdit->setPlaceholderText(QStringLiteral("手机号"));
    phoneEdit->setFixedSize(270, 40);
    column->addWidget(phoneEdit);
    column->addSpacing(12);

    pwdEdit = new QLineEdit(form);
    pwdEdit->setObjectName(QStringLiteral("login-pwd"));
    pwdEdit->setPlaceholderText(QStringLiteral("输入密码"));
    pwdEdit->setEchoMode(QLineEdit::Password);
    pwdEdit->setFixedSize(270, 40);
    // Each typed character stays visible for 500 ms before it is masked.
    pwdEdit->setStyleSheet(QStringLiteral("lineedit-password-mask-delay:500;"));
    column->addWidget(pwdEdit);

    // The code field (170 px) and its send button (100 px) share one 270 px row, as wide as the
    // other fields. The row starts hidden because pwdMode starts true, and its focus proxy passes
    // the focus that onSwitchClicked gives the row on to the code field.
    codeRow = new CustomWidget(form);
    codeRow->setFixedSize(270, 40);
    QHBoxLayout* codeLayout = UI::createHLayoutUniform(0, 0, codeRow);
    codeEdit = new QLineEdit(codeRow);
    codeEdit->setObjectName(QStringLiteral("login-code"));
    codeEdit->setPlaceholderText(QStringLiteral("验证码"));
    codeEdit->setFixedSize(170, 40);
    codeLayout->addWidget(codeEdit);
    sendCodeBtn = new QPushButton(QStringLiteral("获取验证码"), codeRow);
    sendCodeBtn->setObjectName(QStringLiteral("btn-group-right"));
    sendCodeBtn->setFixedSize(100, 40);
    sendCodeBtn->setCursor(Qt::PointingHandCursor);
    codeLayout->addWidget(sendCodeBtn);
    codeRow->setFocusProxy(codeEdit);
    codeRow->hide();
    column->addWidget(codeRow);
    column->addSpacing(12);

    auto* switchRow = new QHBoxLayout();
    switchRow->setContentsMargins(0, 0, 55, 0);
    // The switch always names the other mode; pwdMode starts true, so it first offers the
    // text-message sign-in.
    switchBtn = textButton(QStringLiteral("短信验证码登录"), form);
    switchBtn->setObjectName(QStringLiteral("login-switch"));
    switchRow->addWidget(switchBtn);
    switchRow->addStretch(1);
    QPushButton* forgotBtn = textButton(QStringLiteral("忘记密码？"), form);
    forgotBtn->setObjectName(QStringLiteral("login-forgot"));
    switchRow->addWidget(forgotBtn);
    column->addLayout(switchRow);
    column->addSpacing(20);

    loginBtn = new QPushButton(QStringLiteral("登录"), form);
    loginBtn->setObjectName(QStringLiteral("login"));
    loginBtn->setFixedSize(270, 40);
    column->addWidget(loginBtn);
    column->addSpacing(20);
    column->addStretch(1);

    auto* registerLabel = new QLabel(form);
    registerLabel->setObjectName(QStringLiteral("lb-14-4-6"));
    registerLabel->setAlignment(Qt::AlignCenter);
    registerLabel->setContentsMargins(0, 0, 55, 0);
    registerLabel->setTextFormat(Qt::RichText);
    registerLabel->setText(
        QStringLiteral("还没有账号？<style>a{text-decoration:none;color:#297CFF;}</style><a "
                       "href=\"regist\">点击注册</a>"));
    column->addWidget(registerLabel);

    // A separate top-level window, 20 px larger each way than the 900 x 500 dialog, placed behind
    // it as its shadow. It has no parent, so the destructor deletes it; WA_ShowWithoutActivating
    // keeps showing it from taking activation from the dialog.
    shadow = new FramelessDialog(false, nullptr);
    shadow->setWindowFlags(shadow->windowFlags() | Qt::SplashScreen);
    shadow->setFixedSize(920, 520);
    shadow->setFocusPolicy(Qt::NoFocus);
    shadow->setAttribute(Qt::WA_ShowWithoutActivating);

    connect(closeBtn, &QPushButton::clicked, this, &QDialog::close);
    connect(sendCodeBtn, &QPushButton::clicked, this, &ZovLoginDialog::onSendSmsCodeClicked);
    connect(switchBtn, &QPushButton::clicked, this, &ZovLoginDialog::onSwitchClicked);
    connect(forgotBtn, &QPushButton::clicked, this, &ZovLoginDialog::onResetPwd);
    connect(registerLabel, &QLabel::linkActivated, this, &ZovLoginDialog::onRegister);
    connect(loginBtn, &QPushButton::clicked, this, &ZovLoginDialog::onLoginClicked);

    // Return and Enter belong to the dialog, which signs in, whichever button
    // has the focus.
    for (QPushButton* b : findChildren<QPushButton*>()) {
        b->setAutoDefault(false);
    }
    // The dialog filters its own events so that eventFilter can restack the windows on
    // WindowActivate.
    installEventFilter(this);
    loginBtn->setFocus();
    // Focus given to the dialog lands on the login button, not on the phone field.
    setFocusProxy(loginBtn);
}

ZovLoginDialog::~ZovLoginDialog() {
    delete shadow;
}

// Return, Enter and the login button all land here, so both routes go through the same checks in
// signIn.
void ZovLoginDialog::onLoginClicked() {
    if (pwdMode) {
        onPwdLogin();
    } else {
        onSmsLogin();
    }
}

// Toggles which secret field is shown and moves the focus into it; the text typed in the hidden
// field is kept.
void ZovLoginDialog::onSwitchClicked() {
    pwdMode = !pwdMode;
    switchBtn->setText(pwdMode ? QStringLiteral("短信验证码登录") : QStringLiteral("手机密码登录"));
    pwdEdit->setVisible(pwdMode);
    codeRow->setVisible(!pwdMode);
    if (pwdMode) {
        pwdEdit->setFocus();
    } else {
        codeRow->setFocus();
    }
}

void ZovLoginDialog::onSendSmsCodeClicked() {
    codeRow->setFocus();
    // A refused number leaves the button enabled and starts no countdown.
    if (!account::phoneAccepted(phoneEdit->text())) {
        account::notice(QString::fromUtf8(account::kPhoneRefused));
        return;
    }
    // The button is disabled and shows 60 at once, before any reply arrives.
    countdown = kCountdownSeconds;
    sendCodeBtn->setEnabled(false);
    sendCodeBtn->setText(countdownText(countdown));
    // The countdown runs whatever the reply says: a refused request must not
    // let the user ask again at once.
    ZovApi::instanceFor(this)->sendSmsCode(QStringLiteral("86"), phoneEdit->text(),
                                           account::formCallback(
                                               [](bool ok, const QJsonObject& reply) {
                                                   if (!account::statusIs(ok, reply, 1)) {
                                                       account::notice(account::msgOf(reply));
                                                   }
                                               },
                                               {}));
    // Deleting null does nothing; any earlier timer is dropped so that only one drives
    // countdownTick.
    delete countdownTimer;
    countdownTimer = new QTimer(this);
    countdownTimer->setInterval(1000);
    connect(countdownTimer, &QTimer::timeout, this, &ZovLoginDialog::countdownTick);
    countdownTimer->start();
}

// From 60 the button shows 59 … 0 on the following ticks; the tick that takes the count to -1
// restores the label, re-enables the button and drops the timer. deleteLater is used because this
// runs from that timer's own timeout.
void ZovLoginDialog::countdownTick() {
    --countdown;
    if (countdown < 0) {
        sendCodeBtn->setText(QStringLiteral("获取验证码"));
        sendCodeBtn->setEnabled(true);
        if (countdownTimer) {
            countdownTimer->stop();
            countdownTimer->deleteLater();
            countdownTimer = nullptr;
        }
        return;
    }
    sendCodeBtn->setText(countdownText(countdown));
}

// Only the phone field, the given secret field and the login button are locked; the switch and the
// code button stay usable while a request is out.
void ZovLoginDialog::setFormEnabled(QLineEdit* secretEdit, bool enabled) {
    phoneEdit->setEnabled(enabled);
    secretEdit->setEnabled(enabled);
    loginBtn->setEnabled(enabled);
}

// Checks run in order and the first failure only shows a notice: an unaccepted phone number, then
// an empty secret field.
void ZovLoginDialog::signIn(QLineEdit* secretEdit, const QString& emptyText, bool withCode) {
    if (!account::phoneAccepted(phoneEdit->text())) {
        account::notice(QString::fromUtf8(account::kPhoneRefused));
        return;
    }
    if (secretEdit->text().isEmpty()) {
        account::notice(emptyText);
        return;
    }
    // Locking the form keeps a second request from being sent while one is out.
    setFormEnabled(secretEdit, false);
    ZovNetCallBack cb = account::formCallback(
        [this, secretEdit](bool ok, const QJsonObject& reply) {
            setFormEnabled(secretEdit, true);
            if (ok) {
                // The dialog closes only after the signed-in user is stored; a refused sign-in
                // leaves it open with a notice.
                account::storeSignedInUser(reply, [this] { close(); });
            } else {
                account::notice(account::msgOf(reply));
            }
        },
        [this, secretEdit] { setFormEnabled(secretEdit, true); });
    ZovApi* api = ZovApi::instanceFor(this);
    if (withCode) {
        api->loginWithPhoneSmsCode(phoneEdit->text(), secretEdit->text(), cb);
    } else {
        api->loginWithPhonePwd(phoneEdit->text(), secretEdit->text(), cb);
    }
}

void ZovLoginDialog::onPwdLogin() {
    signIn(pwdEdit, QStringLiteral("请输入密码！"), false);
}

void ZovLoginDialog::onSmsLogin() {
    signIn(codeEdit, QStringLiteral("请输入短信验证码！"), true);
}

// This dialog closes before the reset dialog runs. Its caller's exec() cannot return until this
// slot does, so it sees the outcome only after the nested dialogs end, and success there shows
// only through the stored user. A reset that is not accepted brings a fresh login dialog back.
void ZovLoginDialog::onResetPwd() {
    close();
    ZovResetPwd reset(nullptr);
    if (reset.exec() == QDialog::Accepted) {
        account::notice(QStringLiteral("密码重置成功！"));
    } else {
        ZovLoginDialog again(nullptr);
        again.exec();
    }
}

// The link text is ignored; any link in the label opens registration, which follows the same
// pattern as the reset.
void ZovLoginDialog::onRegister(QString) {
    close();
    ZovRegister registration(nullptr);
    if (registration.exec() == QDialog::Accepted) {
        account::notice(QStringLiteral("注册成功！"));
    } else {
        ZovLoginDialog again(nullptr);
        again.exec();
    }
}

// On activation the main window, the shadow and the dialog are raised in that order, which keeps
// the shadow between them. Returning true consumes the event before QDialog sees it.
bool ZovLoginDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == this && event->type() == QEvent::WindowActivate) {
        if (QWidget* main = UI::mainWindow()) {
            main->raise();
        }
        shadow->raise();
        raise();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// Escape is swallowed so that it does not reject the dialog; Return and Enter press the login
// button from whatever field has the focus.
void ZovLoginDialog::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Escape:
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            loginBtn->click();
            return;
        default:
            QDialog::keyPressEvent(event);
    }
}

// 10 px up and left of the dialog's top-left corner, so the 920 x 520 shadow sticks out by 10 px
// on every side of the 900 x 500 dialog.
void ZovLoginDialog::placeShadow() {
    shadow->move(mapToGlobal(QPoint(0, 0)) - QPoint(10, 10));
}

void ZovLoginDialog::moveEvent(QMoveEvent* event) {
    QDialog::moveEvent(event);
    placeShadow();
}

// The shadow is shown again on every show and placed; moveEvent then keeps it following drags.
void ZovLoginDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    shadow->show();
    shadow->activateWindow();
    placeShadow();
}

void ZovLoginDialog::hideEvent(QHideEvent* event) {
    // The password does not outlive the window that asked for it.
    pwdEdit->clear();
    // The shadow is hidden together with the dialog, as it is a separate window.
    shadow->hide();
    QDialog::hideEvent(event);
}
