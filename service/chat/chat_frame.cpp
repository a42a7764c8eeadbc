/*
 * Turns one chat socket frame into a ChatRequest and builds the two kinds of reply frame.
 * decodeChatFrame checks size, JSON shape and "seq" first and returns nothing when any fails. Once
 * "seq" is known, a refused field yields an Invalid request carrying that seq, so the caller can
 * still answer it.
 */
#include "service/chat/chat_frame.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

namespace zov::service {

namespace {

// Largest seq accepted: above 2^53 a double no longer holds every integer, so distinct request
// numbers could decode alike.
constexpr double kMaxSeq = 9007199254740992.0;  // 2^53: exact in a JSON number

// Fails when the field is absent, not a string, empty or longer than maxChars UTF-16 units; out
// may be written even on failure.
bool textField(const QJsonObject& o, const char* key, int maxChars, QString& out) {
    const QJsonValue v = o.value(QLatin1String(key));
    if (!v.isString())
        return false;
    out = v.toString();
    return !out.isEmpty() && out.size() <= maxChars;
}

std::string compact(const QJsonObject& o) {
    return QJsonDocument(o).toJson(QJsonDocument::Compact).toStdString();
}

}  // namespace

std::optional<ChatRequest> decodeChatFrame(const char* bytes, std::size_t size) {
    if (!bytes || size == 0 || size > kMaxChatFrame)
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument doc =
        QJsonDocument::fromJson(QByteArray(bytes, static_cast<int>(size)), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    const QJsonObject o = doc.object();

    ChatRequest r;
    const QJsonValue seq = o.value(QLatin1String("seq"));
    if (!seq.isDouble())
        return std::nullopt;
    const double s = seq.toDouble();
    // The negated range test also refuses NaN, and the int64 round trip refuses fractions: 2.5
    // becomes 2, which differs, so the frame is dropped.
    if (!(s >= 0 && s <= kMaxSeq) || s != static_cast<double>(static_cast<std::int64_t>(s)))
        return std::nullopt;
    r.seq = static_cast<std::int64_t>(s);

    ChatRequest invalid;
    invalid.op = ChatRequest::Op::Invalid;
    invalid.seq = r.seq;
    const QString op = o.value(QLatin1String("op")).toString();
    if (op == QLatin1String("login")) {
        r.op = ChatRequest::Op::Login;
        QString user;
        QString sig;
        if (!textField(o, "userId", 18, user) ||
            !textField(o, "sig", static_cast<int>(kMaxChatSignature), sig))
            return invalid;
        // Digits only, so signs, spaces and exponents are refused; 18 digits always fit in int64,
        // and an id like "000" becomes 0 and fails below.
        for (const QChar c : user)
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return invalid;
        r.userId = user.toLongLong();
        if (r.userId <= 0)
            return invalid;
        r.signature = sig.toStdString();
        return r;
    }
    if (op == QLatin1String("join") || op == QLatin1String("quit") || op == QLatin1String("send")) {
        r.op = op == QLatin1String("join")   ? ChatRequest::Op::Join
               : op == QLatin1String("quit") ? ChatRequest::Op::Quit
                                             : ChatRequest::Op::Send;
        if (!textField(o, "groupId", kMaxChatGroupId, r.groupId))
            return invalid;
        if (r.op == ChatRequest::Op::Send) {
            // trimmed() makes a text of nothing but whitespace count as empty.
            if (!textField(o, "text", kMaxChatText, r.text) || r.text.trimmed().isEmpty())
                return invalid;
        }
        return r;
    }
    return invalid;
}

std::string encodeChatResult(std::int64_t seq, int code, const QString& desc) {
    return compact({{QStringLiteral("op"), QStringLiteral("result")},
                    {QStringLiteral("seq"), static_cast<qint64>(seq)},
                    {QStringLiteral("code"), code},
                    {QStringLiteral("desc"), desc}});
}

std::string encodeChatMessages(const QJsonArray& messages) {
    return compact(
        {{QStringLiteral("op"), QStringLiteral("msg")}, {QStringLiteral("messages"), messages}});
}

}  // namespace zov::service
