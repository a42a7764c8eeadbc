#pragma once

#include <QMap>
#include <QSharedPointer>
#include <memory>

#include "team/room_records.h"

class Layer;

// What the room protocol needs of the canvas that holds the room. The canvas
// (above this library) implements it; `TandemHelper` calls it. The canvas
// owns the room state and applies paint; the protocol keeps no room state.
class TandemCanvas {
public:
    virtual ~TandemCanvas() = default;

    // Nested entry to and exit from the canvas's GL context: applying paint
    // draws into layers. Calls to the operations below are bracketed by them.
    virtual void makeCurrentNested() = 0;
    virtual void doneCurrentNested() = 0;

    // The accepted room state, or null before the first one.
    virtual QSharedPointer<RoomInitData> room() const = 0;

    // A relayed chunk (live: true; from the history: false) and the room's
    // answer to an own chunk; the canvas takes the records.
    virtual void onRoomPaintBroadcast(std::unique_ptr<PaintData> data, bool live) = 0;
    virtual void onRoomPaintResponse(std::unique_ptr<SendPaintDataResponse> response) = 0;

    // The first accepted room state, and every later one.
    virtual void setRoomData(QSharedPointer<RoomInitData> room) = 0;
    virtual void replaceRoomData(QSharedPointer<RoomInitData> room) = 0;

    // Member changes of the current room.
    virtual void upsertRoomMember(const RoomMember& member) = 0;
    virtual void removeRoomMemberByUser(const RoomUserNotice& notice) = 0;
    virtual void removeRoomMemberByKey(int memberId) = 0;

    // Member key to the bottom layer of that member's layers.
    virtual QMap<int, Layer*> memberLayers() const = 0;

    // The history: an inline entry of the message list, a record of a history
    // file, and the end of the list (the loaded history is replayed).
    virtual void applyRoomHistoryData(const HistoryPaintItem& item) = 0;
    virtual void applyRoomHistoryFile(std::unique_ptr<HisPData> record) = 0;
    virtual void notifyStartReplayMultiPaint() = 0;
};
