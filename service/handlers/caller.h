#pragma once

#include "service/decode/service_request.h"
#include "service/handlers/reply.h"

#include <optional>

namespace zov::service {

struct ServiceContext;

// Who sends a request, as its session token proves it.
struct Caller {
    std::int64_t userId = 0;  // 0: nobody signed in
};

enum class Need { Anyone, SignedIn };

// Checks the common fields "cur_user_id" and "token" and the request's own
// "userId" item. A token that is sent must be known and unexpired, else the
// reply is status 50. A request that names a user (userId above 0) must carry
// that user's token: none gives 50, another user's gives a refusal (403).
// Need::SignedIn refuses a request without a valid token with 50. On refusal
// the reply is returned; otherwise caller is filled.
std::optional<Reply> checkCaller(ServiceContext& ctx, const ServiceRequest& request, Need need,
                                 Caller& caller);

// Items of a request worth keeping with a record: everything but the
// credentials ("token"), as a JSON array of [key, value] pairs.
std::string itemsAsJson(const ServiceRequest& request);

}  // namespace zov::service
