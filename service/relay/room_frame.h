#pragma once

#include <QJsonObject>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace zov::service {

// One message of the room WebSocket, either way: an action word, a message
// type, a direction, a text, a status and the action's data object.
struct RoomEnvelope {
    QString action;
    QString msgType;
    QString direction = QStringLiteral("s2c");
    QString msg;
    QString responseFor;
    int status = 0;
    QJsonObject data;
};

// Largest envelope text the service accepts or sends. A paint chunk is at most
// 5121 bytes (6828 in base64) plus a few short keys; notices with a full member
// list stay far below this too.
constexpr std::uint32_t kMaxRoomFrameText = 256 * 1024;

// Frame layout: N (uint32 little-endian, length of the JSON text), then one raw
// LZ4 block that decompresses to exactly N bytes of compact JSON (keys in
// ascending order). Nothing else: no header, no checksum.
//
// Decoding refuses, before anything of N bytes is allocated: frames shorter
// than 5 bytes, N = 0, N above kMaxRoomFrameText, and a block longer than LZ4's
// worst case for N (no honest compressor produces one). It then refuses a
// block that does not decompress to exactly N bytes, and text that is not a
// JSON object. Missing keys take the defaults of RoomEnvelope.
std::optional<RoomEnvelope> decodeRoomFrame(const char* bytes, std::size_t size);

// The frame of an envelope (all seven keys always written).
std::string encodeRoomFrame(const RoomEnvelope& envelope);

}  // namespace zov::service
