/*
 * Serves the service's HTTP and WebSocket traffic, plain or over TLS. HttpListener::Impl owns the
 * io_context, the acceptor, a signal set and a two-second sweep timer. Each accepted connection
 * gets a Session on its own strand. The Session reads the header first, picks a body cap, then
 * reads the body and routes the request: WebSocket upgrades become chat or room sockets, "/store/"
 * targets go to handleStore, and the rest are decoded and passed to Service::handle. listen() must
 * succeed before run(), because it starts the accept loop and the sweep that run() then drives on
 * the configured number of threads.
 */
#include "service/server/http_listener.h"

#include "service/decode/request_decoder.h"
#include "service/relay/room_relay.h"
#include "service/server/chat_socket.h"
#include "service/server/queued_web_socket.h"
#include "service/server/service.h"
#include "service/store/object_store.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/version.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include <QJsonDocument>

#include <array>
#include <chrono>
#include <cstdio>
#include <thread>
#include <type_traits>
#include <vector>

namespace zov::service {

namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
namespace net = boost::asio;
namespace ssl = boost::asio::ssl;
using tcp = net::ip::tcp;

namespace {

// Set before the TLS handshake and before each header read; when it expires, the pending operation
// fails and the session drops the connection.
constexpr auto kReadTimeout = std::chrono::seconds(30);
constexpr std::uint32_t kHeaderLimit = 16 * 1024;
// Upper bound on what drain() reads and throws away after a refusal.
constexpr std::size_t kMaxDrainBytes = 64 * 1024 * 1024;
// Any target starting with this counts as object-store traffic, both for the longer upload timeout
// and for routing.
constexpr beast::string_view kStorePrefix = "/store/";

using PlainStream = beast::tcp_stream;
using TlsStream = beast::ssl_stream<beast::tcp_stream>;

// The two overloads give Session the underlying tcp_stream for timeouts, shutdown and addresses,
// whatever Stream is.
beast::tcp_stream& lowest(PlainStream& s) {
    return s;
}
beast::tcp_stream& lowest(TlsStream& s) {
    return beast::get_lowest_layer(s);
}

// A non-empty contentType means the reply carries raw bytes in rawBody, sent unchanged; otherwise
// the JSON body is serialized compactly. prepare_payload sets Content-Length from the body.
http::response<http::string_body> jsonResponse(unsigned version, bool keepAlive,
                                               const Reply& reply) {
    http::response<http::string_body> res{static_cast<http::status>(reply.httpStatus), version};
    res.set(http::field::server, "zov-service");
    res.keep_alive(keepAlive);
    if (!reply.contentType.empty()) {
        res.set(http::field::content_type, reply.contentType);
        res.body() = reply.rawBody;
    } else {
        res.set(http::field::content_type, "application/json; charset=utf-8");
        res.body() = QJsonDocument(reply.body).toJson(QJsonDocument::Compact).toStdString();
    }
    res.prepare_payload();
    return res;
}

// The body repeats the HTTP status; for example, 413 gives {"status":413,"msg":"request body too
// large"}.
Reply plainRefusal(int httpStatus, const std::string& message) {
    QJsonObject body;
    body.insert(QStringLiteral("status"), httpStatus);
    body.insert(QStringLiteral("msg"), QString::fromStdString(message));
    return Reply{httpStatus, body};
}

// A room socket's messages are small (a paint chunk is under 8 KiB); the
// frame decoder has its own caps on what a message may declare.
constexpr std::size_t kMaxRoomMessage = 512 * 1024;
// What may wait in one socket's send queue before the member counts as gone.
constexpr std::size_t kMaxRoomQueueBytes = 64 * 1024 * 1024;

// One member's room WebSocket. Received messages go to the relay; frames the
// relay sends are queued and written in order.
template <class Stream>
class RoomSocket : public RoomPeer,
                   public QueuedWebSocket<RoomSocket<Stream>, Stream>,
                   public std::enable_shared_from_this<RoomSocket<Stream>> {
    using Base = QueuedWebSocket<RoomSocket<Stream>, Stream>;
    // Lets the queued base class call the private hooks attachToRelay, detachFromRelay and
    // receiveMessage.
    friend Base;

public:
    RoomSocket(Service& service, Stream&& stream, std::int64_t roomId, std::int64_t userId)
        : RoomPeer(roomId, userId),
          Base(std::move(stream), kMaxRoomQueueBytes),
          service_(service) {}

    void run(http::request<http::string_body> request) {
        this->accept(std::move(request), kMaxRoomMessage, true);
    }

    void send(std::shared_ptr<const std::string> frame) override {
        this->queueMessage(std::move(frame));
    }

    void close() override { this->closeWhenWritten(); }

private:
    // A relay exception is logged and turned into false rather than escaping from this call;
    // ChatSocket's version always returns true.
    bool attachToRelay() {
        try {
            service_.relay().attach(this->shared_from_this());
            return true;
        } catch (const std::exception& e) {
            service_.log().line(std::string("room socket not attached: ") + e.what());
            return false;
        }
    }

    void detachFromRelay() {
        try {
            service_.relay().detach(this);
        } catch (const std::exception& e) {
            service_.log().line(std::string("room socket not detached: ") + e.what());
        }
    }

    // A message the relay throws on is logged and dropped; the exception never leaves this call.
    void receiveMessage(const char* data, std::size_t size) {
        try {
            service_.relay().receive(*this, data, size);
        } catch (const std::exception& e) {
            service_.log().line(std::string("room message failed: ") + e.what());
        }
    }

    Service& service_;
};

// The room socket's address: "/room/1/<roomId>/<userId>". The session token
// comes as "Authorization: Bearer <token>" or the query item "token".
bool roomSocketTarget(const std::string& path, std::int64_t& roomId, std::int64_t& userId) {
    // Example: "/room/1/12/34" leaves rest "12/34"; the slash is at 2, so room is 12 and user is
    // 34. Ids of zero or below, or a path with no second slash, are refused.
    static const std::string prefix = "/room/1/";
    if (path.compare(0, prefix.size(), prefix) != 0)
        return false;
    const std::string rest = path.substr(prefix.size());
    const auto slash = rest.find('/');
    if (slash == std::string::npos)
        return false;
    const auto room = parseDecimal(rest.substr(0, slash));
    const auto user = parseDecimal(rest.substr(slash + 1));
    if (!room || !user || *room <= 0 || *user <= 0)
        return false;
    roomId = *room;
    userId = *user;
    return true;
}

// Any method other than Get is logged as POST.
const char* methodText(const ServiceRequest& r) {
    return r.method == ServiceRequest::Method::Get ? "GET" : "POST";
}

// One connection: reads requests one after another and answers each.
template <class Stream>
class Session : public std::enable_shared_from_this<Session<Stream>> {
public:
    template <class... Args>
    Session(Service& service, Args&&... args)
        : service_(service), stream_(std::forward<Args>(args)...) {}

    // The remote address is taken once and attached to every request; if the lookup fails, peer_
    // stays empty. TLS sessions handshake first under the read timeout. Plain sessions dispatch
    // read onto the stream's strand.
    void start() {
        beast::error_code ec;
        const auto remote = lowest(stream_).socket().remote_endpoint(ec);
        if (!ec)
            peer_ = remote.address().to_string();
        if constexpr (std::is_same_v<Stream, TlsStream>) {
            lowest(stream_).expires_after(kReadTimeout);
            stream_.async_handshake(
                ssl::stream_base::server,
                beast::bind_front_handler(&Session::onHandshake, this->shared_from_this()));
        } else {
            net::dispatch(stream_.get_executor(),
                          beast::bind_front_handler(&Session::read, this->shared_from_this()));
        }
    }

private:
    void onHandshake(beast::error_code ec) {
        if (ec)
            return;
        read();
    }

    void read() {
        // A beast request_parser handles one message, so each request gets a fresh one.
        parser_.emplace();
        // The header decides the cap (objects may be far larger than requests),
        // and a declared length is checked against the limit as the header
        // ends: the largest cap now, the request's own once the header is known.
        parser_->body_limit(ObjectStore::kMaxObjectBytes);
        parser_->header_limit(kHeaderLimit);
        lowest(stream_).expires_after(kReadTimeout);
        http::async_read_header(
            stream_, buffer_, *parser_,
            beast::bind_front_handler(&Session::onHeader, this->shared_from_this()));
    }

    static bool isStoreTarget(beast::string_view target) {
        return target.substr(0, kStorePrefix.size()) == kStorePrefix;
    }

    // A store PUT keeps the large object cap and gets ten minutes for its upload. Any other
    // request is capped at maxBodyBytes. A declared Content-Length above that cap is refused
    // before any body is read: with a 1 MiB cap, a declared 2 MiB ends in 413. Bodies without a
    // declared length hit the same cap while reading.
    void onHeader(beast::error_code ec, std::size_t n) {
        if (ec)
            return onRead(ec, n);
        const auto& req = parser_->get();
        if (req.method() == http::verb::put && isStoreTarget(req.target())) {
            lowest(stream_).expires_after(std::chrono::minutes(10));
        } else {
            const std::size_t cap = service_.options().limits.maxBodyBytes;
            const auto declared = parser_->content_length();
            if (declared && *declared > cap)
                return onRead(http::error::body_limit, 0);
            parser_->body_limit(cap);
        }
        http::async_read(stream_, buffer_, *parser_,
                         beast::bind_front_handler(&Session::onRead, this->shared_from_this()));
    }

    // Header names are lowercased so handleStore can look them up regardless of case. The key is
    // everything after "/store/", query included, as sent.
    void answerStore() {
        auto& req = parser_->get();
        StoreRequest request;
        request.method = std::string(req.method_string());
        const beast::string_view key = req.target().substr(kStorePrefix.size());
        request.key = std::string(key.data(), key.size());
        for (const auto& field : req) {
            std::string name(field.name_string());
            for (auto& c : name)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            request.headers[name] = std::string(field.value());
        }
        // The body is moved out; the parser is not touched again until read() replaces it.
        request.body = std::move(req.body());
        const StoreReply reply = service_.handleStore(request);
        service_.log().line(request.method + " /store -> " + std::to_string(reply.httpStatus));
        http::response<http::string_body> res{static_cast<http::status>(reply.httpStatus),
                                              req.version()};
        res.set(http::field::server, "zov-service");
        res.set(http::field::content_type, reply.contentType);
        res.keep_alive(req.keep_alive());
        res.body() = reply.body;
        res.prepare_payload();
        write(std::move(res));
    }

    // Errors map as follows: end of stream shuts down the send side, oversize body or header gets
    // 413 or 431 and a close, and anything else silently drops the connection.
    void onRead(beast::error_code ec, std::size_t) {
        if (ec == http::error::end_of_stream)
            return close();
        if (ec == http::error::body_limit)
            return refuseAndClose(413, "request body too large");
        if (ec == http::error::header_limit)
            return refuseAndClose(431, "request header too large");
        if (ec)
            return;  // timeout, reset, malformed HTTP: drop the connection
        const auto& req = parser_->get();
        // The upgrade check comes before the store check, so a WebSocket request on a "/store/"
        // target still goes to upgrade().
        if (websocket::is_upgrade(req))
            return upgrade();
        if (isStoreTarget(req.target()))
            return answerStore();
        // The timing covers decoding and handling only, not writing the response.
        const auto started = std::chrono::steady_clock::now();
        ServiceRequest request;
        const auto host = req[http::field::host];
        const DecodeResult decoded =
            decodeRequest(std::string_view(req.method_string().data(), req.method_string().size()),
                          std::string_view(req.target().data(), req.target().size()),
                          std::string_view(req[http::field::content_type].data(),
                                           req[http::field::content_type].size()),
                          req.body(), std::string_view(host.data(), host.size()),
                          service_.options().limits, request);
        request.peer = peer_;
        Reply reply = decoded.ok ? service_.handle(request)
                                 : plainRefusal(decoded.httpStatus, decoded.message);
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::steady_clock::now() - started)
                            .count();
        // Method, decoded path and status only: the query and the body hold
        // tokens, passwords and codes, and never reach the log.
        service_.log().line(decoded.ok ? std::string(methodText(request)) + " " + request.path +
                                             " -> " + std::to_string(reply.httpStatus) + " (" +
                                             std::to_string(ms) + " ms)"
                                       : "refused request: " + decoded.message);
        write(jsonResponse(req.version(), req.keep_alive(), reply));
    }

    // A WebSocket request: the room socket, once its token, room and seat check out.
    void upgrade() {
        // The request is released from the parser and the stream is moved into the new socket, so
        // on the accepted paths this Session writes and reads nothing more.
        auto req = parser_->release();
        ServiceRequest request;
        const auto host = req[http::field::host];
        const DecodeResult decoded = decodeRequest(
            "GET", std::string_view(req.target().data(), req.target().size()), {}, {},
            std::string_view(host.data(), host.size()), service_.options().limits, request);
        // Only the exact path "/chat/1" opens a chat socket; it is accepted without a token check
        // here.
        if (decoded.ok && request.path == "/chat/1") {
            // The chat socket proves its user by the first thing it sends.
            return std::make_shared<ChatSocket<Stream>>(service_.chat(), service_.log(),
                                                        std::move(stream_))
                ->run(std::move(req));
        }
        std::int64_t roomId = 0;
        std::int64_t userId = 0;
        if (!decoded.ok || !roomSocketTarget(request.path, roomId, userId)) {
            service_.log().line("refused socket: not a room address");
            // Refusals on the socket path answer as plain HTTP with keep-alive off, so onWrite
            // closes the connection.
            return write(jsonResponse(req.version(), false, plainRefusal(404, "no such socket")));
        }
        std::string token;
        const auto authField = req[http::field::authorization];
        const std::string_view auth(authField.data(), authField.size());
        const std::string_view bearer = "Bearer ";
        // The prefix is case-sensitive and needs at least one character after it: "Bearer abc"
        // gives "abc", while "Bearer " alone falls back to the query's "token".
        if (auth.size() > bearer.size() && auth.substr(0, bearer.size()) == bearer)
            token = std::string(auth.substr(bearer.size()));
        else
            token = request.text("token");
        // Admission runs before any WebSocket handshake, so a refused member gets a JSON HTTP
        // reply carrying the relay's status and message.
        const auto admission = service_.relay().admit(roomId, userId, token);
        if (!admission.ok) {
            service_.log().line("refused socket for room " + std::to_string(roomId) + " -> " +
                                std::to_string(admission.httpStatus));
            QJsonObject body{{QStringLiteral("status"), admission.status},
                             {QStringLiteral("msg"), admission.msg}};
            return write(jsonResponse(req.version(), false, Reply{admission.httpStatus, body}));
        }
        std::make_shared<RoomSocket<Stream>>(service_, std::move(stream_), roomId, userId)
            ->run(std::move(req));
    }

    // Uses HTTP/1.1 (11) and keep-alive off, because the request may not be fully parsed.
    // draining_ makes onWrite read off the rest of the body after closing.
    void refuseAndClose(int httpStatus, const std::string& message) {
        service_.log().line("refused request: " + message);
        draining_ = true;
        write(jsonResponse(11, false, plainRefusal(httpStatus, message)));
    }

    // After refusing a request whose body is still arriving: stop sending, then
    // read and drop what the client still sends (for a while, up to a bound)
    // before the socket closes, so that a client writing its whole body before
    // it reads is not cut off by a reset in the middle of its write.
    void drain() {
        // Each read renews a five-second expiry. Draining stops at the first error (end of stream,
        // timeout, reset) or once 64 MiB has been discarded.
        lowest(stream_).expires_after(std::chrono::seconds(5));
        lowest(stream_).async_read_some(
            net::buffer(scratch_),
            [self = this->shared_from_this()](beast::error_code ec, std::size_t n) {
                self->drained_ += n;
                if (!ec && self->drained_ < kMaxDrainBytes)
                    self->drain();
            });
    }

    void write(http::response<http::string_body> res) {
        // The response lives in a shared_ptr member so it outlives the asynchronous write. Its
        // keep-alive flag is captured up front for onWrite.
        response_ = std::make_shared<http::response<http::string_body>>(std::move(res));
        http::async_write(stream_, *response_,
                          beast::bind_front_handler(&Session::onWrite, this->shared_from_this(),
                                                    response_->keep_alive()));
    }

    // On a write error the connection is dropped. Without keep-alive the send side is closed, and
    // on plain streams a refused request is then drained. With keep-alive the next request is
    // read.
    void onWrite(bool keepAlive, beast::error_code ec, std::size_t) {
        response_.reset();
        if (ec)
            return;
        if (!keepAlive) {
            close();
            if constexpr (std::is_same_v<Stream, PlainStream>)
                if (draining_)
                    drain();
            return;
        }
        read();
    }

    // TLS sends its closing handshake, limited to five seconds. Plain streams shut down only the
    // send side, which leaves reading possible for drain().
    void close() {
        if constexpr (std::is_same_v<Stream, TlsStream>) {
            lowest(stream_).expires_after(std::chrono::seconds(5));
            stream_.async_shutdown([self = this->shared_from_this()](beast::error_code) {});
        } else {
            beast::error_code ec;
            stream_.socket().shutdown(tcp::socket::shutdown_send, ec);
        }
    }

    Service& service_;
    Stream stream_;
    std::string peer_;
    beast::flat_buffer buffer_;
    // Empty between a released request and the next read(); re-created for every request.
    std::optional<http::request_parser<http::string_body>> parser_;
    std::shared_ptr<http::response<http::string_body>> response_;
    bool draining_ = false;
    std::size_t drained_ = 0;
    // Scratch space for discarded bytes; reused by every drain read.
    std::array<char, 16384> scratch_{};
};

}  // namespace

// Owns everything the listener runs on. The acceptor, signal set and timer all live on ioc, so
// they are declared after it and destroyed before it.
struct HttpListener::Impl {
    explicit Impl(Service& s) : service(s), acceptor(ioc), signalSet(ioc), sweepTimer(ioc) {}

    // Rooms end by the clock as well as by request: their sockets are closed here.
    void sweep() {
        // The loop re-arms itself every two seconds. A failing relay sweep is logged and the loop
        // goes on. A cancelled wait (error code set) ends the loop.
        sweepTimer.expires_after(std::chrono::seconds(2));
        sweepTimer.async_wait([this](beast::error_code ec) {
            if (ec)
                return;
            try {
                service.relay().sweep();
            } catch (const std::exception& e) {
                service.log().line(std::string("room sweep failed: ") + e.what());
            }
            sweep();
        });
    }

    void accept() {
        // Each connection gets its own strand, so one session's handlers never run at once even
        // with several io threads.
        acceptor.async_accept(net::make_strand(ioc), [this](beast::error_code ec,
                                                            tcp::socket socket) {
            // An aborted accept (acceptor closed) ends the loop. Other errors only skip that
            // connection, and accepting continues.
            if (ec == net::error::operation_aborted)
                return;
            if (!ec) {
                if (tlsContext)
                    std::make_shared<Session<TlsStream>>(service, std::move(socket), *tlsContext)
                        ->start();
                else
                    std::make_shared<Session<PlainStream>>(service, std::move(socket))->start();
            }
            accept();
        });
    }

    Service& service;
    net::io_context ioc;
    tcp::acceptor acceptor;
    net::signal_set signalSet;
    net::steady_timer sweepTimer;
    std::unique_ptr<ssl::context> tlsContext;
};

HttpListener::HttpListener(Service& service) : d(std::make_unique<Impl>(service)) {}

HttpListener::~HttpListener() = default;

bool HttpListener::listen(std::string* error) {
    const auto& o = d->service.options();
    beast::error_code ec;
    // TLS is used only when a certificate or key is given, and then both are required.
    if (!o.certFile.empty() || !o.keyFile.empty()) {
        if (o.certFile.empty() || o.keyFile.empty()) {
            if (error)
                *error = "a certificate needs its key (--cert and --key together)";
            return false;
        }
        d->tlsContext = std::make_unique<ssl::context>(ssl::context::tls_server);
        // Disables SSLv2, SSLv3, TLS 1.0 and TLS 1.1.
        d->tlsContext->set_options(ssl::context::default_workarounds | ssl::context::no_sslv2 |
                                   ssl::context::no_sslv3 | ssl::context::no_tlsv1 |
                                   ssl::context::no_tlsv1_1);
        d->tlsContext->use_certificate_chain_file(o.certFile, ec);
        if (!ec)
            d->tlsContext->use_private_key_file(o.keyFile, ssl::context::pem, ec);
        if (ec) {
            if (error)
                *error = "cannot load the certificate or key: " + ec.message();
            return false;
        }
    }
    // make_address takes only literal addresses, so "localhost" is mapped to 127.0.0.1. Any other
    // host name fails with the error below.
    std::string host = o.host == "localhost" ? "127.0.0.1" : o.host;
    const auto address = net::ip::make_address(host, ec);
    if (ec) {
        if (error)
            *error = "not an address to listen on: " + o.host;
        return false;
    }
    // Port 0 lets the system choose; port() then reports the port actually bound.
    const tcp::endpoint endpoint(address, o.port);
    d->acceptor.open(endpoint.protocol(), ec);
    if (!ec)
        d->acceptor.set_option(net::socket_base::reuse_address(true), ec);
    if (!ec)
        d->acceptor.bind(endpoint, ec);
    if (!ec)
        d->acceptor.listen(net::socket_base::max_listen_connections, ec);
    if (ec) {
        if (error)
            *error =
                "cannot listen on " + o.host + ":" + std::to_string(o.port) + ": " + ec.message();
        return false;
    }
    d->accept();
    d->sweep();
    return true;
}

// Returns 0 when the acceptor has no local endpoint, for example before a successful listen().
unsigned short HttpListener::port() const {
    beast::error_code ec;
    const auto ep = d->acceptor.local_endpoint(ec);
    return ec ? 0 : ep.port();
}

bool HttpListener::tls() const {
    return d->tlsContext != nullptr;
}

// SIGTERM or SIGINT stops the io_context. A thread count below 1 counts as 1: n threads run ioc,
// the calling thread among them. The call returns once ioc stops and all extra threads have
// joined.
void HttpListener::run(bool handleSignals) {
    if (handleSignals) {
        d->signalSet.add(SIGTERM);
        d->signalSet.add(SIGINT);
        d->signalSet.async_wait([this](beast::error_code ec, int) {
            if (!ec)
                d->ioc.stop();
        });
    }
    const int n = std::max(1, d->service.options().threads);
    std::vector<std::thread> threads;
    for (int i = 1; i < n; ++i)
        threads.emplace_back([this] { d->ioc.run(); });
    d->ioc.run();
    for (auto& t : threads)
        t.join();
}

// Makes ioc.run() return in every thread; handlers still pending are not run.
void HttpListener::stop() {
    d->ioc.stop();
}

}  // namespace zov::service
