/*
 * Reads the room's server messages into plain records through the teamjson accessors, so a field
 * of the wrong kind becomes 0 or empty instead of failing the message. Each fromJson returns
 * nothing for an empty object and otherwise builds its record field by field. RoomUser,
 * RoomDetail, RoomMember and LayerControl are nested where the message holds them. Lists go
 * through listAt, which drops the elements that decode to nothing.
 */
#include "team/room_records.h"

#include <QJsonArray>

#include "team/json_read.h"

using namespace teamjson;

namespace {

// Decodes every element of an array with `decode`, in order, skipping the
// elements that give no record.
template <typename T, typename Decode>
QList<T> listAt(const QJsonObject& json, const char* key, Decode decode) {
    QList<T> list;
    for (const QJsonValue& element : arrayAt(json, key)) {
        // A non-object element becomes an empty object here, which both decoders used with listAt
        // turn into nothing, so it is skipped rather than kept as a zeroed record.
        if (auto record = decode(element.toObject())) {
            list.append(std::move(*record));
        }
    }
    return list;
}

}  // namespace

std::optional<RoomUser> RoomUser::fromJson(const QJsonObject& holder, const char* key) {
    // A missing key, a non-object value and an empty object all give no user, so callers see an
    // absent user in each of those cases.
    const QJsonObject json = objectAt(holder, key);
    if (json.isEmpty()) {
        return std::nullopt;
    }
    RoomUser user;
    user.id = intAt(json, "id");
    user.nick = textAt(json, "nick");
    user.avatar = textAt(json, "avatar");
    user.sex = intAt(json, "sex");
    return user;
}

RoomDetail RoomDetail::fromObject(const QJsonObject& json) {
    // Unlike the other readers this never fails: an empty object gives a detail with every number
    // 0 and every text empty.
    RoomDetail room;
    room.allowWatch = intAt(json, "allowWatch");
    room.createTime = textAt(json, "createTime");
    room.currOwnerId = intAt(json, "currOwnerId");
    room.id = intAt(json, "id");
    room.name = textAt(json, "name");
    room.joinedUserCount = intAt(json, "joinedUserCount");
    room.pwd = textAt(json, "pwd");
    room.status = intAt(json, "status");
    room.type = intAt(json, "type");
    room.userId = intAt(json, "userId");
    room.userLimit = intAt(json, "userLimit");
    room.paintVersion = intAt(json, "paintVersion");
    room.lastSecond = intAt(json, "lastSecond");
    room.groupId = textAt(json, "groupId");
    return room;
}

std::unique_ptr<RoomMember> RoomMember::fromJson(const QJsonObject& json) {
    // Only an empty object is refused; a non-empty object holding none of the keys still gives a
    // member with zero and empty fields.
    if (json.isEmpty()) {
        return nullptr;
    }
    auto member = std::make_unique<RoomMember>();
    member->createTime = textAt(json, "createTime");
    member->id = intAt(json, "id");
    member->layerId = intAt(json, "layerId");
    member->memberId = intAt(json, "memberId");
    member->nick = textAt(json, "nick");
    member->roomId = intAt(json, "roomId");
    member->tcpStatus = intAt(json, "tcpStatus");
    member->avatar = textAt(json, "avatar");
    member->fansCount = intAt(json, "fansCount");
    member->sex = intAt(json, "sex");
    // Every element is a profile; one that is not an object reads as zeros.
    for (const QJsonValue& element : arrayAt(json, "profiles")) {
        const QJsonObject profile = element.toObject();
        // Fractions and out-of-range numbers in a profile read as 0 through intAt, like every
        // other integer field here.
        member->profiles.append({intAt(profile, "columnType"), intAt(profile, "columnValue")});
    }
    return member;
}

std::unique_ptr<LayerControl> LayerControl::fromJson(const QJsonObject& json) {
    if (json.isEmpty()) {
        return nullptr;
    }
    auto control = std::make_unique<LayerControl>();
    control->id = intAt(json, "id");
    control->layerId = intAt(json, "layerId");
    control->roomId = intAt(json, "roomId");
    control->status = intAt(json, "status");
    control->targetUserId = intAt(json, "targetUserId");
    control->userId = intAt(json, "userId");
    // Both users are optional; either one is absent when its key does not hold a non-empty object.
    control->user = RoomUser::fromJson(json, "user");
    control->targetUser = RoomUser::fromJson(json, "targetUser");
    return control;
}

std::unique_ptr<RoomInitData> RoomInitData::fromJson(const QJsonObject& json) {
    if (json.isEmpty()) {
        return nullptr;
    }
    auto init = std::make_unique<RoomInitData>();
    init->members = listAt<RoomMember>(json, "members", RoomMember::fromJson);
    // The room is read only when the key exists; a present key whose value is not an object still
    // yields a zeroed detail.
    if (json.contains(QLatin1String("room"))) {
        init->room = RoomDetail::fromObject(objectAt(json, "room"));
    }
    init->maxPaintCount = intAt(json, "maxPaintCount");
    init->controls = listAt<LayerControl>(json, "controls", LayerControl::fromJson);
    return init;
}

std::unique_ptr<RoomUserNotice> RoomUserNotice::fromJson(const QJsonObject& json) {
    if (json.isEmpty()) {
        return nullptr;
    }
    auto notice = std::make_unique<RoomUserNotice>();
    notice->userId = intAt(json, "userId");
    notice->roomId = intAt(json, "roomId");
    return notice;
}

std::unique_ptr<RoomExtendNotice> RoomExtendNotice::fromJson(const QJsonObject& json) {
    if (json.isEmpty()) {
        return nullptr;
    }
    auto notice = std::make_unique<RoomExtendNotice>();
    notice->userId = intAt(json, "userId");
    notice->roomId = intAt(json, "roomId");
    // extendSecond reads as 0 when it is missing or not an exact 32-bit integer.
    notice->extendSecond = intAt(json, "extendSecond");
    return notice;
}

std::unique_ptr<OwnerChangeNotice> OwnerChangeNotice::fromJson(const QJsonObject& json) {
    if (json.isEmpty()) {
        return nullptr;
    }
    auto notice = std::make_unique<OwnerChangeNotice>();
    // Both ids read as 0 when missing, so a notice without them still arrives as a record.
    notice->orgOwner = intAt(json, "orgOwner");
    notice->changeTo = intAt(json, "changeTo");
    return notice;
}

std::unique_ptr<ReqControlNotice> ReqControlNotice::fromJson(const QJsonObject& json) {
    if (json.isEmpty()) {
        return nullptr;
    }
    auto notice = std::make_unique<ReqControlNotice>();
    notice->applyId = intAt(json, "applyId");
    notice->layerId = intAt(json, "layerId");
    notice->user = RoomUser::fromJson(json, "user");
    notice->roomId = intAt(json, "roomId");
    return notice;
}

std::unique_ptr<ControlRet> ControlRet::fromJson(const QJsonObject& json) {
    if (json.isEmpty()) {
        return nullptr;
    }
    auto ret = std::make_unique<ControlRet>();
    ret->layerId = intAt(json, "layerId");
    ret->roomId = intAt(json, "roomId");
    ret->applyUser = RoomUser::fromJson(json, "applyUser");
    ret->answerUser = RoomUser::fromJson(json, "answerUser");
    return ret;
}

std::unique_ptr<ControlsNotice> ControlsNotice::fromJson(const QJsonObject& json) {
    if (json.isEmpty()) {
        return nullptr;
    }
    auto notice = std::make_unique<ControlsNotice>();
    notice->roomId = intAt(json, "roomId");
    notice->user = RoomUser::fromJson(json, "user");
    // Controls that are not objects, or are empty, are left out of the list, as in RoomInitData.
    notice->controls = listAt<LayerControl>(json, "controls", LayerControl::fromJson);
    return notice;
}

std::unique_ptr<PaintData> PaintData::fromJson(const QJsonObject& json) {
    if (json.isEmpty()) {
        return nullptr;
    }
    auto paint = std::make_unique<PaintData>();
    // The paint content is kept as received text; nothing here decodes it.
    paint->paintContent = textAt(json, "paintContent");
    paint->paintSeq = intAt(json, "paintSeq");
    paint->senderId = intAt(json, "senderId");
    return paint;
}

std::unique_ptr<SendPaintDataResponse> SendPaintDataResponse::fromJson(const QJsonObject& json) {
    if (json.isEmpty()) {
        return nullptr;
    }
    auto response = std::make_unique<SendPaintDataResponse>();
    response->startId = intAt(json, "startId");
    response->endId = intAt(json, "endId");
    response->paintSeq = intAt(json, "paintSeq");
    response->roomId = intAt(json, "roomId");
    response->type = intAt(json, "type");
    // Every element is kept: a pen id that is not an exact integer becomes 0 rather than being
    // dropped, so the list is as long as the array.
    for (const QJsonValue& pen : arrayAt(json, "penIds")) {
        response->penIds.append(toInt(pen));
    }
    return response;
}
