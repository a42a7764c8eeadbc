#pragma once

#include <QString>

// The words of the room protocol. Received fields are compared with them by
// exact, case-sensitive equality; they are created once at start-up and never
// changed.

namespace TeamAction {
extern const QString PaintBroadcast;       // "paint.broadcast"
extern const QString RoomInitData;         // "room.initData"
extern const QString RoomOnline;           // "room.online"
extern const QString RoomOffline;          // "room.offline"
extern const QString RoomKick;             // "room.kick"
extern const QString RoomExpire;           // "room.expire"
extern const QString RoomMemberExpire;     // "room.member.expire"
extern const QString RoomExtendDate;       // "room.extend.date"
extern const QString RoomChangeOwner;      // "room.changeOwner"
extern const QString RoomError;            // "room.error"
extern const QString RoomLayerChange;      // "room.layerChange"
extern const QString ControlApply;         // "control.apply"
extern const QString ControlSuccess;       // "control.success"
extern const QString ControlKeep;          // "control.keep"
extern const QString ControlRefuse;        // "control.refuse"
extern const QString ControlRelease;       // "control.release"
extern const QString SystemInfo;           // "system.info"
extern const QString SystemRestart;        // "system.restart"
extern const QString SystemBusy;           // "system.busy"
extern const QString SystemSockDuplicate;  // "system.sockduplicate"
extern const QString SystemPing;           // "system.ping"
}  // namespace TeamAction

namespace TeamMsgType {
// Message types.
extern const QString Request;    // "request": the client's paint chunk
extern const QString Response;   // "response": the room's answer to the own chunk
extern const QString Broadcast;  // "broadcast": a chunk relayed to the room
extern const QString Notice;     // "notice"
// Directions.
extern const QString C2S;  // "c2s": every frame the client sends
extern const QString S2C;  // "s2c": the default of a new envelope
}  // namespace TeamMsgType
