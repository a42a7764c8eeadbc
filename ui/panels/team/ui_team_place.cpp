/*
 * Builds one member-list row: the left button shows the floor number with an eye icon and shows or
 * hides that floor's layers through TeamRoomLink, and the right cell holds the owner mark, the
 * offline mark, the nick and the brush. refresh recomputes every part's look from member_,
 * checked_, visible_ and the shared team state, and each state change calls it. Pressing the right
 * cell checks the row and emits checked. Unchecking the other rows is left to the list.
 */
#include "ui/panels/team/ui_team_place.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

#include "foundation/setting.h"
#include "ui/kit/image_widget.h"
#include "ui/panels/team/team_room_link.h"

namespace {

// The looks of the row's parts for its selected state.
const QString kFont =
    QStringLiteral("font-family:\"SimSun\",\"WenQuanYi Zen Hei\";font-size:12px;");

// Blue with white text when selected, grey with dark text otherwise.
QString buttonSheet(bool selected) {
    return QStringLiteral(
               "QPushButton{border:none;border-top-left-radius:4px;border-bottom-left-radius:4px;"
               "background:%1;color:%2;%3}")
        .arg(selected ? QStringLiteral("#297CFF") : QStringLiteral("#DEDEE0"),
             selected ? QStringLiteral("#FFFFFF") : QStringLiteral("#333333"), kFont);
}

// kFont fills %4 in three rules. refresh moves the nick between the nick and nick-gray selectors.
QString cellSheet(bool selected) {
    return QStringLiteral(
               "CustomWidget#right-wg{border:none;border-top-right-radius:4px;"
               "border-bottom-right-radius:4px;background:%1;}"
               "QPushButton#master{border:none;border-radius:2px;color:#FEFEFE;"
               "background:#222222;%4}"
               "QLabel#nick{color:%2;%4}QLabel#nick-gray{color:%3;%4}")
        .arg(selected ? QStringLiteral("#297CFF") : QStringLiteral("#DEDEE0"),
             selected ? QStringLiteral("#FFFFFF") : QStringLiteral("#333333"),
             selected ? QStringLiteral("#FFFFFF") : QStringLiteral("#888888"), kFont);
}

int ownId() {
    return Setting::instance()->user.id;
}

}  // namespace

UITeamPlace::UITeamPlace(EngineWork* work, int floor, QWidget* parent)
    : CustomWidget(parent), work_(work), floor_(floor) {
    setFixedHeight(36);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    visibleBtn_ = new QPushButton(QString::number(floor), this);
    visibleBtn_->setObjectName(QStringLiteral("visible-btn"));
    visibleBtn_->setFixedSize(45, 36);
    visibleBtn_->setFocusPolicy(Qt::NoFocus);
    connect(visibleBtn_, &QPushButton::clicked, this, &UITeamPlace::onVisibleClicked);
    row->addWidget(visibleBtn_);
    row->addSpacing(1);

    right_ = new CustomWidget(this);
    right_->setObjectName(QStringLiteral("right-wg"));
    auto* cell = new QHBoxLayout(right_);
    cell->setContentsMargins(12, 0, 12, 0);
    cell->setSpacing(0);
    offline_ = new ImageWidget(QStringLiteral(":/rc/svgs/diaoxian.svg"), right_);
    offline_->setFixedSize(18, 18);
    offline_->hide();
    cell->addWidget(offline_);
    master_ = new QPushButton(QStringLiteral("房主"), right_);
    master_->setObjectName(QStringLiteral("master"));
    master_->setFixedSize(30, 16);
    master_->setFocusPolicy(Qt::NoFocus);
    // Clicks on the owner mark pass through to the cell under it, which selects the row.
    master_->setAttribute(Qt::WA_TransparentForMouseEvents);
    master_->hide();
    cell->addWidget(master_);
    cell->addSpacing(5);
    nick_ = new QLabel(right_);
    nick_->setObjectName(QStringLiteral("nick-gray"));
    // A nick is a peer's text: shown as it is, never as markup.
    nick_->setTextFormat(Qt::PlainText);
    cell->addWidget(nick_, 1);
    brush_ = new ImageWidget(QStringLiteral(":/rc/svgs/huabi.svg"), right_);
    brush_->setFixedSize(18, 18);
    brush_->hide();
    cell->addWidget(brush_);
    connect(right_, &CustomWidget::mousePressed, this, &UITeamPlace::onRightClicked);
    row->addWidget(right_, 1);

    setFocusPolicy(Qt::ClickFocus);
    // With no member yet, the row shows no owner or offline mark, a grey empty nick and no brush.
    refresh();
}

void UITeamPlace::setMember(const RoomMember& member) {
    member_ = member;
    // A memberId below 1 is an empty seat.
    nick_->setText(member.memberId < 1 ? QStringLiteral("空位置") : member.nick);
    const TeamRoomLink& link = TeamRoomLink::instance();
    // The canvas is the source of truth. Without floorVisible the row keeps its own flag and
    // nothing changes.
    const bool onCanvas = link.floorVisible ? link.floorVisible(work_, member.layerId) : visible_;
    if (onCanvas != visible_) {
        // This writes the same value back through setFloorVisible, for the member's layerId.
        setLayersVisible(onCanvas);
    }
    refresh();
}

void UITeamPlace::setChecked(bool checked) {
    checked_ = checked;
    refresh();
    // Unchecking never emits, so the list's handler runs only for the row that was picked.
    if (checked) {
        Q_EMIT this->checked(this);
    }
}

void UITeamPlace::setCheckedIfChanged(bool checked) {
    if (checked != checked_) {
        setChecked(checked);
    }
}

void UITeamPlace::setLayersVisible(bool visible) {
    visible_ = visible;
    const TeamRoomLink& link = TeamRoomLink::instance();
    // Without a member only the flag changes. With a member the layers are addressed by
    // member_->layerId, not by floor_.
    if (member_ && link.setFloorVisible) {
        link.setFloorVisible(work_, member_->layerId, visible);
    }
}

void UITeamPlace::setLayersVisibleIfChanged(bool visible) {
    if (visible != visible_) {
        setLayersVisible(visible);
    }
}

void UITeamPlace::refresh() {
    const setting::Team& team = Setting::instance()->team;
    // A checked row uses the white icon variants: visible and checked gives xianshi#ffffff.svg,
    // unchecked gives xianshi.svg.
    const QString white = checked_ ? QStringLiteral("#ffffff") : QString();
    visibleIcon_ =
        QStringLiteral(":/rc/svgs/%1%2.svg")
            .arg(visible_ ? QStringLiteral("xianshi") : QStringLiteral("yincang"), white);
    visibleBtn_->setIcon(QIcon(visibleIcon_));

    bool offline = false;
    if (member_) {
        master_->setVisible(member_->memberId == team.currOwnerId);
        // Empty seats never show as offline.
        offline = member_->memberId >= 1 && member_->tcpStatus == RoomMember::kOffline;
        offline_->setIcon(QStringLiteral(":/rc/svgs/diaoxian%1.svg").arg(white), false);
        offline_->setVisible(offline);
    } else {
        master_->hide();
        offline_->hide();
    }
    // Only a real member who is online gets the dark nick.
    const bool painter = member_ && member_->memberId > 0 && !offline;
    const QString nickName = painter ? QStringLiteral("nick") : QStringLiteral("nick-gray");
    if (nick_->objectName() != nickName) {
        nick_->setObjectName(nickName);
        // A changed object name only takes effect after the style is polished again.
        nick_->style()->unpolish(nick_);
        nick_->style()->polish(nick_);
    }

    // The brush marks the floor the user paints on: the controlled one, or
    // the own while controlling none; nowhere while someone controls the own.
    bool brush = false;
    // Example: with controlPlace 3, only the row whose layerId is 3 shows the brush. With
    // controlPlace -1, the row whose memberId is the user's id shows it. While controlFlag is set,
    // no row shows it, and a user id of 0 never matches.
    if (!team.controlFlag && member_) {
        brush = team.controlPlace >= 0 ? member_->layerId == team.controlPlace
                                       : member_->memberId == ownId() && ownId() != 0;
    }
    brushIconPath_ = brush ? QStringLiteral(":/rc/svgs/huabi%1.svg").arg(white) : QString();
    if (brush) {
        brush_->setIcon(brushIconPath_, false);
    }
    brush_->setVisible(brush);
    // Set on the parts themselves: a changed sheet on the row alone was not
    // taken up by the parts already polished.
    setStyleSheet(
        QStringLiteral("UITeamPlace{border:none;border-top:1px solid #CACACC;"
                       "border-radius:4px;background:transparent;}"));
    visibleBtn_->setStyleSheet(buttonSheet(checked_));
    right_->setStyleSheet(cellSheet(checked_));
    // The nick carries the cell's rules, so its nick and nick-gray selectors apply to the label
    // itself.
    nick_->setStyleSheet(right_->styleSheet());
    right_->style()->unpolish(right_);
    right_->style()->polish(right_);
    right_->update();
}

void UITeamPlace::onVisibleClicked() {
    setFocus(Qt::MouseFocusReason);
    // Showing or hiding the layers does not select the row.
    setLayersVisible(!visible_);
    refresh();
}

void UITeamPlace::onRightClicked() {
    setFocus(Qt::MouseFocusReason);
    // Clicking a row that is already checked does nothing, so a row never unchecks itself.
    if (!checked_) {
        setChecked(true);
    }
}
