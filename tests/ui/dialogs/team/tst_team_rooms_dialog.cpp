// The lobby of team rooms against the real service: the listing with the
// recent rooms first and no room twice (also when rooms are made while the
// painter scrolls), the end of the list, keyword and "无密码" searches, a
// stale reply after a new search dropped, a network failure that leaves the
// lobby able to list again, the keys, the size, the rows' countdown, icons
// and peer text, and entering rooms from a row (status 51 like 0, the
// password prompt, the VIP notice, a row reused while the join is pending).

#include <QCheckBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include "support/fresh_data_home.h"
#include "team_fixture.h"
#include "ui/dialogs/team/room_item.h"
#include "ui/dialogs/team/team_dialog.h"
#include "ui/dialogs/team/team_rooms_dialog.h"
#include "ui/dialogs/team/team_rules.h"
#include "ui/kit/image_widget.h"
#include "ui/kit/modal_answerer.h"
#include "ui/kit/ui.h"
#include "ui/kit/zov_list_view.h"

using namespace team_fixture;

namespace {

QString roomName(int i) {
    return QStringLiteral("room-%1").arg(i, 2, 10, QLatin1Char('0'));
}

QJsonObject rowRoom(const QMap<int, QVariant>& row) {
    return row.value(RoomItem::kRoomRole).toJsonObject();
}

QMap<int, QVariant> rowOf(const QJsonObject& room, bool recent = false) {
    return {{RoomItem::kRoomRole, room}, {RoomItem::kRecentRole, recent}};
}

}  // namespace

class TstTeamRoomsDialog : public QObject {
    Q_OBJECT

    QTemporaryDir home_;
    ServiceProcess* service_ = nullptr;
    QJsonObject owner_, painter_, other_;
    QList<qint64> joined_;  // the painter's recent rooms, latest first
    quint16 port_ = 0;

    setting::Team& team() { return Setting::instance()->team; }

    static bool listed(TeamRoomsDialog& lobby) {
        return waitFor([&] { return !lobby.loading; });
    }

    // Loads pages until the lobby says there are no more.
    static void loadAll(TeamRoomsDialog& lobby) {
        for (int i = 0; i < 20 && lobby.hasMore; ++i) {
            lobby.onLoadMore();
            QVERIFY(listed(lobby));
        }
    }

    static QList<qint64> ids(TeamRoomsDialog& lobby) {
        QList<qint64> out;
        for (const auto& row : lobby.listView->rows()) {
            out << qint64(rowRoom(row).value("id").toDouble());
        }
        return out;
    }

    static QStringList names(TeamRoomsDialog& lobby) {
        QStringList out;
        for (const auto& row : lobby.listView->rows()) {
            out << rowRoom(row).value("name").toString();
        }
        return out;
    }

    static QString footer(TeamRoomsDialog& lobby) { return lobby.listView->footer()->text(); }

    static void searchFor(TeamRoomsDialog& lobby, const QString& keyword) {
        lobby.searchEdit->setText(keyword);
        lobby.onSearch();
        QVERIFY(listed(lobby));
    }

    void leaveRoom() {
        if (team().inTeamMode) {
            team().endTeamMode();
        }
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(home_.isValid());
        freshDataHome(home_);
        service_ = new ServiceProcess(home_.filePath(QStringLiteral("service")));
        QString error;
        QVERIFY2(service_->start(&error), qPrintable(error));
        port_ = quint16(QUrl(service_->baseUrl()).port());
        owner_ = service_->registerAndSignIn(QStringLiteral("13900000021"), "pw", &error);
        painter_ = service_->registerAndSignIn(QStringLiteral("13900000022"), "pw", &error);
        other_ = service_->registerAndSignIn(QStringLiteral("13900000023"), "pw", &error);
        QVERIFY2(!other_.isEmpty(), qPrintable(error));
        // 30 open rooms, 3 with a password, one whose name is markup: 34, so
        // pages of 24 end after the second.
        QList<qint64> rooms;
        for (int i = 1; i <= 30; ++i) {
            rooms << makeRoom(*service_, owner_, roomName(i), {},
                              QStringLiteral("notice %1").arg(i));
            QVERIFY(rooms.last() > 0);
        }
        for (int i = 1; i <= 3; ++i) {
            QVERIFY(makeRoom(*service_, owner_, QStringLiteral("pw-room-%1").arg(i), "1234") > 0);
        }
        QVERIFY(makeRoom(*service_, other_, QStringLiteral("<b>markup</b>")) > 0);
        // The painter has been in two rooms; the later join is listed first.
        QCOMPARE(joinRoom(*service_, painter_, rooms.at(2)), 0);
        QTest::qWait(1100);
        QCOMPARE(joinRoom(*service_, painter_, rooms.at(6)), 0);
        joined_ = {rooms.at(6), rooms.at(2)};
        ZovApi::setServiceBase(service_->baseUrl());
        signIn(painter_);
    }

    void cleanupTestCase() {
        ZovApi::setServiceBase(QString());
        delete service_;
    }

    void cleanup() { leaveRoom(); }

    void size() {
        TeamRoomsDialog lobby;
        const team_rules::LobbySize expected =
            team_rules::lobbySize(QGuiApplication::primaryScreen()->availableGeometry().width());
        QCOMPARE(lobby.size(), QSize(expected.width, expected.height));
        QCOMPARE(lobby.listView->width(), expected.listWidth);
        QCOMPARE(lobby.scale, expected.scale);
    }

    // The recent rooms first with their badge, then every room once, page by
    // page, until an empty page ends the list.
    void listing() {
        TeamRoomsDialog lobby;
        QVERIFY(listed(lobby));
        QCOMPARE(lobby.pageNo, 1);
        // The two recent rooms, then the newest 24 (the recent ones are older).
        QCOMPARE(lobby.listView->rows().size(), 2 + 24);
        QCOMPARE(ids(lobby).mid(0, 2), joined_);
        QCOMPARE(lobby.listView->rows().at(0).value(RoomItem::kRecentRole).toBool(), true);
        QCOMPARE(lobby.listView->rows().at(1).value(RoomItem::kRecentRole).toBool(), true);
        QCOMPARE(lobby.listView->rows().at(2).value(RoomItem::kRecentRole).toBool(), false);
        QCOMPARE(footer(lobby), QStringLiteral("正在加载更多数据..."));
        loadAll(lobby);
        QCOMPARE(lobby.pageNo, 3);
        QCOMPARE(footer(lobby), QStringLiteral("没有更多数据了"));
        const QList<qint64> all = ids(lobby);
        QCOMPARE(all.size(), 34);
        QCOMPARE(QSet<qint64>(all.begin(), all.end()).size(), 34);
        // Scrolling to the end loads nothing more.
        lobby.onLoadMore();
        QVERIFY(!lobby.loading);
        QCOMPARE(lobby.pageNo, 3);
    }

    // Rooms made while the painter looks at the first page push the others
    // down a page: none of them shows twice.
    void noRepeatsWhenRoomsAreMade() {
        TeamRoomsDialog lobby;
        QVERIFY(listed(lobby));
        QStringList made;
        for (int i = 0; i < 3; ++i) {
            made << QStringLiteral("made-meanwhile-%1").arg(i);
            QVERIFY(makeRoom(*service_, other_, made.last()) > 0);
        }
        loadAll(lobby);
        const QList<qint64> all = ids(lobby);
        QCOMPARE(QSet<qint64>(all.begin(), all.end()).size(), all.size());
        QCOMPARE(all.size(), 34);
        searchFor(lobby, QStringLiteral("made-meanwhile"));
        QCOMPARE(names(lobby).size(), 3);
    }

    // A keyword: no badges, nothing dropped, and the next page is of the same
    // keyword.
    void keyword() {
        TeamRoomsDialog lobby;
        QVERIFY(listed(lobby));
        searchFor(lobby, QStringLiteral("room-"));
        QCOMPARE(lobby.listView->rows().size(), 24);
        for (const auto& row : lobby.listView->rows()) {
            QCOMPARE(row.value(RoomItem::kRecentRole).toBool(), false);
        }
        loadAll(lobby);
        // room-01..30 and pw-room-1..3; the recent ones among them.
        QCOMPARE(lobby.listView->rows().size(), 33);
        for (const QString& name : names(lobby)) {
            QVERIFY2(name.contains("room-"), qPrintable(name));
        }
    }

    void noPassword_data() {
        QTest::addColumn<bool>("checked");
        QTest::addColumn<int>("rooms");
        QTest::newRow("无密码") << true << 0;
        QTest::newRow("all") << false << 3;
    }
    void noPassword() {
        QFETCH(bool, checked);
        QFETCH(int, rooms);
        TeamRoomsDialog lobby;
        QVERIFY(listed(lobby));
        lobby.searchEdit->setText(QStringLiteral("pw-room"));
        if (checked) {
            lobby.noPasswordBox->click();  // restarts the listing
        } else {
            lobby.onRefresh();
        }
        QVERIFY(listed(lobby));
        QCOMPARE(lobby.listView->rows().size(), rooms);
    }

    // A second search while the first is on its way: only the second one's
    // rooms are listed, whichever reply comes last.
    void staleReplyDropped() {
        TeamRoomsDialog lobby;
        QVERIFY(listed(lobby));
        lobby.searchEdit->setText(QStringLiteral("pw-room"));
        lobby.onSearch();
        QVERIFY(lobby.loading);
        lobby.searchEdit->setText(QStringLiteral("room-0"));
        lobby.onSearch();
        QVERIFY(listed(lobby));
        QTest::qWait(300);  // time for a late reply of the first search
        QStringList expected;
        for (int i = 1; i <= 9; ++i) {
            expected << roomName(i);
        }
        QStringList shown = names(lobby);
        std::sort(shown.begin(), shown.end());
        QCOMPARE(shown, expected);
    }

    // The service goes away: the listing ends with its footer and the
    // network notice, and once the service is back a search lists again.
    void networkFailureLeavesLobbyUsable() {
        TeamRoomsDialog lobby;
        QVERIFY(listed(lobby));
        QSignalSpy netError(&Setting::instance()->runTime, &setting::RunTime::netError);
        service_->stop();
        lobby.onSearch();
        QVERIFY(listed(lobby));
        QCOMPARE(footer(lobby), QStringLiteral("没有更多数据了"));
        QVERIFY(!lobby.hasMore);
        QCOMPARE(netError.count(), 1);
        QCOMPARE(lobby.listView->rows().size(), 0);
        QString error;
        QVERIFY2(service_->start(&error, {"--listen", QStringLiteral("127.0.0.1:%1").arg(port_)}),
                 qPrintable(error));
        lobby.onSearch();
        QVERIFY(listed(lobby));
        QCOMPARE(lobby.listView->rows().size(), 2 + 24);
        lobby.onLoadMore();
        QVERIFY(listed(lobby));
        QVERIFY(lobby.listView->rows().size() > 2 + 24);
    }

    // An expired sign-in never answers the request (the request layer signs
    // the painter out): the listing ends all the same, and once signed in
    // again a search lists.
    void expiredSignInEndsListing() {
        TeamRoomsDialog lobby;
        QVERIFY(listed(lobby));
        QSignalSpy invalid(&Setting::instance()->user, &setting::User::tokenInvalid);
        Setting::instance()->user.token = QStringLiteral("no-longer-valid");
        lobby.onSearch();
        QVERIFY(waitFor([&] { return invalid.count() == 1; }));
        QVERIFY(!lobby.loading);
        QCOMPARE(footer(lobby), QStringLiteral("没有更多数据了"));
        signIn(painter_);
        lobby.onSearch();
        QVERIFY(listed(lobby));
        QCOMPARE(lobby.listView->rows().size(), 2 + 24);
    }

    void keys() {
        TeamRoomsDialog lobby;
        lobby.show();
        QVERIFY(QTest::qWaitForWindowExposed(&lobby));
        QVERIFY(listed(lobby));
        lobby.searchEdit->setText(QStringLiteral("pw-room"));
        QTest::keyClick(lobby.searchEdit, Qt::Key_Return);
        QVERIFY(listed(lobby));
        QCOMPARE(lobby.listView->rows().size(), 3);
        QTest::keyClick(&lobby, Qt::Key_Escape);
        QTest::qWait(50);
        QVERIFY(lobby.isVisible());
    }

    // Names and nicks from peers show as typed, never as markup.
    void peerTextPlain() {
        TeamRoomsDialog lobby;
        lobby.resize(lobby.size());
        lobby.show();
        QVERIFY(QTest::qWaitForWindowExposed(&lobby));
        searchFor(lobby, QStringLiteral("<b>markup</b>"));
        QCOMPARE(lobby.listView->rows().size(), 1);
        QTRY_VERIFY(!lobby.listView->shownItems().isEmpty());
        auto* item = static_cast<RoomItem*>(lobby.listView->shownItems().first());
        auto* name = item->findChild<QLabel*>(QStringLiteral("room-name"));
        QCOMPARE(name->textFormat(), Qt::PlainText);
        QCOMPARE(name->text(), QStringLiteral("<b>markup</b>"));
        QCOMPARE(item->findChild<QLabel*>(QStringLiteral("room-master"))->textFormat(),
                 Qt::PlainText);
    }

    // The countdown: a passed end shows zeros and runs no timer; a row that
    // leaves the window stops its timer, and shows the next room's time.
    void countdown() {
        RoomItem item;
        QJsonObject room{{"id", 1}, {"name", "r"}, {"vipOnly", 1}, {"type", 1}};
        room["expireTime"] =
            QDateTime::currentDateTime().addSecs(-10).toString("yyyy-MM-dd hh:mm:ss");
        item.setData(rowOf(room));
        auto* left = item.findChild<QLabel*>(QStringLiteral("left-time"));
        QCOMPARE(left->text(), QStringLiteral("00:00:00"));
        QCOMPARE(item.timerId, 0);
        room["expireTime"] =
            QDateTime::currentDateTime().addSecs(3 * 3600 + 5).toString("yyyy-MM-dd hh:mm:ss");
        item.setData(rowOf(room));
        QVERIFY(item.timerId > 0);
        QVERIFY2(left->text().startsWith(QStringLiteral("03:00:0")), qPrintable(left->text()));
        item.recycle();
        QCOMPARE(item.timerId, 0);
        room["expireTime"] =
            QDateTime::currentDateTime().addSecs(2).toString("yyyy-MM-dd hh:mm:ss");
        item.setData(rowOf(room));
        QVERIFY(left->text().startsWith(QStringLiteral("00:00:0")));
        // Once the end has come the label stays at zeros.
        QTRY_COMPARE_WITH_TIMEOUT(left->text(), QStringLiteral("00:00:00"), 5000);
        QTest::qWait(1100);
        QCOMPARE(left->text(), QStringLiteral("00:00:00"));
    }

    void rowLooks_data() {
        QTest::addColumn<int>("vipOnly");
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("recent");
        QTest::addColumn<bool>("hasIcon");
        QTest::newRow("trial, encrypted, recent") << 0 << 2 << true << true;
        QTest::newRow("vip, encrypted") << 1 << 2 << false << true;
        QTest::newRow("vip, public") << 1 << 1 << false << false;
    }
    void rowLooks() {
        QFETCH(int, vipOnly);
        QFETCH(int, type);
        QFETCH(bool, recent);
        QFETCH(bool, hasIcon);
        RoomItem item;
        const QJsonObject room{{"id", 1},        {"name", "r"},
                               {"nick", "o"},    {"vipOnly", vipOnly},
                               {"type", type},   {"joinedUserCount", 3},
                               {"userLimit", 8}, {"expireTime", "2000-01-01 00:00:00"}};
        item.setData(rowOf(room, recent));
        QCOMPARE(item.findChild<QLabel*>(QStringLiteral("recent-join"))->isVisibleTo(&item),
                 recent);
        QCOMPARE(item.findChild<QLabel*>(QStringLiteral("member"))->text(), QStringLiteral("3/8"));
        QCOMPARE(item.height(), 61);
        Q_UNUSED(hasIcon);
        QCOMPARE(team_rules::roomIconPath(vipOnly, type).isEmpty(), !hasIcon);
    }

    // A first join answers 0, a second one 51: both enter, with the state
    // of the row's room, and the lobby closes.
    void enterOpenRoom_data() {
        QTest::addColumn<int>("status");
        QTest::newRow("first entry") << 0;
        QTest::newRow("coming back (51)") << 51;
    }
    void enterOpenRoom() {
        QFETCH(int, status);
        TeamRoomsDialog lobby;
        lobby.show();
        QVERIFY(listed(lobby));
        searchFor(lobby, roomName(12));
        QCOMPARE(lobby.listView->rows().size(), 1);
        const QJsonObject room = rowRoom(lobby.listView->rows().first());
        QTRY_VERIFY(!lobby.listView->shownItems().isEmpty());
        auto* item = static_cast<RoomItem*>(lobby.listView->shownItems().first());
        QSignalSpy entered(&team(), &setting::Team::enterTeamMode);
        // A refusal would wait for its "确定": answer it so the test fails fast.
        ModalAnswerer refusal;
        refusal.arm(QStringLiteral("ok"), 5000);
        item->findChild<QPushButton*>(QStringLiteral("enter-room"))->click();
        QVERIFY(waitFor([&] { return entered.count() == 1 || refusal.answered(); }));
        QVERIFY(!refusal.answered());
        QCOMPARE(entered.count(), 1);
        const qint64 id = qint64(room.value("id").toDouble());
        QCOMPARE(team().roomId, int(id));
        QCOMPARE(team().wsUrl, QStringLiteral("ws://127.0.0.1:%1/room/1/%2/%3")
                                   .arg(port_)
                                   .arg(id)
                                   .arg(ServiceProcess::idOf(painter_)));
        QCOMPARE(team().currOwnerId, int(ServiceProcess::idOf(owner_)));
        QCOMPARE(team().groupId, room.value("groupId").toString());
        QCOMPARE(team().desc, QStringLiteral("notice 12"));
        QCOMPARE(team().expireTime,
                 QDateTime::fromString(room.value("expireTime").toString(), "yyyy-MM-dd hh:mm:ss"));
        QVERIFY(!lobby.isVisible());
        QCOMPARE(item->findChild<QPushButton*>(QStringLiteral("enter-room"))->isChecked(), false);
        // The service saw this entry as the status of the row says.
        QCOMPARE(joinRoom(*service_, painter_, id), 51);
        Q_UNUSED(status);
    }

    // An encrypted room asks for its password: the right one enters, a wrong
    // one shows the service's refusal, cancelling sends nothing.
    void enterLockedRoom_data() {
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("enters");
        QTest::addColumn<QString>("notice");
        // A member is let in again without the password: the right one last.
        QTest::newRow("wrong") << "4321" << false << "房间密码错误";
        QTest::newRow("cancelled") << "" << false << "";
        QTest::newRow("right") << "1234" << true << "";
    }
    void enterLockedRoom() {
        QFETCH(QString, password);
        QFETCH(bool, enters);
        QFETCH(QString, notice);
        RoomItem item;
        item.setData(rowOf(findRoom(*service_, painter_, QStringLiteral("pw-room-2"))));
        QSignalSpy entered(&team(), &setting::Team::enterTeamMode);
        ModalAnswerer prompt;
        QString promptClass;
        prompt.arm(password.isEmpty() ? QStringLiteral("cancel") : QStringLiteral("ok"), 5000,
                   [&](QWidget* dialog) {
                       promptClass = dialog->metaObject()->className();
                       dialog->findChild<QLineEdit*>(QStringLiteral("room-pwd"))->setText(password);
                   });
        ModalAnswerer refusal;
        QString refusalText;
        item.onEnter();
        QVERIFY(prompt.answered());
        QCOMPARE(promptClass, QStringLiteral("TeamDialog"));
        refusal.arm(QStringLiteral("ok"), 3000, [&](QWidget* box) { refusalText = boxText(box); });
        waitFor([&] { return entered.count() > 0 || refusal.answered(); }, 3000);
        QCOMPARE(entered.count(), enters ? 1 : 0);
        QCOMPARE(refusalText, notice);
    }

    // A VIP room and a painter without membership: the notice, no request.
    void vipOnlyRoom() {
        RoomItem item;
        QJsonObject room = findRoom(*service_, painter_, roomName(20));
        room["vipOnly"] = 1;
        item.setData(rowOf(room));
        QSignalSpy entered(&team(), &setting::Team::enterTeamMode);
        ModalAnswerer answerer;
        QString text;
        answerer.arm(QStringLiteral("ok"), 3000, [&](QWidget* box) {
            for (QLabel* l : box->findChildren<QLabel*>(QStringLiteral("tip-text"))) {
                text += l->text();
            }
        });
        item.onEnter();
        QVERIFY(answerer.answered());
        QCOMPARE(text, QStringLiteral("合画暂时仅对会员开放，请下载墨图岛手机App开通会员！"));
        QTest::qWait(300);
        QCOMPARE(entered.count(), 0);
        // Nothing was sent: the painter's first join of the room is this one.
        QCOMPARE(joinRoom(*service_, painter_, qint64(room.value("id").toDouble())), 0);
        // With membership the same row goes on to the join.
        Setting::instance()->user.vipId = 3;
        item.onEnter();
        QVERIFY(waitFor([&] { return entered.count() == 1; }));
        Setting::instance()->user.vipId = 0;
    }

    // The list gives the row to another room while the join is on its way:
    // the room state is that of the room entered.
    void rowReusedWhileJoinPending() {
        const qint64 id = makeRoom(*service_, other_, QStringLiteral("entered-room"), {},
                                   QStringLiteral("entered notice"));
        QVERIFY(id > 0);
        RoomItem item;
        const QJsonObject entered = findRoom(*service_, painter_, QStringLiteral("entered-room"));
        item.setData(rowOf(entered));
        QSignalSpy spy(&team(), &setting::Team::enterTeamMode);
        item.onEnter();
        item.setData(rowOf(findRoom(*service_, painter_, roomName(1))));
        QVERIFY(waitFor([&] { return spy.count() == 1; }));
        QCOMPARE(team().roomId, int(id));
        QCOMPARE(team().currOwnerId, int(ServiceProcess::idOf(other_)));
        QCOMPARE(team().groupId, QStringLiteral("group-entered-room"));
        QCOMPARE(team().desc, QStringLiteral("entered notice"));
        QCOMPARE(team().expireTime, QDateTime::fromString(entered.value("expireTime").toString(),
                                                          "yyyy-MM-dd hh:mm:ss"));
    }

    void ownerNoticeFromRow() {
        RoomItem item;
        item.setData(rowOf(findRoom(*service_, painter_, roomName(5))));
        ModalAnswerer answerer;
        QString text;
        answerer.arm(QStringLiteral("ok"), 3000, [&](QWidget* box) {
            text = box->findChild<QLabel*>(QStringLiteral("tip-text"))->text();
        });
        item.findChild<QPushButton*>(QStringLiteral("open-rule"))->click();
        QVERIFY(answerer.answered());
        QCOMPARE(text, team_rules::noticeHtml(QStringLiteral("notice 5")));
    }

    // Pictures of the lobby in the program's style (ZOV_SHOT_DIR).
    void screenshot() {
        const QString out = qEnvironmentVariable("ZOV_SHOT_DIR");
        if (out.isEmpty()) {
            QSKIP("set ZOV_SHOT_DIR to keep pictures of the lobby");
        }
        UI::applyAppStyle();
        TeamRoomsDialog lobby;
        lobby.show();
        QVERIFY(QTest::qWaitForWindowExposed(&lobby));
        QVERIFY(listed(lobby));
        QTest::qWait(300);
        QTest::qWait(qEnvironmentVariableIntValue("ZOV_SHOT_HOLD_MS"));
        lobby.grab().save(out + QStringLiteral("/team-rooms.png"));
    }
};

QTEST_MAIN(TstTeamRoomsDialog)
#include "tst_team_rooms_dialog.moc"
