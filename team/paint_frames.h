#pragma once

#include <QByteArray>
#include <QList>
#include <memory>
#include <optional>
#include <vector>

#include "team/web_socket_data_entity.h"

// The paint frames a member sends to its room: a payload packed in a
// google.protobuf.Any, serialised, cut into chunks of at most
// kChunkPayloadSize bytes, each chunk prefixed by its part marker and sent as
// base64 in the data of one "paint.broadcast" request envelope:
//   "startId", "endId"  the ids of the batch (0 on first and middle chunks)
//   "data"              base64 of [marker][payload bytes]
//   "type"              the payload kind
//   "penIds"            on a whole or last chunk of kinds 0 and 1 only

class Brush;
class BrushMsg;
namespace google::protobuf {
class Any;
}

// The payload kinds.
enum class SendPaintDataType : int {
    PaintMsg = 0,  // MPSendMsg: a batch of history entries with their brushes
    Brush = 1,     // BrushMsg: one brush
    UserInfo = 2,  // UserInfo: the own user card
};

// The first byte of every chunk.
enum class ChunkPart : char {
    First = 1,
    Last = 2,
    Middle = 3,
    Whole = 4,
};

constexpr int kChunkPayloadSize = 5120;

using PaintFrames = QList<QByteArray>;

// The envelopes of a payload, one per chunk, in order. An empty payload gives
// none.
std::vector<std::unique_ptr<WebSocketDataEntity>> makeSendPaintDataEntities(
    const char* bytes, qint64 size, int startId, int endId, const std::optional<QList<int>>& penIds,
    SendPaintDataType type);

// The encoded frames of a packed payload, in chunk order.
PaintFrames encodePaintFrames(const google::protobuf::Any& any, int startId, int endId,
                              const std::optional<QList<int>>& penIds, SendPaintDataType type);

// The own user card; an empty nick travels as " ".
PaintFrames makeUserInfoFrames(int key, int userId, const QString& nick, int id);

// One brush under its pen number.
PaintFrames makeBrushFrames(const Brush& brush, int penNumber);

// A batch of history entries numbered firstNumber .. lastNumber, with the
// brushes that travel with it (their certificates are the pen numbers). No
// entries give no frames.
PaintFrames makePaintMsgFrames(const std::vector<BrushMsg>& brushes,
                               const std::vector<google::protobuf::Any>& entries, int firstNumber,
                               int lastNumber);

// Reads a reassembled payload.
bool anyFromBytes(const char* bytes, qint64 size, google::protobuf::Any* out);
