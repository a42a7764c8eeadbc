// The files handed out by plain GET: the update's installer and the objects of
// each user's cloud drafts (signed, expiring addresses).
#include "service/handlers/cloud_files.h"

#include "service/handlers/crypto.h"
#include "service/handlers/router.h"
#include "service/handlers/service_context.h"
#include "service/handlers/service_log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <map>
#include <mutex>

namespace zov::service {

namespace {

using Method = ServiceRequest::Method;

// Signed draft-object addresses stay valid for one hour after they are made.
constexpr std::int64_t kAddressLifetimeSeconds = 3600;
constexpr std::size_t kMaxKeyLength = 512;
constexpr std::size_t kMaxNameLength = 128;
// 256 MiB: readInside refuses larger files rather than loading them into memory.
constexpr qint64 kMaxServedBytes = 256LL * 1024 * 1024;
const std::string kUpdatePath = "/index.php/api/update/file";
const std::string kObjectPath = "/index.php/api/draft/object";

std::string origin(const ServiceContext& ctx, const ServiceRequest& r) {
    // The Host the request arrived with, so addresses point back the way the client came; the
    // configured public address stands in when it is missing.
    const std::string host = r.host.empty() ? ctx.settings.publicAddress : r.host;
    return ctx.settings.publicScheme + "://" + host;
}

// Percent-encodes the key, including its slashes, so it travels as one query value.
std::string encoded(const std::string& text) {
    return QUrl::toPercentEncoding(QString::fromStdString(text)).toStdString();
}

std::string signature(const ServiceContext& ctx, std::int64_t userId, const std::string& key,
                      std::int64_t expires) {
    // Newlines separate the fields; plain object keys cannot contain one, so different field
    // splits cannot give the same signed text.
    return hmacSha256Hex(ctx.settings.downloadKey,
                         std::to_string(userId) + "\n" + key + "\n" + std::to_string(expires));
}

// The whole file, when it is a regular file inside `root` and not too large.
bool readInside(const QString& root, const QString& relative, QByteArray* bytes) {
    // Canonical paths resolve symlinks and ".." parts; a root that does not exist yields an empty
    // path and is refused.
    const QString canonicalRoot = QFileInfo(root).canonicalFilePath();
    const QFileInfo info(QDir(root).filePath(relative));
    // The trailing '/' keeps a root such as "/srv/a" from matching "/srv/ab/file".
    if (canonicalRoot.isEmpty() || !info.isFile() || info.size() > kMaxServedBytes ||
        !info.canonicalFilePath().startsWith(canonicalRoot + QLatin1Char('/')))
        return false;
    // The canonical path already checked is the one opened.
    QFile f(info.canonicalFilePath());
    if (!f.open(QIODevice::ReadOnly))
        return false;
    *bytes = f.readAll();
    return true;
}

Reply fileReply(const QByteArray& bytes) {
    Reply reply;
    reply.contentType = "application/octet-stream";
    reply.rawBody = bytes.toStdString();
    return reply;
}

Reply notFound() {
    QJsonObject body{{QStringLiteral("status"), status::NotFound},
                     {QStringLiteral("msg"), QStringLiteral("文件不存在")}};
    return Reply{404, body};
}

// The installer's digest, computed once per file state (size and time).
std::string installerDigest(const QString& path) {
    // The cache is keyed by path, size and modification time, so a replaced installer gets a fresh
    // digest.
    static std::mutex lock;
    static std::map<std::string, std::string> cache;
    const QFileInfo info(path);
    const std::string stamp = path.toStdString() + "\n" + std::to_string(info.size()) + "\n" +
                              std::to_string(info.lastModified().toMSecsSinceEpoch());
    {
        std::lock_guard<std::mutex> g(lock);
        const auto it = cache.find(stamp);
        if (it != cache.end())
            return it->second;
    }
    // The lock is released while hashing, so two threads may hash the same file at once; both
    // store the same digest.
    QByteArray bytes;
    // An unreadable or oversized file gives an empty digest, which callers treat as no installer.
    if (!readInside(QFileInfo(path).path(), info.fileName(), &bytes))
        return {};
    const std::string digest = sha256Hex(bytes.toStdString());
    std::lock_guard<std::mutex> g(lock);
    cache[stamp] = digest;
    return digest;
}

Reply updateFile(ServiceContext& ctx, const ServiceRequest& r, const PathArgs&) {
    const std::string name = r.text("name");
    QByteArray bytes;
    // The name must be a bare plain file name before any path is built from it.
    if (ctx.settings.updatesDir.empty() || !plainFileName(name) ||
        !readInside(QString::fromStdString(ctx.settings.updatesDir), QString::fromStdString(name),
                    &bytes))
        return notFound();
    ctx.log.line("served the installer " + name);
    return fileReply(bytes);
}

Reply draftObject(ServiceContext& ctx, const ServiceRequest& r, const PathArgs&) {
    const auto userId = r.integer("u");
    const auto expires = r.integer("e");
    const std::string key = r.text("k");
    // Missing or malformed parameters answer 404, not 403.
    if (!userId || !expires || *userId <= 0 || !plainObjectKey(key) ||
        ctx.settings.objectsDir.empty())
        return notFound();
    // An address is accepted through the second equal to e and refused after it.
    if (*expires < ctx.now() ||
        !constantTimeEquals(r.text("s"), signature(ctx, *userId, key, *expires))) {
        QJsonObject body{{QStringLiteral("status"), status::Forbidden},
                         {QStringLiteral("msg"), QStringLiteral("下载地址无效或已过期")}};
        return Reply{403, body};
    }
    QByteArray bytes;
    // Each user's objects live under "<objectsDir>/u<userId>", so a valid signature reaches no
    // other user's folder.
    const QString userRoot = QString::fromStdString(ctx.settings.objectsDir) +
                             QStringLiteral("/u") + QString::number(*userId);
    if (!readInside(userRoot, QString::fromStdString(key), &bytes))
        return notFound();
    return fileReply(bytes);
}

}  // namespace

bool plainObjectKey(const std::string& key) {
    if (key.empty() || key.size() > kMaxKeyLength)
        return false;
    // segmentStart is true at the start of the key and right after each '/'.
    bool segmentStart = true;
    for (const char c : key) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') || c == '_' || c == '-';
        if (c == '/') {
            // This refuses a leading '/' and an empty segment, as in "a//b".
            if (segmentStart)
                return false;
            segmentStart = true;
        } else if (c == '.') {
            // A segment may not start with a dot, which rules out "." and ".." segments such as in
            // "a/../b".
            if (segmentStart)
                return false;
            segmentStart = false;
        } else if (plain) {
            segmentStart = false;
        } else {
            return false;
        }
    }
    // A key ending in '/' leaves segmentStart true and is refused.
    return !segmentStart;
}

bool plainFileName(const std::string& name) {
    return name.find('/') == std::string::npos && name.size() <= kMaxNameLength &&
           plainObjectKey(name);
}

std::string draftObjectAddress(ServiceContext& ctx, const ServiceRequest& r, std::int64_t userId,
                               const std::string& key) {
    // An empty key, such as a draft without a cover, gives an empty address.
    if (!plainObjectKey(key))
        return {};
    const std::int64_t expires = ctx.now() + kAddressLifetimeSeconds;
    return origin(ctx, r) + kObjectPath + "?u=" + std::to_string(userId) + "&k=" + encoded(key) +
           "&e=" + std::to_string(expires) + "&s=" + signature(ctx, userId, key, expires);
}

void completeUpdateReply(ServiceContext& ctx, const ServiceRequest& r, QJsonObject& reply) {
    const std::string url = reply.value(QStringLiteral("update_url")).toString().toStdString();
    const std::string prefix = kUpdatePath + "?name=";
    // Only a service-relative update path is completed; an absolute address from the record passes
    // through unchanged.
    if (url.compare(0, prefix.size(), prefix) != 0 || ctx.settings.updatesDir.empty())
        return;
    const std::string name = url.substr(prefix.size());
    if (!plainFileName(name))
        return;
    const std::string digest =
        installerDigest(QString::fromStdString(ctx.settings.updatesDir + "/" + name));
    // No readable installer leaves the reply as it is, without a digest.
    if (digest.empty())
        return;
    reply.insert(QStringLiteral("update_url"), QString::fromStdString(origin(ctx, r) + url));
    reply.insert(QStringLiteral("update_sha256"), QString::fromStdString(digest));
}

void addCloudFileHandlers(Router& router) {
    router.add(Method::Get, kUpdatePath, updateFile);
    router.add(Method::Get, kObjectPath, draftObject);
}

}  // namespace zov::service
