#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace zov::service {

struct ServiceContext;

// Object keys as clients build them ("draft/2026/12/15/<name>.zov"): 1 to 512
// characters of letters, digits, '.', '_', '-' and '/', in segments that are
// neither empty nor start with a dot (so no "." or ".."), no leading or
// trailing '/'. Nothing else reaches a path.
bool validObjectKey(std::string_view key);

// One request to the object store, as the listener hands it over.
struct StoreRequest {
    std::string method;                          // "PUT" or "GET"
    std::string key;                             // the target after "/store/", undecoded
    std::map<std::string, std::string> headers;  // lower-case names
    std::string body;
};

struct StoreReply {
    int httpStatus = 200;
    std::string contentType = "application/json; charset=utf-8";
    std::string body;
};

// Objects in a folder of the data folder, one sub-folder per user: a request
// signed with a user's temporary credentials (getStsAccess) reads and writes
// only under that user's prefix. The signature (README: the object store):
//   Authorization: ZOV-HMAC-SHA256 <hex>, over
//   METHOD "\n" key "\n" X-Zov-Date "\n" X-Zov-Content-Sha256
// keyed by the SHA-256 hex of AccessKeySecret, with X-Zov-Access-Key and
// X-Zov-Security-Token naming the credentials. Stored files are written under a
// temporary name and renamed, so a crash leaves the old object or the new one.
class ObjectStore {
public:
    ObjectStore(ServiceContext& ctx, QString root);

    StoreReply handle(const StoreRequest& request);

    // Writes an object of the service's own (a room's history file) under
    // key, outside every user's prefix: under a temporary name, flushed to
    // disk, then renamed, and the folder synced, so once this returns true
    // the object survives a crash. Readable only through a signed download
    // target (store_links.h).
    bool putServiceObject(const std::string& key, const QByteArray& bytes);

    static constexpr std::size_t kMaxObjectBytes = 256 * 1024 * 1024;
    // How far a request's date may be from the service's clock.
    static constexpr std::int64_t kClockSkewSeconds = 300;

private:
    StoreReply signedDownload(const std::string& key, const std::string& query);

    ServiceContext& ctx_;
    QString root_;
};

}  // namespace zov::service
