#pragma once

#include "service/decode/request_decoder.h"
#include "service/handlers/code_sender.h"
#include "service/handlers/router.h"
#include "service/handlers/service_context.h"
#include "service/handlers/service_log.h"

#include <memory>
#include <string>

namespace zov::service {

class Storage;
class HttpListener;
class RoomRelay;
class ChatRelay;
class ObjectStore;
struct StoreRequest;
struct StoreReply;

struct ServiceOptions {
    std::string host = "127.0.0.1";
    unsigned short port = 8888;
    // PEM files; with both set the listener speaks TLS only.
    std::string certFile;
    std::string keyFile;
    int threads = 4;
    // Folder of the object store; empty: no store (its requests get 404).
    std::string objectsDir;
    RequestLimits limits;
    ServiceSettings settings;
};

// The service: owns the storage, the handlers' context and the listener with
// its I/O loop. handle() is the whole request path without the network, used
// by the listener for every request.
class Service {
public:
    Service(std::unique_ptr<Storage> storage, ServiceOptions options);
    ~Service();

    // Binds and listens; false with error on failure.
    bool listen(std::string* error);
    unsigned short port() const;
    std::string baseUrl() const;
    // Runs the loop on the configured threads until stop() or SIGTERM/SIGINT
    // (when handleSignals).
    void run(bool handleSignals);
    void stop();

    // Decoded request to reply (storage faults become HTTP 500 with a JSON body).
    Reply handle(const ServiceRequest& request);
    ServiceLog& log() { return log_; }
    RoomRelay& relay() { return *relay_; }
    ChatRelay& chat() { return *chat_; }
    // An object-store request ("/store/<key>"); faults become HTTP 500.
    StoreReply handleStore(const StoreRequest& request);
    const ServiceOptions& options() const { return options_; }

private:
    ServiceOptions options_;
    std::unique_ptr<Storage> storage_;
    ServiceLog log_;
    LogCodeSender codes_;
    AttemptLimits signInFailures_;
    AttemptLimits codeRequests_;
    Router router_;
    ServiceContext context_;
    std::unique_ptr<RoomRelay> relay_;
    std::unique_ptr<ChatRelay> chat_;
    std::unique_ptr<ObjectStore> store_;
    std::unique_ptr<HttpListener> listener_;
};

}  // namespace zov::service
