#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace zov::service {

// One member's open room socket as the relay sees it. The socket side queues
// what send() gets and writes it in call order; close() ends the connection
// once the queued frames are written.
class RoomPeer {
public:
    RoomPeer(std::int64_t roomId, std::int64_t userId) : roomId_(roomId), userId_(userId) {}
    virtual ~RoomPeer() = default;

    std::int64_t roomId() const { return roomId_; }
    // The user the socket's token proved: the sender of everything it sends.
    std::int64_t userId() const { return userId_; }

    virtual void send(std::shared_ptr<const std::string> frame) = 0;
    virtual void close() = 0;

private:
    friend class RoomRelay;
    std::int64_t roomId_;
    std::int64_t userId_;
    // The relay's bookkeeping of this sender's unfinished chunked payload
    // (guarded by the relay's lock).
    std::size_t pendingPayload_ = 0;
    bool payloadRefused_ = false;
};

}  // namespace zov::service
