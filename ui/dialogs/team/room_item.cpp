/*
 * Builds one lobby row, fills it from the room JSON carried in a list row's data map, and keeps a
 * countdown to the room's end that ticks once a second. setData always calls recycle first, so a
 * row reused for another room stops the previous room's timer before it may start its own;
 * timerEvent refreshes the countdown only for the timer it owns. The enter button checks
 * membership, asks for a password on locked rooms, then sends the join with copies of the room and
 * its end time. The reply is handled by room_entry.
 */
#include "ui/dialogs/team/room_item.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimerEvent>

#include "engine/api/engine_runtime.h"
#include "foundation/setting.h"
#include "online/zov_api.h"
#include "ui/dialogs/team/room_entry.h"
#include "ui/dialogs/team/team_dialog.h"
#include "ui/dialogs/team/team_rules.h"
#include "ui/kit/image_widget.h"
#include "ui/kit/zov_message_box.h"

namespace {

// Room names, owners' nicks and counts come from peers: plain text only.
QLabel* plainLabel(const char* name) {
    auto* label = new QLabel();
    label->setObjectName(QLatin1String(name));
    label->setTextFormat(Qt::PlainText);
    return label;
}

// Puts a child in a fixed-width cell with zero margins and centres it there, so that each row's
// columns keep the same width whatever the child's size.
QWidget* centredCell(QWidget* child, int width) {
    auto* cell = new QWidget();
    cell->setFixedWidth(width);
    auto* row = new QHBoxLayout(cell);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(child, 0, Qt::AlignCenter);
    return cell;
}

}  // namespace

RoomItem::RoomItem(QWidget* parent) : ZovListViewItem(parent) {
    setFixedHeight(61);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    icon_ = new ImageWidget(QString());
    icon_->setObjectName(QStringLiteral("room-icon"));
    icon_->setFixedSize(24, 24);
    row->addWidget(centredCell(icon_, 54));

    auto* nameCell = new QWidget();
    auto* nameRow = new QHBoxLayout(nameCell);
    nameRow->setContentsMargins(0, 0, 0, 0);
    nameRow->setSpacing(8);
    badge_ = plainLabel("recent-join");
    badge_->setText(QStringLiteral("最近加入"));
    badge_->setFixedSize(60, 20);
    badge_->setAlignment(Qt::AlignCenter);
    name_ = plainLabel("room-name");
    nameRow->addWidget(badge_);
    nameRow->addWidget(name_, 1);
    // The name cell and the owner label share whatever width the fixed-width columns leave, in the
    // ratio 7 to 5.
    row->addWidget(nameCell, 7);

    owner_ = plainLabel("room-master");
    row->addWidget(owner_, 5);

    timeLeft_ = plainLabel("left-time");
    timeLeft_->setFixedWidth(100);
    timeLeft_->setAlignment(Qt::AlignCenter);
    row->addWidget(timeLeft_);

    members_ = plainLabel("member");
    members_->setFixedWidth(80);
    members_->setAlignment(Qt::AlignCenter);
    row->addWidget(members_);

    rule_ = new QPushButton(QStringLiteral("公告"));
    rule_->setObjectName(QStringLiteral("open-rule"));
    rule_->setCursor(Qt::PointingHandCursor);
    rule_->setAutoDefault(false);
    row->addWidget(centredCell(rule_, 100));
    connect(rule_, &QPushButton::clicked, this, &RoomItem::onOpenRule);

    enter_ = new QPushButton(QStringLiteral("进入"));
    enter_->setObjectName(QStringLiteral("enter-room"));
    // The button is checkable, but onEnter unchecks it at once, so it never stays pressed after a
    // click.
    enter_->setCheckable(true);
    enter_->setFixedSize(72, 30);
    enter_->setAutoDefault(false);
    row->addWidget(centredCell(enter_, 100));
    connect(enter_, &QPushButton::clicked, this, &RoomItem::onEnter);
}

void RoomItem::setData(const QMap<int, QVariant>& row) {
    // Without this, the new timer id would overwrite the old one, and the old room's timer would
    // keep firing with no row to own it.
    recycle();
    room = row.value(kRoomRole).toJsonObject();
    badge_->setVisible(row.value(kRecentRole).toBool());
    icon_->setIcon(team_rules::roomIconPath(room.value(QStringLiteral("vipOnly")).toInt(),
                                            room.value(QStringLiteral("type")).toInt()),
                   false);
    name_->setText(room.value(QStringLiteral("name")).toString());
    owner_->setText(room.value(QStringLiteral("nick")).toString());
    // A missing or unparseable string gives an invalid QDateTime, which shows 00:00:00 and starts
    // no timer.
    expireTime = QDateTime::fromString(room.value(QStringLiteral("expireTime")).toString(),
                                       QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    // Only an end still in the future starts the countdown; a room already past its end shows
    // zeros.
    if (expireTime.isValid() && QDateTime::currentDateTime() < expireTime) {
        showTimeLeft();
        timerId = startTimer(1000, Qt::CoarseTimer);
    } else {
        timeLeft_->setText(QStringLiteral("00:00:00"));
    }
    members_->setText(QStringLiteral("%1/%2")
                          .arg(room.value(QStringLiteral("joinedUserCount")).toInt())
                          .arg(room.value(QStringLiteral("userLimit")).toInt()));
}

void RoomItem::recycle() {
    // A timerId of 0 means no timer is running; resetting it here makes a second recycle call do
    // nothing.
    if (timerId > 0) {
        killTimer(timerId);
        timerId = 0;
    }
}

void RoomItem::showTimeLeft() {
    // The timer keeps running past the end, so the seconds can turn negative and are passed to
    // timeLeftText as they are.
    const qint64 seconds =
        expireTime.isValid() ? QDateTime::currentDateTime().secsTo(expireTime) : 0;
    timeLeft_->setText(team_rules::timeLeftText(seconds));
}

void RoomItem::timerEvent(QTimerEvent* event) {
    // Timers this row did not start go on to the base class.
    if (event->timerId() == timerId) {
        showTimeLeft();
        return;
    }
    ZovListViewItem::timerEvent(event);
}

void RoomItem::onEnter() {
    enter_->setChecked(false);
    // A members-only room, with a user whose vipId is 0, gets the membership page and no join
    // request.
    if (room.value(QStringLiteral("vipOnly")).toInt() == 1 &&
        Setting::instance()->user.vipId == 0) {
        TeamDialog dialog(nullptr);
        dialog.execAsVipOnly();
        return;
    }
    // What the reply needs is taken now: the list may give this row to
    // another room before the reply arrives.
    const QJsonObject entered = room;
    const QDateTime enteredEnd = expireTime;
    QString password;
    // Only type 2 rooms ask for a password; cancelling sends nothing, and every other type sends
    // an empty password.
    if (entered.value(QStringLiteral("type")).toInt() == 2) {
        TeamDialog dialog(nullptr);
        if (!dialog.execAsRoomPassword(&password)) {
            return;
        }
    }
    ZovNetCallBack cb;
    // The callback captures only the copies and not the row, so the reply is handled the same way
    // even if the row has since shown another room.
    cb.callback = [entered, enteredEnd](bool ok, const QJsonObject& reply) {
        QString refusal;
        if (!room_entry::enterJoined(entered, enteredEnd, ok, reply, &refusal)) {
            ZovMessageBox box(refusal, QStringLiteral("合画"), false);
            box.exec();
        }
    };
    // The id is read as a double and cut to int, so a missing id sends 0.
    ZovApi::instanceFor(this)->joinRoom(int(entered.value(QStringLiteral("id")).toDouble(0)),
                                        password, EngineRuntime::instance()->paintVersion(), cb);
}

void RoomItem::onOpenRule() {
    // Shows the notice of whatever room the row holds at the moment of the click.
    TeamDialog dialog(nullptr);
    dialog.execAsRoomNotice(room.value(QStringLiteral("desc")).toString());
}
