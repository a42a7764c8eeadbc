// Team rooms from the real main window against the real service: the start
// page's "合画" opens the lobby, "创建房间" makes a room there, and entering
// it closes the lobby and opens the room's work in a tab; when the room's
// socket drops, the room dialogs' disconnection page asks what to do, and a
// chat failure that came with that outage brings no second box.

#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QWebSocket>
#include <QtTest>

#include <thread>

#include "app/zov_main_win.h"
#include "app/zov_start_page.h"
#include "app/zov_tab.h"
#include "app/zov_work_area.h"
#include "app/zov_work_book.h"
#include "foundation/setting.h"
#include "online/zov_api.h"
#include "team/tim.h"
#include "team/ui_team_tim.h"
#include "ui/dialogs/team/team_dialog.h"
#include "ui/dialogs/team/team_fixture.h"
#include "ui/dialogs/team/team_rooms_dialog.h"
#include "ui/kit/zov_message_box.h"
#include "work_area_fixture.h"

using namespace workarea_fixture;

class TstTeamRoomsMainWin : public QObject {
    Q_OBJECT

    QTemporaryDir home_;
    Brush pen_ = roundBrush(10);
    ZovMainWin* window_ = nullptr;
    ServiceProcess* service_ = nullptr;
    QJsonObject painter_;

    ZovWorkArea* area() { return ZovWorkArea::instance(); }

    // Answers the disconnection page with "放弃" whenever it comes up, and
    // counts it.
    QTimer pageWatcher_;
    int pagesSeen_ = 0;
    void watchForDisconnectionPage() {
        connect(&pageWatcher_, &QTimer::timeout, this, [this] {
            auto* page = qobject_cast<TeamDialog*>(QApplication::activeModalWidget());
            if (!page) {
                return;
            }
            QPushButton* giveUp = nullptr;
            bool reconnect = false;
            for (QPushButton* b : page->findChildren<QPushButton*>()) {
                giveUp = b->text() == QStringLiteral("放弃") ? b : giveUp;
                reconnect = reconnect || b->text() == QStringLiteral("重连");
            }
            if (giveUp && reconnect) {
                ++pagesSeen_;
                giveUp->click();
            }
        });
        pageWatcher_.start(10);
    }

    // Closes every message box that comes up, and counts them: the chat's
    // failures and the program's network notice are shown in such a box.
    QTimer boxWatcher_;
    int boxesSeen_ = 0;
    QStringList boxTexts_;
    void watchForBoxes() {
        connect(&boxWatcher_, &QTimer::timeout, this, [this] {
            auto* box = dynamic_cast<ZovMessageBox*>(QApplication::activeModalWidget());
            if (box) {
                ++boxesSeen_;
                boxTexts_ << team_fixture::boxText(box);
                box->close();
            }
        });
        boxWatcher_.start(10);
    }

    // The start page's "合画", "创建房间" with `name`, until the room's work
    // has loaded and its socket is open.
    bool enterNewRoom(const QString& name) {
        team_fixture::whenModal<TeamRoomsDialog>([&](TeamRoomsDialog* lobby) {
            team_fixture::whenModal<TeamDialog>([&](TeamDialog* form) {
                form->findChild<QLineEdit*>(QStringLiteral("room-name"))->setText(name);
                form->okButton()->click();
            });
            lobby->findChild<QPushButton*>(QStringLiteral("create-room"))->click();
        });
        area()->startPage()->findChild<QPushButton*>(QStringLiteral("team"))->click();
        return team_fixture::waitFor(
            [this] {
                ZovWorkBook* book = area()->currentWorkBook();
                return book && book->isTeam() &&
                       book->roomSocket()->state() == QAbstractSocket::ConnectedState &&
                       !window_->isMaskVisible();
            },
            30000);
    }

    // What the messaging library reports on its own thread when the chat
    // cannot join the room's group.
    bool chatJoinFails() {
        Tim* tim = window_->findChild<Tim*>();
        if (!tim) {
            return false;
        }
        std::thread([tim] { Q_EMIT tim->timError(QStringLiteral("加入群聊失败！")); }).join();
        return true;
    }

    // The owner closes the room.
    bool leaveRoom() {
        Setting::instance()->team.requestExitRoom(true);
        return team_fixture::waitFor([] { return !Setting::instance()->team.inTeamMode; }, 20000) &&
               team_fixture::waitFor([this] { return !area()->currentTab(); });
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(home_.isValid());
        startEngine(home_, &pen_);
        service_ = new ServiceProcess(home_.filePath(QStringLiteral("service")));
        QString error;
        QVERIFY2(service_->start(&error), qPrintable(error));
        painter_ = service_->registerAndSignIn(QStringLiteral("13900000031"), "pw", &error);
        QVERIFY2(!painter_.isEmpty(), qPrintable(error));
        ZovApi::setServiceBase(service_->baseUrl());
        team_fixture::signIn(painter_);
        window_ = new ZovMainWin;
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_));
        watchForBoxes();
        watchForDisconnectionPage();
    }

    void cleanupTestCase() {
        delete window_;
        ZovApi::setServiceBase(QString());
        delete service_;
    }

    // While the room's server answers, a failure of the room's chat is shown
    // as it comes.
    void aChatFailureIsShownWhileTheRoomAnswers() {
        QVERIFY(enterNewRoom(QStringLiteral("chat-room")));
        boxesSeen_ = 0;
        boxTexts_.clear();
        pagesSeen_ = 0;
        QVERIFY(chatJoinFails());
        QVERIFY(team_fixture::waitFor([this] { return boxesSeen_ > 0; }));
        QVERIFY(leaveRoom());
        QCOMPARE(boxTexts_, QStringList{QStringLiteral("加入群聊失败！")});
        QCOMPARE(pagesSeen_, 0);
    }

    void createAndEnterFromStartPage() {
        QVERIFY(!area()->currentTab());
        boxesSeen_ = 0;
        boxTexts_.clear();
        pagesSeen_ = 0;
        bool lobbyShown = false;
        bool formShown = false;
        team_fixture::whenModal<TeamRoomsDialog>([&](TeamRoomsDialog* lobby) {
            lobbyShown = true;
            team_fixture::whenModal<TeamDialog>([&](TeamDialog* form) {
                formShown = true;
                form->findChild<QLineEdit*>(QStringLiteral("room-name"))
                    ->setText(QStringLiteral("main-window-room"));
                form->okButton()->click();
            });
            lobby->findChild<QPushButton*>(QStringLiteral("create-room"))->click();
        });
        // Returns once the lobby has closed.
        area()->startPage()->findChild<QPushButton*>(QStringLiteral("team"))->click();
        QVERIFY(lobbyShown);
        QVERIFY(formShown);
        QVERIFY(!qobject_cast<TeamRoomsDialog*>(QApplication::activeModalWidget()));
        QVERIFY(window_->isMaskVisible());  // "进入房间中..." until the room's work has loaded
        const QJsonObject room =
            team_fixture::findRoom(*service_, painter_, QStringLiteral("main-window-room"));
        QVERIFY(!room.isEmpty());
        setting::Team& team = Setting::instance()->team;
        QVERIFY(team.inTeamMode);
        QCOMPARE(team.roomId, int(room.value("id").toDouble()));
        QVERIFY(team_fixture::waitFor(
            [&] { return area()->currentWorkBook() && area()->currentWorkBook()->isTeam(); }));
        QCOMPARE(area()->currentWorkBook()->roomSocket()->requestUrl().toString(), team.wsUrl);
        // The room server goes away: the painter is asked with the real page.
        service_->stop();
        QVERIFY(team_fixture::waitFor([this] { return pagesSeen_ > 0; }, 15000));
        // "放弃" leaves the room: its tab closes (the program does not crash
        // closing the socket whose signal asked).
        QVERIFY(team_fixture::waitFor([] { return !Setting::instance()->team.inTeamMode; }));
        QVERIFY(team_fixture::waitFor([this] { return !area()->currentTab(); }));
        QVERIFY(!window_->isMaskVisible());
        QTest::qWait(200);
        QCOMPARE(pagesSeen_, 1);
        QCOMPARE(boxTexts_, QStringList());
    }

    // The service goes away while the room's chat is still signing in or
    // joining its group: the chat's failure reaches the program before the
    // room's socket is seen to drop. The painter gets the disconnection page
    // alone, not the chat's box nor a network notice besides it (nor after
    // leaving). (Restarts the service the case before stopped.)
    void aChatFailureWithTheOutageBringsNoSecondBox() {
        QString error;
        QVERIFY2(service_->start(&error), qPrintable(error));
        ZovApi::setServiceBase(service_->baseUrl());
        QVERIFY(enterNewRoom(QStringLiteral("outage-room")));
        pagesSeen_ = 0;
        boxesSeen_ = 0;
        boxTexts_.clear();
        service_->stop();  // returns before the program has read the drop
        QVERIFY(chatJoinFails());
        // A chat made now finds no service to sign in with.
        UITeamTim lateChat;
        QVERIFY(team_fixture::waitFor([this] { return pagesSeen_ > 0; }, 15000));
        QVERIFY(team_fixture::waitFor([] { return !Setting::instance()->team.inTeamMode; }));
        QVERIFY(team_fixture::waitFor([this] { return !area()->currentTab(); }));
        QTest::qWait(500);
        QCOMPARE(pagesSeen_, 1);
        QCOMPARE(boxTexts_, QStringList());
    }
};

QTEST_MAIN(TstTeamRoomsMainWin)
#include "tst_team_rooms_main_win.moc"
