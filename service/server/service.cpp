/*
 * Builds the service's parts in the order their members are declared, then adjusts the handlers'
 * settings once the relays and listener exist. Requests reach handle() or handleStore(), and each
 * turns an exception into a logged HTTP 500 reply. listen() binds first and only then fills in the
 * public scheme and address from the bound listener. The destructor empties both relays before the
 * listener is destroyed.
 */
#include "service/server/service.h"

#include "service/chat/chat_relay.h"
#include "service/handlers/crypto.h"
#include "service/relay/room_relay.h"
#include "service/server/http_listener.h"
#include "service/storage/sqlite_storage.h"
#include "service/store/object_store.h"

#include <ctime>
#include <exception>

namespace zov::service {

// context_ can take references to storage_, codes_, log_, signInFailures_ and codeRequests_ here
// because each of them is declared before context_, so each is already built.
Service::Service(std::unique_ptr<Storage> storage, ServiceOptions options)
    : options_(std::move(options)),
      storage_(std::move(storage)),
      codes_(log_),
      router_(makeServiceRouter()),
      context_{*storage_,
               codes_,
               log_,
               options_.settings,
               [] { return static_cast<std::int64_t>(std::time(nullptr)); },
               signInFailures_,
               codeRequests_},
      relay_(std::make_unique<RoomRelay>(context_)),
      chat_(std::make_unique<ChatRelay>(context_)),
      listener_(std::make_unique<HttpListener>(*this)) {
    context_.rooms = relay_.get();
    context_.settings.objectsDir = options_.objectsDir;
    // A new 32-byte random download key, stored as 64 hex characters, is made every time a Service
    // is built.
    context_.settings.downloadKey = toHex(randomBytes(32));
    // A configured chat key is kept. Otherwise it gets 32 raw random bytes, not hex.
    if (context_.settings.chatKey.empty())
        context_.settings.chatKey = randomBytes(32);
    if (!options_.objectsDir.empty())
        store_ =
            std::make_unique<ObjectStore>(context_, QString::fromStdString(options_.objectsDir));
    // When objectsDir is empty, store_ stays null and the relay is given a null history store.
    relay_->setHistoryStore(store_.get());
}

// The reply starts as the 404 "no object store" answer, so that answer is returned as it stands
// when store_ is null.
StoreReply Service::handleStore(const StoreRequest& request) {
    StoreReply reply;
    reply.body = R"({"status":404,"msg":"no object store"})";
    reply.httpStatus = 404;
    if (!store_)
        return reply;
    try {
        return store_->handle(request);
    } catch (const std::exception& e) {
        log_.line(std::string("store request failed: ") + e.what());
        reply.httpStatus = 500;
        reply.body = R"({"status":500,"msg":"server error"})";
        return reply;
    }
}

Service::~Service() {
    // The relay holds the open room sockets; they belong to the listener's loop
    // and are released before it.
    relay_->dropAll();
    chat_->dropAll();
}

bool Service::listen(std::string* error) {
    if (!listener_->listen(error))
        return false;
    // publicScheme only changes when TLS is on. Otherwise it keeps the value from the settings.
    if (listener_->tls())
        context_.settings.publicScheme = "https";
    if (context_.settings.publicAddress.empty())
        context_.settings.publicAddress = options_.host + ":" + std::to_string(port());
    return true;
}

unsigned short Service::port() const {
    return listener_->port();
}

std::string Service::baseUrl() const {
    const bool v6 = options_.host.find(':') != std::string::npos;
    return std::string(listener_->tls() ? "https://" : "http://") + (v6 ? "[" : "") +
           options_.host + (v6 ? "]" : "") + ":" + std::to_string(port());
}

void Service::run(bool handleSignals) {
    listener_->run(handleSignals);
}

void Service::stop() {
    listener_->stop();
}

Reply Service::handle(const ServiceRequest& request) {
    try {
        return router_.route(context_, request);
    } catch (const std::exception& e) {
        // The message names the failing step (never a value of the request).
        log_.line(std::string("request failed: ") + e.what());
        QJsonObject body;
        body.insert(QStringLiteral("status"), status::ServerError);
        body.insert(QStringLiteral("msg"), QStringLiteral("服务器内部错误"));
        return Reply{500, body};
    }
}

}  // namespace zov::service
