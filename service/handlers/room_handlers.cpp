// The room server's requests: the lobby, entering and leaving, the owner's
// acts and drawing control. Their outcome reaches the other members later as
// room notices over the room's WebSocket; here they only change the records.
#include "service/decode/request_values.h"
#include "service/handlers/caller.h"
#include "service/handlers/crypto.h"
#include "service/handlers/room_events.h"
#include "service/handlers/router.h"
#include "service/handlers/service_context.h"
#include "service/handlers/service_log.h"
#include "service/handlers/store_links.h"
#include "service/storage/storage.h"

#include <QJsonArray>
#include <QJsonObject>

namespace zov::service {

namespace {

using Method = ServiceRequest::Method;

// Upper bound passed to decodePage for the room listings, which default to 20 a page.
constexpr int kMaxPageSize = 100;
// Cap on history entries per request; also used when pageSize is missing or not positive.
constexpr int kMaxMessages = 100000;

// expireTime is sent as a local-time string from formatTime, the owner id as "currOwnerId" and the
// owner's nick as "nick".
QJsonObject roomObject(const RoomRecord& r) {
    QJsonObject o;
    o.insert(QStringLiteral("id"), static_cast<qint64>(r.id));
    o.insert(QStringLiteral("name"), qs(r.name));
    o.insert(QStringLiteral("nick"), qs(r.ownerNick));
    o.insert(QStringLiteral("currOwnerId"), static_cast<qint64>(r.ownerId));
    o.insert(QStringLiteral("groupId"), qs(r.groupId));
    o.insert(QStringLiteral("desc"), qs(r.desc));
    o.insert(QStringLiteral("type"), r.type);
    o.insert(QStringLiteral("vipOnly"), r.vipOnly);
    o.insert(QStringLiteral("joinedUserCount"), r.joinedUserCount);
    o.insert(QStringLiteral("userLimit"), r.userLimit);
    o.insert(QStringLiteral("expireTime"), qs(formatTime(r.expireTime)));
    o.insert(QStringLiteral("paintVersion"), r.paintVersion);
    return o;
}

// host:port of the room's WebSocket endpoint: this listener, as the client reached it.
QString serverAddress(ServiceContext& ctx, const ServiceRequest& r) {
    // An empty host falls back to the configured publicAddress.
    return qs(r.host.empty() ? ctx.settings.publicAddress : r.host);
}

QJsonArray roomArray(const std::vector<RoomRecord>& rooms) {
    QJsonArray a;
    for (const auto& r : rooms)
        a.append(roomObject(r));
    return a;
}

// A room is open only while not destroyed and its expiry is strictly after now, so an expiry equal
// to now counts as closed.
bool isOpen(ServiceContext& ctx, const RoomRecord& r) {
    return !r.destroyed && r.expireTime > ctx.now();
}

// Scans the room's members one by one. floor is written only when the user is found, so callers
// must set it beforehand.
bool isMember(ServiceContext& ctx, std::int64_t roomId, std::int64_t userId, int* floor = nullptr) {
    for (const auto& m : ctx.storage.members(roomId))
        if (m.userId == userId) {
            if (floor)
                *floor = m.layerId;
            return true;
        }
    return false;
}

// Finds the open room of a request, or the refusal to answer.
std::optional<Reply> openRoom(ServiceContext& ctx, std::int64_t id, RoomRecord& room) {
    // A missing room answers NotFound and a destroyed or expired one Conflict; room is written
    // only on success.
    const auto r = ctx.storage.room(id);
    if (!r)
        return refusal(status::NotFound, QStringLiteral("房间不存在"));
    if (!isOpen(ctx, *r))
        return refusal(status::Conflict, QStringLiteral("房间已关闭"));
    room = *r;
    return std::nullopt;
}

// type 1 lists only open rooms; any other value, or none, lists all. Success here answers RoomOk
// (0), as do all room requests.
Reply searchRooms(ServiceContext& ctx, const ServiceRequest& r, const PathArgs&) {
    Caller caller;
    if (auto refused = checkCaller(ctx, r, Need::Anyone, caller))
        return *refused;
    const Page page = decodePage(r, "pageSize", 20, kMaxPageSize);
    const bool openOnly = r.integer("type").value_or(0) == 1;
    return jsonReply(status::RoomOk,
                     {{QStringLiteral("data"),
                       roomArray(ctx.storage.searchRooms(r.text("keyword"), openOnly, ctx.now(),
                                                         page.offset, page.limit))}});
}

Reply joinedRooms(ServiceContext& ctx, const ServiceRequest& r, const PathArgs&) {
    Caller caller;
    if (auto refused = checkCaller(ctx, r, Need::SignedIn, caller))
        return *refused;
    const Page page = decodePage(r, "pageSize", 20, kMaxPageSize);
    // A missing status counts as 1, so by default only active rooms are listed.
    const bool activeOnly = r.integer("status").value_or(1) == 1;
    return jsonReply(status::RoomOk,
                     {{QStringLiteral("data"),
                       roomArray(ctx.storage.joinedRooms(caller.userId, activeOnly, ctx.now(),
                                                         page.offset, page.limit))}});
}

Reply createRoom(ServiceContext& ctx, const ServiceRequest& r, const PathArgs&) {
    Caller caller;
    if (auto refused = checkCaller(ctx, r, Need::SignedIn, caller))
        return *refused;
    const auto value = decodeRoomCreation(r);
    if (!value)
        return refusal(status::BadValue, qs(value.error));
    RoomRecord room;
    room.name = value->name;
    room.desc = value->desc;
    // Type 2 marks a password room; only the hash of the password is stored.
    room.type = value->password.empty() ? 1 : 2;
    if (!value->password.empty())
        room.passwordHash = hashPassword(value->password);
    room.userLimit = value->userLimit;
    room.allowWatch = value->allowWatch;
    room.paintVersion = value->paintVersion;
    room.groupId = value->groupId;
    // The caller is both creator and first owner; changeOwner later moves ownerId while creatorId
    // stays.
    room.creatorId = room.ownerId = caller.userId;
    room.createTime = ctx.now();
    // Created at 1000 with a lifetime of 3600, the room expires at 4600.
    room.expireTime = room.createTime + ctx.settings.roomLifetimeSeconds;
    // The id logged and returned below is read from room after this call, so storage is relied on
    // to set it.
    ctx.storage.createRoom(room);
    ctx.log.line("room " + std::to_string(room.id) + " created by user " +
                 std::to_string(caller.userId));
    QJsonObject data{{QStringLiteral("serverAddress"), serverAddress(ctx, r)},
                     {QStringLiteral("roomId"), static_cast<qint64>(room.id)},
                     {QStringLiteral("groupId"), qs(room.groupId)}};
    return jsonReply(status::RoomOk, {{QStringLiteral("data"), data}});
}

// 0 for a first entry; 51 for a member who already holds a floor (coming back).
Reply joinRoom(ServiceContext& ctx, const ServiceRequest& r, const PathArgs& args) {
    Caller caller;
    if (auto refused = checkCaller(ctx, r, Need::SignedIn, caller))
        return *refused;
    RoomRecord room;
    if (auto refused = openRoom(ctx, args[0], room))
        return *refused;
    // A returning member skips the password, member-only and seat checks and is answered 51
    // instead of 0.
    const bool already = isMember(ctx, room.id, caller.userId);
    if (!already) {
        // Only type 2 rooms check the password.
        if (room.type == 2 && !verifyPassword(r.text("pwd"), room.passwordHash))
            return refusal(status::WrongSecret, QStringLiteral("房间密码错误"));
        if (room.vipOnly == 1) {
            const auto u = ctx.storage.userById(caller.userId);
            // A user record that is missing, or has vipId 0 or below, is refused.
            if (!u || u->vipId <= 0)
                return refusal(status::Forbidden, QStringLiteral("该房间仅限会员进入"));
        }
        // seatMember answers 0 when no seat is free under userLimit; the join event is sent only
        // after a seat is taken.
        if (ctx.storage.seatMember(room.id, caller.userId, room.userLimit, ctx.now()) == 0)
            return refusal(status::Conflict, QStringLiteral("房间人数已满"));
        if (ctx.rooms)
            ctx.rooms->memberJoined(room.id, caller.userId);
    }
    // Both first and returning entries get the address, so a returning member can reconnect its
    // socket.
    QJsonObject data{{QStringLiteral("serverAddress"), serverAddress(ctx, r)},
                     {QStringLiteral("roomId"), static_cast<qint64>(room.id)}};
    return jsonReply(already ? status::RoomAlreadyMember : status::RoomOk,
                     {{QStringLiteral("data"), data}});
}

// The acts only the room's current owner may do.
std::optional<Reply> ownerOnly(const RoomRecord& room, const Caller& caller) {
    // Only the current owner passes; the creator has no rights here once ownership has moved.
    if (room.ownerId != caller.userId)
        return refusal(status::Forbidden, QStringLiteral("只有房主可以这样做"));
    return std::nullopt;
}

Reply extendDate(ServiceContext& ctx, const ServiceRequest& r, const PathArgs& args) {
    Caller caller;
    if (auto refused = checkCaller(ctx, r, Need::SignedIn, caller))
        return *refused;
    RoomRecord room;
    if (auto refused = openRoom(ctx, args[0], room))
        return *refused;
    if (auto refused = ownerOnly(room, caller))
        return *refused;
    // extendRoom answers the new expiry; the reply is the seconds left, so an expiry of 8000 at
    // time 5000 answers 3000.
    const std::int64_t expire = ctx.storage.extendRoom(room.id, ctx.settings.roomLifetimeSeconds);
    if (ctx.rooms)
        ctx.rooms->roomExtended(room.id, caller.userId, ctx.settings.roomLifetimeSeconds);
    return jsonReply(status::RoomOk,
                     {{QStringLiteral("data"), static_cast<qint64>(expire - ctx.now())}});
}

// No openRoom check here: members can still read the history of a closed or expired room.
Reply messageList(ServiceContext& ctx, const ServiceRequest& r, const PathArgs& args) {
    Caller caller;
    if (auto refused = checkCaller(ctx, r, Need::SignedIn, caller))
        return *refused;
    // The refusal also carries its text under "message", beside the usual "msg".
    const auto fail = [](int code, const QString& text) {
        Reply reply = refusal(code, text);
        reply.body.insert(QStringLiteral("message"), text);  // the history caller reads "message"
        return reply;
    };
    const auto room = ctx.storage.room(args[0]);
    if (!room)
        return fail(status::NotFound, QStringLiteral("房间不存在"));
    if (!isMember(ctx, room->id, caller.userId))
        return fail(status::Forbidden, QStringLiteral("您不在此房间中"));
    // A missing startSeq reads from 0.
    const std::int64_t startSeq = r.integer("startSeq").value_or(0);
    std::int64_t pageSize = r.integer("pageSize").value_or(0);
    // A pageSize of 0 or 200000 becomes 100000.
    if (pageSize <= 0 || pageSize > kMaxMessages)
        pageSize = kMaxMessages;
    QJsonArray data;
    // A history file is named by an address to fetch it with a plain GET,
    // signed for this member's catch-up and valid for a while.
    const std::string origin =
        ctx.settings.publicScheme + "://" + (r.host.empty() ? ctx.settings.publicAddress : r.host);
    // Every link in one reply shares the same expiry time.
    const std::int64_t linkExpires = ctx.now() + kDownloadLinkSeconds;
    // Type 2 entries send their stored text as is; every other type's msg is treated as a stored
    // file and sent as an absolute signed address on this listener.
    for (const auto& m : ctx.storage.roomMessages(room->id, startSeq, static_cast<int>(pageSize)))
        data.append(QJsonObject{
            {QStringLiteral("seq"), static_cast<qint64>(m.seq)},
            {QStringLiteral("type"), m.type},
            {QStringLiteral("userId"), static_cast<qint64>(m.userId)},
            {QStringLiteral("msg"),
             m.type == 2 ? qs(m.msg)
                         : qs(origin + signedDownloadTarget(ctx, m.msg, linkExpires))}});
    // A success reply also carries an empty "msg".
    return jsonReply(status::RoomOk,
                     {{QStringLiteral("data"), data}, {QStringLiteral("msg"), QString()}});
}

// Works on closed rooms too, since it skips openRoom; a non-member gets NotFound, and storage is
// not changed here.
Reply quitRoom(ServiceContext& ctx, const ServiceRequest& r, const PathArgs& args) {
    Caller caller;
    if (auto refused = checkCaller(ctx, r, Need::SignedIn, caller))
        return *refused;
    const auto room = ctx.storage.room(args[0]);
    if (!room)
        return refusal(status::NotFound, QStringLiteral("房间不存在"));
    if (!isMember(ctx, room->id, caller.userId))
        return refusal(status::NotFound, QStringLiteral("您不在此房间中"));
    // Leaving keeps the floor (the member may come back) until the owner removes them.
    if (ctx.rooms)
        ctx.rooms->memberQuit(room->id, caller.userId);
    return jsonReply(status::RoomOk);
}

// Without an openRoom check, the owner can also close a room that has already expired.
Reply destroyRoom(ServiceContext& ctx, const ServiceRequest& r, const PathArgs& args) {
    Caller caller;
    if (auto refused = checkCaller(ctx, r, Need::SignedIn, caller))
        return *refused;
    const auto room = ctx.storage.room(args[0]);
    if (!room)
        return refusal(status::NotFound, QStringLiteral("房间不存在"));
    if (auto refused = ownerOnly(*room, caller))
        return *refused;
    // Storage is changed first; the log line and the close event follow only after it.
    ctx.storage.destroyRoom(room->id);
    ctx.log.line("room " + std::to_string(room->id) + " closed");
    if (ctx.rooms)
        ctx.rooms->roomClosed(room->id);
    return jsonReply(status::RoomOk);
}

Reply kickUser(ServiceContext& ctx, const ServiceRequest& r, const PathArgs& args) {
    Caller caller;
    if (auto refused = checkCaller(ctx, r, Need::SignedIn, caller))
        return *refused;
    RoomRecord room;
    if (auto refused = openRoom(ctx, args[0], room))
        return *refused;
    if (auto refused = ownerOnly(room, caller))
        return *refused;
    const auto kicked = decodeId(r, "kickedUserId");
    // A missing id, or the owner naming themselves, is refused as BadValue.
    if (!kicked || *kicked == caller.userId)
        return refusal(status::BadValue, QStringLiteral("参数错误：kickedUserId"));
    int floor = 0;
    // The floor is read before removal, since the member is gone afterwards; it stays 0 when the
    // user is not a member.
    isMember(ctx, room.id, *kicked, &floor);
    // When removeMember reports nothing removed, the answer is NotFound and no event is sent.
    if (!ctx.storage.removeMember(room.id, *kicked))
        return refusal(status::NotFound, QStringLiteral("此楼没有成员"));
    if (ctx.rooms)
        ctx.rooms->memberKicked(room.id, *kicked, floor);
    return jsonReply(status::RoomOk);
}

Reply changeOwner(ServiceContext& ctx, const ServiceRequest& r, const PathArgs& args) {
    Caller caller;
    if (auto refused = checkCaller(ctx, r, Need::SignedIn, caller))
        return *refused;
    RoomRecord room;
    if (auto refused = openRoom(ctx, args[0], room))
        return *refused;
    if (auto refused = ownerOnly(room, caller))
        return *refused;
    const auto to = decodeId(r, "changeTo");
    // The new owner must be someone else and, below, a current member.
    if (!to || *to == caller.userId)
        return refusal(status::BadValue, QStringLiteral("参数错误：changeTo"));
    if (!isMember(ctx, room.id, *to))
        return refusal(status::NotFound, QStringLiteral("此楼没有成员"));
    // Ownership is moved before the former owner's controls are released.
    ctx.storage.setRoomOwner(room.id, *to);
    // Control of a floor is the owner's: the former owner's controls end with
    // the ownership, or their painters would stay controlled with nobody able
    // to let go.
    std::optional<ControlRecord> released;
    // Floors run from 1 to userLimit; each floor's control in force held by the former owner is
    // set to state 3, released.
    for (int floor = 1; floor <= room.userLimit; ++floor) {
        auto c = ctx.storage.controlInForce(room.id, floor);
        if (c && c->applicantId == caller.userId) {
            ctx.storage.setControlState(c->id, 3);
            c->state = 3;
            released = c;
        }
    }
    if (ctx.rooms) {
        // ownerChanged is sent first; at most one released record follows, the one from the
        // highest floor released.
        ctx.rooms->ownerChanged(room.id, caller.userId, *to);
        if (released)
            ctx.rooms->controlReleased(*released);  // carries the room's whole list
    }
    return jsonReply(status::RoomOk);
}

// The owner asks the painter of a floor for control over it.
Reply applyControl(ServiceContext& ctx, const ServiceRequest& r, const PathArgs& args) {
    Caller caller;
    if (auto refused = checkCaller(ctx, r, Need::SignedIn, caller))
        return *refused;
    RoomRecord room;
    if (auto refused = openRoom(ctx, args[0], room))
        return *refused;
    if (auto refused = ownerOnly(room, caller))
        return *refused;
    // The path number is capped at 1 << 20 (1048576) before narrowing to int, since the router
    // accepts numbers up to 18 digits.
    const int layerId = static_cast<int>(std::min<std::int64_t>(args[1], 1 << 20));
    std::int64_t target = 0;
    // The target is the member on that floor, or 0 when it is empty; if several members share the
    // floor, the last one found wins.
    for (const auto& m : ctx.storage.members(room.id))
        if (m.layerId == layerId)
            target = m.userId;
    if (target == caller.userId)
        return refusal(status::BadValue, QStringLiteral("不能控制自己的楼层"));
    // Floors outside 1 to userLimit, including 0, answer NotFound.
    if (layerId < 1 || layerId > room.userLimit)
        return refusal(status::NotFound, QStringLiteral("楼层不存在"));
    ControlRecord c;
    c.roomId = room.id;
    c.layerId = layerId;
    c.applicantId = caller.userId;
    c.targetUserId = target;
    // An empty floor has nobody to ask: control is in force at once.
    c.state = target == 0 ? 1 : 0;
    c.createTime = ctx.now();
    // addControl returns the new id, which is copied into c so the event carries it.
    const std::int64_t applyId = ctx.storage.addControl(c);
    c.id = applyId;
    if (ctx.rooms)
        ctx.rooms->controlApplied(c);
    return jsonReply(status::RoomOk,
                     {{QStringLiteral("data"),
                       QJsonObject{{QStringLiteral("applyId"), static_cast<qint64>(applyId)}}}});
}

// The painter asked answers: action 1 agrees, 2 refuses.
Reply dealControl(ServiceContext& ctx, const ServiceRequest& r, const PathArgs& args) {
    Caller caller;
    if (auto refused = checkCaller(ctx, r, Need::SignedIn, caller))
        return *refused;
    RoomRecord room;
    if (auto refused = openRoom(ctx, args[0], room))
        return *refused;
    // A control from another room answers NotFound, so an id cannot be acted on through the wrong
    // room.
    const auto c = ctx.storage.control(args[1]);
    if (!c || c->roomId != room.id)
        return refusal(status::NotFound, QStringLiteral("控制请求不存在"));
    if (c->targetUserId != caller.userId)
        return refusal(status::Forbidden, QStringLiteral("无权操作"));
    // Only a pending request (state 0) can be answered; 1 is in force, 2 refused and 3 released.
    if (c->state != 0)
        return refusal(status::Conflict, QStringLiteral("控制请求已处理"));
    const auto action = decodeControlAction(r);
    if (!action)
        return refusal(status::BadValue, qs(action.error));
    // Action 1 sets state 1; any other decoded action sets 2.
    ctx.storage.setControlState(c->id, *action == 1 ? 1 : 2);
    if (ctx.rooms) {
        // c was read before the update, so the event gets a copy with the new state.
        ControlRecord dealt = *c;
        dealt.state = *action == 1 ? 1 : 2;
        ctx.rooms->controlDealt(dealt, *action == 1);
    }
    return jsonReply(status::RoomOk);
}

Reply releaseControl(ServiceContext& ctx, const ServiceRequest& r, const PathArgs& args) {
    Caller caller;
    if (auto refused = checkCaller(ctx, r, Need::SignedIn, caller))
        return *refused;
    RoomRecord room;
    if (auto refused = openRoom(ctx, args[0], room))
        return *refused;
    const int layerId = static_cast<int>(std::min<std::int64_t>(args[1], 1 << 20));
    // Only the control in force on that floor can be released, and only by its applicant, who need
    // not still be the owner.
    const auto c = ctx.storage.controlInForce(room.id, layerId);
    if (!c)
        return refusal(status::NotFound, QStringLiteral("此楼层没有被控制"));
    if (c->applicantId != caller.userId)
        return refusal(status::Forbidden, QStringLiteral("无权操作"));
    ctx.storage.setControlState(c->id, 3);
    if (ctx.rooms) {
        ControlRecord released = *c;
        released.state = 3;
        ctx.rooms->controlReleased(released);
    }
    return jsonReply(status::RoomOk);
}

}  // namespace

// Listings and history are GET, changes are POST; each "%" becomes a numeric argument, so
// /room/7/control/apply/3 gives args 7 and 3.
void addRoomHandlers(Router& router) {
    router.add(Method::Get, "/room/search", searchRooms);
    router.add(Method::Get, "/room/joinedRoom/list", joinedRooms);
    router.add(Method::Post, "/room/create", createRoom);
    router.add(Method::Post, "/room/%/join", joinRoom);
    router.add(Method::Post, "/room/%/extendDate", extendDate);
    router.add(Method::Get, "/room/%/msg/list", messageList);
    router.add(Method::Post, "/room/%/quit", quitRoom);
    router.add(Method::Post, "/room/%/destroy", destroyRoom);
    router.add(Method::Post, "/room/%/kick", kickUser);
    router.add(Method::Post, "/room/%/changeOwner", changeOwner);
    router.add(Method::Post, "/room/%/control/apply/%", applyControl);
    router.add(Method::Post, "/room/%/control/deal/%", dealControl);
    router.add(Method::Post, "/room/%/control/release/%", releaseControl);
}

}  // namespace zov::service
