/*
 * Turns a request's session token and user fields into the caller's user id, or into the refusal
 * that ends the request. It also serialises a request's items for storage without the token.
 */
#include "service/handlers/caller.h"

#include "service/handlers/crypto.h"
#include "service/handlers/service_context.h"
#include "service/storage/storage.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace zov::service {

namespace {

Reply signInInvalid() {
    return refusal(status::SignInInvalid, QStringLiteral("登录已失效，请重新登录"));
}

}  // namespace

std::optional<Reply> checkCaller(ServiceContext& ctx, const ServiceRequest& request, Need need,
                                 Caller& caller) {
    // Reset first, so a refusal leaves caller.userId at 0.
    caller = Caller();
    const std::string token = request.text("token");
    if (!token.empty()) {
        // Sessions are looked up by the SHA-256 of the token, not by the token itself.
        const auto session = ctx.storage.session(sha256Hex(token));
        // An expiry equal to now already counts as expired.
        if (!session || session->expires <= ctx.now())
            return signInInvalid();
        // cur_user_id is only compared when a token was sent; it must parse and match the
        // session's user.
        if (const auto cur = request.value("cur_user_id")) {
            const auto id = parseDecimal(*cur);
            if (!id || *id != session->userId)
                return refusal(status::Forbidden, QStringLiteral("无权操作"));
        }
        caller.userId = session->userId;
    }
    if (const auto named = request.value("userId")) {
        const auto id = parseDecimal(*named);
        if (!id)
            return refusal(status::BadValue, QStringLiteral("参数错误：userId"));
        // A userId of 0 or below names nobody and passes unchecked.
        if (*id > 0) {
            if (caller.userId == 0)
                return signInInvalid();
            if (*id != caller.userId)
                return refusal(status::Forbidden, QStringLiteral("无权操作"));
        }
    }
    if (need == Need::SignedIn && caller.userId == 0)
        return signInInvalid();
    return std::nullopt;
}

std::string itemsAsJson(const ServiceRequest& request) {
    QJsonArray items;
    for (const auto& [k, v] : request.items) {
        if (k == "token")
            continue;
        // Each item becomes a two-element array, in the order request.items yields them.
        items.append(QJsonArray{qs(k), qs(v)});
    }
    return QJsonDocument(items).toJson(QJsonDocument::Compact).toStdString();
}

}  // namespace zov::service
