// Team rooms from the real main window against the real service: the start
// page's "合画" opens the lobby, "创建房间" makes a room there, and entering
// it closes the lobby and opens the room's work in a tab; when the room's
// socket drops, the room dialogs' disconnection page asks what to do.

#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QWebSocket>
#include <QtTest>

#include "app/zov_main_win.h"
#include "app/zov_start_page.h"
#include "app/zov_tab.h"
#include "app/zov_work_area.h"
#include "app/zov_work_book.h"
#include "foundation/setting.h"
#include "online/zov_api.h"
#include "ui/dialogs/team/team_dialog.h"
#include "ui/dialogs/team/team_fixture.h"
#include "ui/dialogs/team/team_rooms_dialog.h"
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
    }

    void cleanupTestCase() {
        delete window_;
        ZovApi::setServiceBase(QString());
        delete service_;
    }

    void createAndEnterFromStartPage() {
        QVERIFY(!area()->currentTab());
        watchForDisconnectionPage();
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
    }
};

QTEST_MAIN(TstTeamRoomsMainWin)
#include "tst_team_rooms_main_win.moc"
