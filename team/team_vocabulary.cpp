/*
 * Defines the protocol words declared in the header as namespace-scope strings built during static
 * initialisation. Dispatch compares an entity's action and msgType with them by plain string
 * equality.
 */
#include "team/team_vocabulary.h"

namespace TeamAction {
const QString PaintBroadcast = QStringLiteral("paint.broadcast");
const QString RoomInitData = QStringLiteral("room.initData");
const QString RoomOnline = QStringLiteral("room.online");
const QString RoomOffline = QStringLiteral("room.offline");
const QString RoomKick = QStringLiteral("room.kick");
const QString RoomExpire = QStringLiteral("room.expire");
const QString RoomMemberExpire = QStringLiteral("room.member.expire");
const QString RoomExtendDate = QStringLiteral("room.extend.date");
const QString RoomChangeOwner = QStringLiteral("room.changeOwner");
const QString RoomError = QStringLiteral("room.error");
const QString RoomLayerChange = QStringLiteral("room.layerChange");
const QString ControlApply = QStringLiteral("control.apply");
const QString ControlSuccess = QStringLiteral("control.success");
const QString ControlKeep = QStringLiteral("control.keep");
const QString ControlRefuse = QStringLiteral("control.refuse");
const QString ControlRelease = QStringLiteral("control.release");
const QString SystemInfo = QStringLiteral("system.info");
const QString SystemRestart = QStringLiteral("system.restart");
const QString SystemBusy = QStringLiteral("system.busy");
const QString SystemSockDuplicate = QStringLiteral("system.sockduplicate");
const QString SystemPing = QStringLiteral("system.ping");
}  // namespace TeamAction

namespace TeamMsgType {
// On receipt, only Broadcast and Response select a branch of paint.broadcast handling.
const QString Request = QStringLiteral("request");
const QString Response = QStringLiteral("response");
const QString Broadcast = QStringLiteral("broadcast");
const QString Notice = QStringLiteral("notice");
const QString C2S = QStringLiteral("c2s");
const QString S2C = QStringLiteral("s2c");
}  // namespace TeamMsgType
