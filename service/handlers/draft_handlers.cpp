// Cloud drafts: list, versions, sync, delete. The file and cover locations are
// object keys the client uploaded to; the service keeps them as given and
// answers signed download addresses of them (cloud_files.h).
#include "service/decode/request_values.h"
#include "service/handlers/caller.h"
#include "service/handlers/cloud_files.h"
#include "service/handlers/router.h"
#include "service/handlers/service_context.h"
#include "service/storage/storage.h"

#include <QJsonArray>
#include <QJsonObject>

namespace zov::service {

namespace {

using Method = ServiceRequest::Method;

// Lists the caller's drafts only; the user id comes from the session, not from the request.
Reply getDrafts(ServiceContext& ctx, const ServiceRequest& r, const PathArgs&) {
    Caller caller;
    if (auto refused = checkCaller(ctx, r, Need::SignedIn, caller))
        return *refused;
    QJsonArray data;
    for (const auto& d : ctx.storage.drafts(caller.userId)) {
        QJsonObject o;
        o.insert(QStringLiteral("id"), static_cast<qint64>(d.id));
        o.insert(QStringLiteral("uuid"), qs(d.uuid));
        o.insert(QStringLiteral("name"), qs(d.name));
        // Stored object keys become fresh signed addresses on each listing, valid for an hour; an
        // empty or non-plain key becomes an empty string.
        o.insert(QStringLiteral("fileUrl"),
                 qs(draftObjectAddress(ctx, r, caller.userId, d.fileUrl)));
        o.insert(QStringLiteral("coverUrl"),
                 qs(draftObjectAddress(ctx, r, caller.userId, d.coverUrl)));
        o.insert(QStringLiteral("coverWidth"), d.coverWidth);
        o.insert(QStringLiteral("coverHeight"), d.coverHeight);
        o.insert(QStringLiteral("updateTime"), qs(formatTime(d.updateTime)));
        data.append(o);
    }
    return jsonReply(status::AppOk, {{QStringLiteral("data"), data}});
}

Reply getDraftLog(ServiceContext& ctx, const ServiceRequest& r, const PathArgs&) {
    Caller caller;
    if (auto refused = checkCaller(ctx, r, Need::SignedIn, caller))
        return *refused;
    // A missing or malformed draftId is refused with the decoder's own message.
    const auto draftId = decodeId(r, "draftId");
    if (!draftId)
        return refusal(status::BadValue, qs(draftId.error));
    const auto versions = ctx.storage.draftVersions(caller.userId, *draftId);
    // No versions result means the draft is not found; the lookup is made with the caller's user
    // id.
    if (!versions)
        return refusal(status::NotFound, QStringLiteral("草稿不存在"));
    QJsonArray data;
    for (const auto& v : *versions)
        data.append(QJsonObject{
            {QStringLiteral("id"), static_cast<qint64>(v.id)},
            {QStringLiteral("createTime"), qs(formatTime(v.createTime))},
            {QStringLiteral("fileUrl"), qs(draftObjectAddress(ctx, r, caller.userId, v.fileUrl))},
            {QStringLiteral("coverUrl"),
             qs(draftObjectAddress(ctx, r, caller.userId, v.coverUrl))}});
    return jsonReply(status::AppOk, {{QStringLiteral("data"), data}});
}

Reply delDrafts(ServiceContext& ctx, const ServiceRequest& r, const PathArgs&) {
    Caller caller;
    if (auto refused = checkCaller(ctx, r, Need::SignedIn, caller))
        return *refused;
    // The whole id list must decode; one bad id refuses the request before anything is deleted.
    const auto ids = decodeDraftIds(r);
    if (!ids)
        return refusal(status::BadValue, qs(ids.error));
    // Ids of other users' drafts are passed over: nobody deletes what is not theirs.
    const int n = ctx.storage.deleteDrafts(caller.userId, *ids);
    // count is the number the storage reports deleted, which can be below the number of ids sent.
    return jsonReply(status::AppOk, {{QStringLiteral("count"), n}});
}

Reply syncDraft(ServiceContext& ctx, const ServiceRequest& r, const PathArgs&) {
    Caller caller;
    if (auto refused = checkCaller(ctx, r, Need::SignedIn, caller))
        return *refused;
    // The request's draft fields are decoded and checked before anything is stored.
    const auto value = decodeDraftSync(r);
    if (!value)
        return refusal(status::BadValue, qs(value.error));
    DraftRecord d;
    // The owner is always the signed-in caller and the update time is the service's clock; neither
    // is taken from the request.
    d.userId = caller.userId;
    d.uuid = value->uuid;
    d.name = value->name;
    d.fileUrl = value->fileUrl;
    d.coverUrl = value->coverUrl;
    d.coverWidth = value->coverWidth;
    d.coverHeight = value->coverHeight;
    d.updateTime = ctx.now();
    // The storage chooses the draft's id, which is answered as draftId.
    const std::int64_t id = ctx.storage.syncDraft(d);
    return jsonReply(status::AppOk, {{QStringLiteral("draftId"), static_cast<qint64>(id)}});
}

}  // namespace

// All four routes are mounted under "/index.php/api/draft/"; listing and versions are GET,
// deleting and syncing are POST.
void addDraftHandlers(Router& router) {
    router.add(Method::Get, "/index.php/api/draft/getDraft", getDrafts);
    router.add(Method::Get, "/index.php/api/draft/getLog", getDraftLog);
    router.add(Method::Post, "/index.php/api/draft/delDraft", delDrafts);
    router.add(Method::Post, "/index.php/api/draft/syncDraft", syncDraft);
}

}  // namespace zov::service
