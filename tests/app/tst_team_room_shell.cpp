// The shell's side of a room: the main window's room panel beside the canvas
// while a room is open, and the work area leaving or closing the room on the
// real room server (the owner's close ends the room for everyone, a member's
// leave keeps the floor, a refusal keeps the room, and a user put out of the
// room leaves without a word to the server).

#include <QLabel>
#include <QNetworkRequest>
#include <QPushButton>
#include <QSignalSpy>
#include <QWebSocket>
#include <QtTest>

#include "app/zov_main_win.h"
#include "app/zov_tab.h"
#include "online/zov_api.h"
#include "service/room_client.h"
#include "support/service_process.h"
#include "team/fake_tandem_canvas.h"
#include "team/tandem_helper.h"
#include "ui/kit/image_widget.h"
#include "ui/kit/modal_answerer.h"
#include "ui/panels/team/panel_team.h"
#include "ui/panels/team/team_room_link.h"
#include "ui/panels/team/ui_team_place.h"
#include "ui/panels/team/ui_team_places.h"
#include "work_area_fixture.h"

using namespace workarea_fixture;
using namespace roomtest;

namespace {

ZovWorkArea* area() {
    return ZovWorkArea::instance();
}

// Signs in by writing the service user's id and token straight into settings, with no login call.
void signIn(const QJsonObject& user) {
    Setting::instance()->user.id = int(ServiceProcess::idOf(user));
    Setting::instance()->user.token = ServiceProcess::tokenOf(user);
}

// The room state a joined room leaves in setting::Team (without entering it
// through the work area, which would open the room's canvas).
void inRoom(qint64 roomId, const QJsonObject& owner) {
    // Resets kicked so a flag set by an earlier slot does not carry over, and sets the expiry one
    // hour ahead.
    setting::Team& team = Setting::instance()->team;
    team.inTeamMode = true;
    team.roomId = int(roomId);
    team.currOwnerId = int(ServiceProcess::idOf(owner));
    team.kicked = false;
    team.expireTime = QDateTime::currentDateTime().addSecs(3600);
}

}  // namespace

class TestTeamRoomShell : public QObject {
    Q_OBJECT

    QTemporaryDir home_;
    Brush pen_ = roundBrush(10);
    // Built in initTestCase and deleted in cleanupTestCase; one window serves every slot.
    ZovMainWin* window_ = nullptr;
    // The local service process, also deleted in cleanupTestCase.
    ServiceProcess* service_ = nullptr;
    QJsonObject owner_, member_;
    // The room server address from member_'s join; newRoom sets it again for each new room.
    QString address_;

    // The owner creates a room and member_ joins it, so each slot gets a fresh room with both
    // users in it.
    qint64 newRoom() {
        const qint64 room = num(data(createRoom(*service_, owner_)), "roomId");
        address_ = data(joinRoom(*service_, room, member_)).value("serverAddress").toString();
        return room;
    }

private Q_SLOTS:
    // Starts the engine with pen_, shows the main window, starts the service and registers two
    // users, then points ZovApi at that service.
    void initTestCase() {
        QVERIFY(home_.isValid());
        startEngine(home_, &pen_);
        window_ = new ZovMainWin;
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_));
        service_ = new ServiceProcess(home_.filePath(QStringLiteral("service")));
        QString error;
        QVERIFY2(service_->start(&error), qPrintable(error));
        owner_ = service_->registerAndSignIn(QStringLiteral("13700000031"), QStringLiteral("pw"),
                                             &error);
        member_ = service_->registerAndSignIn(QStringLiteral("13700000032"), QStringLiteral("pw"),
                                              &error);
        QVERIFY2(!owner_.isEmpty() && !member_.isEmpty(), qPrintable(error));
        ZovApi::setServiceBase(service_->baseUrl());
    }

    void cleanupTestCase() {
        ZovApi::setServiceBase(QString());
        delete window_;
        delete service_;
    }

    // After each slot, leaves room mode and closes every tab, closing its work first, so the next
    // slot starts with an empty work area.
    void cleanup() {
        setting::Team& team = Setting::instance()->team;
        if (team.inTeamMode) {
            team.endTeamMode();
        }
        while (ZovTab* tab = area()->currentTab()) {
            if (EngineWork* work = area()->currentWork()) {
                work->closeWork();
            }
            tab->closeTab();
        }
    }

    void roomPanelStandsBesideTheCanvasWhileInARoom() {
        signIn(owner_);
        area()->newWork(QStringLiteral("t"), 200, 100, 300);
        QTRY_VERIFY_WITH_TIMEOUT(canvasReady(), 30000);
        // No room panel exists before room mode is on and a layout pass has run.
        QVERIFY(!window_->teamPanel());
        inRoom(1, owner_);
        Q_EMIT Setting::instance()->menu.panelLayoutChanged();
        PanelTeam* panel = window_->teamPanel();
        QVERIFY(panel);
        QTRY_VERIFY(panel->isVisible());
        QCOMPARE(panel->width(), 220);
        // The panel's left edge lies right of the work area's origin mapped into window
        // coordinates, that is, beside the canvas.
        QVERIFY(panel->x() > area()->mapTo(window_, QPoint(0, 0)).x());
        // Set ZOV_SHOT_DIR to save a screenshot; the 300 ms wait lets the layout paint first.
        if (!qEnvironmentVariableIsEmpty("ZOV_SHOT_DIR")) {
            QTest::qWait(300);
            window_->grab().save(qEnvironmentVariable("ZOV_SHOT_DIR") +
                                 QStringLiteral("/main-window-room.png"));
        }
        // A second layout keeps the same panel.
        Q_EMIT Setting::instance()->menu.panelLayoutChanged();
        QCOMPARE(window_->teamPanel(), panel);
        // Leaving the room mode drops it.
        Setting::instance()->team.endTeamMode();
        QVERIFY(!window_->teamPanel());
        // ...and so does closing the work while in a room.
        inRoom(1, owner_);
        Q_EMIT Setting::instance()->menu.panelLayoutChanged();
        QVERIFY(window_->teamPanel());
        // Closing the work and its tab drops the panel without any further layout signal.
        area()->currentWork()->closeWork();
        area()->currentTab()->closeTab();
        QVERIFY(!window_->teamPanel());
    }

    // The owner's exit with masterClose true ends the room on the server. The member's socket gets
    // 'room.expire' and is closed, the shell enters personal mode once, and roomId returns to 0.
    void ownerClosesTheRoomForEveryone() {
        const qint64 room = newRoom();
        RoomClient other;
        QVERIFY(other.open(address_, room, ServiceProcess::idOf(member_),
                           ServiceProcess::tokenOf(member_)));
        signIn(owner_);
        inRoom(room, owner_);
        QSignalSpy ended(&Setting::instance()->team, &setting::Team::enterPersonalMode);
        Setting::instance()->team.requestExitRoom(true);
        QTRY_COMPARE(ended.size(), 1);
        QVERIFY(!other.waitFor(QStringLiteral("room.expire")).isEmpty());
        QTRY_VERIFY(other.isClosed());
        QCOMPARE(Setting::instance()->team.roomId, 0);
    }

    void memberLeavesAndKeepsTheFloor() {
        const qint64 room = newRoom();
        RoomClient owner;
        QVERIFY(owner.open(address_, room, ServiceProcess::idOf(owner_),
                           ServiceProcess::tokenOf(owner_)));
        signIn(member_);
        inRoom(room, owner_);
        QSignalSpy ended(&Setting::instance()->team, &setting::Team::enterPersonalMode);
        // Not the owner: masterClose asks only to leave.
        Setting::instance()->team.requestExitRoom(true);
        QTRY_COMPARE(ended.size(), 1);
        // The owner sees the member go offline but keeps its own socket open.
        QVERIFY(!owner.waitFor(QStringLiteral("room.offline")).isEmpty());
        QVERIFY(!owner.isClosed());
        // The floor is kept: coming back is joining as a member again.
        QCOMPARE(num(joinRoom(*service_, room, member_), "status"), 51);
    }

    void refusalKeepsTheRoom() {
        const qint64 room = newRoom();
        signIn(owner_);
        // The server refuses to act on this id, so the shell shows the refusal in a box.
        inRoom(room + 1000, owner_);  // a room that does not exist
        QSignalSpy ended(&Setting::instance()->team, &setting::Team::enterPersonalMode);
        ModalAnswerer box;
        QString shown;
        box.arm(QStringLiteral("ok"), 5000, [&shown](QWidget* w) {
            for (QLabel* l : w->findChildren<QLabel*>()) {
                shown += l->text() + '|';
            }
        });
        // With masterClose false this only asks to leave, and the refusal leaves room mode on with
        // no enterPersonalMode.
        Setting::instance()->team.requestExitRoom(false);
        QTRY_VERIFY(box.answered());
        QVERIFY2(shown.contains(QStringLiteral("房间不存在")), qPrintable(shown));
        QVERIFY(shown.contains(QStringLiteral("合画")));
        QCOMPARE(ended.size(), 0);
        QVERIFY(Setting::instance()->team.inTeamMode);
    }

    // The owner's member list on a real room socket: asking for a painter's
    // floor through the control button, the painter granting it, then removing
    // that painter.
    void ownerControlsThenRemovesThroughTheList() {
        const qint64 room = newRoom();
        signIn(owner_);
        inRoom(room, owner_);
        FakeTandemCanvas canvas;
        TandemHelper helper(&canvas);
        // Routes every work to this local helper; it is reset to nullptr at the end so later slots
        // do not reach a destroyed helper.
        TeamRoomLink::instance().helperOf = [&helper](EngineWork*) { return &helper; };
        QWebSocket socket;
        connect(&socket, &QWebSocket::binaryMessageReceived, &helper, &TandemHelper::onReceive);
        UITeamPlaces list;
        list.show();
        // The socket path carries the room id and the owner's id, and the owner's token goes in a
        // bearer header.
        QNetworkRequest request(QUrl(QStringLiteral("ws://%1/room/1/%2/%3")
                                         .arg(address_)
                                         .arg(room)
                                         .arg(ServiceProcess::idOf(owner_))));
        request.setRawHeader("Authorization", "Bearer " + ServiceProcess::tokenOf(owner_).toUtf8());
        socket.open(request);
        // Waits up to 10000 ms for the owner's socket to fill the list with 4 places, 2 of them
        // taken.
        QTRY_COMPARE_WITH_TIMEOUT(list.places().size(), 4, 10000);
        QCOMPARE(list.countLabel()->text(), QStringLiteral("2/4"));
        RoomClient painter;
        QVERIFY(painter.open(address_, room, ServiceProcess::idOf(member_),
                             ServiceProcess::tokenOf(member_)));

        // Right-clicking the second place targets it: the control request that follows names
        // layerId 2.
        list.places().at(1)->onRightClicked();
        ModalAnswerer ask;
        ask.arm(QStringLiteral("ok"));
        list.controlButton()->click();
        QVERIFY(ask.answered());
        const QJsonObject asked = painter.waitFor(QStringLiteral("control.apply"));
        QCOMPARE(num(data(asked), "layerId"), 2);
        // member_ answers through the service's deal endpoint with action '1'; the button then
        // reads that floor 2 is under control and controlPlace becomes 2.
        roomPost(
            *service_,
            QStringLiteral("/room/%1/control/deal/%2").arg(room).arg(num(data(asked), "applyId")),
            member_, {{QStringLiteral("action"), QStringLiteral("1")}});
        QTRY_COMPARE(list.controlButton()->text(), QStringLiteral("控制2楼中"));
        QCOMPARE(Setting::instance()->team.controlPlace, 2);
        QVERIFY(!list.places().at(1)->brushIcon()->isHidden());

        ModalAnswerer confirm;
        confirm.arm(QStringLiteral("ok"));
        // Removal asks for confirmation; afterwards the painter gets 'room.kick' and its socket is
        // closed.
        list.removeButton()->click();
        QVERIFY(confirm.answered());
        QVERIFY(!painter.waitFor(QStringLiteral("room.kick")).isEmpty());
        QTRY_VERIFY(painter.isClosed());
        TeamRoomLink::instance().helperOf = nullptr;
        socket.close();
    }

    // Signed in elsewhere: this device leaves, the other keeps its socket.
    void putOutLeavesWithoutQuitting() {
        // member_ holds a socket as another device; this shell, marked kicked, exits and must
        // leave that socket and the owner's view alone.
        const qint64 room = newRoom();
        RoomClient owner, otherDevice;
        QVERIFY(owner.open(address_, room, ServiceProcess::idOf(owner_),
                           ServiceProcess::tokenOf(owner_)));
        QVERIFY(otherDevice.open(address_, room, ServiceProcess::idOf(member_),
                                 ServiceProcess::tokenOf(member_)));
        signIn(member_);
        inRoom(room, owner_);
        Setting::instance()->team.kicked = true;
        QSignalSpy ended(&Setting::instance()->team, &setting::Team::enterPersonalMode);
        Setting::instance()->team.requestExitRoom(false);
        QTRY_COMPARE(ended.size(), 1);
        // Gives any message that might have been sent time to arrive before checking that none
        // did.
        QTest::qWait(500);
        QVERIFY(!otherDevice.isClosed());
        QCOMPARE(owner.count(QStringLiteral("room.offline")), 0);
    }
};

QTEST_MAIN(TestTeamRoomShell)
#include "tst_team_room_shell.moc"
