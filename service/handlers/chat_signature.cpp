/*
 * Builds and checks chat signatures that bind a user id to an expiry time with an HMAC under the
 * service's chat key. makeChatSignature signs, checkChatSignature recomputes the HMAC and compares
 * it in constant time, and chatSignatureEntry wraps a day-long signature as a dictionary entry.
 */
#include "service/handlers/chat_signature.h"

#include "service/decode/service_request.h"
#include "service/handlers/crypto.h"
#include "service/handlers/reply.h"
#include "service/handlers/service_context.h"

namespace zov::service {

namespace {

constexpr std::int64_t kSignatureLifetime = 24 * 3600;
// Length of a hex HMAC-SHA256, 32 bytes as 64 characters.
constexpr std::size_t kHexLength = 64;

std::string signedText(std::int64_t userId, std::int64_t expires) {
    return "chat|" + std::to_string(userId) + "|" + std::to_string(expires);
}

}  // namespace

std::string makeChatSignature(const std::string& key, std::int64_t userId, std::int64_t expires) {
    return std::to_string(expires) + "." + hmacSha256Hex(key, signedText(userId, expires));
}

bool checkChatSignature(const std::string& key, std::int64_t userId, const std::string& signature,
                        std::int64_t now) {
    if (key.empty() || userId <= 0)
        return false;
    const auto dot = signature.find('.');
    // The dot must have digits before it and exactly 64 characters after it, as in "5000.<64
    // hex>".
    if (dot == std::string::npos || dot == 0 || signature.size() - dot - 1 != kHexLength)
        return false;
    const auto expires = parseDecimal(signature.substr(0, dot));
    // A prefix that does not parse, or an expiry at or before now, is refused before any HMAC is
    // computed.
    if (!expires || *expires <= now)
        return false;
    // The user id comes from the caller, not the signature, so a signature made for one user fails
    // for any other.
    const std::string expected = hmacSha256Hex(key, signedText(userId, *expires));
    return constantTimeEquals(expected, std::string_view(signature).substr(dot + 1));
}

QJsonObject chatSignatureEntry(const ServiceContext& ctx, std::int64_t userId) {
    // Without a chat key, or for a caller who is not signed in (userId 0), no entry is added.
    if (ctx.settings.chatKey.empty() || userId <= 0)
        return {};
    return {{QStringLiteral("key"), QStringLiteral("tim.signature")},
            {QStringLiteral("values"),
             qs(makeChatSignature(ctx.settings.chatKey, userId, ctx.now() + kSignatureLifetime))}};
}

}  // namespace zov::service
