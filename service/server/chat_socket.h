#pragma once

// One chat WebSocket ("/chat/1"): received text goes to the chat relay, what
// the relay sends is queued and written in order. Included by the listener
// only, next to its room socket.

#include "service/chat/chat_frame.h"
#include "service/chat/chat_relay.h"
#include "service/handlers/service_log.h"
#include "service/server/queued_web_socket.h"

#include <exception>
#include <memory>
#include <string>

namespace zov::service {

// What may wait in one chat socket's send queue before it counts as gone.
constexpr std::size_t kMaxChatQueueBytes = 8 * 1024 * 1024;

template <class Stream>
class ChatSocket : public ChatPeer,
                   public QueuedWebSocket<ChatSocket<Stream>, Stream>,
                   public std::enable_shared_from_this<ChatSocket<Stream>> {
    using Base = QueuedWebSocket<ChatSocket<Stream>, Stream>;
    friend Base;

public:
    ChatSocket(ChatRelay& relay, ServiceLog& log, Stream&& stream)
        : Base(std::move(stream), kMaxChatQueueBytes), relay_(relay), log_(log) {}

    void run(typename Base::Request request) {
        this->accept(std::move(request), kMaxChatFrame, false);
    }

    void send(std::shared_ptr<const std::string> text) override {
        this->queueMessage(std::move(text));
    }

    void close() override { this->closeWhenWritten(); }

private:
    bool attachToRelay() {
        relay_.attach(this->shared_from_this());
        return true;
    }

    void detachFromRelay() { relay_.detach(this); }

    void receiveMessage(const char* data, std::size_t size) {
        try {
            relay_.receive(*this, data, size);
        } catch (const std::exception& e) {
            log_.line(std::string("chat message failed: ") + e.what());
        }
    }

    ChatRelay& relay_;
    ServiceLog& log_;
};

}  // namespace zov::service
