// What the publish form lists (categories, recommendation zones, topics,
// activities, albums) and the published works themselves.
#include "service/decode/request_values.h"
#include "service/handlers/caller.h"
#include "service/handlers/router.h"
#include "service/handlers/service_context.h"
#include "service/handlers/service_log.h"
#include "service/storage/storage.h"

#include <QJsonArray>
#include <QJsonObject>

namespace zov::service {

namespace {

using Method = ServiceRequest::Method;

// Both sizes are passed to decodePage as its two size arguments, so topic and activity pages use
// 20 for each.
constexpr int kTopicPageSize = 20;
constexpr int kActivityPageSize = 20;

// Emits entries with index in [from, to), also stopped at the list's end, so a short last page is
// fine: a 5-entry list with from 0 and to 20 gives 5 objects. Each object has "id" and the name
// under nameKey; text1 and count appear only when their key is non-null.
QJsonArray entries(const std::vector<NamedEntry>& list, std::size_t from, std::size_t to,
                   const char* nameKey, const char* textKey, const char* countKey) {
    QJsonArray a;
    for (std::size_t i = from; i < to && i < list.size(); ++i) {
        const NamedEntry& e = list[i];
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

// Whole-list form, used where the reply is not paged.
QJsonArray entries(const std::vector<NamedEntry>& list, const char* nameKey, const char* textKey,
                   const char* countKey) {
    return entries(list, 0, list.size(), nameKey, textKey, countKey);
}

// Open to any caller that passes checkCaller; each faction's text1 goes out as "description" and
// no count is sent.
Reply getFactions(ServiceContext& ctx, const ServiceRequest& r, const PathArgs&) {
    Caller caller;
    if (auto refused = checkCaller(ctx, r, Need::Anyone, caller))
        return *refused;
    return jsonReply(status::AppOk,
                     {{QStringLiteral("data"),
                       entries(ctx.storage.factions(), "name", "description", nullptr)}});
}

// text1 is sent as "difficultStart", and the list sits under "types" rather than "data".
Reply getRecommendTypes(ServiceContext& ctx, const ServiceRequest& r, const PathArgs&) {
    Caller caller;
    if (auto refused = checkCaller(ctx, r, Need::Anyone, caller))
        return *refused;
    return jsonReply(status::AppOk,
                     {{QStringLiteral("types"),
                       entries(ctx.storage.recommendTypes(), "name", "difficultStart", nullptr)}});
}

// Pages of activities, 20 a page: "pageNo" counts from 1 (1 when missing, as
// older clients send none); "pageIndex" answers the next page's number, or 0
// when this page is the last.
Reply getIdeaList(ServiceContext& ctx, const ServiceRequest& r, const PathArgs&) {
    Caller caller;
    if (auto refused = checkCaller(ctx, r, Need::Anyone, caller))
        return *refused;
    const Page page = decodePage(r, std::string(), kActivityPageSize, kActivityPageSize);
    // One more than the page holds tells whether another page follows.
    const auto list = ctx.storage.activities(r.text("keyword"), page.offset + page.limit + 1);
    // activities gets only a keyword and a row count, so the list starts at the first match and
    // the page is cut out here: with offset 20 and limit 20, 41 rows are fetched and indexes 20 to
    // 39 are sent.
    const std::size_t from = static_cast<std::size_t>(page.offset);
    const std::size_t to = from + static_cast<std::size_t>(page.limit);
    // With offset 20 and limit 20, 41 rows give 41 > 40, so next is pageNo + 1; 35 rows give 0.
    const qint64 next = list.size() > to ? page.pageNo + 1 : 0;
    const QJsonArray idea = entries(list, from, to, "name", "coverUrl", "memberCount");
    // "pageIndex" is sent both inside data and at the top level of the reply.
    QJsonObject data{{QStringLiteral("idea"), idea}, {QStringLiteral("pageIndex"), next}};
    return jsonReply(status::AppOk,
                     {{QStringLiteral("data"), data}, {QStringLiteral("pageIndex"), next}});
}

// The whole album list, with the name as "albumName" and text1 as "picUrl".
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
    // Here storage pages the topics itself and reports the count of all matches through total.
    const auto list = ctx.storage.topics(r.text("keyword"), page.offset, page.limit, &total);
    // With offset 20, limit 20 and total 45, 40 < 45 gives pageNo + 1; with total 40 the answer is
    // 0.
    const qint64 next = page.offset + page.limit < total ? page.pageNo + 1 : 0;
    return jsonReply(status::AppOk,
                     {{QStringLiteral("data"), entries(list, "name", "coverUrl", "memberCount")},
                      {QStringLiteral("pageIndex"), next}});
}

// A published work: its columns and every item as sent, in order. The files
// it names are the caller's objects in the store.
Reply publishImage(ServiceContext& ctx, const ServiceRequest& r, const PathArgs&) {
    Caller caller;
    // Publishing needs a signed-in caller, who becomes the work's owner.
    if (auto refused = checkCaller(ctx, r, Need::SignedIn, caller))
        return *refused;
    // On a decode failure the decoder's own error text is sent as "msg" with BadValue.
    const auto value = decodeWorkPublication(r);
    if (!value)
        return refusal(status::BadValue, qs(value.error));
    WorkRecord w;
    // The owner comes from the checked caller, never from the request body.
    w.userId = caller.userId;
    w.title = value->title;
    w.imgPath = value->imgPath;
    w.filePath = value->filePath;
    w.videoPath = value->videoPath;
    w.width = value->width;
    w.height = value->height;
    w.status = value->status;
    // The items are taken from the raw request by itemsAsJson, not from the decoded value.
    w.itemsJson = itemsAsJson(r);
    w.createTime = ctx.now();
    // addWork returns the new work's id, which is logged and sent back as "workId".
    const std::int64_t id = ctx.storage.addWork(w);
    ctx.log.line("published work " + std::to_string(id) + " of user " +
                 std::to_string(caller.userId));
    return jsonReply(status::AppOk, {{QStringLiteral("workId"), static_cast<qint64>(id)}});
}

}  // namespace

// All six routes are POST on fixed paths with no numeric segments, so their handlers ignore
// PathArgs.
void addPublishHandlers(Router& router) {
    router.add(Method::Post, "/index.php/api/publish/getFactions", getFactions);
    router.add(Method::Post, "/index.php/api/work/getRecommendTypes", getRecommendTypes);
    router.add(Method::Post, "/index.php/api/idea/getList", getIdeaList);
    router.add(Method::Post, "/index.php/api/album/getList", getAlbumList);
    router.add(Method::Post, "/index.php/api/faction/search", searchFaction);
    router.add(Method::Post, "/index.php/api/publish/publishImage", publishImage);
}

}  // namespace zov::service
