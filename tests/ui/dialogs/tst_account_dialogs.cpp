// The sign-in, registration and reset dialogs against the real service: the
// phone rule, both countdowns, Enter in each mode, the registration checks in
// their order, status 14, the reset's three steps, and the record a sign-in
// stores.

#include <QCheckBox>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTimerEvent>
#include <algorithm>

#include "account_dialog_fixture.h"
#include "foundation/setting.h"
#include "online/online_test_env.h"
#include "online/zov_api.h"
#include "support/service_process.h"
#include "ui/dialogs/account_rules.h"
#include "ui/dialogs/zov_login_dialog.h"
#include "ui/dialogs/zov_register.h"
#include "ui/dialogs/zov_reset_pwd.h"

using namespace account_fixture;

namespace {

// The refusal notice shared by sign-in, registration and reset when a phone number fails the rule.
const QString kRefusedPhone = QStringLiteral("请输入11位手机号码！");

// Finds a button by its visible text, returning the first match or nullptr.
QPushButton* buttonWithText(QWidget* dialog, const QString& text) {
    for (QPushButton* b : dialog->findChildren<QPushButton*>()) {
        if (b->text() == text) {
            return b;
        }
    }
    return nullptr;
}

// Counts request lines for an API path in the service log; the trailing blank stops one path from
// also counting a longer path that begins with it.
int requestsTo(const ServiceProcess& service, const QString& path) {
    return service.log().count(QStringLiteral("POST /index.php/api/") + path + QStringLiteral(" "));
}

}  // namespace

// One service process and one temporary home serve every case, and 13900000001 with first-pw is
// registered at start-up for the cases that sign in or re-register.
class TstAccountDialogs : public QObject {
    Q_OBJECT

    setting::User& user() { return Setting::instance()->user; }

    // Signs nobody in and forgets what the last case stored.
    void signedOut() { user().logout(); }

    // Each code the service issues for a phone adds one "code for <phone>:" line to its log.
    int codesFor(const QString& phone) const {
        return service_->log().count(QStringLiteral("code for %1:").arg(phone));
    }
    // The code of a request sent since `before` codes had been logged; the
    // event loop runs meanwhile, so the dialog's request goes out.
    QString newCode(const QString& phone, int before) const {
        // Polls for up to 500 × 20 ms, about ten seconds, letting the event loop run so the
        // dialog's pending request can go out.
        for (int i = 0; i < 500 && codesFor(phone) <= before; ++i) {
            QTest::qWait(20);
        }
        // Returns an empty string when no new code arrived in time, so callers can check isEmpty.
        return codesFor(phone) > before ? service_->codeFor(phone) : QString();
    }

    // Kept for the whole run: the home directory and the service's own directory both live in it.
    QTemporaryDir home_;
    ServiceProcess* service_ = nullptr;

private Q_SLOTS:
    // The home is switched before the service starts, and the service base is set before any
    // dialog is made, so every dialog talks to this process.
    void initTestCase() {
        QVERIFY(home_.isValid());
        useTemporaryHome(home_);
        service_ = new ServiceProcess(home_.filePath(QStringLiteral("service")));
        QString error;
        QVERIFY2(service_->start(&error), qPrintable(error));
        ZovApi::setServiceBase(service_->baseUrl());
        // Registers the account that later sign-in, status-14 and reset cases rely on.
        QVERIFY2(!service_
                      ->registerAndSignIn(QStringLiteral("13900000001"), QStringLiteral("first-pw"),
                                          &error)
                      .isEmpty(),
                 qPrintable(error));
    }

    void cleanupTestCase() {
        // Nothing the dialogs sent as a secret reaches the service's log.
        const QString log = service_->log();
        // The plain password used at registration and sign-in must not appear anywhere in the log.
        QVERIFY(!log.contains(QStringLiteral("first-pw")));
        delete service_;
    }

    void phoneRule_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("lowest eleven digits") << "10000000001" << true;
        QTest::newRow("ordinary") << "13800138000" << true;
        QTest::newRow("highest") << "19999999998" << true;
        QTest::newRow("10000000000") << "10000000000" << false;
        QTest::newRow("19999999999") << "19999999999" << false;
        QTest::newRow("ten digits") << "1380013800" << false;
        QTest::newRow("begins with 2") << "23800138000" << false;
        QTest::newRow("letters") << "1380013800a" << false;
        QTest::newRow("empty") << "" << false;
        // A twelve-digit number with a leading zero is accepted by the rule.
        QTest::newRow("twelve digits, leading 0") << "013800138000" << true;
        QTest::newRow("twelve digits") << "138001380001" << false;
    }
    void phoneRule() {
        QFETCH(QString, text);
        QFETCH(bool, accepted);
        QCOMPARE(account::phoneAccepted(text), accepted);
        // The dialog refuses before anything is sent.
        ZovLoginDialog dialog(nullptr);
        dialog.show();
        child(&dialog, "login-phone")->setText(text);
        child(&dialog, "login-pwd")->setText(QStringLiteral("x"));
        // Only refused rows are clicked, since an accepted number would send a real sign-in.
        if (!accepted) {
            const int before = requestsTo(*service_, QStringLiteral("user/phoneLogin"));
            QCOMPARE(noticeOf([&] { child<QPushButton>(&dialog, "login")->click(); }),
                     kRefusedPhone);
            QCOMPARE(requestsTo(*service_, QStringLiteral("user/phoneLogin")), before);
        }
    }

    // The code button: 60 at once, 0 after 60 ticks, enabled again on the
    // next; the reply does not touch the countdown.
    void loginCountdown() {
        signedOut();
        ZovLoginDialog dialog(nullptr);
        dialog.show();
        // The send button only exists in code mode, so the dialog is switched first.
        child<QPushButton>(&dialog, "login-switch")->click();
        QVERIFY(!dialog.isPwdMode());
        auto* send = child<QPushButton>(&dialog, "btn-group-right");
        child(&dialog, "login-phone")->setText(QStringLiteral("13900000002"));
        send->click();
        QCOMPARE(send->text(), QStringLiteral("(60s)可重发"));
        QVERIFY(!send->isEnabled());
        // Confirms the code request reached the service; the countdown already started at the
        // click.
        QVERIFY(!newCode(QStringLiteral("13900000002"), 0).isEmpty());
        for (int i = 0; i < 60; ++i) {
            // Ticks are driven directly, so the test does not wait a minute.
            dialog.countdownTick();
        }
        QCOMPARE(send->text(), QStringLiteral("(0s)可重发"));
        QVERIFY(!send->isEnabled());
        dialog.countdownTick();
        QCOMPARE(send->text(), QStringLiteral("获取验证码"));
        QVERIFY(send->isEnabled());
    }

    void registerCountdown() {
        ZovRegister dialog(nullptr);
        dialog.show();
        auto* send = child<QPushButton>(&dialog, "sms-btn");
        child(&dialog, "phone")->setText(QStringLiteral("13900000003"));
        send->click();
        QCOMPARE(send->text(), QStringLiteral("(60s)可重发"));
        QVERIFY(dialog.countdownTimerId() != 0);
        QVERIFY(!newCode(QStringLiteral("13900000003"), 0).isEmpty());
        const int sent = requestsTo(*service_, QStringLiteral("login/smsCode"));
        // A timer event carrying the dialog's own timer id is delivered synchronously, standing in
        // for one second.
        QTimerEvent tick(dialog.countdownTimerId());
        QCoreApplication::sendEvent(&dialog, &tick);
        // A click while it counts sends nothing and changes nothing.
        send->click();
        QTest::qWait(200);
        QCOMPARE(requestsTo(*service_, QStringLiteral("login/smsCode")), sent);
        QCOMPARE(send->text(), QStringLiteral("(59s)可重发"));
        // 58 more ticks bring it from 59 to 1, and one further tick ends the countdown.
        for (int i = 0; i < 58; ++i) {
            QCoreApplication::sendEvent(&dialog, &tick);
        }
        QCOMPARE(send->text(), QStringLiteral("(1s)可重发"));
        QCoreApplication::sendEvent(&dialog, &tick);
        QCOMPARE(send->text(), QStringLiteral("发送验证码"));
        // A timer id of 0 means the dialog's countdown timer has been stopped.
        QCOMPARE(dialog.countdownTimerId(), 0);
    }

    // Enter signs in in password mode; in code mode it signs in with the
    // code, and an empty code is refused even with a password typed before.
    // Escape leaves the dialog open.
    void enterInEachMode() {
        signedOut();
        {
            ZovLoginDialog dialog(nullptr);
            dialog.show();
            QVERIFY(QTest::qWaitForWindowExposed(&dialog));
            // Escape must not close the dialog.
            QTest::keyClick(&dialog, Qt::Key_Escape);
            QVERIFY(dialog.isVisible());
            child(&dialog, "login-phone")->setText(QStringLiteral("13900000001"));
            child(&dialog, "login-pwd")->setText(QStringLiteral("wrong-pw"));
            // A refusal shows the service's text and keeps everything.
            QCOMPARE(
                noticeOf([&] { QTest::keyClick(child(&dialog, "login-pwd"), Qt::Key_Return); }),
                QStringLiteral("手机号或密码错误"));
            QVERIFY(dialog.isVisible());
            QVERIFY(child<QPushButton>(&dialog, "login")->isEnabled());
            QVERIFY(user().token.isEmpty());
            child(&dialog, "login-pwd")->setText(QStringLiteral("first-pw"));
            // The keypad Enter key submits in the same way as Return.
            QTest::keyClick(child(&dialog, "login-pwd"), Qt::Key_Enter);
            QTRY_VERIFY_WITH_TIMEOUT(!dialog.isVisible(), 10000);
            QVERIFY(!user().token.isEmpty());
            QCOMPARE(user().phone, QStringLiteral("13900000001"));
            QVERIFY(user().id > 0);
            QVERIFY(user().overTime.isValid());
            // The password does not outlive the dialog.
            QVERIFY(child(&dialog, "login-pwd")->text().isEmpty());
        }
        signedOut();
        {
            ZovLoginDialog dialog(nullptr);
            dialog.show();
            QVERIFY(QTest::qWaitForWindowExposed(&dialog));
            child(&dialog, "login-phone")->setText(QStringLiteral("13900000001"));
            child(&dialog, "login-pwd")->setText(QStringLiteral("first-pw"));
            child<QPushButton>(&dialog, "login-switch")->click();
            // In code mode the switch button offers the way back to password sign-in, the password
            // field is hidden and the code field is shown.
            QCOMPARE(child<QPushButton>(&dialog, "login-switch")->text(),
                     QStringLiteral("手机密码登录"));
            QVERIFY(!child(&dialog, "login-pwd")->isVisible());
            QVERIFY(child(&dialog, "login-code")->isVisible());
            // The password typed before switching is ignored in code mode, so an empty code is
            // refused.
            QCOMPARE(noticeOf([&] { QTest::keyClick(&dialog, Qt::Key_Return); }),
                     QStringLiteral("请输入短信验证码！"));
            QVERIFY(user().token.isEmpty());
            // The count is taken before the click, so newCode waits for a code newer than those
            // from earlier cases.
            const int before = codesFor(QStringLiteral("13900000001"));
            child<QPushButton>(&dialog, "btn-group-right")->click();
            const QString code = newCode(QStringLiteral("13900000001"), before);
            QVERIFY(!code.isEmpty());
            child(&dialog, "login-code")->setText(code);
            QTest::keyClick(child(&dialog, "login-code"), Qt::Key_Return);
            QTRY_VERIFY_WITH_TIMEOUT(!dialog.isVisible(), 10000);
            QVERIFY(!user().token.isEmpty());
        }
    }

    // What a sign-in reply becomes in the settings.
    void storedRecord() {
        signedOut();
        QSignalSpy changed(&user(), &setting::User::userInfoChanged);
        bool closedBeforeSignal = false;
        // The reply mixes types on purpose: id as text, level as a fraction, and a nested
        // tokeninfo object.
        const QJsonObject reply{
            {QStringLiteral("id"), QStringLiteral("12")},
            {QStringLiteral("nick"), QStringLiteral("画家")},
            {QStringLiteral("vipId"), 3},
            {QStringLiteral("level"), 2.5},
            {QStringLiteral("tokeninfo"),
             QJsonObject{{QStringLiteral("token"), QStringLiteral("t0k")},
                         {QStringLiteral("time"), 1700000000},
                         {QStringLiteral("device"), QStringLiteral("pc")},
                         {QStringLiteral("overtime"), QStringLiteral("2030-01-02 03:04:05")}}}};
        // The callback runs before userInfoChanged is emitted, which shows up as the spy still
        // being empty inside it.
        account::storeSignedInUser(reply, [&] { closedBeforeSignal = changed.isEmpty(); });
        QVERIFY(closedBeforeSignal);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(user().id, 0);  // an id sent as text reads 0
        QCOMPARE(user().vipId, 3);
        QCOMPARE(user().level, 0);  // not a whole number
        QCOMPARE(user().token, QStringLiteral("t0k"));
        QCOMPARE(user().tokenTime, qint64(1700000000));
        QCOMPARE(user().device, QStringLiteral("pc"));
        // overtime is read as a local date and time in "yyyy-MM-dd hh:mm:ss" form.
        QCOMPARE(user().overTime, QDateTime(QDate(2030, 1, 2), QTime(3, 4, 5)));
        signedOut();
    }

    void registrationChecksInOrder_data() {
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("pwd");
        QTest::addColumn<QString>("again");
        QTest::addColumn<bool>("agree");
        QTest::addColumn<QString>("notice");
        // Each row is valid up to the check it fails, so the order shows.
        QTest::newRow("phone") << "1390000000"
                               << ""
                               << ""
                               << "" << false << kRefusedPhone;
        QTest::newRow("code") << "13900000005"
                              << ""
                              << ""
                              << "" << false << QStringLiteral("请输入短信验证码！");
        // The confirmation "x" does not matter here, because the empty password is checked before
        // it.
        QTest::newRow("password") << "13900000005"
                                  << "123456"
                                  << ""
                                  << "x" << false << QStringLiteral("请输入密码！");
        // Five characters fail the length check before the mismatched confirmation is looked at.
        QTest::newRow("five characters") << "13900000005"
                                         << "123456"
                                         << "abcde"
                                         << "other" << false << QStringLiteral("密码不能小于6位！");
        // The passwords differ only in letter case, so the comparison is case-sensitive.
        QTest::newRow("confirmation")
            << "13900000005"
            << "123456"
            << "abcdef"
            << "abcdeF" << false << QStringLiteral("两次输入的密码不一致！");
        QTest::newRow("agreement")
            << "13900000005"
            << "123456"
            << "abcdef"
            << "abcdef" << false << QStringLiteral("请阅读《服务协议》和《隐私政策》并同意！");
    }
    void registrationChecksInOrder() {
        QFETCH(QString, phone);
        QFETCH(QString, code);
        QFETCH(QString, pwd);
        QFETCH(QString, again);
        QFETCH(bool, agree);
        QFETCH(QString, notice);
        ZovRegister dialog(nullptr);
        dialog.show();
        child(&dialog, "phone")->setText(phone);
        child(&dialog, "sms")->setText(code);
        child(&dialog, "pwd", 0)->setText(pwd);
        child(&dialog, "pwd", 1)->setText(again);
        child<QCheckBox>(&dialog, "agree")->setChecked(agree);
        // A refused form must send no registration request, and the dialog stays open.
        const int before = requestsTo(*service_, QStringLiteral("login/checkCodeAndRegistWithPwd"));
        QCOMPARE(noticeOf([&] { child<QPushButton>(&dialog, "regist")->click(); }), notice);
        QCOMPARE(requestsTo(*service_, QStringLiteral("login/checkCodeAndRegistWithPwd")), before);
        QVERIFY(dialog.isVisible());
    }

    // A full registration signs the new user in and accepts; Return alone
    // never does.
    void registrationSignsIn() {
        signedOut();
        ZovRegister dialog(nullptr);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        child(&dialog, "phone")->setText(QStringLiteral("13900000006"));
        child<QPushButton>(&dialog, "sms-btn")->click();
        const QString code = newCode(QStringLiteral("13900000006"), 0);
        QVERIFY(!code.isEmpty());
        child(&dialog, "sms")->setText(code);
        child(&dialog, "pwd", 0)->setText(QStringLiteral("secret6"));
        child(&dialog, "pwd", 1)->setText(QStringLiteral("secret6"));
        child<QCheckBox>(&dialog, "agree")->setChecked(true);
        const int before = requestsTo(*service_, QStringLiteral("login/checkCodeAndRegistWithPwd"));
        // Return in the confirmation field must not submit a form that is otherwise complete.
        QTest::keyClick(child(&dialog, "pwd", 1), Qt::Key_Return);
        // The wait gives any request triggered by Return time to reach the log before the count is
        // checked.
        QTest::qWait(100);
        QVERIFY(dialog.isVisible());
        QCOMPARE(requestsTo(*service_, QStringLiteral("login/checkCodeAndRegistWithPwd")), before);
        child<QPushButton>(&dialog, "regist")->click();
        // Accepted is set once the service's reply has been handled, so the result is polled.
        QTRY_COMPARE_WITH_TIMEOUT(dialog.result(), int(QDialog::Accepted), 10000);
        QVERIFY(!dialog.isVisible());
        QCOMPARE(user().phone, QStringLiteral("13900000006"));
        QVERIFY(!user().token.isEmpty());
        // Both password fields are cleared after a successful registration.
        QVERIFY(child(&dialog, "pwd", 0)->text().isEmpty());
        QVERIFY(child(&dialog, "pwd", 1)->text().isEmpty());
    }

    // A phone registered already: the notice, then the dialog is rejected.
    void status14() {
        signedOut();
        ZovRegister dialog(nullptr);
        dialog.show();
        // This number was registered in initTestCase; the service still issues a code for it.
        child(&dialog, "phone")->setText(QStringLiteral("13900000001"));
        const int before = codesFor(QStringLiteral("13900000001"));
        child<QPushButton>(&dialog, "sms-btn")->click();
        const QString code = newCode(QStringLiteral("13900000001"), before);
        QVERIFY(!code.isEmpty());
        child(&dialog, "sms")->setText(code);
        child(&dialog, "pwd", 0)->setText(QStringLiteral("secret6"));
        child(&dialog, "pwd", 1)->setText(QStringLiteral("secret6"));
        child<QCheckBox>(&dialog, "agree")->setChecked(true);
        QCOMPARE(noticeOf([&] { child<QPushButton>(&dialog, "regist")->click(); }),
                 QStringLiteral("当前手机号已经注册，请直接登录！"));
        // After the notice the dialog closes as Rejected, and no one is signed in.
        QTRY_VERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QVERIFY(user().token.isEmpty());
    }

    void resetThreeSteps() {
        signedOut();
        ZovResetPwd dialog(nullptr);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto steps = dialog.findChildren<QPushButton*>(QStringLiteral("step-btn"));
        QCOMPARE(steps.size(), 3);
        QCOMPARE(dialog.currentStep(), 0);
        // Exactly one step button is checked, and it follows currentStep.
        QVERIFY(steps[0]->isChecked() && !steps[1]->isChecked() && !steps[2]->isChecked());

        // Step 1: a refused phone sends nothing.
        auto* send = buttonWithText(&dialog, QStringLiteral("发送验证码"));
        // Ten digits starting with 2 fail the phone rule, and the step stays at 0.
        child(&dialog, "phone")->setText(QStringLiteral("2390000000"));
        QCOMPARE(noticeOf([&] { send->click(); }), kRefusedPhone);
        QCOMPARE(dialog.currentStep(), 0);
        child(&dialog, "phone")->setText(QStringLiteral("13900000001"));
        const int before = codesFor(QStringLiteral("13900000001"));
        send->click();
        // The dialog moves to step 1 only after the code request succeeds, so the step is polled.
        QTRY_COMPARE_WITH_TIMEOUT(dialog.currentStep(), 1, 10000);
        QVERIFY(send->isEnabled());
        QVERIFY(!steps[0]->isChecked() && steps[1]->isChecked());
        // The notice masks the phone number, keeping its first three and last four digits.
        QCOMPARE(child<QLabel>(&dialog, "lb-16-4-3")->text(),
                 QStringLiteral("验证码已发送至139*****0001"));

        // Step 2: the code must not be empty; Return does nothing.
        auto* next = buttonWithText(&dialog, QStringLiteral("下一步"));
        QCOMPARE(noticeOf([&] { next->click(); }), QStringLiteral("请输入验证码！"));
        QCOMPARE(dialog.currentStep(), 1);
        const QString code = newCode(QStringLiteral("13900000001"), before);
        QVERIFY(!code.isEmpty());
        auto inputs = dialog.findChildren<QLineEdit*>(QStringLiteral("input"));
        QCOMPARE(inputs.size(), 3);
        // The three fields share one object name, so they are ordered by kind: normal echo mode is
        // the code field, the "新密码" placeholder is the new password, and the remaining field is
        // the confirmation.
        std::sort(inputs.begin(), inputs.end(), [](QLineEdit* a, QLineEdit* b) {
            // step 2's code field, then the new password and its confirmation
            auto rank = [](QLineEdit* e) {
                return e->echoMode() == QLineEdit::Normal                 ? 0
                       : e->placeholderText() == QStringLiteral("新密码") ? 1
                                                                          : 2;
            };
            return rank(a) < rank(b);
        });
        inputs[0]->setText(code);
        // Return in the code field neither advances the step nor closes the dialog.
        QTest::keyClick(inputs[0], Qt::Key_Return);
        QCOMPARE(dialog.currentStep(), 1);
        QVERIFY(dialog.isVisible());
        // Moving to step 3 happens at once, with no request, so it is checked without polling.
        next->click();
        QCOMPARE(dialog.currentStep(), 2);
        QVERIFY(steps[2]->isChecked() && !steps[1]->isChecked());

        // Step 3: the password checks, then the reset signs in.
        auto* reset = buttonWithText(&dialog, QStringLiteral("重置密码"));
        // The checks run in order: empty, shorter than six characters, then a confirmation that
        // differs only in case.
        QCOMPARE(noticeOf([&] { reset->click(); }), QStringLiteral("请输入新密码！"));
        inputs[1]->setText(QStringLiteral("short"));
        QCOMPARE(noticeOf([&] { reset->click(); }), QStringLiteral("密码不能小于6位！"));
        inputs[1]->setText(QStringLiteral("second-pw"));
        inputs[2]->setText(QStringLiteral("second-Pw"));
        QCOMPARE(noticeOf([&] { reset->click(); }), QStringLiteral("两次输入的密码不一致！"));
        inputs[2]->setText(QStringLiteral("second-pw"));
        reset->click();
        QTRY_COMPARE_WITH_TIMEOUT(dialog.result(), int(QDialog::Accepted), 10000);
        QVERIFY(!user().token.isEmpty());
        QCOMPARE(user().phone, QStringLiteral("13900000001"));
        QVERIFY(inputs[1]->text().isEmpty() && inputs[2]->text().isEmpty());

        // The service took the new password.
        ServiceItems login{
            {QStringLiteral("phone"), QStringLiteral("13900000001")},
            {QStringLiteral("password"),
             QString::fromLatin1(
                 QCryptographicHash::hash("second-pw", QCryptographicHash::Md5).toHex())}};
        QCOMPARE(service_->post(QStringLiteral("/index.php/api/user/phoneLogin"), login)
                     .value(QStringLiteral("status"))
                     .toInt(),
                 1);
    }

    // A network error gives the program's notice and the form back.
    void networkErrorReenablesTheForm() {
        signedOut();
        QSignalSpy netError(&Setting::instance()->runTime, &setting::RunTime::netError);
        // Nothing listens on port 1 of the local host, so the sign-in request fails with a network
        // error.
        ZovApi::setServiceBase(QStringLiteral("http://127.0.0.1:1"));
        ZovLoginDialog dialog(nullptr);
        dialog.show();
        child(&dialog, "login-phone")->setText(QStringLiteral("13900000001"));
        child(&dialog, "login-pwd")->setText(QStringLiteral("second-pw"));
        child<QPushButton>(&dialog, "login")->click();
        // The button is disabled while the request is in flight.
        QVERIFY(!child<QPushButton>(&dialog, "login")->isEnabled());
        QTRY_COMPARE_WITH_TIMEOUT(netError.count(), 1, 10000);
        QVERIFY(child<QPushButton>(&dialog, "login")->isEnabled());
        QVERIFY(child(&dialog, "login-phone")->isEnabled());
        QVERIFY(child(&dialog, "login-pwd")->isEnabled());
        // The real service base is restored for anything that runs afterwards.
        ZovApi::setServiceBase(service_->baseUrl());
    }
};

QTEST_MAIN(TstAccountDialogs)
#include "tst_account_dialogs.moc"
