/*
 * Serves the object store's PUT and GET requests and writes the service's own objects, all as
 * files under one root folder. handle either passes a "key?query" GET to signedDownload, which
 * reads from the service folder, or checks the STS credentials from storage and the request's
 * date, body hash and HMAC signature, then reads or writes inside the user's "u<id>" folder. Every
 * path is checked twice: the key by validObjectKey, and the resolved folder by comparing canonical
 * paths, so a link inside the tree cannot lead out. Writes go through QSaveFile, and
 * putServiceObject also syncs the folder entry.
 */
#include "service/store/object_store.h"

#include "service/decode/service_request.h"
#include "service/handlers/cloud_files.h"
#include "service/handlers/crypto.h"
#include "service/handlers/service_context.h"
#include "service/handlers/service_log.h"
#include "service/handlers/store_links.h"
#include "service/storage/storage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <algorithm>
#include <cstdlib>

#include <fcntl.h>
#include <unistd.h>

namespace zov::service {

namespace {

// The JSON body repeats the HTTP status as "status", unlike a successful write's reply, which
// carries status 0.
StoreReply refusal(int httpStatus, const char* msg) {
    StoreReply r;
    r.httpStatus = httpStatus;
    r.body = QJsonDocument(QJsonObject{{QStringLiteral("status"), httpStatus},
                                       {QStringLiteral("msg"), QString::fromUtf8(msg)}})
                 .toJson(QJsonDocument::Compact)
                 .toStdString();
    return r;
}

// A missing header yields an empty string, which handle refuses in the same way as an empty value.
std::string header(const StoreRequest& r, const char* name) {
    const auto it = r.headers.find(name);
    return it == r.headers.end() ? std::string() : it->second;
}

}  // namespace

bool validObjectKey(std::string_view key) {
    // One rule for every key the service takes or hands out.
    return plainObjectKey(std::string(key));
}

ObjectStore::ObjectStore(ServiceContext& ctx, QString root) : ctx_(ctx), root_(std::move(root)) {}

StoreReply ObjectStore::handle(const StoreRequest& r) {
    if (r.method != "PUT" && r.method != "GET")
        return refusal(405, "只支持 PUT 和 GET");
    // A download address the service handed out: "<key>?expires=..&sig=..".
    if (const auto q = r.key.find('?'); q != std::string::npos) {
        if (r.method != "GET")
            return refusal(405, "只支持 GET");
        // signedDownload checks the key part itself, so the validObjectKey call below only ever
        // sees keys without a query.
        return signedDownload(r.key.substr(0, q), r.key.substr(q + 1));
    }
    if (!validObjectKey(r.key))
        return refusal(400, "对象名不合法");

    // Credentials: known, unexpired, with their token; the request fresh and signed.
    const std::string keyId = header(r, "x-zov-access-key");
    const std::string token = header(r, "x-zov-security-token");
    const std::string date = header(r, "x-zov-date");
    const std::string contentSha = header(r, "x-zov-content-sha256");
    const std::string auth = header(r, "authorization");
    // The scheme keeps its trailing space, so auth.substr(scheme.size()) below is exactly the hex
    // signature.
    const std::string scheme = "ZOV-HMAC-SHA256 ";
    if (keyId.empty() || token.empty() || date.empty() || contentSha.empty() ||
        auth.compare(0, scheme.size(), scheme) != 0)
        return refusal(401, "缺少签名");
    // The token is never compared in clear: its SHA-256 hex must equal the stored hash.
    // Credentials whose expiry is at or before now are refused.
    const auto cred = ctx_.storage.stsCredentials(keyId);
    if (!cred || cred->expires <= ctx_.now() ||
        !constantTimeEquals(sha256Hex(token), cred->tokenHash))
        return refusal(403, "凭证无效或已过期");
    // Example: a date of "1000" against a clock at 1400 is 400 seconds off, more than
    // kClockSkewSeconds, and is refused. A date that does not parse as a decimal is refused too.
    const auto when = parseDecimal(date);
    if (!when || std::llabs(*when - ctx_.now()) > kClockSkewSeconds)
        return refusal(403, "请求时间不符");
    // The body hash is checked before the signature, so the signed contentSha is known to describe
    // the bytes actually received.
    if (!constantTimeEquals(sha256Hex(r.body), contentSha))
        return refusal(400, "内容校验不符");
    const std::string expected =
        hmacSha256Hex(cred->secretHash, r.method + "\n" + r.key + "\n" + date + "\n" + contentSha);
    if (!constantTimeEquals(auth.substr(scheme.size()), expected))
        return refusal(403, "签名不符");

    // The user's own prefix: nothing outside it can be named.
    const QString userRoot = root_ + QStringLiteral("/u") + QString::number(cred->userId);
    // Example: user 42 and key "draft/a.zov" give "<root>/u42/draft/a.zov".
    const QString path = userRoot + QLatin1Char('/') + QString::fromStdString(r.key);
    if (!QDir().mkpath(userRoot))
        return refusal(500, "存储不可用");
    // This is taken after mkpath, since canonicalFilePath is empty for a path that does not exist.
    const QString canonicalRoot = QFileInfo(userRoot).canonicalFilePath();

    if (r.method == "GET") {
        QFileInfo info(path);
        // A file that resolves through a link to somewhere outside the user's canonical folder is
        // answered as missing and is not read.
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
    // A '/' is appended to the folder too, so an object lying directly in the user's folder
    // (folder equal to root) still passes the prefix test.
    if (!QDir().mkpath(folder) || !(QFileInfo(folder).canonicalFilePath() + QLatin1Char('/'))
                                       .startsWith(canonicalRoot + QLatin1Char('/')))
        return refusal(500, "存储不可用");
    // QSaveFile writes to a temporary file and renames it on commit, so a failed write leaves any
    // earlier object in place.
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

StoreReply ObjectStore::signedDownload(const std::string& key, const std::string& query) {
    if (!validObjectKey(key))
        return refusal(400, "对象名不合法");
    std::string expires;
    std::string sig;
    std::size_t pos = 0;
    // Splits the query on '&'. An empty query, or one that ends with '&', also gives a final empty
    // item. A repeated name keeps its last value, and unknown names are ignored. Example:
    // "expires=90&sig=ab" gives expires "90" and sig "ab".
    while (pos <= query.size()) {
        const std::size_t end = std::min(query.find('&', pos), query.size());
        const std::string item = query.substr(pos, end - pos);
        if (item.rfind("expires=", 0) == 0)
            expires = item.substr(8);
        else if (item.rfind("sig=", 0) == 0)
            sig = item.substr(4);
        pos = end + 1;
    }
    // A missing expires or sig reaches this check as an empty string.
    if (!downloadSignatureValid(ctx_, key, expires, sig))
        return refusal(403, "下载地址无效或已过期");
    const QString serviceRoot = root_ + QStringLiteral("/service");
    QFileInfo info(serviceRoot + QLatin1Char('/') + QString::fromStdString(key));
    const QString canonicalRoot = QFileInfo(serviceRoot).canonicalFilePath();
    // canonicalRoot is empty while the service folder does not exist, which turns every download
    // into a 404 before any path is compared.
    if (canonicalRoot.isEmpty() || !info.isFile() ||
        !info.canonicalFilePath().startsWith(canonicalRoot + QLatin1Char('/')))
        return refusal(404, "对象不存在");
    QFile f(info.canonicalFilePath());
    if (!f.open(QIODevice::ReadOnly))
        return refusal(500, "读取失败");
    StoreReply reply;
    reply.contentType = "application/zip";
    reply.body = f.readAll().toStdString();
    return reply;
}

bool ObjectStore::putServiceObject(const std::string& key, const QByteArray& bytes) {
    if (!validObjectKey(key))
        return false;
    const QString serviceRoot = root_ + QStringLiteral("/service");
    const QString path = serviceRoot + QLatin1Char('/') + QString::fromStdString(key);
    const QString folder = QFileInfo(path).path();
    if (!QDir().mkpath(folder))
        return false;
    // This is checked after mkpath for the same reason as in handle: canonicalFilePath needs an
    // existing path.
    const QString canonicalRoot = QFileInfo(serviceRoot).canonicalFilePath();
    if (!(QFileInfo(folder).canonicalFilePath() + QLatin1Char('/'))
             .startsWith(canonicalRoot + QLatin1Char('/')))
        return false;
    // QSaveFile syncs the file's data before the rename; the folder's entry
    // is synced here, so the renamed file is on disk before any record names it.
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit())
        return false;
    // If the folder cannot be opened or synced, the result is false even though the renamed file
    // already exists.
    const int dir = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
    if (dir < 0)
        return false;
    const bool synced = ::fsync(dir) == 0;
    ::close(dir);
    return synced;
}

}  // namespace zov::service
