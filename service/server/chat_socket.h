#pragma once

// One chat WebSocket ("/chat/1") on its connection's strand: received text
// goes to the chat relay, what the relay sends is queued and written in order.
// Included by the listener only, next to its room socket.

#include "service/chat/chat_frame.h"
#include "service/chat/chat_relay.h"
#include "service/handlers/service_log.h"

#include <boost/asio/post.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include <deque>
#include <exception>
#include <memory>
#include <string>

namespace zov::service {

// What may wait in one chat socket's send queue before it counts as gone.
constexpr std::size_t kMaxChatQueueBytes = 8 * 1024 * 1024;

template <class Stream>
class ChatSocket : public ChatPeer, public std::enable_shared_from_this<ChatSocket<Stream>> {
public:
    ChatSocket(ChatRelay& relay, ServiceLog& log, Stream&& stream)
        : relay_(relay), log_(log), ws_(std::move(stream)) {}

    void run(boost::beast::http::request<boost::beast::http::string_body> request) {
        namespace websocket = boost::beast::websocket;
        boost::beast::get_lowest_layer(ws_).expires_never();
        ws_.set_option(websocket::stream_base::timeout::suggested(boost::beast::role_type::server));
        ws_.read_message_max(kMaxChatFrame);
        ws_.text(true);
        request_ = std::move(request);
        ws_.async_accept(request_, boost::beast::bind_front_handler(&ChatSocket::onAccept,
                                                                    this->shared_from_this()));
    }

    void send(std::shared_ptr<const std::string> text) override {
        boost::asio::post(ws_.get_executor(), [self = this->shared_from_this(), text] {
            if (self->closing_ || self->gone_)
                return;
            self->queued_ += text->size();
            if (self->queued_ > kMaxChatQueueBytes) {
                self->closing_ = true;
                self->queue_.clear();
                self->relay_.detach(self.get());
                if (!self->writing_)
                    self->doClose();
                return;
            }
            self->queue_.push_back(text);
            if (!self->writing_)
                self->writeNext();
        });
    }

    void close() override {
        boost::asio::post(ws_.get_executor(), [self = this->shared_from_this()] {
            if (self->closing_ || self->gone_)
                return;
            self->closing_ = true;
            if (!self->writing_)
                self->doClose();
        });
    }

private:
    void onAccept(boost::beast::error_code ec) {
        if (ec)
            return;
        relay_.attach(this->shared_from_this());
        read();
    }

    void read() {
        ws_.async_read(buffer_, boost::beast::bind_front_handler(&ChatSocket::onRead,
                                                                 this->shared_from_this()));
    }

    void onRead(boost::beast::error_code ec, std::size_t) {
        if (ec) {
            gone_ = true;
            queue_.clear();
            relay_.detach(this);
            return;
        }
        const auto data = buffer_.cdata();
        try {
            relay_.receive(*this, static_cast<const char*>(data.data()), data.size());
        } catch (const std::exception& e) {
            log_.line(std::string("chat message failed: ") + e.what());
        }
        buffer_.consume(buffer_.size());
        read();
    }

    void writeNext() {
        if (queue_.empty()) {
            if (closing_)
                doClose();
            return;
        }
        writing_ = true;
        current_ = queue_.front();
        queue_.pop_front();
        ws_.async_write(
            boost::asio::buffer(*current_),
            boost::beast::bind_front_handler(&ChatSocket::onWrite, this->shared_from_this()));
    }

    void onWrite(boost::beast::error_code ec, std::size_t) {
        writing_ = false;
        queued_ -= current_->size();
        current_.reset();
        if (ec) {
            gone_ = true;
            queue_.clear();
            return;  // the pending read fails too and detaches
        }
        writeNext();
    }

    void doClose() {
        if (gone_)
            return;
        gone_ = true;
        ws_.async_close(boost::beast::websocket::close_code::normal,
                        [self = this->shared_from_this()](boost::beast::error_code) {});
    }

    ChatRelay& relay_;
    ServiceLog& log_;
    boost::beast::websocket::stream<Stream> ws_;
    boost::beast::http::request<boost::beast::http::string_body> request_;
    boost::beast::flat_buffer buffer_;
    std::deque<std::shared_ptr<const std::string>> queue_;
    std::shared_ptr<const std::string> current_;
    std::size_t queued_ = 0;
    bool writing_ = false;
    bool closing_ = false;
    bool gone_ = false;
};

}  // namespace zov::service
