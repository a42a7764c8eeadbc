// The read-only lists, the update record, object-store credentials, works and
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

constexpr int kTopicPageSize = 20;
constexpr int kActivityLimit = 100;

QJsonArray entries(const std::vector<NamedEntry>& list, const char* nameKey, const char* textKey,
                   const char* countKey) {
    QJsonArray a;
    for (const auto& e : list) {
        QJsonObject o;
        o.insert(QStringLiteral("id"), static_cast<qint64>(e.id));
        o.insert(QLatin1String(nameKey), qs(e.name));
        if (textKey)
            o.insert(QLatin1String(textKey), qs(e.text1));
        if (countKey)
            o.insert(QLatin1String(countKey), static_cast<qint64>(e.count));
        a.append(o);
    }
    return a;
}

Reply getDictionary(ServiceContext& ctx, const ServiceRequest& r, const PathArgs&) {
    Caller caller;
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

Reply getFactions(ServiceContext& ctx, const ServiceRequest& r, const PathArgs&) {
    Caller caller;
    if (auto refused = checkCaller(ctx, r, Need::Anyone, caller))
        return *refused;
    return jsonReply(status::AppOk,
                     {{QStringLiteral("data"),
                       entries(ctx.storage.factions(), "name", "description", nullptr)}});
}

Reply getRecommendTypes(ServiceContext& ctx, const ServiceRequest& r, const PathArgs&) {
    Caller caller;
    if (auto refused = checkCaller(ctx, r, Need::Anyone, caller))
        return *refused;
    return jsonReply(status::AppOk,
                     {{QStringLiteral("types"),
                       entries(ctx.storage.recommendTypes(), "name", "difficultStart", nullptr)}});
}

// The activity list has no page number: every match (up to a bound) at once.
Reply getIdeaList(ServiceContext& ctx, const ServiceRequest& r, const PathArgs&) {
    Caller caller;
    if (auto refused = checkCaller(ctx, r, Need::Anyone, caller))
        return *refused;
    const QJsonArray idea = entries(ctx.storage.activities(r.text("keyword"), kActivityLimit),
                                    "name", "coverUrl", "memberCount");
    QJsonObject data{{QStringLiteral("idea"), idea}, {QStringLiteral("pageIndex"), 0}};
    return jsonReply(status::AppOk,
                     {{QStringLiteral("data"), data}, {QStringLiteral("pageIndex"), 0}});
}

Reply getAlbumList(ServiceContext& ctx, const ServiceRequest& r, const PathArgs&) {
    Caller caller;
    if (auto refused = checkCaller(ctx, r, Need::Anyone, caller))
        return *refused;
    return jsonReply(
        status::AppOk,
        {{QStringLiteral("data"), entries(ctx.storage.albums(), "albumName", "picUrl", nullptr)}});
}

// Pages of topics: pageNo counts from 1; "pageIndex" answers the next page's
// number, or 0 when this page is the last.
Reply searchFaction(ServiceContext& ctx, const ServiceRequest& r, const PathArgs&) {
    Caller caller;
    if (auto refused = checkCaller(ctx, r, Need::Anyone, caller))
        return *refused;
    const Page page = decodePage(r, std::string(), kTopicPageSize, kTopicPageSize);
    int total = 0;
    const auto list = ctx.storage.topics(r.text("keyword"), page.offset, page.limit, &total);
    const qint64 next = page.offset + page.limit < total ? page.pageNo + 1 : 0;
    return jsonReply(status::AppOk,
                     {{QStringLiteral("data"), entries(list, "name", "coverUrl", "memberCount")},
                      {QStringLiteral("pageIndex"), next}});
}

Reply checkUpdate(ServiceContext& ctx, const ServiceRequest& r, const PathArgs&) {
    Caller caller;
    if (auto refused = checkCaller(ctx, r, Need::Anyone, caller))
        return *refused;
    const std::string platform = r.value("platform").value_or("PC");
    const auto local = r.integer("version_code");
    const auto record = ctx.storage.update(platform);
    QJsonObject o;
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
    const std::string keyId = "STS." + toHex(randomBytes(12));
    const std::string secret = toHex(randomBytes(32));
    const std::string token = toHex(randomBytes(32));
    StsRecord rec;
    rec.userId = caller.userId;
    rec.accessKeyId = keyId;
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

Reply publishImage(ServiceContext& ctx, const ServiceRequest& r, const PathArgs&) {
    Caller caller;
    if (auto refused = checkCaller(ctx, r, Need::SignedIn, caller))
        return *refused;
    const auto value = decodeWorkPublication(r);
    if (!value)
        return refusal(status::BadValue, qs(value.error));
    WorkRecord w;
    w.userId = caller.userId;
    w.title = value->title;
    w.imgPath = value->imgPath;
    w.filePath = value->filePath;
    w.videoPath = value->videoPath;
    w.width = value->width;
    w.height = value->height;
    w.status = value->status;
    w.itemsJson = itemsAsJson(r);
    w.createTime = ctx.now();
    const std::int64_t id = ctx.storage.addWork(w);
    ctx.log.line("published work " + std::to_string(id) + " of user " +
                 std::to_string(caller.userId));
    return jsonReply(status::AppOk, {{QStringLiteral("workId"), static_cast<qint64>(id)}});
}

Reply submission(ServiceContext& ctx, const ServiceRequest& r, const char* kind) {
    Caller caller;
    if (auto refused = checkCaller(ctx, r, Need::Anyone, caller))
        return *refused;
    SubmissionRecord s;
    s.kind = kind;
    s.userId = caller.userId;
    s.itemsJson = itemsAsJson(r);
    s.createTime = ctx.now();
    ctx.storage.addSubmission(s);
    ctx.log.line(std::string("stored ") + kind + " of user " + std::to_string(caller.userId));
    return jsonReply(status::AppOk);
}

}  // namespace

void addContentHandlers(Router& router) {
    router.add(Method::Get, "/index.php/api/dictionary/all", getDictionary);
    router.add(Method::Post, "/index.php/api/publish/getFactions", getFactions);
    router.add(Method::Post, "/index.php/api/work/getRecommendTypes", getRecommendTypes);
    router.add(Method::Post, "/index.php/api/idea/getList", getIdeaList);
    router.add(Method::Post, "/index.php/api/album/getList", getAlbumList);
    router.add(Method::Post, "/index.php/api/faction/search", searchFaction);
    router.add(Method::Get, "/index.php/api/update/checkUpdate", checkUpdate);
    router.add(Method::Get, "/index.php/api/sts/getAccessId", getStsAccess);
    router.add(Method::Post, "/index.php/api/publish/publishImage", publishImage);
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
