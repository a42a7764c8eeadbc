#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QObject>
#include <QString>

// One message of the room WebSocket, in either direction: an action, a message
// type and a direction, an optional text and status, and the action's data.
//
// On the wire (both binary and text messages are read this way):
//   offset 0, 4 bytes  N, the length of the JSON text, unsigned little-endian
//   offset 4, the rest one LZ4 block (raw block format, no frame header or
//                      checksum) that decompresses to exactly N bytes
// The text is the compact JSON of one object with the seven keys "action",
// "data", "direction", "msg", "msgType", "responseFor" and "status", always all
// present, in that (ascending) order.
class WebSocketDataEntity : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString msg MEMBER msg)
    Q_PROPERTY(int status MEMBER status)
    Q_PROPERTY(QString action MEMBER action)
    Q_PROPERTY(QString msgType MEMBER msgType)
    Q_PROPERTY(QString direction MEMBER direction)
    Q_PROPERTY(QString responseFor MEMBER responseFor)
    Q_PROPERTY(QJsonObject data MEMBER data)
public:
    explicit WebSocketDataEntity(QObject* parent = nullptr);

    // The largest JSON text a received frame may declare. Room messages are a
    // few kilobytes (a paint chunk is at most 5121 bytes before base64); the
    // room state of a full room stays far below this.
    static constexpr quint32 kMaxTextLength = 8 * 1024 * 1024;
    // LZ4 writes at least one byte per 255 bytes of output, so a block of C
    // bytes never holds more than this many times C.
    static constexpr quint32 kMaxBlockRatio = 255;

    // One frame for the entity; empty only when compression gave nothing,
    // which is then not to be sent.
    static QByteArray encode(const WebSocketDataEntity& entity);

    // The entity of a received frame, or null. `compressedLength` is the
    // frame's length minus the 4 length bytes. A frame shorter than 5 bytes, a
    // declared length of 0, above kMaxTextLength or above what the block can
    // hold, and a block that does not decompress to exactly the declared
    // length are dropped before anything of the declared size is allocated;
    // so is text that is not a JSON object.
    static WebSocketDataEntity* decode(const char* bytes, qint64 compressedLength);
    // The same for a whole frame.
    static WebSocketDataEntity* decode(const QByteArray& frame);

    QString msg;
    int status = 0;
    QString action;
    QString msgType;
    QString direction;  // "s2c" for a new entity
    QString responseFor;
    QJsonObject data;
};
