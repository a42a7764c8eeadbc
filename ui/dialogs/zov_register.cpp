/*
 * Builds the account dialogs' shared frame and the registration dialog. account_frame::build sizes
 * a FramelessDialog and fills it with a dragable area split into a stretching left column and a 50
 * x 50 corner that holds the close button; it returns the column for the caller's form. zoneBox
 * gives the zone picker, whose item data is the code sent to the server. ZovRegister checks the
 * form locally, calls registerWithPwd, and on success signs in with the same number and password
 * through login(), which stores the user and accepts. The code button's countdown runs on a
 * QObject timer whose id also marks a countdown in progress.
 */
#include "ui/dialogs/zov_register.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTimerEvent>
#include <QVBoxLayout>

#include "online/zov_api.h"
#include "ui/dialogs/account_rules.h"
#include "ui/kit/custom_widget.h"
#include "ui/kit/dragable_widget.h"
#include "ui/kit/ui.h"

namespace account_frame {

// Fixes the dialog's size and puts the content widget into contentLayout(); the caller lays out
// its own form only in the returned column.
QWidget* build(FramelessDialog* dialog, const QString& contentName) {
    dialog->setFixedSize(520, 580);
    // Created without a parent; adding it to the dialog's content layout makes it a child of the
    // dialog.
    auto* content = new DragableWidget(nullptr);
    content->setObjectName(contentName);
    // 500 x 560 inside the shadow band; the whole inner area with the plain
    // line a display without compositor gets.
    content->setWindow(dialog, false, 0);
    // Straight into the frame: no title bar, so no gap above the content.
    dialog->contentLayout()->addWidget(content, 1);

    QHBoxLayout* columns = UI::createHLayoutUniform(0, 0, content);
    CustomWidget* left = CustomWidget::create();
    columns->addWidget(left, 1);
    CustomWidget* right = CustomWidget::create();
    right->setFixedSize(50, 50);
    columns->addWidget(right, 0, Qt::AlignTop);
    auto* close = new QPushButton(right);
    close->setObjectName(QStringLiteral("close"));
    close->setIcon(QIcon(QStringLiteral(":/rc/svgs/close#aaa.svg")));
    close->setIconSize(QSize(20, 20));
    close->setFixedSize(24, 24);
    // x = 50 - 14 - 24 = 12, which leaves 14 px to the right edge of the corner, matching the 14
    // px from its top.
    close->move(50 - 14 - 24, 14);
    close->setFocusPolicy(Qt::NoFocus);
    close->setAutoDefault(false);
    // The close button rejects, which the callers read as abandoned.
    QObject::connect(close, &QPushButton::clicked, dialog, &QDialog::reject);
    // Return and Enter do nothing at dialog level: only a successful sign-in
    // accepts.
    dialog->setIgnoreKeys(false, true);
    return left;
}

// The explicit QListView popup lets style sheets reach the list items. The box shows "+86" and
// carries "86" as its item data, which is what zone() returns.
QComboBox* zoneBox(QWidget* parent) {
    auto* box = new QComboBox(parent);
    box->setView(new QListView(box));
    box->setObjectName(QStringLiteral("zone"));
    box->setFixedSize(105, 50);
    box->addItem(QStringLiteral("+86"), QStringLiteral("86"));
    return box;
}

}  // namespace account_frame

namespace {

// The object name selects the field's style; secret fields mask their text.
QLineEdit* field(const QString& placeholder, const QString& name, bool secret, QWidget* parent) {
    auto* edit = new QLineEdit(parent);
    edit->setPlaceholderText(placeholder);
    edit->setObjectName(name);
    edit->setFixedHeight(50);
    if (secret) {
        edit->setEchoMode(QLineEdit::Password);
    }
    return edit;
}

QString countdownText(int seconds) {
    return QStringLiteral("(%1s)可重发").arg(seconds);
}

}  // namespace

ZovRegister::ZovRegister(QWidget* parent) : FramelessDialog(parent) {
    setWindowTitle(QStringLiteral("创建账户"));
    QWidget* left = account_frame::build(this, QStringLiteral("register-central"));
    QVBoxLayout* column = UI::createVLayout(50, 28, 0, 0, 0, left);

    auto* title = new QLabel(QStringLiteral("创建账户"), left);
    title->setObjectName(QStringLiteral("lb-28-b-3"));
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);
    column->addSpacing(28);

    auto* phoneRow = new QHBoxLayout();
    phoneRow->setSpacing(0);
    // Zone box and phone field sit in a row with no spacing, so they read as one control.
    zoneBox = account_frame::zoneBox(left);
    phoneRow->addWidget(zoneBox);
    phoneEdit = field(QStringLiteral("手机号码"), QStringLiteral("phone"), false, left);
    phoneRow->addWidget(phoneEdit);
    column->addLayout(phoneRow);
    column->addSpacing(25);

    auto* codeRow = new QHBoxLayout();
    codeRow->setSpacing(0);
    codeEdit = field(QStringLiteral("验证码"), QStringLiteral("sms"), false, left);
    codeRow->addWidget(codeEdit);
    sendCodeBtn = new QPushButton(QStringLiteral("获取验证码"), left);
    sendCodeBtn->setObjectName(QStringLiteral("sms-btn"));
    sendCodeBtn->setFixedSize(110, 50);
    sendCodeBtn->setCursor(Qt::PointingHandCursor);
    // autoDefault off keeps Return from pressing this button; together with setIgnoreKeys, Return
    // does nothing at dialog level.
    sendCodeBtn->setAutoDefault(false);
    codeRow->addWidget(sendCodeBtn);
    column->addLayout(codeRow);
    column->addSpacing(25);

    pwdEdit = field(QStringLiteral("密码"), QStringLiteral("pwd"), true, left);
    column->addWidget(pwdEdit);
    column->addSpacing(25);
    // Confirmation field; onRegist compares it with pwdEdit.
    pwdAgainEdit = field(QStringLiteral("确认密码"), QStringLiteral("pwd"), true, left);
    column->addWidget(pwdAgainEdit);
    column->addStretch(1);

    registBtn = new QPushButton(QStringLiteral("注册"), left);
    registBtn->setObjectName(QStringLiteral("regist"));
    registBtn->setFixedSize(400, 50);
    registBtn->setAutoDefault(false);
    column->addWidget(registBtn);
    column->addSpacing(24);

    auto* agreeRow = new QHBoxLayout();
    agreeRow->setSpacing(0);
    agreeBox = new QCheckBox(QStringLiteral("我已阅读并同意"), left);
    agreeBox->setObjectName(QStringLiteral("agree"));
    agreeRow->addWidget(agreeBox);
    auto* agreement = new QLabel(left);
    agreement->setObjectName(QStringLiteral("lb-14-4-A"));
    agreement->setOpenExternalLinks(true);
    agreement->setTextFormat(Qt::RichText);
    // The agreement pages live on the studio's web host, which is the
    // service's address.
    const QString host = ZovApi::serviceBase();
    // The single arg() fills both %1 links with the escaped host; the escaping keeps characters in
    // the host from breaking the markup.
    agreement->setText(QStringLiteral("<style>a{text-decoration:none;color:#0091FF;}</style>"
                                      "<a href=\"%1/zov/agreement/#/service\">《服务协议》</a>和"
                                      "<a href=\"%1/zov/agreement/#/privacy\">《隐私政策》</a>")
                           .arg(host.toHtmlEscaped()));
    agreeRow->addWidget(agreement);
    agreeRow->addStretch(1);
    column->addLayout(agreeRow);
    column->addSpacing(22);

    // The painter starts with the phone number, not the zone box.
    phoneEdit->setFocus();
    connect(sendCodeBtn, &QPushButton::clicked, this, &ZovRegister::onSendCode);
    connect(registBtn, &QPushButton::clicked, this, &ZovRegister::onRegist);
}

ZovRegister::~ZovRegister() = default;

QString ZovRegister::zone() const {
    return zoneBox->currentData().toString();
}

void ZovRegister::onSendCode() {
    // A running countdown keeps timerId non-zero, so clicks during it do nothing, although the
    // button stays enabled.
    if (timerId != 0) {
        return;
    }
    // A refused number shows a notice and starts no countdown.
    if (!account::phoneAccepted(phoneEdit->text())) {
        account::notice(QString::fromUtf8(account::kPhoneRefused));
        return;
    }
    ZovApi::instanceFor(this)->sendSmsCode(zone(), phoneEdit->text(),
                                           account::formCallback(
                                               [](bool ok, const QJsonObject& reply) {
                                                   if (!account::statusIs(ok, reply, 1)) {
                                                       account::notice(account::msgOf(reply));
                                                   }
                                               },
                                               {}));
    // The countdown starts without waiting for the reply, so a refused request still makes the
    // user wait.
    countdown = kCountdownSeconds;
    sendCodeBtn->setText(countdownText(countdown));
    // The returned id is both the busy mark and how timerEvent tells this timer apart from any
    // other.
    timerId = startTimer(1000, Qt::CoarseTimer);
}

void ZovRegister::timerEvent(QTimerEvent* event) {
    // Other timers, and any event arriving after this timer is killed, go to the base class.
    if (event->timerId() != timerId || timerId == 0) {
        FramelessDialog::timerEvent(event);
        return;
    }
    --countdown;
    // From 60, after 59 ticks the label reads 1; the 60th tick reaches 0, restores the button's
    // label, kills the timer and clears timerId, which lets onSendCode run again.
    if (countdown <= 0) {
        sendCodeBtn->setText(QStringLiteral("发送验证码"));
        killTimer(timerId);
        timerId = 0;
        return;
    }
    sendCodeBtn->setText(countdownText(countdown));
}

void ZovRegister::onRegist() {
    const QString password = pwdEdit->text();
    QString refusal;
    // Checks run in order and only the first failure is shown: phone number, code, password, its
    // length, confirmation, agreement box.
    if (!account::phoneAccepted(phoneEdit->text())) {
        refusal = QString::fromUtf8(account::kPhoneRefused);
    } else if (codeEdit->text().isEmpty()) {
        refusal = QStringLiteral("请输入短信验证码！");
    } else if (password.isEmpty()) {
        refusal = QStringLiteral("请输入密码！");
    } else if (password.size() < 6) {
        refusal = QStringLiteral("密码不能小于6位！");
    } else if (pwdAgainEdit->text() != password) {
        refusal = QStringLiteral("两次输入的密码不一致！");
    } else if (!agreeBox->isChecked()) {
        refusal = QStringLiteral("请阅读《服务协议》和《隐私政策》并同意！");
    }
    if (!refusal.isEmpty()) {
        account::notice(refusal);
        return;
    }
    // Locking the button keeps a second registration request from being sent while one is out;
    // both handlers unlock it.
    registBtn->setEnabled(false);
    ZovApi::instanceFor(this)->registerWithPwd(
        zone(), phoneEdit->text(), codeEdit->text(), password,
        account::formCallback(
            [this](bool ok, const QJsonObject& reply) {
                registBtn->setEnabled(true);
                // Status 1 goes on to sign in; status 14 is a number already registered, which
                // gets a notice and rejects, and the login dialog then opens a fresh login window;
                // any other reply shows the server's message and leaves the form open.
                if (account::statusIs(ok, reply, 1)) {
                    login();
                } else if (account::statusIs(ok, reply, 14)) {
                    account::notice(QStringLiteral("当前手机号已经注册，请直接登录！"));
                    reject();
                } else {
                    account::notice(account::msgOf(reply));
                }
            },
            [this] { registBtn->setEnabled(true); }));
}

// Signs in with the number and the password still in the fields; no zone is sent with this
// request.
void ZovRegister::login() {
    registBtn->setEnabled(false);
    ZovApi::instanceFor(this)->loginWithPhonePwd(phoneEdit->text(), pwdEdit->text(),
                                                 account::formCallback(
                                                     [this](bool ok, const QJsonObject& reply) {
                                                         registBtn->setEnabled(true);
                                                         if (ok) {
                                                             // accept() runs only after the user is stored, so an
                                                             // accepted dialog always means a stored sign-in.
                                                             account::storeSignedInUser(
                                                                 reply, [this] { accept(); });
                                                         } else {
                                                             account::notice(account::msgOf(reply));
                                                         }
                                                     },
                                                     [this] { registBtn->setEnabled(true); }));
}

// Both password fields are cleared on every hide; the number and the code stay.
void ZovRegister::hideEvent(QHideEvent* event) {
    pwdEdit->clear();
    pwdAgainEdit->clear();
    FramelessDialog::hideEvent(event);
}
