#include "service/store/object_store.h"

#include "service/decode/service_request.h"
#include "service/handlers/crypto.h"
#include "service/handlers/service_context.h"
#include "service/handlers/service_log.h"
#include "service/storage/storage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <cstdlib>

namespace zov::service {

namespace {

constexpr std::size_t kMaxKeyLength = 512;

StoreReply refusal(int httpStatus, const char* msg) {
    StoreReply r;
    r.httpStatus = httpStatus;
    r.body = QJsonDocument(QJsonObject{{QStringLiteral("status"), httpStatus},
                                       {QStringLiteral("msg"), QString::fromUtf8(msg)}})
                 .toJson(QJsonDocument::Compact)
                 .toStdString();
    return r;
}

std::string header(const StoreRequest& r, const char* name) {
    const auto it = r.headers.find(name);
    return it == r.headers.end() ? std::string() : it->second;
}

}  // namespace

bool validObjectKey(std::string_view key) {
    if (key.empty() || key.size() > kMaxKeyLength)
        return false;
    bool segmentStart = true;
    for (const char c : key) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') || c == '_' || c == '-';
        if (c == '/') {
            if (segmentStart)
                return false;  // leading '/' or an empty segment
            segmentStart = true;
        } else if (c == '.') {
            if (segmentStart)
                return false;  // ".", "..", hidden names
            segmentStart = false;
        } else if (plain) {
            segmentStart = false;
        } else {
            return false;  // backslash, '%', spaces, controls, anything else
        }
    }
    return !segmentStart;  // no trailing '/'
}

ObjectStore::ObjectStore(ServiceContext& ctx, QString root) : ctx_(ctx), root_(std::move(root)) {}

StoreReply ObjectStore::handle(const StoreRequest& r) {
    if (r.method != "PUT" && r.method != "GET")
        return refusal(405, "只支持 PUT 和 GET");
    if (!validObjectKey(r.key))
        return refusal(400, "对象名不合法");

    // Credentials: known, unexpired, with their token; the request fresh and signed.
    const std::string keyId = header(r, "x-zov-access-key");
    const std::string token = header(r, "x-zov-security-token");
    const std::string date = header(r, "x-zov-date");
    const std::string contentSha = header(r, "x-zov-content-sha256");
    const std::string auth = header(r, "authorization");
    const std::string scheme = "ZOV-HMAC-SHA256 ";
    if (keyId.empty() || token.empty() || date.empty() || contentSha.empty() ||
        auth.compare(0, scheme.size(), scheme) != 0)
        return refusal(401, "缺少签名");
    const auto cred = ctx_.storage.stsCredentials(keyId);
    if (!cred || cred->expires <= ctx_.now() ||
        !constantTimeEquals(sha256Hex(token), cred->tokenHash))
        return refusal(403, "凭证无效或已过期");
    const auto when = parseDecimal(date);
    if (!when || std::llabs(*when - ctx_.now()) > kClockSkewSeconds)
        return refusal(403, "请求时间不符");
    if (!constantTimeEquals(sha256Hex(r.body), contentSha))
        return refusal(400, "内容校验不符");
    const std::string expected =
        hmacSha256Hex(cred->secretHash, r.method + "\n" + r.key + "\n" + date + "\n" + contentSha);
    if (!constantTimeEquals(auth.substr(scheme.size()), expected))
        return refusal(403, "签名不符");

    // The user's own prefix: nothing outside it can be named.
    const QString userRoot = root_ + QStringLiteral("/u") + QString::number(cred->userId);
    const QString path = userRoot + QLatin1Char('/') + QString::fromStdString(r.key);
    if (!QDir().mkpath(userRoot))
        return refusal(500, "存储不可用");
    const QString canonicalRoot = QFileInfo(userRoot).canonicalFilePath();

    if (r.method == "GET") {
        QFileInfo info(path);
        if (!info.isFile() ||
            !info.canonicalFilePath().startsWith(canonicalRoot + QLatin1Char('/')))
            return refusal(404, "对象不存在");
        QFile f(info.canonicalFilePath());
        if (!f.open(QIODevice::ReadOnly))
            return refusal(500, "读取失败");
        StoreReply reply;
        reply.contentType = "application/octet-stream";
        reply.body = f.readAll().toStdString();
        return reply;
    }

    const QString folder = QFileInfo(path).path();
    if (!QDir().mkpath(folder) || !(QFileInfo(folder).canonicalFilePath() + QLatin1Char('/'))
                                       .startsWith(canonicalRoot + QLatin1Char('/')))
        return refusal(500, "存储不可用");
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly) ||
        out.write(r.body.data(), static_cast<qint64>(r.body.size())) !=
            static_cast<qint64>(r.body.size()) ||
        !out.commit())
        return refusal(500, "写入失败");
    ctx_.log.line("stored an object of " + std::to_string(r.body.size()) + " bytes for user " +
                  std::to_string(cred->userId));
    StoreReply reply;
    reply.body = QJsonDocument(QJsonObject{{QStringLiteral("status"), 0},
                                           {QStringLiteral("key"), QString::fromStdString(r.key)}})
                     .toJson(QJsonDocument::Compact)
                     .toStdString();
    return reply;
}

}  // namespace zov::service
