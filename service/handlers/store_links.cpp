/*
 * Builds and checks the signed "/store/" download targets. Both sides compute the same HMAC over
 * "GET", the key and the expiry text. A check recomputes it from the expires text exactly as the
 * target carries it, then compares in constant time.
 */
#include "service/handlers/store_links.h"

#include "service/decode/service_request.h"
#include "service/handlers/crypto.h"
#include "service/handlers/service_context.h"

namespace zov::service {

namespace {

std::string signatureOf(const ServiceContext& ctx, const std::string& key,
                        const std::string& expires) {
    return hmacSha256Hex(ctx.settings.downloadKey, "GET\n" + key + "\n" + expires);
}

}  // namespace

std::string signedDownloadTarget(const ServiceContext& ctx, const std::string& key,
                                 std::int64_t expires) {
    const std::string e = std::to_string(expires);
    return "/store/" + key + "?expires=" + e + "&sig=" + signatureOf(ctx, key, e);
}

bool downloadSignatureValid(const ServiceContext& ctx, const std::string& key,
                            const std::string& expires, const std::string& signature) {
    // An empty download key refuses every target outright.
    if (ctx.settings.downloadKey.empty())
        return false;
    const auto when = parseDecimal(expires);
    // An expiry that does not parse, or that is at or before now, fails before any HMAC is
    // computed.
    if (!when || *when <= ctx.now())
        return false;
    return constantTimeEquals(signature, signatureOf(ctx, key, expires));
}

}  // namespace zov::service
