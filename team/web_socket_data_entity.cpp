/*
 * Converts a room WebSocket message to and from its wire frame. encode writes the entity's fields
 * as compact JSON, prefixes the text length and compresses the text as one LZ4 block; decode
 * reverses this after bounding the declared length. The QByteArray overload of decode only checks
 * the minimum size and hands the buffer on to the pointer overload.
 */
#include "team/web_socket_data_entity.h"

#include <lz4.h>

#include <QJsonDocument>
#include <QJsonValue>
#include <limits>
#include <memory>

#include "team/json_read.h"
#include "team/team_vocabulary.h"

namespace {

// Size of the little-endian length prefix in front of the LZ4 block.
constexpr int kLengthBytes = 4;

}  // namespace

WebSocketDataEntity::WebSocketDataEntity(QObject* parent)
    : QObject(parent), direction(TeamMsgType::S2C) {}

QByteArray WebSocketDataEntity::encode(const WebSocketDataEntity& entity) {
    // QJsonObject keeps its keys sorted, so the text comes out in ascending
    // key order at every depth.
    QJsonObject object;
    object.insert(QStringLiteral("action"), entity.action);
    object.insert(QStringLiteral("data"), entity.data);
    object.insert(QStringLiteral("direction"), entity.direction);
    object.insert(QStringLiteral("msg"), entity.msg);
    object.insert(QStringLiteral("msgType"), entity.msgType);
    object.insert(QStringLiteral("responseFor"), entity.responseFor);
    object.insert(QStringLiteral("status"), entity.status);
    const QByteArray text = QJsonDocument(object).toJson(QJsonDocument::Compact);

    const int bound = LZ4_compressBound(text.size());
    // The frame is sized for the worst case and truncated to the packed size afterwards.
    QByteArray frame(kLengthBytes + bound, Qt::Uninitialized);
    const quint32 n = quint32(text.size());
    // Lowest byte first: a 300-byte text writes 2C 01 00 00.
    for (int i = 0; i < kLengthBytes; ++i) {
        frame[i] = char((n >> (8 * i)) & 0xff);
    }
    const int packed =
        LZ4_compress_fast(text.constData(), frame.data() + kLengthBytes, text.size(), bound, 1);
    if (packed <= 0) {
        return QByteArray();  // nothing to send (the text is never empty, so never expected)
    }
    frame.truncate(kLengthBytes + packed);
    return frame;
}

WebSocketDataEntity* WebSocketDataEntity::decode(const QByteArray& frame) {
    if (frame.size() < kLengthBytes + 1) {
        return nullptr;
    }
    return decode(frame.constData(), qint64(frame.size()) - kLengthBytes);
}

WebSocketDataEntity* WebSocketDataEntity::decode(const char* bytes, qint64 compressedLength) {
    if (!bytes || compressedLength < 1 || compressedLength > std::numeric_limits<int>::max()) {
        return nullptr;
    }
    const auto* u = reinterpret_cast<const uchar*>(bytes);
    const quint32 n =
        quint32(u[0]) | (quint32(u[1]) << 8) | (quint32(u[2]) << 16) | (quint32(u[3]) << 24);
    // Checked before allocating: with 10 compressed bytes, the declared length may be at most
    // 2550.
    if (n == 0 || n > kMaxTextLength || quint64(n) > quint64(compressedLength) * kMaxBlockRatio) {
        return nullptr;
    }
    QByteArray text(int(n), Qt::Uninitialized);
    const int got =
        LZ4_decompress_safe(bytes + kLengthBytes, text.data(), int(compressedLength), int(n));
    if (got != int(n)) {
        return nullptr;
    }
    // The text is cut at its first NUL byte, so only what precedes it is parsed.
    const int zero = text.indexOf('\0');
    if (zero >= 0) {
        text.truncate(zero);
    }
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        return nullptr;
    }
    const QJsonObject object = doc.object();
    // Created without a parent, so the caller owns and deletes it. Keys absent from the object
    // leave empty strings and an empty data object.
    auto* entity = new WebSocketDataEntity;
    entity->msg = object.value(QStringLiteral("msg")).toString();
    entity->status = teamjson::intAt(object, "status");
    entity->action = object.value(QStringLiteral("action")).toString();
    entity->msgType = object.value(QStringLiteral("msgType")).toString();
    entity->direction = object.value(QStringLiteral("direction")).toString();
    entity->responseFor = object.value(QStringLiteral("responseFor")).toString();
    entity->data = object.value(QStringLiteral("data")).toObject();
    return entity;
}
