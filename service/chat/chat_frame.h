#pragma once

#include <QJsonArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace zov::service {

// The chat socket ("/chat/1") speaks compact JSON text, one object a message.
//
// Client to relay, each with "op" and a request number "seq" (0 to 2^53):
//   {"op":"login","seq":1,"userId":"42","sig":"<signature>"}
//   {"op":"join","seq":2,"groupId":"room_7"}
//   {"op":"quit","seq":3,"groupId":"room_7"}
//   {"op":"send","seq":4,"groupId":"room_7","text":"你好"}
// Relay to client:
//   {"op":"result","seq":<n>,"code":<0 = done>,"desc":"<short reason>"}
//   {"op":"msg","messages":[<message objects, as the messaging library hands
//    them to its receive callback>]}
struct ChatRequest {
    // Invalid: a request with a usable "seq" whose other fields are refused;
    // it is answered with a failure rather than left without an answer.
    enum class Op { Login, Join, Quit, Send, Invalid };
    Op op = Op::Login;
    std::int64_t seq = 0;
    std::int64_t userId = 0;  // login
    std::string signature;    // login
    QString groupId;          // join, quit, send
    QString text;             // send
};

constexpr std::size_t kMaxChatFrame = 16 * 1024;
constexpr int kMaxChatText = 2000;    // characters of one line
constexpr int kMaxChatGroupId = 128;  // characters
constexpr std::size_t kMaxChatSignature = 256;

// Refuses (nothing) a frame over kMaxChatFrame, text that is not a JSON
// object and a missing or out-of-range "seq". An unknown "op", or a field of
// the op missing, of the wrong type, empty or over its cap (a user id that is
// not a positive decimal, a text with nothing but spaces), gives Op::Invalid.
std::optional<ChatRequest> decodeChatFrame(const char* bytes, std::size_t size);

std::string encodeChatResult(std::int64_t seq, int code, const QString& desc);
std::string encodeChatMessages(const QJsonArray& messages);

}  // namespace zov::service
