/*
 * Turns a join or create reply into the shared team-mode state. Both entry functions first check
 * the reply through team_rules. On success they write the room id, socket address, owner, group
 * and expiry into the settings' team section, and call beginTeamMode only after every field is
 * set. On refusal they leave that state untouched and return the text to show. socketUrl picks the
 * secure socket scheme when the service base itself is reached over https.
 */
#include "ui/dialogs/team/room_entry.h"

#include "foundation/setting.h"
#include "online/zov_api.h"
#include "ui/dialogs/team/team_rules.h"

namespace room_entry {

namespace {

qint64 integer(const QJsonObject& o, const char* key) {
    return qint64(o.value(QLatin1String(key)).toDouble(0));
}

QString msgOf(const QJsonObject& reply) {
    return reply.value(QStringLiteral("msg")).toString();
}

}  // namespace

QString socketUrl(const QString& serverAddress, qint64 roomId) {
    // A service reached over https serves its room socket as wss.
    const bool secure = ZovApi::serviceBase().startsWith(QLatin1String("https:"));
    return team_rules::roomSocketUrl(serverAddress, roomId, Setting::instance()->user.id, secure);
}

bool enterJoined(const QJsonObject& room, const QDateTime& expireTime, bool ok,
                 const QJsonObject& reply, QString* refusal) {
    // The generic text is used only when the reply has no "msg" key at all; a "msg" that is
    // present but empty is passed on empty.
    if (!team_rules::joinAccepted(ok, reply)) {
        const QString msg = msgOf(reply);
        *refusal = reply.contains(QStringLiteral("msg")) ? msg : QStringLiteral("进入房间失败！");
        return false;
    }
    const QJsonObject data = reply.value(QStringLiteral("data")).toObject();
    setting::Team& team = Setting::instance()->team;
    // The id and socket address come from the reply's data, while the owner, group and notice come
    // from the lobby's room object as it stood when the join was sent.
    const qint64 roomId = integer(data, "roomId");
    team.roomId = int(roomId);
    team.wsUrl = socketUrl(data.value(QStringLiteral("serverAddress")).toString(), roomId);
    team.currOwnerId = int(integer(room, "currOwnerId"));
    team.groupId = room.value(QStringLiteral("groupId")).toString();
    team.expireTime = expireTime;
    team.desc = room.value(QStringLiteral("desc")).toString();
    // Runs last, so team mode starts with every field above already in place.
    team.beginTeamMode();
    return true;
}

bool enterCreated(bool ok, const QJsonObject& reply, QString* refusal) {
    const QJsonObject data = reply.value(QStringLiteral("data")).toObject();
    // A made room without its id or address could not be entered: it is
    // answered like a refusal rather than entering room 0.
    if (!team_rules::createAccepted(ok, reply) || !data.contains(QStringLiteral("roomId")) ||
        !data.contains(QStringLiteral("serverAddress"))) {
        *refusal = msgOf(reply);
        return false;
    }
    setting::Team& team = Setting::instance()->team;
    const qint64 roomId = integer(data, "roomId");
    team.groupId = data.value(QStringLiteral("groupId")).toString();
    team.wsUrl = socketUrl(data.value(QStringLiteral("serverAddress")).toString(), roomId);
    team.roomId = int(roomId);
    // The creator becomes the owner, and the end time is set locally to one hour from now rather
    // than read from the reply.
    team.currOwnerId = Setting::instance()->user.id;
    team.expireTime = QDateTime::currentDateTime().addSecs(3600);
    team.beginTeamMode();
    return true;
}

}  // namespace room_entry
