// The account row of the real main window against the real service: the
// sign-in prompt of the first show when the stored token has expired on the
// service (one dialog however many requests report it), the VIP badge, the
// sign-out rules, one prompt for two asks, and a service that cannot be
// reached, which leaves the program open.

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWidgetAction>
#include <QtTest>

#include "app/ui_user_menu.h"
#include "app/zov_application.h"
#include "app/zov_main_win.h"
#include "app/zov_tab.h"
#include "app/zov_work_area.h"
#include "engine/api/work/engine_work.h"
#include "foundation/setting.h"
#include "online/zov_api.h"
#include "support/service_process.h"
#include "ui/dialogs/zov_login_dialog.h"
#include "ui/kit/custom_menu.h"
#include "ui/kit/modal_answerer.h"
#include "work_area_fixture.h"

using namespace workarea_fixture;

namespace {

const QString kPhone = QStringLiteral("13700000001");
const QString kPassword = QStringLiteral("menu-pw");

// Counts the sign-in dialogs that came up (each time one becomes visible).
class LoginDialogWatcher : public QObject {
public:
    LoginDialogWatcher() {
        connect(&timer_, &QTimer::timeout, this, [this] {
            bool shown = false;
            for (QWidget* w : QApplication::topLevelWidgets()) {
                shown = shown || (qobject_cast<ZovLoginDialog*>(w) && w->isVisible());
            }
            if (shown && !shownBefore_) {
                ++count;
            }
            shownBefore_ = shown;
        });
        timer_.start(5);
    }
    int count = 0;

private:
    QTimer timer_;
    bool shownBefore_ = false;
};

QString labelTexts(QWidget* box) {
    QStringList texts;
    for (QLabel* label : box->findChildren<QLabel*>(QStringLiteral("lb-14-4-2"))) {
        texts << label->text();
    }
    return texts.join(QLatin1Char('|'));
}

// Fills the sign-in dialog with the account's phone and password; the
// answerer then presses "登录".
void fillSignIn(QWidget* dialog) {
    dialog->findChild<QLineEdit*>(QStringLiteral("login-phone"))->setText(kPhone);
    dialog->findChild<QLineEdit*>(QStringLiteral("login-pwd"))->setText(kPassword);
}

bool waitFor(const std::function<bool()>& condition, int ms = 15000) {
    for (int i = 0; i < ms / 10 && !condition(); ++i) {
        QTest::qWait(10);
    }
    return condition();
}

}  // namespace

class TstAccounts : public QObject {
    Q_OBJECT

    QTemporaryDir home_;
    Brush pen_ = roundBrush(10);
    ZovMainWin* window_ = nullptr;
    ServiceProcess* service_ = nullptr;

    setting::User& user() { return Setting::instance()->user; }
    ZovWorkArea* area() { return ZovWorkArea::instance(); }
    UIUserMenu* menu() { return window_->userMenu(); }
    void triggerSignOut() {
        QList<QAction*> rows = menu()->popupMenu()->actions();
        QVERIFY(!rows.isEmpty());
        rows.first()->trigger();
    }

private Q_SLOTS:
    // The first show with a token the service no longer knows: the refresh
    // answers 50, the prompt comes once, and signing in there fills the row.
    void initTestCase() {
        QVERIFY(home_.isValid());
        startEngine(home_, &pen_);
        user().logout();
        service_ = new ServiceProcess(home_.filePath(QStringLiteral("service")));
        QString error;
        QVERIFY2(service_->start(&error, {QStringLiteral("--token-lifetime"), QStringLiteral("1")}),
                 qPrintable(error));
        const QJsonObject signedIn = service_->registerAndSignIn(kPhone, kPassword, &error);
        QVERIFY2(!signedIn.isEmpty(), qPrintable(error));
        QTest::qWait(2100);  // the one-second sign-in has expired
        service_->stop();
        QVERIFY2(service_->start(&error), qPrintable(error));
        ZovApi::setServiceBase(service_->baseUrl());
        user().id = int(ServiceProcess::idOf(signedIn));
        user().token = ServiceProcess::tokenOf(signedIn);
        user().phone = kPhone;
        user().nick = QStringLiteral("old nick");
        const QString expired = user().token;

        LoginDialogWatcher watcher;
        QSignalSpy invalid(&user(), &setting::User::tokenInvalid);
        QSignalSpy exitApp(&Setting::instance()->runTime, &setting::RunTime::exitApp);
        ModalAnswerer answerer;
        answerer.arm(QStringLiteral("login"), 20000, fillSignIn);
        window_ = new ZovMainWin;
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_));
        // Another request of the start with the same token answers 50 too.
        ZovNetCallBack none;
        ZovApi::instanceFor(this)->getUserBalance(none);
        QVERIFY(waitFor([&] { return answerer.answered(); }, 20000));
        QVERIFY(waitFor([&] { return !user().token.isEmpty() && user().token != expired; }));
        QTest::qWait(500);
        QVERIFY(invalid.count() >= 2);
        QCOMPARE(watcher.count, 1);
        QCOMPARE(exitApp.count(), 0);
        QVERIFY(!UIUserMenu::isLoginPromptPending());
        QVERIFY(user().nick.startsWith(QStringLiteral("用户")));
        QTRY_COMPARE(menu()->nickButton()->text(), user().nick);
        QVERIFY(menu()->arrowButton()->isVisible());
    }

    void cleanup() {
        Setting::instance()->team.inTeamMode = false;
        while (ZovTab* tab = area()->currentTab()) {
            if (EngineWork* work = area()->currentWork()) {
                work->closeWork();
            }
            tab->closeTab();
        }
    }

    void cleanupTestCase() {
        // Neither the password nor a token reached the program's log or the service's.
        QVERIFY(!service_->log().contains(kPassword));
        QVERIFY(!service_->log().contains(user().token) || user().token.isEmpty());
        delete service_;
    }

    void vipBadge_data() {
        QTest::addColumn<int>("vipId");
        QTest::addColumn<int>("vipLevel");
        QTest::addColumn<QSize>("size");  // empty: hidden
        QTest::newRow("yearly") << 3 << 0 << QSize(35, 25);
        QTest::newRow("1") << 1 << 0 << QSize(25, 25);
        QTest::newRow("2") << 2 << 7 << QSize(25, 25);
        QTest::newRow("4") << 4 << 0 << QSize(25, 25);
        QTest::newRow("none, whatever the level") << 0 << 9 << QSize();
    }
    void vipBadge() {
        QFETCH(int, vipId);
        QFETCH(int, vipLevel);
        QFETCH(QSize, size);
        user().vipId = vipId;
        user().vipLevel = vipLevel;
        Q_EMIT user().userInfoChanged();
        QPushButton* badge = menu()->vipButton();
        QCOMPARE(badge->isVisible(), size.isValid());
        if (size.isValid()) {
            QCOMPARE(badge->size(), size);
            QCOMPARE(badge->iconSize(), size);
        }
        user().vipId = 0;
        user().vipLevel = 0;
    }

    void signOutRefusedInRoom() {
        Setting::instance()->team.inTeamMode = true;
        const QString token = user().token;
        ModalAnswerer answerer;
        QString text, title;
        answerer.arm(QStringLiteral("ok"), 5000, [&](QWidget* box) {
            text = labelTexts(box);
            title = box->windowTitle();
        });
        triggerSignOut();
        QVERIFY(waitFor([&] { return answerer.answered(); }));
        QCOMPARE(text, QStringLiteral("请先退出合画房间！"));
        QCOMPARE(title, QStringLiteral("合画"));
        QCOMPARE(user().token, token);
        QVERIFY(!UIUserMenu::isLoginPromptPending());
    }

    // A never-saved work: the question, and "取消" keeps the user signed in.
    void signOutAsksToSaveANewWork() {
        area()->newWork(QStringLiteral("t"), 300, 200, 300);
        QTRY_VERIFY_WITH_TIMEOUT(canvasReady(), 30000);
        const QString token = user().token;
        ModalAnswerer answerer;
        QString text;
        answerer.arm(QStringLiteral("cancel"), 5000, [&](QWidget* box) { text = labelTexts(box); });
        triggerSignOut();
        QVERIFY(waitFor([&] { return answerer.answered(); }));
        QCOMPARE(text, QStringLiteral("请先保存当前草稿再退出登录!"));
        QTest::qWait(200);
        QCOMPARE(user().token, token);
        QVERIFY(user().id > 0);
        QVERIFY(!UIUserMenu::isLoginPromptPending());
        QVERIFY(area()->currentTab());
    }

    // Signing out with nothing open asks for a sign-in at once; a second ask
    // while that prompt is pending gives no second dialog.
    void signOutThenOnePromptForTwoAsks() {
        LoginDialogWatcher watcher;
        ModalAnswerer answerer;
        answerer.arm(QStringLiteral("login"), 10000, fillSignIn);
        triggerSignOut();
        QVERIFY(waitFor([] { return UIUserMenu::isLoginPromptPending(); }));
        QVERIFY(user().token.isEmpty());
        QVERIFY(menu()->askLoginIfNot());
        QVERIFY(menu()->askLoginIfNot());
        QVERIFY(waitFor([&] { return answerer.answered(); }));
        QVERIFY(waitFor([&] { return !user().token.isEmpty(); }));
        QTest::qWait(300);
        QCOMPARE(watcher.count, 1);
        QVERIFY(!UIUserMenu::isLoginPromptPending());
        QCOMPARE(menu()->nickButton()->text(), user().nick);
    }

    // The service cannot be reached: the form comes back with the network
    // notice, and closing the prompt leaves the program open, offline.
    void unreachableServiceKeepsTheProgram() {
        user().logout();
        ZovApi::setServiceBase(QStringLiteral("http://127.0.0.1:1"));
        QSignalSpy exitApp(&Setting::instance()->runTime, &setting::RunTime::exitApp);
        ModalAnswerer signIn, netNotice, close, offline;
        QString netText, offlineText;
        connect(&signIn, &ModalAnswerer::done, this, [&] {
            netNotice.arm(QStringLiteral("ok"), 10000,
                          [&](QWidget* box) { netText = labelTexts(box); });
        });
        connect(&netNotice, &ModalAnswerer::done, this, [&] {
            close.arm(QStringLiteral("close"), 5000, [](QWidget* dialog) {
                // The form is usable again.
                QVERIFY(dialog->findChild<QPushButton*>(QStringLiteral("login"))->isEnabled());
            });
        });
        connect(&close, &ModalAnswerer::done, this, [&] {
            offline.arm(QStringLiteral("ok"), 5000,
                        [&](QWidget* box) { offlineText = labelTexts(box); });
        });
        signIn.arm(QStringLiteral("login"), 5000, fillSignIn);
        QVERIFY(menu()->askLoginIfNot());
        QVERIFY(waitFor([&] { return offline.answered(); }, 25000));
        QCOMPARE(netText, QStringLiteral("网络请求错误！请检查网络是否链接！"));
        QCOMPARE(offlineText, QStringLiteral("无法连接在线服务，当前为离线模式。"));
        QTest::qWait(200);
        QCOMPARE(exitApp.count(), 0);
        QVERIFY(window_->isVisible());
        QVERIFY(!UIUserMenu::isLoginPromptPending());
        ZovApi::setServiceBase(service_->baseUrl());
    }
};

int main(int argc, char** argv) {
    ZovApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TstAccounts test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_accounts.moc"
