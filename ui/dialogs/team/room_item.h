#pragma once

#include <QDateTime>
#include <QJsonObject>

#include "ui/kit/zov_list_view_item.h"

class ImageWidget;
class QLabel;
class QPushButton;

// One room of the lobby: icon, name, owner, a live countdown to the room's
// end, the member count, the owner's notice and the way in.
class RoomItem : public ZovListViewItem {
    Q_OBJECT
public:
    static constexpr int kRoomRole = 256;
    static constexpr int kRecentRole = 257;

    explicit RoomItem(QWidget* parent = nullptr);

    void setData(const QMap<int, QVariant>& row) override;
    void recycle() override;

    QJsonObject room;
    QDateTime expireTime;
    int timerId = 0;

public Q_SLOTS:
    void onEnter();
    void onOpenRule();

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    void showTimeLeft();

    ImageWidget* icon_ = nullptr;
    QLabel* badge_ = nullptr;
    QLabel* name_ = nullptr;
    QLabel* owner_ = nullptr;
    QLabel* timeLeft_ = nullptr;
    QLabel* members_ = nullptr;
    QPushButton* rule_ = nullptr;
    QPushButton* enter_ = nullptr;
};
