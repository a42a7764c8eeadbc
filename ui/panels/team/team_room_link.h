#pragma once

#include <QString>
#include <functional>

class EngineWork;
class TandemHelper;

// What the room panel needs from pieces that sit above it or beside it (the
// work book's room connection, the room dialogs, the work area's save). The
// program installs them once at start-up; tests install their own. Whatever
// is not installed falls back to the plain form described at each member.
struct TeamRoomLink {
    // The room protocol object of a room work; without it the member list
    // listens to nothing.
    std::function<TandemHelper*(EngineWork* work)> helperOf;
    // Whether a floor's layers show on the local canvas, and showing or hiding
    // them there (nothing is recorded or sent). Without them every floor
    // reads as shown and the switch only changes the row.
    std::function<bool(EngineWork* work, int floor)> floorVisible;
    std::function<void(EngineWork* work, int floor, bool visible)> setFloorVisible;
    // The control questions: 1 goes on. Without them a message box asks
    // ("确定" is 1).
    std::function<int(const QString& name)> askApplyControl;
    std::function<int(const QString& name)> askReleaseControl;
    // The painter whose floor is asked for: 1 grants, anything else refuses.
    std::function<int(const QString& applicantNick)> askControlRequest;
    // The report form with its own request; without it nothing happens.
    std::function<void(int roomId, int memberId, const QString& nick)> tipOff;
    // Saves the room's work as a private draft (the work area's save of a
    // room work); without it nothing is saved.
    std::function<void()> saveAsPrivateDraft;

    static TeamRoomLink& instance();
};
