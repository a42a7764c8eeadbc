#pragma once

#include <QJsonObject>

#include <cstdint>
#include <string>

namespace zov::service {

struct ServiceContext;

// The chat sign-in signature of a user: "<expires>.<hmac>", where expires is
// the Unix time it stops being accepted and hmac the HMAC-SHA256 (hex) of
// "chat|<userId>|<expires>" under the service's chat key. The dictionary hands
// it to the signed-in user; the chat relay checks it when that user signs in.
std::string makeChatSignature(const std::string& key, std::int64_t userId, std::int64_t expires);
bool checkChatSignature(const std::string& key, std::int64_t userId, const std::string& signature,
                        std::int64_t now);

// The dictionary entry {"key": "tim.signature", "values": <signature>} of
// userId, valid for a day; empty when the service has no chat key.
QJsonObject chatSignatureEntry(const ServiceContext& ctx, std::int64_t userId);

}  // namespace zov::service
