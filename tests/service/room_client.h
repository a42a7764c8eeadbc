/*
 * Test-side counterpart of the room service. encodeFrame and decodeFrame wrap a JSON envelope as a
 * 4-byte little-endian length followed by one LZ4 block. RoomClient sends and collects such frames
 * over a binary WebSocket. The free functions at the end post the HTTP room requests through
 * ServiceProcess with the caller's id and common fields. Received envelopes pile up in
 * RoomClient::received in arrival order, and waitFor() and count() only read that list, so a test
 * can wait for one action and later count every copy of it.
 */
#pragma once

// A member of a room as the tests see one: the service's room socket spoken
// with a codec of the test's own (LZ4 block plus length, around compact JSON),
// and the room requests over HTTP through the real service.

#include "support/service_process.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkRequest>
#include <QTest>
#include <QWebSocket>

#include <lz4.h>

#include <functional>
#include <memory>

namespace roomtest {

inline QByteArray encodeFrame(const QJsonObject& envelope) {
    const QByteArray text = QJsonDocument(envelope).toJson(QJsonDocument::Compact);
    // The buffer is sized for the worst case LZ4 can produce plus the length prefix, then trimmed
    // to the bytes actually written.
    QByteArray out(4 + LZ4_compressBound(text.size()), '\0');
    const quint32 n = static_cast<quint32>(text.size());
    // Stores the uncompressed length least significant byte first; a 300-byte text gives the
    // prefix 2c 01 00 00.
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<char>((n >> (8 * i)) & 0xff);
    const int c = LZ4_compress_default(text.constData(), out.data() + 4, text.size(),
                                       LZ4_compressBound(text.size()));
    out.resize(4 + c);
    return out;
}

inline QJsonObject decodeFrame(const QByteArray& frame) {
    // Four length bytes plus at least one compressed byte are needed; anything shorter yields an
    // empty object.
    if (frame.size() < 5)
        return {};
    const auto* u = reinterpret_cast<const unsigned char*>(frame.constData());
    const quint32 n = u[0] | u[1] << 8 | u[2] << 16 | quint32(u[3]) << 24;
    // A zero length or one above 1 MiB is refused before the output buffer is allocated.
    if (n == 0 || n > 1024 * 1024)
        return {};
    QByteArray text(static_cast<int>(n), '\0');
    // The decompressed size must equal the announced length exactly. A short or failed block gives
    // an empty object, which the socket handler still appends to received.
    if (LZ4_decompress_safe(frame.constData() + 4, text.data(), frame.size() - 4,
                            static_cast<int>(n)) != static_cast<int>(n))
        return {};
    return QJsonDocument::fromJson(text).object();
}

// A paint chunk request as a member sends it: marker byte and payload in base64.
inline QJsonObject paintRequest(const QByteArray& chunk, int startId = 0, int endId = 0,
                                const QJsonObject& extra = {}) {
    // Entries of extra are copied over these defaults, so a test can replace startId, data or any
    // other key of the data object.
    QJsonObject data{{QStringLiteral("startId"), startId},
                     {QStringLiteral("endId"), endId},
                     {QStringLiteral("data"), QString::fromLatin1(chunk.toBase64())},
                     {QStringLiteral("type"), 0},
                     {QStringLiteral("penIds"), QJsonArray()}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        data.insert(it.key(), it.value());
    return {{QStringLiteral("action"), QStringLiteral("paint.broadcast")},
            {QStringLiteral("data"), data},
            {QStringLiteral("direction"), QStringLiteral("c2s")},
            {QStringLiteral("msg"), QString()},
            {QStringLiteral("msgType"), QStringLiteral("request")},
            {QStringLiteral("responseFor"), QString()},
            {QStringLiteral("status"), 0}};
}

inline QByteArray wholeChunk(const QByteArray& payload) {
    // Puts a single 0x04 byte before the payload, so the payload "ab" becomes the three bytes 04
    // 61 62; paintRequest then base64-encodes the whole.
    return QByteArray(1, '\x04') + payload;
}

class RoomClient {
public:
    RoomClient() {
        QObject::connect(&socket_, &QWebSocket::connected, [this] { connected_ = true; });
        QObject::connect(&socket_, &QWebSocket::disconnected, [this] { closed_ = true; });
        // Every binary message is decoded and appended, including the empty objects of refused
        // frames. Text messages are not collected at all.
        QObject::connect(&socket_, &QWebSocket::binaryMessageReceived,
                         [this](const QByteArray& m) { received.append(decodeFrame(m)); });
    }

    // Opens ws://serverAddress/room/1/<room>/<user> with the token in the
    // Authorization header (empty token: none). True once the socket is open.
    bool open(const QString& serverAddress, qint64 roomId, qint64 userId, const QString& token,
              int timeoutMs = 5000) {
        QNetworkRequest request(QUrl(
            QStringLiteral("ws://%1/room/1/%2/%3").arg(serverAddress).arg(roomId).arg(userId)));
        // An empty token sets no Authorization header at all, which lets a test open the socket as
        // an unauthenticated caller.
        if (!token.isEmpty())
            request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
        socket_.open(request);
        QObject::connect(
            &socket_,
            static_cast<void (QWebSocket::*)(QAbstractSocket::SocketError)>(&QWebSocket::error),
            [this](QAbstractSocket::SocketError) { failed_ = true; });
        (void)QTest::qWaitFor([&] { return connected_ || closed_ || failed_; }, timeoutMs);
        return connected_;
    }

    void send(const QJsonObject& envelope) { socket_.sendBinaryMessage(encodeFrame(envelope)); }
    void sendRaw(const QByteArray& bytes) { socket_.sendBinaryMessage(bytes); }
    void sendText(const QString& text) { socket_.sendTextMessage(text); }
    bool isClosed() const { return closed_; }
    void close() { socket_.close(); }

    // The first received envelope from `from` on with this action (and the
    // predicate over it); waits up to timeoutMs. Empty when none came.
    QJsonObject waitFor(const QString& action,
                        const std::function<bool(const QJsonObject&)>& test = {},
                        int timeoutMs = 5000) {
        QJsonObject found;
        (void)QTest::qWaitFor(
            [&] {
                // The whole list is rescanned on every poll and the earliest match is returned. An
                // envelope received before the call therefore satisfies it at once, and a later
                // call can find that same envelope again.
                for (const auto& e : received)
                    if (e.value(QStringLiteral("action")).toString() == action &&
                        (!test || test(e))) {
                        found = e;
                        return true;
                    }
                return false;
            },
            timeoutMs);
        return found;
    }
    // Counts what has already been received, without waiting. An empty msgType counts the action
    // whatever its msgType.
    int count(const QString& action, const QString& msgType = {}) const {
        int n = 0;
        for (const auto& e : received)
            if (e.value(QStringLiteral("action")).toString() == action &&
                (msgType.isEmpty() || e.value(QStringLiteral("msgType")).toString() == msgType))
                ++n;
        return n;
    }

    QList<QJsonObject> received;

private:
    QWebSocket socket_;
    bool connected_ = false;
    bool closed_ = false;
    bool failed_ = false;
};

inline QJsonObject data(const QJsonObject& envelope) {
    return envelope.value(QStringLiteral("data")).toObject();
}

inline qint64 num(const QJsonObject& o, const char* key) {
    // Ids come back as JSON doubles and are converted to qint64; the conversion keeps them exact
    // up to 2^53.
    return static_cast<qint64>(o.value(QLatin1String(key)).toDouble());
}

// Room requests as the client sends them, by a signed-in user ("user" object).
inline QJsonObject roomPost(const ServiceProcess& service, const QString& path,
                            const QJsonObject& user, ServiceItems items = {}) {
    // userId goes first, ahead of the caller's items, and the common fields from the user record
    // are added after all of them.
    items.prepend({QStringLiteral("userId"), QString::number(ServiceProcess::idOf(user))});
    ServiceProcess::addCommonFields(items, user);
    return service.post(path, items);
}

inline QJsonObject createRoom(const ServiceProcess& service, const QJsonObject& owner,
                              int userLimit = 4) {
    // Fixed room settings: no password, type 1, watching allowed and paint version 4. userLimit is
    // the only choice left to the caller.
    return roomPost(service, QStringLiteral("/room/create"), owner,
                    {{QStringLiteral("name"), QStringLiteral("合画房")},
                     {QStringLiteral("userLimit"), QString::number(userLimit)},
                     {QStringLiteral("pwd"), QString()},
                     {QStringLiteral("type"), QStringLiteral("1")},
                     {QStringLiteral("allowWatch"), QStringLiteral("1")},
                     {QStringLiteral("paintVersion"), QStringLiteral("4")},
                     {QStringLiteral("groupId"), QString()},
                     {QStringLiteral("desc"), QString()}});
}

inline QJsonObject joinRoom(const ServiceProcess& service, qint64 roomId, const QJsonObject& user) {
    return roomPost(service, QStringLiteral("/room/%1/join").arg(roomId), user,
                    {{QStringLiteral("pwd"), QString()},
                     {QStringLiteral("paintVersion"), QStringLiteral("4")}});
}

// The room's stored message list from startSeq on.
inline QJsonArray messageList(const ServiceProcess& service, qint64 roomId, const QJsonObject& user,
                              qint64 startSeq = 0) {
    // pageSize 0 is sent as the client sends it. The reply's data array is returned, or an empty
    // array when the reply has none.
    ServiceItems items{{QStringLiteral("userId"), QString::number(ServiceProcess::idOf(user))},
                       {QStringLiteral("startSeq"), QString::number(startSeq)},
                       {QStringLiteral("pageSize"), QStringLiteral("0")}};
    ServiceProcess::addCommonFields(items, user);
    return service.get(QStringLiteral("/room/%1/msg/list").arg(roomId), items)
        .value(QStringLiteral("data"))
        .toArray();
}

}  // namespace roomtest
