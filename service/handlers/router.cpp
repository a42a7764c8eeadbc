/*
 * Matches request paths against registered patterns split on '/', where a "%" segment accepts only
 * a decimal number and hands its value to the handler as an argument; the file also formats epoch
 * seconds for replies. add keeps routes in registration order, and route tries them in that order,
 * answering with the first route whose segments and method both match. A path that fits some route
 * but not its method answers HTTP 405, and any other path answers 404.
 */
#include "service/handlers/router.h"

#include <QJsonObject>

#include <ctime>

namespace zov::service {

namespace {

// Skips the first character, taken to be '/': "/room/7/join" gives room, 7 and join, and a
// trailing '/' adds an empty last segment.
std::vector<std::string> split(const std::string& path) {
    std::vector<std::string> out;
    std::size_t pos = 1;
    while (pos <= path.size()) {
        std::size_t next = path.find('/', pos);
        if (next == std::string::npos)
            next = path.size();
        out.push_back(path.substr(pos, next - pos));
        pos = next + 1;
    }
    return out;
}

bool isNumber(const std::string& s) {
    // At most 18 digits, so std::stoll below cannot overflow a 64-bit value.
    if (s.empty() || s.size() > 18)
        return false;
    for (const char c : s)
        if (c < '0' || c > '9')
            return false;
    return true;
}

}  // namespace

std::string formatTime(std::int64_t epochSeconds) {
    const std::time_t t = static_cast<std::time_t>(epochSeconds);
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
    return buf;
}

void Router::add(ServiceRequest::Method method, std::string pattern, Handler handler) {
    routes_.push_back({method, split(pattern), std::move(handler)});
}

Reply Router::route(ServiceContext& ctx, const ServiceRequest& request) const {
    const std::vector<std::string> segments = split(request.path);
    bool pathKnown = false;
    for (const Route& r : routes_) {
        if (r.segments.size() != segments.size())
            continue;
        PathArgs args;
        bool match = true;
        for (std::size_t i = 0; i < segments.size() && match; ++i) {
            if (r.segments[i] == "%") {
                match = isNumber(segments[i]);
                if (match)
                    args.push_back(std::stoll(segments[i]));
            } else {
                match = r.segments[i] == segments[i];
            }
        }
        if (!match)
            continue;
        pathKnown = true;
        if (r.method != request.method)
            continue;
        return r.handler(ctx, request, args);
    }
    // These replies carry no "status" field; only the HTTP status and "msg" tell the two cases
    // apart.
    QJsonObject body;
    body.insert(QStringLiteral("msg"), pathKnown ? QStringLiteral("method not allowed")
                                                 : QStringLiteral("no such request"));
    return Reply{pathKnown ? 405 : 404, body};
}

}  // namespace zov::service
