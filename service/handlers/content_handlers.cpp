// The dictionary, the update record, object-store credentials and
// the submissions nobody reads back (feedback, reports, crash logs).
#include "service/decode/request_values.h"
#include "service/handlers/caller.h"
#include "service/handlers/chat_signature.h"
#include "service/handlers/cloud_files.h"
#include "service/handlers/crypto.h"
#include "service/handlers/router.h"
#include "service/handlers/service_context.h"
#include "service/handlers/service_log.h"
#include "service/storage/storage.h"

#include <QJsonArray>
#include <QJsonObject>

namespace zov::service {

namespace {

using Method = ServiceRequest::Method;

Reply getDictionary(ServiceContext& ctx, const ServiceRequest& r, const PathArgs&) {
    Caller caller;
    // Anyone may read the dictionary; the check still refuses an invalid token that was sent.
    if (auto refused = checkCaller(ctx, r, Need::Anyone, caller))
        return *refused;
    QJsonArray data;
    for (const auto& e : ctx.storage.dictionary())
        data.append(QJsonObject{{QStringLiteral("key"), qs(e.key)},
                                {QStringLiteral("values"), qs(e.values)}});
    // A signed-in caller also gets its own chat sign-in signature.
    const QJsonObject chat = chatSignatureEntry(ctx, caller.userId);
    if (!chat.isEmpty())
        data.append(chat);
    return jsonReply(status::AppOk, QJsonObject{{QStringLiteral("data"), data}});
}

Reply checkUpdate(ServiceContext& ctx, const ServiceRequest& r, const PathArgs&) {
    Caller caller;
    if (auto refused = checkCaller(ctx, r, Need::Anyone, caller))
        return *refused;
    // A request without platform is treated as "PC".
    const std::string platform = r.value("platform").value_or("PC");
    const auto local = r.integer("version_code");
    const auto record = ctx.storage.update(platform);
    QJsonObject o;
    // Called only after record is known to exist. A record code that does not parse never counts
    // as newer. Without a client version, any parseable record code counts: record "120" beats
    // local 118, but not local 120.
    const auto newer = [&] {
        const auto code = parseDecimal(record->verCode);
        return code && (!local || *code > *local);
    };
    if (record && newer()) {
        o.insert(QStringLiteral("update_ver_code"), qs(record->verCode));
        o.insert(QStringLiteral("update_ver_name"), qs(record->verName));
        o.insert(QStringLiteral("update_content"), qs(record->content));
        o.insert(QStringLiteral("update_url"), qs(record->url));
        o.insert(QStringLiteral("update_force"), record->force);
        o.insert(QStringLiteral("update_show_ignore"), record->showIgnore);
        completeUpdateReply(ctx, r, o);
    } else if (local && *local >= 0) {
        // Nothing newer: answer the client's own version, so that a check the
        // user started says the program is up to date.
        o.insert(QStringLiteral("update_ver_code"), QString::number(*local));
        o.insert(QStringLiteral("update_ver_name"), qs(r.text("appVer")));
        o.insert(QStringLiteral("update_content"), QString());
        o.insert(QStringLiteral("update_url"), QString());
        o.insert(QStringLiteral("update_force"), false);
        o.insert(QStringLiteral("update_show_ignore"), false);
    }
    return jsonReply(status::AppOk, o);
}

// Temporary object-store credentials for the caller. Only hashes of the secret
// parts are kept, with the owner and the expiry, for the store to check.
Reply getStsAccess(ServiceContext& ctx, const ServiceRequest& r, const PathArgs&) {
    Caller caller;
    if (auto refused = checkCaller(ctx, r, Need::SignedIn, caller))
        return *refused;
    // The key id is "STS." followed by 24 hex characters; the secret and the token are 64 hex
    // characters each.
    const std::string keyId = "STS." + toHex(randomBytes(12));
    const std::string secret = toHex(randomBytes(32));
    const std::string token = toHex(randomBytes(32));
    StsRecord rec;
    rec.userId = caller.userId;
    rec.accessKeyId = keyId;
    // Only digests are stored; the plain secret and token leave the service in this reply alone.
    rec.secretHash = sha256Hex(secret);
    rec.tokenHash = sha256Hex(token);
    rec.expires = ctx.now() + ctx.settings.stsLifetimeSeconds;
    ctx.storage.addStsCredentials(rec);
    ctx.log.line("issued store credentials for user " + std::to_string(caller.userId));
    return jsonReply(status::AppOk, {{QStringLiteral("AccessKeyId"), qs(keyId)},
                                     {QStringLiteral("AccessKeySecret"), qs(secret)},
                                     {QStringLiteral("SecurityToken"), qs(token)},
                                     {QStringLiteral("Expiration"), qs(formatTime(rec.expires))}});
}

// Shared by the three submission routes, which differ only in kind; callers who are not signed in
// are stored with user id 0.
Reply submission(ServiceContext& ctx, const ServiceRequest& r, const char* kind) {
    Caller caller;
    if (auto refused = checkCaller(ctx, r, Need::Anyone, caller))
        return *refused;
    SubmissionRecord s;
    s.kind = kind;
    s.userId = caller.userId;
    // The token is left out of the stored items.
    s.itemsJson = itemsAsJson(r);
    s.createTime = ctx.now();
    ctx.storage.addSubmission(s);
    ctx.log.line(std::string("stored ") + kind + " of user " + std::to_string(caller.userId));
    return jsonReply(status::AppOk);
}

}  // namespace

void addContentHandlers(Router& router) {
    router.add(Method::Get, "/index.php/api/dictionary/all", getDictionary);
    router.add(Method::Get, "/index.php/api/update/checkUpdate", checkUpdate);
    router.add(Method::Get, "/index.php/api/sts/getAccessId", getStsAccess);
    router.add(Method::Post, "/index.php/api/log/uploadCrashLog",
               [](ServiceContext& c, const ServiceRequest& r, const PathArgs&) {
                   return submission(c, r, "crash");
               });
    router.add(Method::Post, "/index.php/api/faq/feedback",
               [](ServiceContext& c, const ServiceRequest& r, const PathArgs&) {
                   return submission(c, r, "feedback");
               });
    router.add(Method::Post, "/index.php/api/report/report",
               [](ServiceContext& c, const ServiceRequest& r, const PathArgs&) {
                   return submission(c, r, "report");
               });
}

}  // namespace zov::service
