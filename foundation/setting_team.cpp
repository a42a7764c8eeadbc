/*
 * Keeps the team-room state of one run in public fields and switches between team and personal
 * mode, emitting the matching signal on each switch; serialize and deserialize store nothing.
 */
#include "foundation/setting_team.h"

namespace setting {

Team::Team(QObject* parent) : Base(parent) {}

QJsonObject Team::serialize() {
    return {};
}

void Team::deserialize(const QJsonObject&) {}

void Team::beginTeamMode() {
    if (inTeamMode) {
        return;
    }
    inTeamMode = true;
    myPlace = -1;
    controlPlace = -1;
    occupiedPlaces = 0;
    controlFlag = false;
    kicked = false;
    timeUp = false;
    leaving = false;
    Q_EMIT enterTeamMode();
}

void Team::endTeamMode() {
    // There is no guard here: each call emits enterPersonalMode, even outside team mode.
    inTeamMode = false;
    Q_EMIT enterPersonalMode();
    roomId = 0;
    wsUrl.clear();
    currOwnerId = 0;
    groupId.clear();
    desc.clear();
    occupiedPlaces = 0;
    myPlace = -1;
    controlPlace = -1;
    controlFlag = false;
    kicked = false;
    timeUp = false;
    leaving = false;
}

void Team::requestExitRoom(bool masterClose) {
    Q_EMIT prepareExitRoom(masterClose);
}

}  // namespace setting
