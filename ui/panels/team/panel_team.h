#pragma once

#include <QBasicTimer>
#include <QJsonObject>
#include <QPointer>

#include "ui/panels/panel.h"

class CustomMenu;
class CustomWidget;
class QLabel;
class QPushButton;
class QVBoxLayout;
class UITeamPlaces;

// The room panel beside the canvas while a room is open: the owner's notice,
// the room's remaining time, the room chat and the member list, and the room
// menu (leave; for the owner also extend the time and close the room). When
// the time runs out it offers to keep the painting as a private draft and
// leaves the room.
class PanelTeam : public Panel {
    Q_OBJECT
public:
    explicit PanelTeam(QWidget* parent = nullptr);

    // The room chat takes the place kept for it (the panel owns it from then on).
    void setChatWidget(QWidget* chat);
    QWidget* chatWidget() const { return chat_; }

    QPushButton* leftTimeButton() const { return leftTime_; }
    QLabel* noticeLabel() const { return notice_; }
    CustomWidget* infoWidget() const { return info_; }
    QPushButton* expandButton() const { return expand_; }
    QPushButton* menuButton() const { return menuBtn_; }
    UITeamPlaces* places() const { return places_; }

    // The reply of the extension request (ok, reply object).
    void onExtendReply(bool ok, const QJsonObject& reply);

public Q_SLOTS:
    void onExtendTime();
    void rebuildMenu();
    void toggleNotice();
    void confirmOwnerExit();
    void confirmCloseRoom();
    void confirmMemberExit();

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    void buildHead();
    void buildRoomInfo();
    CustomMenu* buildRoomMenu();
    void markLastMinutes(qint64 seconds);

    QVBoxLayout* layout_ = nullptr;
    QPushButton* menuBtn_ = nullptr;
    CustomWidget* info_ = nullptr;
    QPushButton* leftTime_ = nullptr;
    QLabel* notice_ = nullptr;
    QPushButton* expand_ = nullptr;
    QPointer<QWidget> chat_;
    UITeamPlaces* places_ = nullptr;
    QBasicTimer timer_;
};
