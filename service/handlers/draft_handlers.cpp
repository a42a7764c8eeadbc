// Cloud drafts: list, versions, sync, delete. The file and cover locations are
// object keys the client uploaded to; the service keeps them as given.
#include "service/handlers/caller.h"
#include "service/handlers/router.h"
#include "service/handlers/service_context.h"
#include "service/storage/storage.h"

#include <QJsonArray>
#include <QJsonObject>

namespace zov::service {

namespace {

using Method = ServiceRequest::Method;

constexpr std::size_t kMaxTextBytes = 4096;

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
        o.insert(QStringLiteral("fileUrl"), qs(d.fileUrl));
        o.insert(QStringLiteral("coverUrl"), qs(d.coverUrl));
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
    const auto draftId = r.integer("draftId");
    if (!draftId)
        return refusal(status::BadValue, QStringLiteral("参数错误：draftId"));
    const auto versions = ctx.storage.draftVersions(caller.userId, *draftId);
    if (!versions)
        return refusal(status::NotFound, QStringLiteral("草稿不存在"));
    QJsonArray data;
    for (const auto& v : *versions)
        data.append(QJsonObject{{QStringLiteral("id"), static_cast<qint64>(v.id)},
                                {QStringLiteral("createTime"), qs(formatTime(v.createTime))},
                                {QStringLiteral("fileUrl"), qs(v.fileUrl)},
                                {QStringLiteral("coverUrl"), qs(v.coverUrl)}});
    return jsonReply(status::AppOk, {{QStringLiteral("data"), data}});
}

Reply delDrafts(ServiceContext& ctx, const ServiceRequest& r, const PathArgs&) {
    Caller caller;
    if (auto refused = checkCaller(ctx, r, Need::SignedIn, caller))
        return *refused;
    std::vector<std::int64_t> ids;
    for (const auto& v : r.values("draftId[]")) {
        const auto id = parseDecimal(v);
        if (!id)
            return refusal(status::BadValue, QStringLiteral("参数错误：draftId[]"));
        ids.push_back(*id);
    }
    // Ids of other users' drafts are passed over: nobody deletes what is not theirs.
    const int n = ctx.storage.deleteDrafts(caller.userId, ids);
    return jsonReply(status::AppOk, {{QStringLiteral("count"), n}});
}

Reply syncDraft(ServiceContext& ctx, const ServiceRequest& r, const PathArgs&) {
    Caller caller;
    if (auto refused = checkCaller(ctx, r, Need::SignedIn, caller))
        return *refused;
    DraftRecord d;
    d.userId = caller.userId;
    d.uuid = r.text("uuid");
    d.name = r.text("name");
    d.fileUrl = r.text("fileUrl");
    d.coverUrl = r.text("coverUrl");
    if (d.uuid.empty() || d.uuid.size() > 128)
        return refusal(status::BadValue, QStringLiteral("参数错误：uuid"));
    if (d.fileUrl.empty())
        return refusal(status::BadValue, QStringLiteral("参数错误：fileUrl"));
    if (d.name.size() > kMaxTextBytes || d.fileUrl.size() > kMaxTextBytes ||
        d.coverUrl.size() > kMaxTextBytes)
        return refusal(status::BadValue, QStringLiteral("参数过长"));
    const auto w = r.integer("coverWidth");
    const auto h = r.integer("coverHeight");
    if (!w || !h || *w < 0 || *h < 0 || *w > 1000000 || *h > 1000000)
        return refusal(status::BadValue, QStringLiteral("参数错误：封面尺寸"));
    d.coverWidth = static_cast<int>(*w);
    d.coverHeight = static_cast<int>(*h);
    d.updateTime = ctx.now();
    const std::int64_t id = ctx.storage.syncDraft(d);
    return jsonReply(status::AppOk, {{QStringLiteral("draftId"), static_cast<qint64>(id)}});
}

}  // namespace

void addDraftHandlers(Router& router) {
    router.add(Method::Get, "/index.php/api/draft/getDraft", getDrafts);
    router.add(Method::Get, "/index.php/api/draft/getLog", getDraftLog);
    router.add(Method::Post, "/index.php/api/draft/delDraft", delDrafts);
    router.add(Method::Post, "/index.php/api/draft/syncDraft", syncDraft);
}

}  // namespace zov::service
