// The room panel: the remaining time and its last ten minutes, the owner's
// notice and its expansion, the room menu of each role and after an owner
// change, the end of the room's time, the extension and its reply, and the
// chat's place.

#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include "team_room_fixture.h"
#include "ui/kit/custom_widget.h"
#include "ui/kit/ui.h"
#include "ui/panels/team/panel_team.h"
#include "ui/panels/team/team_panel_rules.h"
#include "ui/panels/team/ui_team_place.h"
#include "ui/panels/team/ui_team_places.h"

using namespace team_room_fixture;

namespace {

// Collects the text of every action of the menu button's menu in order, so a test can compare the
// whole menu, its order included, with one expected list.
QStringList menuRows(PanelTeam& panel) {
    QStringList rows;
    for (QAction* a : panel.menuButton()->menu()->actions()) {
        rows << a->text();
    }
    return rows;
}

// Returns the first action whose text equals the given row exactly, or nullptr when no row
// matches.
QAction* menuRow(PanelTeam& panel, const QString& text) {
    for (QAction* a : panel.menuButton()->menu()->actions()) {
        if (a->text() == text) {
            return a;
        }
    }
    return nullptr;
}

// The end time `seconds` whole seconds from now (half a second to spare).
void endIn(qint64 seconds) {
    // With the extra 500 ms the panel still reads the full count after some setup time: endIn(599)
    // sets the end 599.5 s away, which still gives 599 whole seconds after up to 499 ms of test
    // work.
    Setting::instance()->team.expireTime =
        QDateTime::currentDateTime().addMSecs(seconds * 1000 + 500);
}

}  // namespace

// Each test builds its own PanelTeam from the shared Setting state, so that state is reset before
// each test and the panel reads it at construction.
class TestPanelTeam : public QObject {
    Q_OBJECT

    RoomHost host_;

private Q_SLOTS:
    // With host_ installed, currentWork returns roomWork for the whole run; cleanupTestCase
    // uninstalls it before host_ goes away with the test object.
    void initTestCase() { WorkHost::install(&host_); }
    void cleanupTestCase() { WorkHost::install(nullptr); }
    // Before each test the signed-in user (kOwnId) is the owner, the notice is empty and no draft
    // callback is set; tests that need a member call resetTeam again.
    void init() {
        resetTeam(kOwnId);
        Setting::instance()->team.desc.clear();
        TeamRoomLink::instance().saveAsPrivateDraft = nullptr;
    }

    // 3725 s is 1 h 2 min 5 s, so 01:02:05; 600 s is the last value outside the last ten minutes
    // and 599 s the first inside; 360000 s is 100 hours, which shows the hours are not cut to two
    // digits.
    void remainingTime_data() {
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("lastMinutes");
        QTest::newRow("3725 s") << qint64(3725) << "剩余时间：01:02:05" << false;
        QTest::newRow("600 s") << qint64(600) << "剩余时间：00:10:00" << false;
        QTest::newRow("599 s") << qint64(599) << "剩余时间：00:09:59" << true;
        QTest::newRow("100 h") << qint64(360000) << "剩余时间：100:00:00" << false;
    }
    // The pure formatting rule and the panel built from expireTime must agree; the button is
    // checkable and checked only inside the last ten minutes, and the panel keeps a width of 220.
    void remainingTime() {
        QFETCH(qint64, seconds);
        QFETCH(QString, text);
        QFETCH(bool, lastMinutes);
        QCOMPARE(team_panel_rules::remainingText(seconds), text);
        endIn(seconds);
        PanelTeam panel;
        QCOMPARE(panel.leftTimeButton()->text(), text);
        QCOMPARE(panel.leftTimeButton()->isCheckable(), lastMinutes);
        QCOMPARE(panel.leftTimeButton()->isChecked(), lastMinutes);
        QCOMPARE(panel.width(), 220);
    }

    // 28 and 29 characters are the two sides of the limit: at 28 the info area is 80 px high with
    // no expand button, and at 29 it is 100 px high and gets the button.
    void notice_data() {
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("height");
        QTest::addColumn<bool>("expand");
        QTest::newRow("28 characters") << 28 << 80 << false;
        QTest::newRow("29 characters") << 29 << 100 << true;
    }
    void notice() {
        QFETCH(int, length);
        QFETCH(int, height);
        QFETCH(bool, expand);
        // Markup in the notice shows as typed.
        const QString text = QStringLiteral("<b>公告</b>") + QString(length - 9, QChar(0x753B));
        // The prefix with its tags is nine characters, so length - 9 filler characters make the
        // total exactly length; the tags count toward the limit as raw characters.
        QCOMPARE(text.size(), length);
        Setting::instance()->team.desc = text;
        endIn(3600);
        PanelTeam panel;
        QCOMPARE(panel.noticeLabel()->text(), text);
        QCOMPARE(panel.noticeLabel()->textFormat(), Qt::PlainText);
        QCOMPARE(panel.infoWidget()->height(), height);
        QCOMPARE(panel.expandButton() != nullptr, expand);
        if (!expand) {
            return;
        }
        // The first click expands the area to 300 px and swaps the arrow icon; the second click
        // collapses it to 100 px, the collapsed height of a long notice, and restores the icon.
        panel.expandButton()->click();
        QCOMPARE(panel.infoWidget()->height(), 300);
        QCOMPARE(panel.expandButton()->property("iconPath").toString(),
                 QStringLiteral(":/rc/svgs/jiantou-t.svg"));
        panel.expandButton()->click();
        QCOMPARE(panel.infoWidget()->height(), 100);
        QCOMPARE(panel.expandButton()->property("iconPath").toString(),
                 QStringLiteral(":/rc/svgs/jiantou.svg"));
    }

    // With user 5 as owner, the signed-in user 7 is a plain member, whose menu has only the leave
    // row.
    void menuOfTheRole() {
        endIn(3600);
        resetTeam(5);
        PanelTeam panel;
        QCOMPARE(menuRows(panel), QStringList{QStringLiteral("退出房间")});
        // A member's click on the time asks nothing.
        panel.leftTimeButton()->click();
        // The wait gives any dialog opened from the click time to show before the test checks that
        // none is modal.
        QTest::qWait(200);
        QVERIFY(!QApplication::activeModalWidget());
        // The ownership passes to the user: the same panel, the owner's menu.
        Setting::instance()->team.currOwnerId = kOwnId;
        Q_EMIT Setting::instance()->team.masterChanged();
        QCOMPARE(menuRows(panel),
                 (QStringList{QStringLiteral("延长房间时间"), QStringLiteral("退出房间"),
                              QStringLiteral("关闭房间")}));
    }

    // The owner and a member get different questions for leaving, and only the owner's close row
    // passes true with prepareExitRoom.
    void menuRowsLeaveOrClose_data() {
        QTest::addColumn<int>("owner");
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("question");
        QTest::addColumn<bool>("masterClose");
        QTest::newRow("owner leaves")
            << kOwnId << "退出房间"
            << "您是房主，确定要退出房间吗？超过10分钟无人的房间将被回收。" << false;
        QTest::newRow("owner closes")
            << kOwnId << "关闭房间"
            << "关闭房间后不能再进入此房间，请确认是否做好保存工作。确定现在关闭房间吗？" << true;
        QTest::newRow("member leaves")
            << 5 << "退出房间"
            << "确定要退出房间吗？本房间位置仍会为您保留10分钟，除非房主将您移出房间。" << false;
    }
    // The first trigger is answered cancel and must emit nothing; the second is answered ok,
    // records the dialog's labels and must emit prepareExitRoom once with the row's close flag.
    void menuRowsLeaveOrClose() {
        QFETCH(int, owner);
        QFETCH(QString, row);
        QFETCH(QString, question);
        QFETCH(bool, masterClose);
        resetTeam(owner);
        endIn(3600);
        PanelTeam panel;
        QSignalSpy exits(&Setting::instance()->team, &setting::Team::prepareExitRoom);
        ModalAnswerer box;
        box.arm(QStringLiteral("cancel"));
        menuRow(panel, row)->trigger();
        QVERIFY(box.answered());
        QCOMPARE(exits.size(), 0);
        QString shown;
        box.arm(QStringLiteral("ok"), 5000, [&shown](QWidget* w) { shown = labelsOf(w); });
        menuRow(panel, row)->trigger();
        QCOMPARE(shown, question);
        QCOMPARE(exits.size(), 1);
        QCOMPARE(exits.first().first().toBool(), masterClose);
    }

    void endOfTimeAsksOnceThenCloses_data() {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<int>("saves");
        QTest::newRow("keep the draft") << "ok" << 1;
        QTest::newRow("refused") << "cancel" << 0;
    }
    // endIn(1) ends the room about 1.5 s after the panel is built; the answer decides whether
    // saveAsPrivateDraft runs once or not at all.
    void endOfTimeAsksOnceThenCloses() {
        QFETCH(QString, answer);
        QFETCH(int, saves);
        int saved = 0;
        TeamRoomLink::instance().saveAsPrivateDraft = [&saved] { ++saved; };
        endIn(1);
        QSignalSpy exits(&Setting::instance()->team, &setting::Team::prepareExitRoom);
        PanelTeam panel;
        int questions = 0;
        ModalAnswerer box;
        // Held open over a few timer ticks: the question must not open again.
        box.arm(answer, 8000, [&questions](QWidget* w) {
            if (labelsOf(w) == QStringLiteral("合画时间结束，是否保存为私人草稿？")) {
                ++questions;
            }
            // Waiting inside the callback keeps the dialog open across more than one of the
            // panel's ticks, so a second question would open and be counted.
            QTest::qWait(2100);
        });
        QTRY_VERIFY_WITH_TIMEOUT(box.answered(), 8000);
        // After the answer the room is left once with the close flag true, the time shows zero and
        // timeUp is set.
        QTRY_COMPARE(exits.size(), 1);
        QCOMPARE(exits.first().first().toBool(), true);
        QCOMPARE(questions, 1);
        QCOMPARE(saved, saves);
        QCOMPARE(panel.leftTimeButton()->text(), QStringLiteral("剩余时间：00:00:00"));
        QVERIFY(Setting::instance()->team.timeUp);
        // Later ticks past the end must not leave the room again.
        QTest::qWait(1200);
        QCOMPARE(exits.size(), 1);
    }

    // A reply with status 40 shows its msg as plain text, markup visible, and leaves expireTime
    // unchanged; status 0 with data 7200 puts the end about 7200 s from the reply, not 120 + 7200
    // s.
    void extensionReply() {
        endIn(120);
        PanelTeam panel;
        const QDateTime before = Setting::instance()->team.expireTime;
        ModalAnswerer box;
        QString shown;
        box.arm(QStringLiteral("ok"), 5000, [&shown](QWidget* w) { shown = labelsOf(w); });
        panel.onExtendReply(true, json("{'status':40,'msg':'<b>余额不足</b>'}"));
        QCOMPARE(shown, QStringLiteral("<b>余额不足</b>"));
        QCOMPARE(Setting::instance()->team.expireTime, before);
        panel.onExtendReply(true, json("{'status':0,'data':7200}"));
        const qint64 left =
            QDateTime::currentDateTime().secsTo(Setting::instance()->team.expireTime);
        // The range allows one second boundary to pass between the reply and this check.
        QVERIFY2(left >= 7199 && left <= 7200, qPrintable(QString::number(left)));
        // 7200 s is outside the last ten minutes, so the time button is no longer checked.
        QVERIFY(!panel.leftTimeButton()->isChecked());
    }

    // With 300 s left, the owner's time button is checked; clicking it asks before extending, and
    // after cancel the button is still checked.
    void ownerIsAskedBeforeExtending() {
        endIn(300);
        PanelTeam panel;
        ModalAnswerer box;
        QString shown;
        box.arm(QStringLiteral("cancel"), 5000, [&shown](QWidget* w) { shown = labelsOf(w); });
        panel.leftTimeButton()->click();
        QVERIFY(box.answered());
        QCOMPARE(shown, QStringLiteral("确定要将房间剩余时间延长一小时吗？"));
        QVERIFY(panel.leftTimeButton()->isChecked());
    }

    // Runs only when the output directory is set: it fills a six-place room from four entries,
    // opens the first row's right-click action, saves a picture and may hold the window open for
    // the given milliseconds.
    void screenshot() {
        const QString out = qEnvironmentVariable("ZOV_SHOT_DIR");
        if (out.isEmpty()) {
            QSKIP("set ZOV_SHOT_DIR to keep pictures of the panel");
        }
        UI::applyAppStyle();
        Setting::instance()->team.desc = QStringLiteral(
            "今晚八点一起画<b>星空</b>，每人一层，房主负责背景，请大家先打草稿再上色。");
        endIn(599);
        // Room makes the link find its helper for roomWork, so the initData frame it receives
        // reaches the panel's member list.
        Room room;
        PanelTeam panel;
        panel.resize(220, 640);
        panel.show();
        room.receive(
            frame(QStringLiteral("room.initData"),
                  initData(kOwnId, 6, 599,
                           {member(1, 5, QStringLiteral("<b>Ann</b>")),
                            member(2, kOwnId, QStringLiteral("我")), member(3, 0, QString()),
                            member(4, 9, QStringLiteral("Cid"), true)})));
        // userLimit 6 gives six places, four of them from the entries.
        QTRY_COMPARE(panel.places()->places().size(), 6);
        panel.places()->places().at(0)->onRightClicked();
        QTest::qWait(200);
        panel.grab().save(out + QStringLiteral("/panel-team.png"));
        QTest::qWait(qEnvironmentVariableIntValue("ZOV_SHOT_HOLD_MS"));
    }

    // The panel starts with a chat widget; setting a new one makes it a child of the panel, so the
    // panel deletes it, and leaves no child named team-chat-holder.
    void chatTakesItsPlace() {
        endIn(3600);
        PanelTeam panel;
        QVERIFY(panel.chatWidget());
        auto* chat = new QWidget;
        panel.setChatWidget(chat);
        QCOMPARE(panel.chatWidget(), chat);
        QCOMPARE(chat->parentWidget(), &panel);
        QVERIFY(panel.findChildren<QWidget*>(QStringLiteral("team-chat-holder")).isEmpty());
    }
};

QTEST_MAIN(TestPanelTeam)
#include "tst_panel_team.moc"
