#pragma once

#include "service/storage/records.h"

#include <cstdint>

namespace zov::service {

// What the room requests tell the members connected to a room. The HTTP
// handlers call it after the change is committed; the relay turns each call
// into the room notices its members' sockets receive.
class RoomEvents {
public:
    virtual ~RoomEvents() = default;

    virtual void memberJoined(std::int64_t roomId, std::int64_t userId) = 0;
    virtual void memberQuit(std::int64_t roomId, std::int64_t userId) = 0;
    // layerId: the floor the member held.
    virtual void memberKicked(std::int64_t roomId, std::int64_t userId, int layerId) = 0;
    virtual void ownerChanged(std::int64_t roomId, std::int64_t from, std::int64_t to) = 0;
    virtual void roomExtended(std::int64_t roomId, std::int64_t byUser, std::int64_t seconds) = 0;
    virtual void roomClosed(std::int64_t roomId) = 0;
    // A new request; in force at once (state 1) when the floor is empty.
    virtual void controlApplied(const ControlRecord& control) = 0;
    virtual void controlDealt(const ControlRecord& control, bool agreed) = 0;
    virtual void controlReleased(const ControlRecord& control) = 0;
};

}  // namespace zov::service
