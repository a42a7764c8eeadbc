#pragma once

#include <cstdint>
#include <string>

namespace zov::service {

struct ServiceContext;

// Objects the service writes itself (room history files) live outside every
// user's prefix and are fetched with a plain GET of a signed, short-lived
// target: "/store/<key>?expires=<seconds>&sig=<hex>", the signature an
// HMAC-SHA256 under the service's own download key of "GET\n" key "\n"
// expires. Only the service hands these out (to the room's members, in the
// message list), and they stop working when they expire.
std::string signedDownloadTarget(const ServiceContext& ctx, const std::string& key,
                                 std::int64_t expires);
bool downloadSignatureValid(const ServiceContext& ctx, const std::string& key,
                            const std::string& expires, const std::string& signature);

// How long a history file's address is valid.
constexpr std::int64_t kDownloadLinkSeconds = 30 * 60;

}  // namespace zov::service
