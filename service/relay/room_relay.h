#pragma once

#include "service/handlers/room_events.h"
#include "service/relay/room_frame.h"
#include "service/relay/room_peer.h"

#include <QJsonObject>

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace zov::service {

struct ServiceContext;
class ObjectStore;

// The room relay: the one place that orders a room. It admits sockets (token,
// room, seat), numbers every paint chunk with the room's next paint sequence
// number, stores it, and only then answers the sender and relays it to the
// other members, all under one lock, so every member receives a room's paint in
// the order of its numbers. It also turns room changes (the HTTP requests and
// sockets coming and going) into notices for the members.
class RoomRelay final : public RoomEvents {
public:
    explicit RoomRelay(ServiceContext& ctx);

    // Where a room's older paint chunks go as history files (none: they all
    // stay inline in the message list).
    void setHistoryStore(ObjectStore* store) { store_ = store; }

    struct Admission {
        bool ok = false;
        int httpStatus = 200;
        int status = 0;  // the reply's "status" when refused
        QString msg;
    };
    // May user open a socket on room with this session token?
    Admission admit(std::int64_t roomId, std::int64_t userId, const std::string& token);

    // A socket accepted after admit(): a second socket of the same user in the
    // same room supersedes the first ("system.sockduplicate").
    void attach(const std::shared_ptr<RoomPeer>& peer);
    // The socket closed; nothing when the relay had already let it go.
    void detach(const RoomPeer* peer);
    // One received message of the socket.
    void receive(RoomPeer& peer, const char* bytes, std::size_t size);
    // Closes the sockets of rooms that ended (time over, closed); called now and then.
    void sweep();
    // Lets every socket go without a word (the service is going away; their
    // loop must still exist when they are released).
    void dropAll();

    void memberJoined(std::int64_t roomId, std::int64_t userId) override;
    void memberQuit(std::int64_t roomId, std::int64_t userId) override;
    void memberKicked(std::int64_t roomId, std::int64_t userId, int layerId) override;
    void ownerChanged(std::int64_t roomId, std::int64_t from, std::int64_t to) override;
    void roomExtended(std::int64_t roomId, std::int64_t byUser, std::int64_t seconds) override;
    void roomClosed(std::int64_t roomId) override;
    void controlApplied(const ControlRecord& control) override;
    void controlDealt(const ControlRecord& control, bool agreed) override;
    void controlReleased(const ControlRecord& control) override;

    // Largest paint chunk (marker byte and payload) and largest payload a
    // sender may have unfinished across its chunks.
    static constexpr std::size_t kMaxChunkBytes = 64 * 1024;
    static constexpr std::size_t kMaxPayloadBytes = 32 * 1024 * 1024;

private:
    using Peers = std::vector<std::shared_ptr<RoomPeer>>;

    void handlePaint(RoomPeer& peer, const QJsonObject& data);
    // Packs the room's oldest inline chunks into a history file once enough
    // have gathered. Stored before the list names it; on any failure the
    // chunks stay inline (and the next message tries again).
    void archiveIfDue(std::int64_t roomId);
    void sendTo(RoomPeer& peer, const QString& action, const QString& msgType,
                const QJsonObject& data, const QString& msg = {});
    // To every socket of the room except `except`.
    void broadcast(std::int64_t roomId, const QString& action, const QString& msgType,
                   const QJsonObject& data, const RoomPeer* except = nullptr);
    std::shared_ptr<RoomPeer> takePeer(std::int64_t roomId, std::int64_t userId);
    void closeRoom(std::int64_t roomId);
    bool isOnline(std::int64_t roomId, std::int64_t userId) const;

    QJsonObject userCard(std::int64_t userId);
    QJsonObject memberObject(std::int64_t roomId, int layerId, std::int64_t userId, bool online,
                             std::int64_t joinTime);
    QJsonObject controlObject(const ControlRecord& c);
    QJsonArray controlList(std::int64_t roomId, int userLimit);
    QJsonObject initData(const RoomRecord& room);

    ServiceContext& ctx_;
    ObjectStore* store_ = nullptr;
    std::mutex mutex_;
    std::map<std::int64_t, Peers> rooms_;
};

}  // namespace zov::service
