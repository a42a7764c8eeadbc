#pragma once

#include <QApplication>
#include <QJsonDocument>
#include <QLabel>
#include <QStringList>
#include <memory>

#include "foundation/setting.h"
#include "team/fake_tandem_canvas.h"
#include "team/tandem_helper.h"
#include "team/web_socket_data_entity.h"
#include "ui/dialogs/work_host.h"
#include "ui/kit/modal_answerer.h"
#include "ui/panels/team/team_room_link.h"

// A room as the panel meets it in the program: the current work's room
// protocol object (over a canvas that keeps the room state), fed with the
// frames the room server sends.
namespace team_room_fixture {

constexpr int kOwnId = 7;

// Stands for the open room work; the panel only hands it back to the link.
inline EngineWork* roomWork() {
    return reinterpret_cast<EngineWork*>(quintptr(0x5000));
}

class RoomHost : public WorkHost {
public:
    EngineWork* currentWork() override { return roomWork(); }
    EngineWork* newWork(const QString&, int, int, int) override { return nullptr; }
};

// JSON written with single quotes, for readable tables.
inline QJsonObject json(const QString& text) {
    QString t = text;
    return QJsonDocument::fromJson(t.replace('\'', '"').toUtf8()).object();
}

inline QByteArray frame(const QString& action, const QString& data,
                        const QString& msg = QString()) {
    WebSocketDataEntity entity;
    entity.action = action;
    entity.msgType = QStringLiteral("notice");
    entity.data = json(data);
    entity.msg = msg;
    return WebSocketDataEntity::encode(entity);
}

// A member entry: floor, user (0: empty), nick, offline.
inline QString member(int floor, int user, const QString& nick, bool offline = false) {
    return QStringLiteral("{'layerId':%1,'memberId':%2,'nick':'%3','tcpStatus':%4}")
        .arg(floor)
        .arg(user)
        .arg(nick)
        .arg(offline ? 2 : 1);
}

inline QString initData(int owner, int userLimit, int lastSecond, const QStringList& members,
                        const QString& controls = QStringLiteral("[]")) {
    return QStringLiteral(
               "{'room':{'id':100,'currOwnerId':%1,'userLimit':%2,'lastSecond':%3},"
               "'members':[%4],'controls':%5}")
        .arg(owner)
        .arg(userLimit)
        .arg(lastSecond)
        .arg(members.join(','), controls);
}

struct Room {
    Room() {
        helper = std::make_unique<TandemHelper>(&canvas);
        TandemHelper* h = helper.get();
        TeamRoomLink::instance().helperOf = [h](EngineWork* work) {
            return work == roomWork() ? h : nullptr;
        };
    }
    ~Room() {
        TeamRoomLink::instance().helperOf = nullptr;
        helper->setCanvas(nullptr);
    }
    void receive(const QByteArray& bytes) { helper->onReceive(bytes); }

    FakeTandemCanvas canvas;
    std::unique_ptr<TandemHelper> helper;
};

// The room state of setting::Team as a fresh room leaves it.
inline void resetTeam(int owner) {
    Setting::instance()->user.id = kOwnId;
    setting::Team& team = Setting::instance()->team;
    team.inTeamMode = true;
    team.roomId = 100;
    team.currOwnerId = owner;
    team.myPlace = -1;
    team.controlPlace = -1;
    team.controlFlag = false;
    team.kicked = false;
    team.timeUp = false;
    team.occupiedPlaces = 0;
    team.expireTime = QDateTime();
}

// Texts of every label of a modal widget, joined by '|'.
inline QString labelsOf(QWidget* w) {
    QStringList texts;
    for (QLabel* label : w->findChildren<QLabel*>()) {
        if (!label->text().isEmpty() && label->textFormat() == Qt::PlainText) {
            texts << label->text();
        }
    }
    return texts.join('|');
}

}  // namespace team_room_fixture
