// The room's member list driven by the room protocol object's own signals:
// floors and the count, the role's buttons, control granted and refused, the
// painter asked for control, the owner changing, removal, server notices and
// the room's end time across an extension.

#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include "team_room_fixture.h"
#include "ui/kit/image_widget.h"
#include "ui/panels/layers/panel_team_layer_impl.h"
#include "ui/panels/team/ui_team_place.h"
#include "ui/panels/team/ui_team_places.h"

using namespace team_room_fixture;

namespace {

// Floors 1, 2 and 4 taken (the own user on 2), floor 3 empty; six places.
const QStringList kFourEntries{member(1, 5, QStringLiteral("<b>Ann</b>")),
                               member(2, kOwnId, QStringLiteral("me")), member(3, 0, QString()),
                               member(4, 9, QStringLiteral("Cid"), true)};

// The nick label's text as shown, which is empty for a place with no entry.
QString nickOf(UITeamPlace* p) {
    return p->nickLabel()->text();
}

}  // namespace

// Each test calls open, which builds a fresh room and list; cleanup destroys the list before the
// room after each test.
class TestTeamPlaces : public QObject {
    Q_OBJECT

    RoomHost host_;
    // open expects this to be empty, as cleanup leaves it, because destroying a Room clears the
    // link's helperOf, which the new Room has just set.
    std::unique_ptr<Room> room_;
    std::unique_ptr<UITeamPlaces> list_;

    // A member list of a room whose first record has arrived.
    void open(int owner, const QString& controls = QStringLiteral("[]"), int lastSecond = 3600) {
        // resetTeam runs before the frame, so the record is applied to a fresh room state with the
        // given owner.
        resetTeam(owner);
        room_ = std::make_unique<Room>();
        list_ = std::make_unique<UITeamPlaces>();
        list_->resize(220, 330);
        list_->show();
        // The first record has userLimit 6 and the four entries, so the list must end with six
        // places, the last two without entries.
        room_->receive(frame(QStringLiteral("room.initData"),
                             initData(owner, 6, lastSecond, kFourEntries, controls)));
        QTRY_COMPARE(list_->places().size(), 6);
    }

private Q_SLOTS:
    void initTestCase() { WorkHost::install(&host_); }
    void cleanupTestCase() { WorkHost::install(nullptr); }
    void cleanup() {
        list_.reset();
        room_.reset();
    }

    // With owner 5, the signed-in user 7 is a member on floor 2.
    void floorsOfTheFirstRecord() {
        open(5);
        const setting::Team& team = Setting::instance()->team;
        const QList<UITeamPlace*>& p = list_->places();
        for (int i = 0; i < 6; ++i) {
            QCOMPARE(p.at(i)->visibleButton()->text(), QString::number(i + 1));
        }
        // Three of the four entries have a user (floor 3 has user 0), which gives 3/4 and
        // occupiedPlaces 3.
        QCOMPARE(list_->countLabel()->text(), QStringLiteral("3/4"));
        QCOMPARE(team.occupiedPlaces, 3);
        // myPlace is the floor number 2, while the own row's list index below is 1, one less.
        QCOMPARE(team.myPlace, 2);
        // A nick with markup shows as typed.
        QCOMPARE(nickOf(p.at(0)), QStringLiteral("<b>Ann</b>"));
        QCOMPARE(p.at(0)->nickLabel()->textFormat(), Qt::PlainText);
        QCOMPARE(p.at(0)->nickLabel()->objectName(), QStringLiteral("nick"));
        // User 5, the owner, is on floor 1, so row 0 carries the owner mark.
        QVERIFY(!p.at(0)->masterMark()->isHidden());
        QCOMPARE(nickOf(p.at(2)), QStringLiteral("空位置"));
        QCOMPARE(p.at(2)->nickLabel()->objectName(), QStringLiteral("nick-gray"));
        // Offline painter: grey with the offline mark.
        QCOMPARE(p.at(3)->nickLabel()->objectName(), QStringLiteral("nick-gray"));
        QVERIFY(!p.at(3)->offlineIcon()->isHidden());
        for (int i : {4, 5}) {
            QVERIFY(!p.at(i)->member());
            QCOMPARE(nickOf(p.at(i)), QString());
            QCOMPARE(p.at(i)->nickLabel()->objectName(), QStringLiteral("nick-gray"));
        }
        // The own row is selected and carries the brush.
        QCOMPARE(list_->selectedIndex(), 1);
        QVERIFY(p.at(1)->isChecked());
        QCOMPARE(p.at(1)->brushIconPath(), QStringLiteral(":/rc/svgs/huabi#ffffff.svg"));
        for (int i : {0, 2, 3, 4, 5}) {
            QVERIFY(p.at(i)->brushIcon()->isHidden());
        }
        // The team layer panel reads a row's painter through the list.
        QSignalSpy shown(&Setting::instance()->team, &setting::Team::showLayers);
        // A right click emits showLayers once and moves the selection to that row, unchecking the
        // own row.
        p.at(0)->onRightClicked();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(list_->selectedIndex(), 0);
        QVERIFY(!p.at(1)->isChecked());
    }

    // Each row gives the role, the clicked row and the room's controls, with the expected state of
    // the bottom buttons and the control button's text.
    void buttonsOfTheRole_data() {
        QTest::addColumn<int>("owner");
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("controls");
        // control, remove, transfer, report, exit: 1 enabled, 0 disabled, - absent
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("controlText");
        const QString none = QStringLiteral("[]");
        // User 7 controls user 9 on floor 4, so the owner's control button names floor 4.
        const QString floor4 = QStringLiteral(
            "[{'layerId':4,'user':{'id':7,'nick':'me'},'targetUser':{'id':9,'nick':'Cid'}}]");
        // On the owner's own row all four buttons are present but disabled; an empty floor still
        // enables them; members get only report and exit.
        QTest::newRow("owner, own row") << kOwnId << 1 << none << "0000-"
                                        << "控制";
        QTest::newRow("owner, another's row") << kOwnId << 0 << none << "1111-"
                                              << "控制";
        QTest::newRow("owner, empty floor") << kOwnId << 2 << none << "1111-"
                                            << "控制";
        QTest::newRow("owner controlling, own row") << kOwnId << 1 << floor4 << "1100-"
                                                    << "控制4楼中";
        QTest::newRow("member, own row") << 5 << 1 << none << "---01" << QString();
        QTest::newRow("member, another's row") << 5 << 0 << none << "---11" << QString();
    }
    void buttonsOfTheRole() {
        QFETCH(int, owner);
        QFETCH(int, row);
        QFETCH(QString, controls);
        QFETCH(QString, expected);
        QFETCH(QString, controlText);
        open(owner, controls);
        // The row is made current both by a right click and by being checked before the buttons
        // are read.
        list_->places().at(row)->onRightClicked();
        list_->places().at(row)->setChecked(true);
        QString actual;
        for (QPushButton* b :
             {list_->controlButton(), list_->removeButton(), list_->transferButton(),
              list_->tipOffButton(), list_->exitButton()}) {
            // One character per button in a fixed order: '-' for no button, '1' enabled, '0'
            // disabled, so '---11' means only report and exit exist, both enabled.
            actual += !b ? QChar('-') : b->isEnabled() ? QChar('1') : QChar('0');
        }
        QCOMPARE(actual, expected);
        // The text is checked only where the button exists; member rows carry an empty text that
        // is never read.
        if (list_->controlButton()) {
            QCOMPARE(list_->controlButton()->text(), controlText);
        }
        if (list_->exitButton()) {
            QCOMPARE(list_->exitButton()->text(), QStringLiteral("退出房间"));
        }
    }

    // The ownership passes to the signed-in member: the owner's bar, the same rows.
    void ownerChangeRebuildsTheBar() {
        // As member, the signed-in user has the exit button and no control button until
        // changeOwner names user 7.
        open(5);
        QSignalSpy changed(&Setting::instance()->team, &setting::Team::masterChanged);
        QVERIFY(list_->exitButton() && !list_->controlButton());
        UITeamPlace* first = list_->places().first();
        room_->receive(frame(QStringLiteral("room.changeOwner"), "{'orgOwner':5,'changeTo':7}"));
        QTRY_COMPARE(changed.size(), 1);
        QCOMPARE(Setting::instance()->team.currOwnerId, kOwnId);
        QVERIFY(list_->controlButton() && list_->removeButton() && list_->transferButton());
        QVERIFY(!list_->exitButton());
        QCOMPARE(list_->places().size(), 6);
        // The same place object is still first, so the change rebuilds the button bar but not the
        // rows.
        QCOMPARE(list_->places().first(), first);
        // The owner mark moves from floor 1 (user 5) to floor 2 (user 7), rows 1 and 0.
        QVERIFY(!list_->places().at(1)->masterMark()->isHidden());
        QVERIFY(list_->places().at(0)->masterMark()->isHidden());
    }

    // The answerer's nick is shown literally with its markup, and a refusal leaves controlPlace at
    // -1.
    void refusedControlShowsTheAnswerersNick() {
        open(kOwnId);
        ModalAnswerer box;
        QString text;
        box.arm(QStringLiteral("ok"), 5000, [&text](QWidget* w) { text = labelsOf(w); });
        room_->receive(frame(QStringLiteral("control.refuse"),
                             "{'layerId':1,'applyUser':{'id':7,'nick':'me'},"
                             "'answerUser':{'id':5,'nick':'<i>Ann</i>'}}"));
        QTRY_VERIFY(box.answered());
        QCOMPARE(text, QStringLiteral("<i>Ann</i> 拒绝了您的控制申请"));
        QCOMPARE(Setting::instance()->team.controlPlace, -1);
    }

    // Granting floor 4 sets controlPlace 4, selects row 3 (floor minus one), opens that row's
    // layers and moves the brush there from the own row 1.
    void grantedControlMovesTheBrush() {
        open(kOwnId);
        QSignalSpy control(&Setting::instance()->team, &setting::Team::controlChanged);
        room_->receive(frame(QStringLiteral("control.success"),
                             "{'layerId':4,'applyUser':{'id':7,'nick':'me'},"
                             "'answerUser':{'id':9,'nick':'Cid'}}"));
        QTRY_COMPARE(Setting::instance()->team.controlPlace, 4);
        QTRY_COMPARE(list_->controlButton()->text(), QStringLiteral("控制4楼中"));
        QCOMPARE(list_->selectedIndex(), 3);
        QVERIFY(list_->places().at(3)->isLayersVisible());
        QVERIFY(!list_->places().at(3)->brushIcon()->isHidden());
        QVERIFY(list_->places().at(1)->brushIcon()->isHidden());
        // At least one emission is required, since more than one controlChanged may follow the
        // grant.
        QVERIFY(control.size() >= 1);
        // Letting go: the room's list without the control.
        room_->receive(frame(QStringLiteral("control.release"), "{'controls':[]}"));
        QTRY_COMPARE(list_->controlButton()->text(), QStringLiteral("控制"));
        QCOMPARE(Setting::instance()->team.controlPlace, -1);
        QVERIFY(!list_->places().at(1)->brushIcon()->isHidden());
    }

    // Here user 5 controls floor 2, the signed-in user's floor, so controlFlag is set and no row
    // shows the brush.
    void controlledPainterSeesNoBrush() {
        open(5);
        room_->receive(frame(QStringLiteral("control.success"),
                             "{'layerId':2,'applyUser':{'id':5,'nick':'Ann'},"
                             "'answerUser':{'id':7,'nick':'me'}}"));
        QTRY_VERIFY(Setting::instance()->team.controlFlag);
        for (UITeamPlace* p : list_->places()) {
            QVERIFY(p->brushIcon()->isHidden());
        }
    }

    // The painter asked: the applicant's nick literally, and closing refuses.
    void controlRequestNamesTheApplicant() {
        open(5);
        QString text;
        int asked = 0;
        // The hook receives the applicant's nick raw; returning 0 answers the request without a
        // dialog.
        TeamRoomLink::instance().askControlRequest = [&](const QString& nick) {
            ++asked;
            text = nick;
            return 0;
        };
        room_->receive(frame(QStringLiteral("control.apply"),
                             "{'applyId':3,'layerId':2,'roomId':100,"
                             "'user':{'id':5,'nick':'<a href=x>Ann</a>'}}"));
        QTRY_COMPARE(asked, 1);
        // Clearing the hook before the second request makes the list fall back to the plain
        // question box.
        TeamRoomLink::instance().askControlRequest = nullptr;
        QCOMPARE(text, QStringLiteral("<a href=x>Ann</a>"));
        // Without the room dialogs the plain question asks, as plain text.
        ModalAnswerer box;
        box.arm(QStringLiteral("close"), 5000, [&text](QWidget* w) { text = labelsOf(w); });
        room_->receive(frame(QStringLiteral("control.apply"),
                             "{'applyId':4,'layerId':2,'roomId':100,"
                             "'user':{'id':5,'nick':'<a href=x>Ann</a>'}}"));
        QTRY_VERIFY(box.answered());
        QCOMPARE(text, QStringLiteral("<a href=x>Ann</a> 申请控制你的画板"));
    }

    void endTimeFollowsArrivalAcrossExtension() {
        // before and after bracket open, so the list's arrival second must lie between them.
        const qint64 before = QDateTime::currentSecsSinceEpoch();
        open(kOwnId, QStringLiteral("[]"), 3600);
        const qint64 after = QDateTime::currentSecsSinceEpoch();
        const setting::Team& team = Setting::instance()->team;
        QTRY_VERIFY(list_->arrivalSeconds() > 0);
        const qint64 arrival = list_->arrivalSeconds();
        QVERIFY(arrival >= before && arrival <= after);
        // The end is the arrival plus lastSecond 3600, allowing one second of rounding.
        QVERIFY(qAbs(team.expireTime.toSecsSinceEpoch() - (arrival + 3600)) <= 1);
        // Waiting over a second makes an end counted from the extension's arrival differ from one
        // counted from the first arrival.
        QTest::qWait(1100);
        room_->receive(frame(QStringLiteral("room.extend.date"),
                             "{'userId':7,'roomId':100,'extendSecond':3600}"));
        // Two hours after the same arrival, not after the extension's.
        QTRY_COMPARE(team.expireTime.toSecsSinceEpoch(), arrival + 7200);
    }

    // A removed painter is told, may keep the room's work as a private draft
    // (the room and its work close for good), and leaves.
    void kickedMemberLeaves_data() {
        // Both notices lead to the same draft question; only the first row pair differs in the
        // button pressed on it.
        QTest::addColumn<QByteArray>("notice");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("keep");  // the button pressed on the draft question
        QTest::newRow("removed by the owner, kept")
            << frame(QStringLiteral("room.kick"), member(2, kOwnId, QStringLiteral("me")))
            << "您已被房主移出了房间"
            << "ok";
        QTest::newRow("removed by the owner, not kept")
            << frame(QStringLiteral("room.kick"), member(2, kOwnId, QStringLiteral("me")))
            << "您已被房主移出了房间"
            << "cancel";
        QTest::newRow("signed in elsewhere, kept")
            << frame(QStringLiteral("system.sockduplicate"), "{}") << "您的账号在其他设备进入合画"
            << "ok";
    }
    void kickedMemberLeaves() {
        QFETCH(QByteArray, notice);
        QFETCH(QString, text);
        QFETCH(QString, keep);
        open(5);
        int saves = 0;
        // Records how many exits had happened when the save ran; 0 shows the save came before
        // leaving.
        int exitsAtSave = -1;
        QSignalSpy exits(&Setting::instance()->team, &setting::Team::prepareExitRoom);
        TeamRoomLink::instance().saveAsPrivateDraft = [&] {
            ++saves;
            exitsAtSave = exits.size();
        };
        ModalAnswerer box;
        ModalAnswerer question;
        QString shown;
        QString asked;
        // The draft question is armed only when the notice box is done, so the two dialogs are
        // answered in order.
        connect(&box, &ModalAnswerer::done, &question,
                [&] { question.arm(keep, 5000, [&asked](QWidget* w) { asked = labelsOf(w); }); });
        box.arm(QStringLiteral("ok"), 5000, [&shown](QWidget* w) { shown = labelsOf(w); });
        room_->receive(notice);
        QTRY_VERIFY(box.answered());
        QTRY_VERIFY(question.answered());
        TeamRoomLink::instance().saveAsPrivateDraft = nullptr;
        QCOMPARE(shown, text);
        QCOMPARE(asked, QStringLiteral("即将退出合画房间，是否保存为私人草稿？"));
        // The removed member leaves with the close flag false, after kicked is set.
        QVERIFY(Setting::instance()->team.kicked);
        QTRY_COMPARE(exits.size(), 1);
        QCOMPARE(exits.first().first().toBool(), false);
        // Saved before the room is left, while the work is still open.
        QCOMPARE(saves, keep == QLatin1String("ok") ? 1 : 0);
        if (saves) {
            QCOMPARE(exitsAtSave, 0);
        }
    }

    // Two server notices arrive back to back; only the first opens a dialog, with its markup shown
    // as typed, and after the wait no second dialog is open.
    void secondServerNoticeIsDropped() {
        open(5);
        QStringList shown;
        ModalAnswerer box;
        box.arm(QStringLiteral("ok"), 5000, [&shown](QWidget* w) { shown << labelsOf(w); });
        room_->receive(frame(QStringLiteral("room.error"), "{}", QStringLiteral("<b>first</b>")));
        room_->receive(frame(QStringLiteral("system.busy"), "{}", QStringLiteral("second")));
        QTRY_VERIFY(box.answered());
        QTest::qWait(300);
        QVERIFY(!QApplication::activeModalWidget());
        QCOMPARE(shown, QStringList{QStringLiteral("<b>first</b>")});
    }
};

QTEST_MAIN(TestTeamPlaces)
#include "tst_team_places.moc"
