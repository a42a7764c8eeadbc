#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>

// The two ways into a room, joining from a lobby row and creating from the
// form, leave the room state in the same shape: the fields first, then team
// mode begins (which opens the room's work and closes the lobby).
namespace room_entry {

// Handles a join reply for `room` (the lobby's room object as it was when
// the join was sent) with its parsed end time. Returns true when the room was
// entered; else `refusal` holds the text to show (titled "合画").
bool enterJoined(const QJsonObject& room, const QDateTime& expireTime, bool ok,
                 const QJsonObject& reply, QString* refusal);

// Handles a create reply; the form wrote its notice into the room state
// before it sent the request. Returns true when the room was entered; else
// `refusal` holds the server's text (titled "提示"), empty when it gave none.
bool enterCreated(bool ok, const QJsonObject& reply, QString* refusal);

// The room socket's address for the reply's host and port and the room.
QString socketUrl(const QString& serverAddress, qint64 roomId);

}  // namespace room_entry
