#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "service/handlers/attempt_limits.h"

namespace zov::service {

class Storage;
class CodeSender;
class ServiceLog;
class RoomEvents;

struct ServiceSettings {
    std::int64_t tokenLifetimeSeconds = 30 * 24 * 3600;
    std::int64_t codeLifetimeSeconds = 5 * 60;
    int codeAttempts = 5;
    // Guessing limits. Failed sign-ins (wrong password or code, in sign-in,
    // registration and reset) per phone and per client address, and code
    // requests per phone and per address; over a limit the request is
    // refused with status 429 before anything is checked or sent. Both pairs
    // share one window each.
    AttemptRule signInFailuresPerPhone{10, 15 * 60};
    AttemptRule signInFailuresPerAddress{50, 15 * 60};
    AttemptRule codeRequestsPerPhone{5, 15 * 60};
    AttemptRule codeRequestsPerAddress{60, 15 * 60};
    // Object-store credentials serve one upload batch: a quarter of an hour.
    std::int64_t stsLifetimeSeconds = 15 * 60;
    std::int64_t roomLifetimeSeconds = 3600;
    // host:port of the listener as the outside reaches it, when the Host
    // header of a request is absent (it names the room's WebSocket endpoint).
    std::string publicAddress;
    // "https" when the listener speaks TLS: the scheme of addresses the
    // service hands out for its own objects and files.
    std::string publicScheme = "http";
    // A room's paint chunks are packed into a history file once this many are
    // kept inline (0: never).
    int historyArchiveRecords = 1000;
    // The object store's folder and the folder of installers the update
    // record may name (empty: none).
    std::string objectsDir;
    std::string updatesDir;
    // Signs the short-lived download addresses of history files and draft
    // objects; random at every start, so addresses from before a restart stop
    // working.
    std::string downloadKey;
    // Key of the chat sign-in signatures (see chat_signature.h); the service
    // draws one at start when none is given, so signatures last one run.
    std::string chatKey;
};

// What every handler works with; owned by the service object.
struct ServiceContext {
    Storage& storage;
    CodeSender& codes;
    ServiceLog& log;
    ServiceSettings settings;
    std::function<std::int64_t()> now;
    AttemptLimits& signInFailures;
    AttemptLimits& codeRequests;
    // The room relay, told of every room change (none in tests of the handlers alone).
    RoomEvents* rooms = nullptr;
};

}  // namespace zov::service
