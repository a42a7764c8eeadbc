#pragma once

#include <QList>
#include <QPointer>
#include <QSharedPointer>

#include "team/room_records.h"
#include "ui/kit/custom_widget.h"

class EngineWork;
class QLabel;
class QPushButton;
class QVBoxLayout;
class TandemHelper;
class UITeamPlace;

// The room's member list: one row per floor, the count of painters, and the
// bottom bar of the user's role (the owner controls floors, removes members,
// passes the ownership; everyone reports, members leave). It follows the room
// protocol object of the current work and writes the room state the other
// panels read (owner, own and controlled floor, end time) into setting::Team.
class UITeamPlaces : public CustomWidget {
    Q_OBJECT
public:
    // Listens to the current work's room protocol object (TeamRoomLink).
    explicit UITeamPlaces(QWidget* parent = nullptr);

    const QList<UITeamPlace*>& places() const { return places_; }
    int selectedIndex() const { return selected_; }
    QLabel* countLabel() const { return count_; }
    QWidget* bottomBar() const { return bottom_; }
    // The bottom bar's buttons; null when the role has none of that kind.
    QPushButton* controlButton() const { return control_; }
    QPushButton* removeButton() const { return remove_; }
    QPushButton* transferButton() const { return transfer_; }
    QPushButton* tipOffButton() const { return tipOff_; }
    QPushButton* exitButton() const { return exit_; }
    qint64 arrivalSeconds() const { return arrivalSeconds_; }

    // At most this many floors get rows, whatever a room record says.
    static constexpr int kMaxFloors = 64;

public Q_SLOTS:
    void onControlClicked();
    void onRemoveClicked();
    void onExitRoomClicked();
    void onOnePlaceChecked(UITeamPlace* place);
    void onChangeMaster();
    void onTipOff();
    void onWsUpdateRoomInfo(QSharedPointer<RoomInitData> roomInfo);
    void onWsYouAreKicked();
    void onWsYouAreKickedOff();
    void onWsShowRequestControlApplyDialog(QSharedPointer<ReqControlNotice> reqControlNotice);
    void onWsShowApplyControlRet(QSharedPointer<ControlRet> controlRet, bool isAgree,
                                 bool imController);
    void onWsRecieveMsgFromServer(QString msg);
    void onWsCheckShowControlView(QSharedPointer<RoomInitData> roomInfo);
    void onSetRoomLeftTimerTicker(qlonglong initMillSec);

private:
    void buildHead();
    QWidget* buildBottomBar();
    UITeamPlace* selectedPlace() const;
    // The selected row's painter for removal or transfer, after the empty-floor
    // notice; null when there is nothing to do.
    const RoomMember* memberToActOn(const QString& emptyText);
    void setControlText();
    // Asks whether to keep the room's work as a private draft before a removed
    // painter leaves, and saves it when asked to.
    void offerPrivateDraft();

    EngineWork* work_ = nullptr;
    QPointer<TandemHelper> helper_;
    QVBoxLayout* layout_ = nullptr;
    QVBoxLayout* rows_ = nullptr;
    QList<UITeamPlace*> places_;
    int selected_ = -1;
    qint64 arrivalSeconds_ = 0;
    QLabel* count_ = nullptr;
    QWidget* bottom_ = nullptr;
    QPushButton* control_ = nullptr;
    QPushButton* remove_ = nullptr;
    QPushButton* transfer_ = nullptr;
    QPushButton* tipOff_ = nullptr;
    QPushButton* exit_ = nullptr;
};
