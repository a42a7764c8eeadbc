#pragma once

// What the room and chat sockets share: one WebSocket on its connection's
// strand whose received messages go to the owner's relay, and whose outgoing
// messages wait in a bounded queue and are written in order. A peer that lets
// the queue grow past its bound counts as gone. Included by the listener only.
//
// `Derived` provides:
//   bool attachToRelay();                       // false: close at once
//   void detachFromRelay();
//   void receiveMessage(const char* data, std::size_t size);

#include <boost/asio/post.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include <deque>
#include <memory>
#include <string>

namespace zov::service {

template <class Derived, class Stream>
class QueuedWebSocket {
public:
    using Request = boost::beast::http::request<boost::beast::http::string_body>;

protected:
    QueuedWebSocket(Stream&& stream, std::size_t maxQueueBytes)
        : ws_(std::move(stream)), maxQueueBytes_(maxQueueBytes) {}

    void accept(Request request, std::size_t maxMessageBytes, bool binary) {
        namespace websocket = boost::beast::websocket;
        boost::beast::get_lowest_layer(ws_).expires_never();
        ws_.set_option(websocket::stream_base::timeout::suggested(boost::beast::role_type::server));
        ws_.read_message_max(maxMessageBytes);
        ws_.binary(binary);
        request_ = std::move(request);
        ws_.async_accept(
            request_, [self = self()](boost::beast::error_code ec) { self->base().onAccept(ec); });
    }

    void queueMessage(std::shared_ptr<const std::string> message) {
        boost::asio::post(ws_.get_executor(), [self = self(), message] {
            QueuedWebSocket& s = self->base();
            if (s.closing_ || s.gone_)
                return;
            s.queued_ += message->size();
            if (s.queued_ > s.maxQueueBytes_) {
                // A peer that does not read any more: let it go rather than buffer for ever.
                s.closing_ = true;
                s.queue_.clear();
                self->detachFromRelay();
                if (!s.writing_)
                    s.doClose();
                return;
            }
            s.queue_.push_back(std::move(message));
            if (!s.writing_)
                s.writeNext();
        });
    }

    void closeWhenWritten() {
        boost::asio::post(ws_.get_executor(), [self = self()] {
            QueuedWebSocket& s = self->base();
            if (s.closing_ || s.gone_)
                return;
            s.closing_ = true;
            if (!s.writing_)
                s.doClose();
        });
    }

private:
    std::shared_ptr<Derived> self() { return static_cast<Derived*>(this)->shared_from_this(); }
    QueuedWebSocket& base() { return *this; }

    void onAccept(boost::beast::error_code ec) {
        if (ec)
            return;
        if (!static_cast<Derived*>(this)->attachToRelay())
            return doClose();
        read();
    }

    void read() {
        ws_.async_read(buffer_, [self = self()](boost::beast::error_code ec, std::size_t) {
            self->base().onRead(ec);
        });
    }

    void onRead(boost::beast::error_code ec) {
        if (ec) {
            gone_ = true;
            queue_.clear();
            static_cast<Derived*>(this)->detachFromRelay();
            return;
        }
        // Text messages are read like binary ones, from their bytes.
        const auto data = buffer_.cdata();
        static_cast<Derived*>(this)->receiveMessage(static_cast<const char*>(data.data()),
                                                    data.size());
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
        ws_.async_write(boost::asio::buffer(*current_),
                        [self = self()](boost::beast::error_code ec, std::size_t) {
                            self->base().onWrite(ec);
                        });
    }

    void onWrite(boost::beast::error_code ec) {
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
                        [self = self()](boost::beast::error_code) {});
    }

    boost::beast::websocket::stream<Stream> ws_;
    const std::size_t maxQueueBytes_;
    Request request_;
    boost::beast::flat_buffer buffer_;
    std::deque<std::shared_ptr<const std::string>> queue_;
    std::shared_ptr<const std::string> current_;
    std::size_t queued_ = 0;
    bool writing_ = false;
    bool closing_ = false;
    bool gone_ = false;
};

}  // namespace zov::service
