/*
 * Builds the outgoing paint frames. Each payload kind is packed into an Any and serialised.
 * makeSendPaintDataEntities cuts the bytes into chunk envelopes, and encodePaintFrames turns those
 * into wire frames. The maker functions differ only in the message they pack and in the ids and
 * pen list they pass along.
 */
#include "team/paint_frames.h"

#include <QJsonArray>
#include <limits>
#include <string>

#include "engine/protobuf/BrushModel.pb.h"
#include "engine/protobuf/DrawModel.pb.h"
#include "engine/protobuf/LayerAction.pb.h"
#include "engine/protobuf/history_entry.h"
#include "engine/protobuf/team_batch.h"
#include "team/team_vocabulary.h"

std::vector<std::unique_ptr<WebSocketDataEntity>> makeSendPaintDataEntities(
    const char* bytes, qint64 size, int startId, int endId, const std::optional<QList<int>>& penIds,
    SendPaintDataType type) {
    std::vector<std::unique_ptr<WebSocketDataEntity>> entities;
    for (qint64 pos = 0; pos < size;) {
        const qint64 end = qMin<qint64>(pos + kChunkPayloadSize, size);
        ChunkPart part;
        // The part follows from size and position: with 12000 bytes and chunks of 5120, pos 0 is
        // First, pos 5120 is Middle since 10240 < 12000, and pos 10240 is Last with 1760 bytes; a
        // payload of exactly 5120 bytes is one Whole chunk.
        if (size <= kChunkPayloadSize) {
            part = ChunkPart::Whole;
        } else if (pos == 0) {
            part = ChunkPart::First;
        } else if (pos + kChunkPayloadSize < size) {
            part = ChunkPart::Middle;
        } else {
            part = ChunkPart::Last;
        }
        const bool closing = part == ChunkPart::Whole || part == ChunkPart::Last;

        QByteArray chunk;
        chunk.reserve(int(end - pos) + 1);
        chunk.append(char(part));
        chunk.append(bytes + pos, int(end - pos));

        QJsonObject data;
        // Only whole and last chunks carry the batch ids; the others send 0.
        data.insert(QStringLiteral("startId"), closing ? startId : 0);
        data.insert(QStringLiteral("endId"), closing ? endId : 0);
        data.insert(QStringLiteral("data"), QString::fromLatin1(chunk.toBase64()));
        data.insert(QStringLiteral("type"), int(type));
        // An absent pen list adds no key, while an empty one adds an empty array.
        if (closing && penIds) {
            QJsonArray pens;
            for (int pen : *penIds) {
                pens.append(pen);
            }
            data.insert(QStringLiteral("penIds"), pens);
        }

        auto entity = std::make_unique<WebSocketDataEntity>();
        entity->action = TeamAction::PaintBroadcast;
        entity->msgType = TeamMsgType::Request;
        entity->direction = TeamMsgType::C2S;
        entity->data = data;
        entities.push_back(std::move(entity));
        pos = end;
    }
    return entities;
}

PaintFrames encodePaintFrames(const google::protobuf::Any& any, int startId, int endId,
                              const std::optional<QList<int>>& penIds, SendPaintDataType type) {
    const std::string bytes = any.SerializeAsString();
    PaintFrames frames;
    for (const auto& entity : makeSendPaintDataEntities(bytes.data(), qint64(bytes.size()), startId,
                                                        endId, penIds, type)) {
        QByteArray frame = WebSocketDataEntity::encode(*entity);
        // One failed envelope discards the frames already made, so the caller gets every chunk or
        // none.
        if (frame.isEmpty()) {
            return {};  // a payload with a chunk missing is of no use to anyone
        }
        frames.append(frame);
    }
    return frames;
}

PaintFrames makeUserInfoFrames(int key, int userId, const QString& nick, int id) {
    UserInfo info;
    info.set_key(key);
    info.set_userid(userId);
    info.set_nick(nick.isEmpty() ? std::string(" ") : nick.toStdString());
    const google::protobuf::Any any = packRecord(info);
    return encodePaintFrames(any, id, id, std::nullopt, SendPaintDataType::UserInfo);
}

PaintFrames makeBrushFrames(const Brush& brush, int penNumber) {
    BrushMsg msg;
    msg.set_certificate(penNumber);
    *msg.mutable_brush() = brush;
    const google::protobuf::Any any = packRecord(msg);
    // The pen number serves as certificate, as both batch ids and as the single pen id.
    return encodePaintFrames(any, penNumber, penNumber, QList<int>{penNumber},
                             SendPaintDataType::Brush);
}

PaintFrames makePaintMsgFrames(const std::vector<BrushMsg>& brushes,
                               const std::vector<google::protobuf::Any>& entries, int firstNumber,
                               int lastNumber) {
    if (entries.empty()) {
        return {};
    }
    MPSendMsg batch;
    makeBatch(entries, firstNumber, brushes, &batch);
    QList<int> pens;
    // The pen list is taken from the brushes' certificates in their given order, so an empty brush
    // list still sends an empty penIds array on the closing chunk.
    for (const BrushMsg& brush : brushes) {
        pens.append(brush.certificate());
    }
    const google::protobuf::Any any = packRecord(batch);
    return encodePaintFrames(any, firstNumber, lastNumber, pens, SendPaintDataType::PaintMsg);
}

bool anyFromBytes(const char* bytes, qint64 size, google::protobuf::Any* out) {
    // ParseFromArray takes an int length, so negative sizes or sizes beyond int range are refused
    // rather than cut down.
    if (size < 0 || size > std::numeric_limits<int>::max()) {
        return false;
    }
    return out->ParseFromArray(bytes, int(size));
}
