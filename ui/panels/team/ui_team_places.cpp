/*
 * Builds the member list under the room panel: a head with the occupied count, rows created once
 * on the first room info, and a bottom bar whose buttons depend on being the owner. The list
 * listens to the current work's TandemHelper over queued connections. Room info updates the owner,
 * the end time, the rows and the count, and control notices update the shared controlPlace and
 * controlFlag and refresh every row. Control, kick and transfer requests go through ZovApi with
 * empty callbacks, so the rows change only when later room messages arrive.
 */
#include "ui/panels/team/ui_team_places.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "foundation/setting.h"
#include "online/zov_api.h"
#include "team/tandem_helper.h"
#include "ui/dialogs/work_host.h"
#include "ui/kit/image_widget.h"
#include "ui/kit/zov_message_box.h"
#include "ui/panels/layers/panel_team_layer_impl.h"
#include "ui/panels/team/team_panel_rules.h"
#include "ui/panels/team/team_room_link.h"
#include "ui/panels/team/ui_team_place.h"

namespace rules = team_panel_rules;

namespace {

setting::Team& team() {
    return Setting::instance()->team;
}

int ownId() {
    return Setting::instance()->user.id;
}

bool isOwner() {
    return team().currOwnerId == ownId();
}

// Returns the exec result, where QDialog::Accepted is 1.
int boxResult(const QString& text, const QString& title, bool cancel) {
    ZovMessageBox box(text, title, cancel);
    return box.exec();
}

// The control questions when the room dialogs are not installed.
int askOrDefault(const std::function<int(const QString&)>& ask, const QString& plainText,
                 const QString& nick) {
    // An installed dialog gets the bare nick. The fallback box puts the nick into the text, and
    // its Accepted result of 1 means go on.
    if (ask) {
        return ask(nick);
    }
    return boxResult(plainText.arg(nick), QStringLiteral("控制"), true);
}

// Set while a server notice is open: a second one that arrives meanwhile is dropped.
bool serverNoticeOpen = false;

}  // namespace

UITeamPlaces::UITeamPlaces(QWidget* parent) : CustomWidget(parent) {
    // The team layer panel reads a row's painter through this.
    PanelTeamLayerImpl::setPlaceReader([](UITeamPlace* place, PanelTeamLayerImpl::Member* out) {
        if (!place->member()) {
            return false;
        }
        out->layerId = place->member()->layerId;
        out->memberId = place->member()->memberId;
        out->nick = place->member()->nick;
        return true;
    });

    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
    buildHead();

    // The work is fixed at construction, so later room messages stay tied to it.
    work_ = WorkHost::instance()->currentWork();
    const TeamRoomLink& link = TeamRoomLink::instance();
    helper_ = link.helperOf ? link.helperOf(work_) : nullptr;
    // Without a helper only the head is built: rows and the bottom bar appear only on room info.
    if (!helper_) {
        return;
    }
    // Queued: several receivers open modal boxes, whose nested loops would
    // otherwise dispatch room messages inside the emission. One connection
    // type for all keeps the room's order (a granted control, then its list).
    const auto q = Qt::QueuedConnection;
    connect(helper_, &TandemHelper::updateRoomInfo, this, &UITeamPlaces::onWsUpdateRoomInfo, q);
    connect(helper_, &TandemHelper::youAreKicked, this, &UITeamPlaces::onWsYouAreKicked, q);
    connect(helper_, &TandemHelper::youAreKickedOff, this, &UITeamPlaces::onWsYouAreKickedOff, q);
    connect(helper_, &TandemHelper::showRequestControlApplyDialog, this,
            &UITeamPlaces::onWsShowRequestControlApplyDialog, q);
    connect(helper_, &TandemHelper::showApplyControlRet, this,
            &UITeamPlaces::onWsShowApplyControlRet, q);
    connect(helper_, &TandemHelper::recieveMsgFromServer, this,
            &UITeamPlaces::onWsRecieveMsgFromServer, q);
    connect(helper_, &TandemHelper::checkShowControlView, this,
            &UITeamPlaces::onWsCheckShowControlView, q);
    connect(helper_, &TandemHelper::setRoomLeftTimerTicker, this,
            &UITeamPlaces::onSetRoomLeftTimerTicker, q);
}

void UITeamPlaces::buildHead() {
    auto* head = new CustomWidget(this);
    auto* row = new QHBoxLayout(head);
    row->setContentsMargins(10, 0, 10, 0);
    row->setSpacing(0);
    auto* title = new QLabel(QStringLiteral("房间成员"), head);
    title->setObjectName(QStringLiteral("panel-title"));
    row->addWidget(title);
    // The fixed spacer gives the head its 38-pixel height.
    row->addSpacerItem(new QSpacerItem(0, 38, QSizePolicy::Fixed, QSizePolicy::Fixed));
    row->addStretch();
    auto* icon = new ImageWidget(QStringLiteral(":/rc/svgs/rentou.svg"), head);
    icon->setFixedSize(18, 18);
    row->addWidget(icon);
    count_ = new QLabel(QStringLiteral("0/0"), head);
    count_->setObjectName(QStringLiteral("lb-12-4-2"));
    row->addWidget(count_);
    layout_->addWidget(head);
}

QWidget* UITeamPlaces::buildBottomBar() {
    auto* bar = new CustomWidget(this);
    bar->setObjectName(QStringLiteral("bottom"));
    bar->setFixedHeight(35);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(10, 0, 10, 0);
    row->setSpacing(0);
    const auto button = [bar, row](const QString& text, const char* name, QSize size) {
        auto* b = new QPushButton(text, bar);
        b->setObjectName(QLatin1String(name));
        if (size.isValid()) {
            b->setFixedSize(size);
        }
        row->addWidget(b);
        return b;
    };
    // Buttons that do not exist for the current role stay null, and every handler checks for that.
    control_ = remove_ = transfer_ = tipOff_ = exit_ = nullptr;
    if (isOwner()) {
        control_ = button(rules::controlText(team().controlPlace), "btn-normal", QSize(72, 24));
        connect(control_, &QPushButton::clicked, this, &UITeamPlaces::onControlClicked);
        row->addStretch();
        remove_ = button(QStringLiteral("移出"), "btn-normal", QSize(46, 24));
        connect(remove_, &QPushButton::clicked, this, &UITeamPlaces::onRemoveClicked);
        row->addStretch();
        transfer_ = button(QStringLiteral("转让"), "btn-normal", QSize(46, 24));
        connect(transfer_, &QPushButton::clicked, this, &UITeamPlaces::onChangeMaster);
        row->addStretch();
        // The owner's report button has no fixed size, while the member's is 46 by 24.
        tipOff_ = button(QStringLiteral("举报"), "tip-off", QSize());
    } else {
        exit_ = button(QStringLiteral("退出房间"), "btn-normal", QSize(90, 24));
        connect(exit_, &QPushButton::clicked, this, &UITeamPlaces::onExitRoomClicked);
        row->addStretch();
        tipOff_ = button(QStringLiteral("举报"), "tip-off", QSize(46, 24));
    }
    connect(tipOff_, &QPushButton::clicked, this, &UITeamPlaces::onTipOff);
    return bar;
}

UITeamPlace* UITeamPlaces::selectedPlace() const {
    // selected_ is -1 until a row is checked, so this returns null until then.
    return selected_ >= 0 && selected_ < places_.size() ? places_.at(selected_) : nullptr;
}

void UITeamPlaces::setControlText() {
    if (control_) {
        control_->setText(rules::controlText(team().controlPlace));
    }
}

void UITeamPlaces::onControlClicked() {
    const int controlFloor = team().controlPlace;
    // When the user controls no floor, the button applies for the selected row. Otherwise it
    // releases the controlled floor.
    if (controlFloor < 0) {
        UITeamPlace* place = selectedPlace();
        if (!place) {
            return;
        }
        const RoomMember member = place->member().value_or(RoomMember{});
        // Example: an empty third row, with selected_ 2, is named 3楼.
        const QString name = rules::floorName(member.memberId, member.nick, selected_ + 1);
        // An empty row without a record still names its floor.
        const int floor = place->member() ? member.layerId : place->floor();
        QPointer<UITeamPlaces> self(this);
        if (askOrDefault(TeamRoomLink::instance().askApplyControl,
                         QStringLiteral("申请控制 %1 的画板？"), name) == 1 &&
            self) {
            // The grant or refusal arrives later as showApplyControlRet. Nothing changes here.
            ZovApi::instanceFor(this)->applyControl(team().roomId, floor, ZovNetCallBack{});
        }
        return;
    }
    // controlPlace is 1-based against the rows: floor 3 reads places_[2]. A value outside the rows
    // does nothing.
    if (controlFloor - 1 < 0 || controlFloor - 1 >= places_.size()) {
        return;
    }
    const RoomMember member = places_.at(controlFloor - 1)->member().value_or(RoomMember{});
    const QString name = rules::floorName(member.memberId, member.nick, controlFloor);
    QPointer<UITeamPlaces> self(this);
    if (askOrDefault(TeamRoomLink::instance().askReleaseControl,
                     QStringLiteral("停止控制 %1 的画板？"), name) == 1 &&
        self) {
        ZovApi::instanceFor(this)->releaseControl(team().roomId, controlFloor, ZovNetCallBack{});
    }
}

// Returns null, with no box, for no selection or the user's own row. An empty seat shows emptyText
// first. The pointer points into the row's member and lasts only as long as that row does.
const RoomMember* UITeamPlaces::memberToActOn(const QString& emptyText) {
    UITeamPlace* place = selectedPlace();
    if (!place) {
        return nullptr;
    }
    const std::optional<RoomMember>& member = place->member();
    if (member && member->memberId == ownId()) {
        return nullptr;
    }
    if (!member || member->memberId < 1) {
        boxResult(emptyText, QStringLiteral("合画"), false);
        return nullptr;
    }
    return &*member;
}

void UITeamPlaces::onRemoveClicked() {
    const RoomMember* member = memberToActOn(QStringLiteral("此楼没有成员，无法踢出！"));
    if (!member) {
        return;
    }
    // The id is copied before the modal box, because room info handled in its loop can replace the
    // row's member.
    const int memberId = member->memberId;
    QPointer<UITeamPlaces> self(this);
    if (boxResult(QStringLiteral("确定要将“%1”踢出房间吗？").arg(member->nick),
                  QStringLiteral("提示"), false) == QDialog::Accepted &&
        self) {
        ZovApi::instanceFor(this)->kickRoomUser(team().roomId, memberId, ZovNetCallBack{});
    }
}

void UITeamPlaces::onChangeMaster() {
    const RoomMember* member = memberToActOn(QStringLiteral("此楼没有成员，无法转让！"));
    if (!member) {
        return;
    }
    const int memberId = member->memberId;
    QPointer<UITeamPlaces> self(this);
    if (boxResult(QStringLiteral("确定要把房主转让给“%1”吗？").arg(member->nick),
                  QStringLiteral("提示"), false) == QDialog::Accepted &&
        self) {
        ZovApi::instanceFor(this)->changeRoomOwner(team().roomId, memberId, ZovNetCallBack{});
    }
}

void UITeamPlaces::onExitRoomClicked() {
    const QString text =
        isOwner() ? QStringLiteral("您是房主，确定要退出房间吗？超过10分钟无人的房间将被回收。")
                  : QStringLiteral(
                        "确定要退出房间吗？本房间位置仍会为您保留10分钟，除非房主将您移出房间。");
    // A yes leaves with the argument false, for owner and member alike.
    if (boxResult(text, QStringLiteral("合画"), true) == QDialog::Accepted) {
        team().requestExitRoom(false);
    }
}

void UITeamPlaces::onOnePlaceChecked(UITeamPlace* place) {
    // Only one row stays checked. The others are unchecked without emitting.
    for (UITeamPlace* other : places_) {
        if (other != place && other->isChecked()) {
            other->setChecked(false);
        }
    }
    selected_ = places_.indexOf(place);
    const bool isMe = place->member() && place->member()->memberId == ownId();
    if (isOwner()) {
        // Control and kick are enabled when a floor is already controlled, for the release, or
        // when the row is someone else's. An owner on their own row with no control gets control,
        // kick and transfer all disabled.
        const bool controlOrRemove = team().controlPlace >= 0 || !isMe;
        if (control_) {
            control_->setEnabled(controlOrRemove);
        }
        if (remove_) {
            remove_->setEnabled(controlOrRemove);
        }
        if (transfer_) {
            transfer_->setEnabled(!isMe);
        }
    }
    if (tipOff_) {
        tipOff_->setEnabled(!isMe);
    }
    // The row is passed out through the shared team state for the layer panel.
    Q_EMIT team().showLayers(place);
}

void UITeamPlaces::onTipOff() {
    UITeamPlace* place = selectedPlace();
    const TeamRoomLink& link = TeamRoomLink::instance();
    if (!place || !link.tipOff) {
        return;
    }
    // An empty row reports the default member's id and nick.
    const RoomMember member = place->member().value_or(RoomMember{});
    link.tipOff(team().roomId, member.memberId, member.nick);
}

void UITeamPlaces::onWsUpdateRoomInfo(QSharedPointer<RoomInitData> roomInfo) {
    if (!roomInfo || !roomInfo->room) {
        return;
    }
    const RoomDetail& room = *roomInfo->room;
    setting::Team& t = team();
    if (room.currOwnerId != t.currOwnerId) {
        t.currOwnerId = room.currOwnerId;
        // masterChanged makes the room panel rebuild its menu. The bar is rebuilt so the buttons
        // match the new role.
        Q_EMIT t.masterChanged();
        if (bottom_) {
            QWidget* fresh = buildBottomBar();
            layout_->replaceWidget(bottom_, fresh);
            delete bottom_;
            bottom_ = fresh;
        }
    }
    // Every room info sets the end again. With a known arrival second, the end is that second plus
    // lastSecond, whatever the time is now.
    t.expireTime = rules::endTime(QDateTime::currentDateTime(), arrivalSeconds_, room.lastSecond);

    // The rows are built once. Their count is min(userLimit, kMaxFloors), and later changes to
    // userLimit add no rows.
    const bool first = !rows_;
    if (first) {
        rows_ = new QVBoxLayout();
        rows_->setContentsMargins(10, 0, 10, 8);
        rows_->setSpacing(2);
        const int floors = qMin(room.userLimit, kMaxFloors);
        for (int floor = 1; floor <= floors; ++floor) {
            auto* place = new UITeamPlace(work_, floor, this);
            rows_->addWidget(place);
            places_.append(place);
            connect(place, &UITeamPlace::checked, this, &UITeamPlaces::onOnePlaceChecked);
        }
        layout_->addLayout(rows_);
        bottom_ = buildBottomBar();
        layout_->addWidget(bottom_);
    }

    int occupied = 0;
    // Members are matched to rows by list position, not by layerId. Members beyond the rows are
    // skipped, and rows beyond the list keep their previous member.
    for (int i = 0; i < roomInfo->members.size() && i < places_.size(); ++i) {
        const RoomMember& member = roomInfo->members.at(i);
        places_.at(i)->setMember(member);
        if (member.memberId == ownId()) {
            t.myPlace = member.layerId;
        }
    }
    // Every member with a positive id is counted, even one without a row: 3 real members among 6
    // entries reads 3/6.
    for (const RoomMember& member : roomInfo->members) {
        if (member.memberId > 0) {
            ++occupied;
        }
    }
    count_->setText(rules::countText(occupied, roomInfo->members.size()));
    t.occupiedPlaces = occupied;

    // On the first info the control state is worked out, controlChanged fires even if nothing
    // changed, and the controlled row, or else the user's own row, is checked, which runs
    // onOnePlaceChecked.
    if (first) {
        onWsCheckShowControlView(roomInfo);
        Q_EMIT t.controlChanged();
        for (UITeamPlace* place : places_) {
            const auto& m = place->member();
            const bool pick = t.controlPlace < 0 ? m && m->memberId == ownId()
                                                 : m && m->layerId == t.controlPlace;
            if (pick) {
                place->setCheckedIfChanged(true);
                break;
            }
        }
    }
}

void UITeamPlaces::onWsYouAreKicked() {
    // kicked is set before the modal boxes, so it is already set while they are open.
    team().kicked = true;
    boxResult(QStringLiteral("您已被房主移出了房间"), QStringLiteral("合画"), false);
    // The draft is offered before the exit is requested.
    offerPrivateDraft();
    team().requestExitRoom(false);
}

void UITeamPlaces::onWsYouAreKickedOff() {
    team().kicked = true;
    boxResult(QStringLiteral("您的账号在其他设备进入合画"), QStringLiteral("合画"), false);
    offerPrivateDraft();
    team().requestExitRoom(false);
}

// The room's work closes with the room and the painter cannot come back to
// it: as on every other way out of a room, the painting may be kept first.
void UITeamPlaces::offerPrivateDraft() {
    // When no save is installed, no question is asked.
    const auto& save = TeamRoomLink::instance().saveAsPrivateDraft;
    if (save && boxResult(QStringLiteral("即将退出合画房间，是否保存为私人草稿？"),
                          QStringLiteral("合画"), true) == QDialog::Accepted) {
        save();
    }
}

void UITeamPlaces::onWsShowRequestControlApplyDialog(
    QSharedPointer<ReqControlNotice> reqControlNotice) {
    if (!reqControlNotice) {
        return;
    }
    // A notice without a user asks with an empty nick.
    const QString nick = reqControlNotice->user ? reqControlNotice->user->nick : QString();
    const int roomId = reqControlNotice->roomId;
    const int applyId = reqControlNotice->applyId;
    QPointer<UITeamPlaces> self(this);
    // Only an answer of 1 grants. Any other answer sends a refusal.
    const bool agree = askOrDefault(TeamRoomLink::instance().askControlRequest,
                                    QStringLiteral("%1 申请控制你的画板"), nick) == 1;
    // The answer is sent only if the list outlived the question.
    if (!self) {
        return;
    }
    ZovApi::instanceFor(this)->dealControl(roomId, applyId, agree, ZovNetCallBack{});
}

void UITeamPlaces::onWsShowApplyControlRet(QSharedPointer<ControlRet> controlRet, bool isAgree,
                                           bool imController) {
    // Only the applicant acts on the result. Others ignore it.
    if (!controlRet || !imController) {
        return;
    }
    setting::Team& t = team();
    if (isAgree) {
        // A grant for the floor already controlled is ignored.
        if (controlRet->layerId == t.controlPlace) {
            return;
        }
        t.controlPlace = controlRet->layerId;
        for (UITeamPlace* place : places_) {
            if (place->member() && place->member()->layerId == t.controlPlace) {
                // Checking the row emits checked, which moves the selection and enables the
                // release.
                place->setCheckedIfChanged(true);
                place->setLayersVisibleIfChanged(true);
            }
        }
        // Every row is refreshed because the brush moves to the newly controlled floor.
        for (UITeamPlace* place : places_) {
            place->refresh();
        }
        setControlText();
        Q_EMIT t.controlChanged();
        return;
    }
    const QString nick = controlRet->answerUser ? controlRet->answerUser->nick : QString();
    boxResult(QStringLiteral("%1 拒绝了您的控制申请").arg(nick), QStringLiteral("合画"), false);
}

void UITeamPlaces::onWsRecieveMsgFromServer(QString msg) {
    // Signals are queued, so a second notice can arrive inside the box's nested loop. It is
    // dropped rather than stacked.
    if (serverNoticeOpen) {
        return;
    }
    serverNoticeOpen = true;
    boxResult(msg, QStringLiteral("合画"), false);
    serverNoticeOpen = false;
}

void UITeamPlaces::onWsCheckShowControlView(QSharedPointer<RoomInitData> roomInfo) {
    if (!roomInfo) {
        return;
    }
    bool controlled = false;
    int floor = -1;
    const int me = ownId();
    // The user is controlled when any entry targets them. floor takes the layer of an entry the
    // user holds, and the last match wins. With no entries the result is uncontrolled and -1.
    for (const LayerControl& c : roomInfo->controls) {
        if (c.targetUser && c.targetUser->id == me) {
            controlled = true;
        }
        if (c.user && c.user->id == me) {
            floor = c.layerId;
        }
    }
    setting::Team& t = team();
    // controlChanged fires only when either value changed. The rows are refreshed every time.
    if (controlled != t.controlFlag || floor != t.controlPlace) {
        t.controlFlag = controlled;
        t.controlPlace = floor;
        Q_EMIT t.controlChanged();
    }
    for (UITeamPlace* place : places_) {
        place->refresh();
    }
    if (isOwner()) {
        setControlText();
    }
}

void UITeamPlaces::onSetRoomLeftTimerTicker(qlonglong initMillSec) {
    // Milliseconds are truncated to whole seconds, so 1500 gives 1. The value is used only by the
    // next room info, not applied now.
    arrivalSeconds_ = initMillSec / 1000;
}
