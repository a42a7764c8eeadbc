#pragma once

#include <QByteArray>
#include <functional>

class EngineWork;

// Where the frames a room's socket receives go: the room's decoder, which
// comes with the team-room code. Until one is installed, frames are dropped.
class RoomFrames {
public:
    using Sink = std::function<void(EngineWork* work, const QByteArray& frame)>;
    static void install(Sink sink);
    static void deliver(EngineWork* work, const QByteArray& frame);
};
