/*
 * Converts room envelopes to and from the wire frame. Decoding reads the little-endian length and
 * bounds the block before it allocates. It then decompresses, cuts the text at its first zero
 * byte, parses it as JSON and copies the known keys. Encoding writes all seven keys as compact
 * JSON, puts the text length in front and appends one LZ4 block.
 */
#include "service/relay/room_frame.h"

#include <QJsonDocument>
#include <QJsonValue>

#include <lz4.h>

#include <cmath>
#include <limits>
#include <vector>

namespace zov::service {

namespace {

// A status that is not a JSON number, or not a whole number that fits in int, becomes 0. For
// example, 3.0 gives 3, while 2.5, 1e12 and "3" all give 0.
int wholeInt(const QJsonValue& v) {
    if (!v.isDouble())
        return 0;
    const double d = v.toDouble();
    if (d != std::floor(d) || d < std::numeric_limits<int>::min() ||
        d > std::numeric_limits<int>::max())
        return 0;
    return static_cast<int>(d);
}

}  // namespace

std::optional<RoomEnvelope> decodeRoomFrame(const char* bytes, std::size_t size) {
    if (!bytes || size < 5)
        return std::nullopt;
    const auto* u = reinterpret_cast<const unsigned char*>(bytes);
    // The first four bytes are the text length, low byte first: 10 00 00 00 gives n = 16.
    const std::uint32_t n =
        static_cast<std::uint32_t>(u[0]) | static_cast<std::uint32_t>(u[1]) << 8 |
        static_cast<std::uint32_t>(u[2]) << 16 | static_cast<std::uint32_t>(u[3]) << 24;
    const std::size_t compressed = size - 4;
    // A block longer than LZ4_compressBound(n) cannot decode to n bytes, so it is refused before
    // the n-byte buffer is allocated.
    if (n == 0 || n > kMaxRoomFrameText ||
        compressed > static_cast<std::size_t>(LZ4_compressBound(static_cast<int>(n))))
        return std::nullopt;
    std::vector<char> text(n);
    // The destination is exactly n bytes, so LZ4_decompress_safe cannot write past it. A negative
    // result or a short count refuses the frame.
    const int got = LZ4_decompress_safe(bytes + 4, text.data(), static_cast<int>(compressed),
                                        static_cast<int>(n));
    if (got < 0 || static_cast<std::uint32_t>(got) != n)
        return std::nullopt;
    // The text ends at its first zero byte, if any.
    std::size_t len = 0;
    while (len < n && text[len] != '\0')
        ++len;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(
        QByteArray::fromRawData(text.data(), static_cast<int>(len)), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    const QJsonObject o = doc.object();
    RoomEnvelope e;
    // Keys that are missing or of the wrong type read as empty strings, and a non-object data
    // reads as an empty object.
    e.action = o.value(QStringLiteral("action")).toString();
    e.msgType = o.value(QStringLiteral("msgType")).toString();
    e.direction = o.value(QStringLiteral("direction")).toString();
    e.msg = o.value(QStringLiteral("msg")).toString();
    e.responseFor = o.value(QStringLiteral("responseFor")).toString();
    e.status = wholeInt(o.value(QStringLiteral("status")));
    e.data = o.value(QStringLiteral("data")).toObject();
    return e;
}

std::string encodeRoomFrame(const RoomEnvelope& e) {
    // QJsonObject keeps its keys sorted, which is the order the format wants.
    const QJsonObject o{
        {QStringLiteral("action"), e.action},       {QStringLiteral("data"), e.data},
        {QStringLiteral("direction"), e.direction}, {QStringLiteral("msg"), e.msg},
        {QStringLiteral("msgType"), e.msgType},     {QStringLiteral("responseFor"), e.responseFor},
        {QStringLiteral("status"), e.status}};
    // Compact output keeps the text free of whitespace, so n is the exact byte count of the JSON.
    const QByteArray text = QJsonDocument(o).toJson(QJsonDocument::Compact);
    const int bound = LZ4_compressBound(text.size());
    // Sized for the worst case of LZ4, then shrunk to the block's real length.
    std::string frame(4 + static_cast<std::size_t>(bound), '\0');
    const auto n = static_cast<std::uint32_t>(text.size());
    for (int i = 0; i < 4; ++i)
        frame[static_cast<std::size_t>(i)] = static_cast<char>((n >> (8 * i)) & 0xff);
    const int c = LZ4_compress_default(text.constData(), frame.data() + 4, text.size(), bound);
    // If compression fails, c is 0 and the frame shrinks to the bare 4-byte length prefix.
    frame.resize(4 + static_cast<std::size_t>(c > 0 ? c : 0));
    return frame;
}

}  // namespace zov::service
