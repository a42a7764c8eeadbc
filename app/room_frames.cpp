/*
 * Keeps one process-wide frame sink in a function-local static and forwards delivered frames to
 * it, dropping them while it is empty.
 */
#include "app/room_frames.h"

namespace {
RoomFrames::Sink& sink() {
    static RoomFrames::Sink s_sink;
    return s_sink;
}
}  // namespace

void RoomFrames::install(Sink s) {
    sink() = std::move(s);
}

void RoomFrames::deliver(EngineWork* work, const QByteArray& frame) {
    if (sink()) {
        sink()(work, frame);
    }
}
