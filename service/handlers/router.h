#pragma once

#include "service/decode/service_request.h"
#include "service/handlers/reply.h"

#include <functional>
#include <string>
#include <vector>

namespace zov::service {

struct ServiceContext;

// Path parameters: the decimal numbers in the "%" segments, in order.
using PathArgs = std::vector<std::int64_t>;
using Handler = std::function<Reply(ServiceContext&, const ServiceRequest&, const PathArgs&)>;

// Maps (method, path) to a handler. A pattern is a path whose segments may be
// "%", matching a decimal number (at most 18 digits). The app API lives under
// "/index.php", the room server at "/room".
class Router {
public:
    void add(ServiceRequest::Method method, std::string pattern, Handler handler);
    // The reply of the matching handler; HTTP 404 for an unknown path and 405 for
    // a known path with the other method.
    Reply route(ServiceContext& ctx, const ServiceRequest& request) const;

private:
    struct Route {
        ServiceRequest::Method method;
        std::vector<std::string> segments;
        Handler handler;
    };
    std::vector<Route> routes_;
};

// The service's full table of requests.
void addAccountHandlers(Router& router);
void addContentHandlers(Router& router);
void addDraftHandlers(Router& router);
void addPublishHandlers(Router& router);
void addRoomHandlers(Router& router);
void addCloudFileHandlers(Router& router);

inline Router makeServiceRouter() {
    Router r;
    addAccountHandlers(r);
    addContentHandlers(r);
    addDraftHandlers(r);
    addPublishHandlers(r);
    addRoomHandlers(r);
    addCloudFileHandlers(r);
    return r;
}

}  // namespace zov::service
