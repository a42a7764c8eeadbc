#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace zov::service {

class Storage;
class CodeSender;
class ServiceLog;
class RoomEvents;

struct ServiceSettings {
    std::int64_t tokenLifetimeSeconds = 30 * 24 * 3600;
    std::int64_t codeLifetimeSeconds = 5 * 60;
    int codeAttempts = 5;
    // Object-store credentials serve one upload batch: a quarter of an hour.
    std::int64_t stsLifetimeSeconds = 15 * 60;
    std::int64_t roomLifetimeSeconds = 3600;
    // host:port of the listener as the outside reaches it, when the Host
    // header of a request is absent (it names the room's WebSocket endpoint).
    std::string publicAddress;
};

// What every handler works with; owned by the service object.
struct ServiceContext {
    Storage& storage;
    CodeSender& codes;
    ServiceLog& log;
    ServiceSettings settings;
    std::function<std::int64_t()> now;
    // The room relay, told of every room change (none in tests of the handlers alone).
    RoomEvents* rooms = nullptr;
};

}  // namespace zov::service
