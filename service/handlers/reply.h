#pragma once

#include <QJsonObject>
#include <QString>

#include <cstdint>
#include <string>

namespace zov::service {

// Status values of the replies. The app API answers 1 on success, the room
// server 0; 50 means the sign-in is not valid (the client signs out). The
// refusal values are ours: every refusal also carries a "msg" the client shows.
namespace status {
constexpr int AppOk = 1;
constexpr int AppPhoneRegistered = 14;
constexpr int RoomOk = 0;
constexpr int RoomAlreadyMember = 51;
constexpr int SignInInvalid = 50;
// Refusals, shared by both APIs.
constexpr int BadValue = 400;         // an item is missing or malformed
constexpr int Forbidden = 403;        // the token is valid but does not cover this user or act
constexpr int NotFound = 404;         // no such record (or not the caller's)
constexpr int Conflict = 409;         // state does not allow it (room full, expired, ...)
constexpr int WrongSecret = 401;      // wrong password, code or room password
constexpr int TooManyAttempts = 429;  // sign-in or code limit reached; try again later
constexpr int ServerError = 500;
}  // namespace status

struct Reply {
    int httpStatus = 200;
    QJsonObject body;
    // A file instead of JSON: sent as these bytes when contentType is set.
    std::string contentType;
    std::string rawBody;
};

inline QString qs(const std::string& s) {
    return QString::fromStdString(s);
}

inline Reply jsonReply(int statusValue, QJsonObject body = {}) {
    body.insert(QStringLiteral("status"), statusValue);
    return Reply{200, body};
}

inline Reply refusal(int statusValue, const QString& msg) {
    QJsonObject body;
    body.insert(QStringLiteral("status"), statusValue);
    body.insert(QStringLiteral("msg"), msg);
    return Reply{200, body};
}

// "yyyy-MM-dd hh:mm:ss" in local time, as the client parses it.
std::string formatTime(std::int64_t epochSeconds);

}  // namespace zov::service
