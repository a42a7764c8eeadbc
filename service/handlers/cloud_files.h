#pragma once

#include <QJsonObject>

#include <cstdint>
#include <string>

namespace zov::service {

struct ServiceContext;
struct ServiceRequest;

// Files the service hands out by plain GET: the installer of the update
// record, and the objects of a user's cloud drafts. A draft object's address
// is signed by the service and expires, so it can be fetched without
// credentials and reaches only that user's objects.

// The address of object `key` of user `userId` as this request reached the
// service (its Host): "<scheme>://<host>/index.php/api/draft/object?u=..&k=..
// &e=..&s=..". Empty for a key that is not a plain object key.
std::string draftObjectAddress(ServiceContext& ctx, const ServiceRequest& r, std::int64_t userId,
                               const std::string& key);

// The update record's installer: an "update_url" that is a path of this
// service ("/index.php/api/update/file?name=NAME") becomes an absolute address
// and the reply gets "update_sha256", the digest of the file served.
void completeUpdateReply(ServiceContext& ctx, const ServiceRequest& r, QJsonObject& reply);

// Object keys as clients build them: letters, digits, '.', '_', '-' and '/',
// non-empty segments that do not start with a dot, at most 512 characters.
bool plainObjectKey(const std::string& key);
// A bare file name of the updates folder: [0-9A-Za-z._-], not starting with a dot.
bool plainFileName(const std::string& name);

}  // namespace zov::service
