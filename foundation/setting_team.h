#pragma once

#include <QDateTime>
#include <QString>

#include "foundation/setting_base.h"

class UITeamPlace;

namespace setting {

// The team room of the current work. Room state lasts one run: nothing of it
// is saved, and every start is in personal mode.
class Team : public Base {
    Q_OBJECT
public:
    explicit Team(QObject* parent = nullptr);

    // Nothing to store: an empty object, and reading does nothing.
    QJsonObject serialize() override;
    void deserialize(const QJsonObject& obj) override;

    // Enters team mode (once) with fresh place and control state; the room
    // fields stay as the join handling set them. Emits enterTeamMode().
    void beginTeamMode();
    // Leaves team mode: emits enterPersonalMode() while the room fields still
    // hold the room, then resets them. expireTime keeps the last room's value.
    void endTeamMode();
    // Asks the work area to leave the room; changes nothing itself.
    void requestExitRoom(bool masterClose);

    bool inTeamMode = false;
    int roomId = 0;
    QString wsUrl;
    int currOwnerId = 0;
    QString groupId;
    QDateTime expireTime;
    QString desc;
    int occupiedPlaces = 0;
    int myPlace = -1;
    int controlPlace = -1;
    bool controlFlag = false;
    bool kicked = false;
    bool timeUp = false;
    // The painter asked to leave and the service's answer is awaited: the
    // room's socket may drop before it comes, and that drop is no outage.
    bool leaving = false;

Q_SIGNALS:
    void masterChanged();
    void enterTeamMode();
    void prepareExitRoom(bool masterClose);
    void enterPersonalMode();
    void showLayers(UITeamPlace* place);
    void controlChanged();
};

}  // namespace setting
