#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QSharedPointer>
#include <QString>
#include <QVector>
#include <memory>
#include <optional>
#include <vector>

// The typed records of room messages. Every decoder takes the message's data
// object and gives a new record, or null for an empty object. Integers read
// as 0 unless they are exactly 32-bit numbers, texts as empty unless they are
// strings, lists as empty unless they are arrays (elements that are empty
// objects are skipped), and a nested user card is absent when its object is
// missing or empty.

// A user card inside control messages.
struct RoomUser {
    int id = 0;
    QString nick;
    QString avatar;
    int sex = 0;

    // Absent when the key is missing or its object is empty.
    static std::optional<RoomUser> fromJson(const QJsonObject& holder, const char* key);
};

// The "room" object of the room state.
struct RoomDetail {
    int allowWatch = 0;
    QString createTime;
    int currOwnerId = 0;  // the room owner; replaced by an owner change
    int id = 0;           // above 0 for a room state to be taken
    QString name;
    int joinedUserCount = 0;
    QString pwd;
    int status = 0;
    int type = 0;
    int userId = 0;
    int userLimit = 0;     // number of places
    int paintVersion = 0;  // below 3: brushes travel on their own
    int lastSecond = 0;    // remaining room time in seconds
    QString groupId;

    // Never null: an empty object gives every default.
    static RoomDetail fromObject(const QJsonObject& json);
};

struct MemberProfile {
    int columnType = 0;
    int columnValue = 0;
};

// One place (seat) of the room and the member in it.
struct RoomMember {
    QString createTime;
    int id = 0;
    int layerId = 0;   // the place's number; identifies it when a member record is replaced
    int memberId = 0;  // user id of the member; 0 for an empty place
    QString nick;
    int roomId = 0;
    int tcpStatus = 0;  // 2: offline
    QString avatar;
    int fansCount = 0;
    int sex = 0;
    QList<MemberProfile> profiles;

    static constexpr int kOffline = 2;

    static std::unique_ptr<RoomMember> fromJson(const QJsonObject& json);
};

// Who controls which place.
struct LayerControl {
    int id = 0;
    int layerId = 0;  // the controlled place
    int roomId = 0;
    int status = 0;
    int targetUserId = 0;
    int userId = 0;
    std::optional<RoomUser> user;        // the controlling member
    std::optional<RoomUser> targetUser;  // the member who answered the request

    static std::unique_ptr<LayerControl> fromJson(const QJsonObject& json);
};

// The complete room state.
struct RoomInitData {
    QList<RoomMember> members;
    std::optional<RoomDetail> room;  // absent when the key is missing
    int maxPaintCount = 0;
    QList<LayerControl> controls;

    static std::unique_ptr<RoomInitData> fromJson(const QJsonObject& json);
};

// "room.offline", "room.member.expire".
struct RoomUserNotice {
    int userId = 0;
    int roomId = 0;

    static std::unique_ptr<RoomUserNotice> fromJson(const QJsonObject& json);
};

// "room.extend.date".
struct RoomExtendNotice {
    int userId = 0;
    int roomId = 0;
    int extendSecond = 0;  // added to the room time

    static std::unique_ptr<RoomExtendNotice> fromJson(const QJsonObject& json);
};

// "room.changeOwner".
struct OwnerChangeNotice {
    int orgOwner = 0;
    int changeTo = 0;

    static std::unique_ptr<OwnerChangeNotice> fromJson(const QJsonObject& json);
};

// "control.apply": a member asks for a place of the own user.
struct ReqControlNotice {
    int applyId = 0;
    int layerId = 0;               // the place asked for
    std::optional<RoomUser> user;  // the applicant
    int roomId = 0;

    static std::unique_ptr<ReqControlNotice> fromJson(const QJsonObject& json);
};

// "control.success", "control.keep", "control.refuse".
struct ControlRet {
    int layerId = 0;
    int roomId = 0;
    std::optional<RoomUser> applyUser;   // who applied
    std::optional<RoomUser> answerUser;  // who answered

    static std::unique_ptr<ControlRet> fromJson(const QJsonObject& json);
};

// "control.release": the room's complete control list after the release.
struct ControlsNotice {
    int roomId = 0;
    std::optional<RoomUser> user;
    QList<LayerControl> controls;

    static std::unique_ptr<ControlsNotice> fromJson(const QJsonObject& json);
};

// A relayed paint chunk ("paint.broadcast" of type "broadcast").
class PaintData : public QObject {
public:
    QString paintContent;  // base64 of one paint chunk
    int paintSeq = 0;      // the room-wide paint sequence number
    int senderId = 0;      // the member who sent it, as the room knows the connection

    static std::unique_ptr<PaintData> fromJson(const QJsonObject& json);
};

// The room's answer to one of the own chunks ("paint.broadcast" of type
// "response").
class SendPaintDataResponse : public QObject {
public:
    int startId = 0;
    int endId = 0;  // the last own history entry the room has taken
    int paintSeq = 0;
    int roomId = 0;
    int type = 0;  // payload kind of the answered chunk
    QList<int> penIds;

    static std::unique_ptr<SendPaintDataResponse> fromJson(const QJsonObject& json);
};

// One entry of the room's message list.
class HistoryPaintItem : public QObject {
public:
    // Entries of this type carry a chunk inline; the others name a history file.
    static constexpr int kInlineChunk = 2;

    QString msg;  // base64 of one chunk, or a history file's URL
    int type = 0;
    int userId = 0;  // the sender
    int seq = 0;     // the paint sequence number
};

// The room's message list.
struct HistoryPaintData {
    int status = 0;
    QString msg;
    std::vector<std::unique_ptr<HistoryPaintItem>> items;  // "data"
};

// One record of a downloaded history file.
class HisPData : public QObject {
public:
    HisPData(QByteArray data, int userId, int seq)
        : data(std::move(data)), userId(userId), seq(seq) {}

    QByteArray data;  // one paint chunk, marker byte first
    int userId = 0;   // the sender
    int seq = 0;      // the paint sequence number
};

Q_DECLARE_METATYPE(QSharedPointer<RoomInitData>)
Q_DECLARE_METATYPE(QSharedPointer<ReqControlNotice>)
Q_DECLARE_METATYPE(QSharedPointer<ControlRet>)
Q_DECLARE_METATYPE(QSharedPointer<HistoryPaintData>)
