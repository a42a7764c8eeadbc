/*
 * Builds the room panel as one column, in this order: a head with the room menu, an info block
 * with the countdown button and the notice, a slot for the chat, a separator and the member list.
 * A one-second timer recomputes the countdown from the shared team state's expireTime. At expiry
 * it asks once whether to keep a private draft and then requests the room exit. The menu content
 * depends on whether the user is the current owner, and it is rebuilt whenever masterChanged
 * fires. Extending the time asks for confirmation, sends a request, and on a successful reply
 * resets expireTime from the returned seconds.
 */
#include "ui/panels/team/panel_team.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QTimerEvent>
#include <QVBoxLayout>
#include <QWidgetAction>

#include "foundation/setting.h"
#include "online/zov_api.h"
#include "ui/kit/custom_menu.h"
#include "ui/kit/custom_widget.h"
#include "ui/kit/ui_menu_item.h"
#include "ui/kit/zov_message_box.h"
#include "ui/panels/team/team_panel_rules.h"
#include "ui/panels/team/team_room_link.h"
#include "ui/panels/team/ui_team_places.h"

namespace rules = team_panel_rules;

namespace {

// All room state the panel reads or writes lives in the Setting singleton, not in the panel.
setting::Team& team() {
    return Setting::instance()->team;
}

// The answer is read at each call, so a menu built earlier keeps the old owner's items until
// rebuildMenu runs.
bool isOwner() {
    return team().currOwnerId == Setting::instance()->user.id;
}

// The box is shown modally and runs a nested event loop. Only Accepted counts as a yes.
bool confirmed(const QString& text) {
    ZovMessageBox box(text, QStringLiteral("合画"), true);
    return box.exec() == QDialog::Accepted;
}

// The result becomes negative once the end has passed. QDateTime::secsTo gives 0 when the end time
// is invalid.
qint64 secondsLeft() {
    return QDateTime::currentDateTime().secsTo(team().expireTime);
}

}  // namespace

PanelTeam::PanelTeam(QWidget* parent) : Panel(parent) {
    setFixedWidth(220);
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
    // The chat slot must stay at index 2 of the layout: setChatWidget inserts there when no slot
    // widget is left.
    buildHead();
    buildRoomInfo();
    // The chat's place until the chat widget is set.
    chat_ = new QWidget(this);
    chat_->setObjectName(QStringLiteral("team-chat-holder"));
    layout_->addWidget(chat_, 1);
    auto* separator = new CustomWidget(this);
    separator->setFixedHeight(1);
    separator->setStyleSheet(QStringLiteral("background:#CACACC;"));
    layout_->addWidget(separator);
    places_ = new UITeamPlaces(this);
    layout_->addWidget(places_);
    // The menu items differ for owner and member, so they are rebuilt when the owner changes.
    connect(&team(), &setting::Team::masterChanged, this, &PanelTeam::rebuildMenu);
}

void PanelTeam::setChatWidget(QWidget* chat) {
    // A null widget, or the widget already in place, is ignored.
    if (!chat || chat == chat_) {
        return;
    }
    QWidget* old = chat_;
    chat->setParent(this);
    if (old) {
        // The old widget's position in the layout is kept, and the old widget, whether placeholder
        // or previous chat, is deleted.
        layout_->replaceWidget(old, chat);
        delete old;
    } else {
        layout_->insertWidget(2, chat, 1);
    }
    // The stretch is set in both branches, so the chat takes the height the other rows leave.
    layout_->setStretchFactor(chat, 1);
    chat_ = chat;
}

void PanelTeam::buildHead() {
    auto* head = new CustomWidget(this);
    head->setFixedHeight(32);
    auto* row = new QHBoxLayout(head);
    row->setContentsMargins(10, 0, 10, 0);
    row->setSpacing(0);
    auto* title = new QLabel(QStringLiteral("房主公告"), head);
    title->setObjectName(QStringLiteral("lb-12-4-2"));
    row->addWidget(title);
    row->addStretch();
    menuBtn_ = new QPushButton(head);
    menuBtn_->setObjectName(QStringLiteral("btn-menu"));
    menuBtn_->setIcon(QIcon(QStringLiteral(":/rc/svgs/gengduo.svg")));
    menuBtn_->setFixedSize(25, 25);
    menuBtn_->setIconSize(QSize(18, 18));
    // The menu reflects the owner state at construction time.
    menuBtn_->setMenu(buildRoomMenu());
    row->addWidget(menuBtn_);
    layout_->addWidget(head);
}

void PanelTeam::buildRoomInfo() {
    const QString notice = team().desc;
    info_ = new CustomWidget(this);
    info_->setObjectName(QStringLiteral("info-wg"));
    // The height is 80 for a short notice and 100 for a notice long enough to get the expand
    // button.
    info_->setFixedHeight(rules::infoHeight(notice));
    auto* column = new QVBoxLayout(info_);
    column->setContentsMargins(10, 0, 10, 0);
    column->setSpacing(0);
    leftTime_ = new QPushButton(info_);
    leftTime_->setObjectName(QStringLiteral("left-time"));
    leftTime_->setFixedHeight(30);
    // Clicking the countdown runs the same path as the menu's extend item. For a member it only
    // refreshes the last-minutes mark.
    connect(leftTime_, &QPushButton::clicked, this, &PanelTeam::onExtendTime);
    column->addWidget(leftTime_);
    notice_ = new QLabel(notice, info_);
    notice_->setObjectName(QStringLiteral("lb-12-4-2"));
    // The owner's notice is a peer's text: never read as markup.
    notice_->setTextFormat(Qt::PlainText);
    notice_->setWordWrap(true);
    notice_->setScaledContents(false);
    notice_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    notice_->setContentsMargins(6, 16, 6, 0);
    column->addWidget(notice_, 1);
    if (rules::noticeHasExpand(notice)) {
        auto* row = new QHBoxLayout();
        row->setContentsMargins(0, 0, 4, 8);
        row->addStretch();
        expand_ = new QPushButton(info_);
        expand_->setObjectName(QStringLiteral("btn-normal"));
        expand_->setIcon(QIcon(QStringLiteral(":/rc/svgs/jiantou.svg")));
        expand_->setFixedSize(25, 18);
        expand_->setIconSize(QSize(18, 18));
        connect(expand_, &QPushButton::clicked, this, &PanelTeam::toggleNotice);
        row->addWidget(expand_);
        column->addLayout(row);
    }
    layout_->addWidget(info_);
    // A null event runs the countdown branch at once, so the text is filled in before the first
    // tick, which comes a second later.
    timerEvent(nullptr);
    timer_.start(1000, Qt::CoarseTimer, this);
}

CustomMenu* PanelTeam::buildRoomMenu() {
    auto* menu = new CustomMenu(3, this);
    const auto add = [menu](const QString& label, auto receiver, auto slot) {
        QWidgetAction* action = UIMenuItem::addItem(menu, label, QString(), 0x30000);
        connect(action, &QAction::triggered, receiver, slot);
    };
    if (isOwner()) {
        add(QStringLiteral("延长房间时间"), this, &PanelTeam::onExtendTime);
        add(QStringLiteral("退出房间"), this, &PanelTeam::confirmOwnerExit);
        add(QStringLiteral("关闭房间"), this, &PanelTeam::confirmCloseRoom);
    } else {
        add(QStringLiteral("退出房间"), this, &PanelTeam::confirmMemberExit);
    }
    return menu;
}

void PanelTeam::rebuildMenu() {
    QMenu* old = menuBtn_->menu();
    menuBtn_->setMenu(buildRoomMenu());
    // The old menu is deleted only after the new one is installed, so the button never holds a
    // deleted menu.
    delete old;
}

void PanelTeam::markLastMinutes(qint64 seconds) {
    const bool last = rules::isLastMinutes(seconds);
    // The button is checkable, and checked, only in the last minutes, so only then does it show
    // its checked look.
    leftTime_->setCheckable(last);
    leftTime_->setChecked(last);
}

void PanelTeam::timerEvent(QTimerEvent* event) {
    // Ticks from other timers belong to the base class. A null event comes from the panel's own
    // direct calls.
    if (event && event->timerId() != timer_.timerId()) {
        Panel::timerEvent(event);
        return;
    }
    setting::Team& t = team();
    const QDateTime now = QDateTime::currentDateTime();
    if (!t.expireTime.isValid()) {
        // The room's end is not known yet (no room record): nothing ends.
        leftTime_->setText(rules::remainingText(0));
        return;
    }
    // Example: an end 25 minutes ahead gives s = 1500 and the text 00:25:00, unmarked. At 599
    // seconds left the button is marked.
    if (now < t.expireTime) {
        const qint64 s = now.secsTo(t.expireTime);
        markLastMinutes(s);
        leftTime_->setText(rules::remainingText(s));
        return;
    }
    // The end has already been handled, so later ticks do nothing.
    if (t.timeUp) {
        return;
    }
    leftTime_->setText(rules::remainingText(0));
    // The flag is set before the modal box opens, so ticks inside its loop return at the check
    // above.
    t.timeUp = true;
    // The question runs a nested loop while the timer keeps firing; timeUp keeps
    // it from opening twice. The panel may be gone when it returns.
    ZovMessageBox box(QStringLiteral("合画时间结束，是否保存为私人草稿？"), QStringLiteral("合画"),
                      true);
    // The draft is saved only on a yes and only when a save is installed.
    if (box.exec() == QDialog::Accepted && TeamRoomLink::instance().saveAsPrivateDraft) {
        TeamRoomLink::instance().saveAsPrivateDraft();
    }
    // The room is left whatever the answer was. Only the shared team state is used here, not the
    // panel's members.
    t.requestExitRoom(true);
}

void PanelTeam::onExtendTime() {
    // Every caller gets the mark refreshed. Only the owner goes on to extend.
    markLastMinutes(secondsLeft());
    if (!isOwner()) {
        return;
    }
    // The confirmation's nested loop may destroy the panel, so the panel is held through a
    // QPointer and checked after the box closes.
    QPointer<PanelTeam> self(this);
    if (!confirmed(QStringLiteral("确定要将房间剩余时间延长一小时吗？")) || !self) {
        return;
    }
    ZovApi::instanceFor(this)->extendRoomDate(
        team().roomId, ZovNetCallBack{[self](bool ok, const QJsonObject& reply) {
                                          if (self) {
                                              self->onExtendReply(ok, reply);
                                          }
                                      },
                                      false});
}

void PanelTeam::onExtendReply(bool ok, const QJsonObject& reply) {
    // Success needs the call to succeed and a status field equal to 0. A non-numeric status reads
    // -1.
    if (ok && reply.contains(QStringLiteral("status")) &&
        reply.value(QStringLiteral("status")).toInt(-1) == 0) {
        // The data field is taken as the new seconds left from now, not added to the old end: a
        // reply with data 3600 sets the end one hour from now.
        team().expireTime = QDateTime::currentDateTime().addSecs(
            reply.value(QStringLiteral("data")).toVariant().toLongLong());
        // The countdown text and mark update at once.
        timerEvent(nullptr);
        return;
    }
    // A failed reply without a msg field is silently dropped.
    if (reply.contains(QStringLiteral("msg"))) {
        ZovMessageBox box(reply.value(QStringLiteral("msg")).toString(), QStringLiteral("合画"),
                          false);
        box.exec();
    }
}

void PanelTeam::toggleNotice() {
    if (!expand_) {
        return;
    }
    // The state is stored as a property on the button. An unset property reads false, so the first
    // click expands the notice.
    const bool wasExpanded = expand_->property("expand").toBool();
    expand_->setProperty("expand", !wasExpanded);
    // Collapsed to expanded sets the height to 300. Expanded to collapsed sets it back to 100.
    info_->setFixedHeight(rules::infoHeightToggled(wasExpanded));
    expand_->setIcon(QIcon(wasExpanded ? QStringLiteral(":/rc/svgs/jiantou.svg")
                                       : QStringLiteral(":/rc/svgs/jiantou-t.svg")));
    // The iconPath property always matches the icon that was just set.
    expand_->setProperty("iconPath", wasExpanded ? QStringLiteral(":/rc/svgs/jiantou.svg")
                                                 : QStringLiteral(":/rc/svgs/jiantou-t.svg"));
}

void PanelTeam::confirmOwnerExit() {
    if (confirmed(QStringLiteral("您是房主，确定要退出房间吗？超过10分钟无人的房间将被回收。"))) {
        // The owner's leave passes false, while closing the room passes true.
        team().requestExitRoom(false);
    }
}

void PanelTeam::confirmCloseRoom() {
    if (confirmed(QStringLiteral(
            "关闭房间后不能再进入此房间，请确认是否做好保存工作。确定现在关闭房间吗？"))) {
        team().requestExitRoom(true);
    }
}

void PanelTeam::confirmMemberExit() {
    if (confirmed(QStringLiteral(
            "确定要退出房间吗？本房间位置仍会为您保留10分钟，除非房主将您移出房间。"))) {
        team().requestExitRoom(false);
    }
}
