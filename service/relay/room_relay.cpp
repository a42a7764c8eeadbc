/*
 * Keeps the open room sockets of each room and turns room events into envelopes sent to them.
 * admit checks a token, room and seat before a socket opens; attach registers the peer and detach
 * removes it. receive accepts only paint requests, which handlePaint caps, stores, answers and
 * relays before archiveIfDue packs old chunks into a history file. The notification methods
 * translate membership, ownership, extension, closing and control changes into notices. rooms_
 * maps a room id to its peers and is guarded by mutex_; public methods other than admit take the
 * lock, and the helpers they call run under it.
 */
#include "service/relay/room_relay.h"

#include "service/handlers/crypto.h"
#include "service/handlers/reply.h"
#include "service/handlers/service_context.h"
#include "service/handlers/service_log.h"
#include "service/relay/history_archive.h"
#include "service/storage/storage.h"
#include "service/store/object_store.h"

#include <QJsonArray>

#include <algorithm>
#include <exception>
#include <stdexcept>

namespace zov::service {

namespace {

// Words of the action and msgType fields. Members may send only kPaint with kRequest; the relay
// answers with kResponse, kBroadcast or kNotice.
const QString kPaint = QStringLiteral("paint.broadcast");
const QString kRequest = QStringLiteral("request");
const QString kResponse = QStringLiteral("response");
const QString kBroadcast = QStringLiteral("broadcast");
const QString kNotice = QStringLiteral("notice");

// Room chunks carry a part marker first: 4 whole, 1 first, 3 middle, 2 last.
constexpr char kWhole = 4;
constexpr char kFirst = 1;
constexpr char kMiddle = 3;
constexpr char kLast = 2;
// A paint request listing more pen ids than this is dropped without a reply.
constexpr int kMaxPenIds = 4096;

// Converting to qint64 selects QJsonValue's 64-bit integer constructor for every std::int64_t
// value.
qint64 i64(std::int64_t v) {
    return static_cast<qint64>(v);
}

}  // namespace

RoomRelay::RoomRelay(ServiceContext& ctx) : ctx_(ctx) {}

// The checks run in a fixed order, and the first failure decides the reply. An empty, unknown or
// expired token gets 401, and a session of another user gets 403. A missing room gets 404, and a
// destroyed or expired room gets 409. A user not seated in the room gets 403 again with its own
// text. Sessions are looked up by the token's SHA-256 hex.
RoomRelay::Admission RoomRelay::admit(std::int64_t roomId, std::int64_t userId,
                                      const std::string& token) {
    Admission a;
    a.httpStatus = 401;
    a.status = status::SignInInvalid;
    a.msg = QStringLiteral("登录已失效，请重新登录");
    if (token.empty())
        return a;
    const auto session = ctx_.storage.session(sha256Hex(token));
    if (!session || session->expires <= ctx_.now())
        return a;
    a.httpStatus = 403;
    a.status = status::Forbidden;
    a.msg = QStringLiteral("无权操作");
    if (session->userId != userId)
        return a;
    const auto room = ctx_.storage.room(roomId);
    if (!room) {
        a.httpStatus = 404;
        a.status = status::NotFound;
        a.msg = QStringLiteral("房间不存在");
        return a;
    }
    if (room->destroyed || room->expireTime <= ctx_.now()) {
        a.httpStatus = 409;
        a.status = status::Conflict;
        a.msg = QStringLiteral("房间已关闭");
        return a;
    }
    const auto members = ctx_.storage.members(roomId);
    if (std::none_of(members.begin(), members.end(),
                     [&](const RoomMemberRecord& m) { return m.userId == userId; })) {
        // Status and code are still the 403/Forbidden values set above; only the message changes.
        a.msg = QStringLiteral("您不在此房间中");
        return a;
    }
    return Admission{true, 200, 0, {}};
}

// A seat is found through layerId: floor stays 0 when the user has no member row, and the socket
// is then closed without being registered. An earlier socket of the same user is told
// "system.sockduplicate" and closed, so each user holds at most one peer per room.
void RoomRelay::attach(const std::shared_ptr<RoomPeer>& peer) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Checked again under the lock: the member may have been removed, or the
    // room closed, while the socket was being opened.
    const auto room = ctx_.storage.room(peer->roomId());
    int floor = 0;
    std::int64_t joined = 0;
    for (const auto& m : ctx_.storage.members(peer->roomId()))
        if (m.userId == peer->userId()) {
            floor = m.layerId;
            joined = m.joinTime;
        }
    if (!room || room->destroyed || room->expireTime <= ctx_.now() || floor == 0) {
        peer->close();
        return;
    }
    if (auto old = takePeer(peer->roomId(), peer->userId())) {
        sendTo(*old, QStringLiteral("system.sockduplicate"), kNotice, {},
               QStringLiteral("您的账号已在其他设备进入房间"));
        old->close();
    }
    // The peer is pushed before initData is built, so the member list sent to it already shows
    // this user as online. The following room.online broadcast skips the new peer.
    rooms_[peer->roomId()].push_back(peer);
    sendTo(*peer, QStringLiteral("room.initData"), kNotice, initData(*room));
    broadcast(peer->roomId(), QStringLiteral("room.online"), kNotice,
              memberObject(peer->roomId(), floor, peer->userId(), true, joined), peer.get());
    ctx_.log.line("room " + std::to_string(peer->roomId()) + ": user " +
                  std::to_string(peer->userId()) + " connected");
}

// The peer is found by pointer, not by user, so a socket already replaced or kicked through
// takePeer finds nothing here. No false offline notice is then sent for a user who is still
// connected elsewhere.
void RoomRelay::detach(const RoomPeer* peer) {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto it = rooms_.find(peer->roomId());
    if (it == rooms_.end())
        return;
    auto& peers = it->second;
    const auto p =
        std::find_if(peers.begin(), peers.end(),
                     [&](const std::shared_ptr<RoomPeer>& x) { return x.get() == peer; });
    if (p == peers.end())
        return;
    const std::int64_t roomId = peer->roomId();
    const std::int64_t userId = peer->userId();
    peers.erase(p);
    if (peers.empty())
        rooms_.erase(it);
    broadcast(roomId, QStringLiteral("room.offline"), kNotice,
              {{QStringLiteral("userId"), i64(userId)}, {QStringLiteral("roomId"), i64(roomId)}});
    ctx_.log.line("room " + std::to_string(roomId) + ": user " + std::to_string(userId) +
                  " disconnected");
}

// Malformed frames and anything other than a paint request are dropped silently, and the frame is
// decoded before the lock is taken.
void RoomRelay::receive(RoomPeer& peer, const char* bytes, std::size_t size) {
    // Every check of the frame runs before its text is allocated (see decodeRoomFrame).
    const auto envelope = decodeRoomFrame(bytes, size);
    if (!envelope)
        return;
    // Members send paint chunks only; everything else goes through the HTTP requests.
    if (envelope->action != kPaint || envelope->msgType != kRequest)
        return;
    std::lock_guard<std::mutex> lock(mutex_);
    if (!isOnline(peer.roomId(), peer.userId()))
        return;  // superseded, kicked or the room closed while the frame was on its way
    handlePaint(peer, envelope->data);
}

void RoomRelay::handlePaint(RoomPeer& peer, const QJsonObject& data) {
    const QJsonValue text = data.value(QStringLiteral("data"));
    if (!text.isString())
        return;
    const QByteArray base64 = text.toString().toLatin1();
    // This limit is the base64 length of kMaxChunkBytes bytes; for example, 5121 bytes give (5121
    // + 2) / 3 * 4 = 6828 characters.
    if (static_cast<std::size_t>(base64.size()) > (kMaxChunkBytes + 2) / 3 * 4)
        return;
    const auto decoded =
        QByteArray::fromBase64Encoding(base64, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() < 2)
        return;  // a chunk of one byte or less carries nothing
    const QByteArray chunk = decoded.decoded;
    // n counts the payload bytes after the one-byte part marker.
    const std::size_t n = static_cast<std::size_t>(chunk.size()) - 1;

    // The sender's unfinished payload is capped: a first chunk starts a new one,
    // middle and last ones add to it; past the cap the rest of that payload is
    // refused. Orphan middle and last chunks are relayed: their first chunk may
    // have been stored before the service restarted.
    bool tooLarge = false;
    // For example, a first chunk of 3000 bytes sets the pending count to 3000, and a middle chunk
    // of 3000 raises it to 6000. Once that exceeds kMaxPayloadBytes, the sender gets room.error,
    // and its later middle and last chunks are dropped until a new whole or first chunk. An orphan
    // middle chunk simply adds to whatever count is pending.
    switch (chunk.at(0)) {
        case kWhole:
            peer.pendingPayload_ = 0;
            peer.payloadRefused_ = false;
            tooLarge = n > kMaxPayloadBytes;
            break;
        case kFirst:
            peer.pendingPayload_ = n;
            peer.payloadRefused_ = false;
            tooLarge = n > kMaxPayloadBytes;
            break;
        case kMiddle:
        case kLast:
            if (peer.payloadRefused_)
                return;
            peer.pendingPayload_ += n;
            tooLarge = peer.pendingPayload_ > kMaxPayloadBytes;
            break;
        default:
            return;
    }
    if (tooLarge) {
        peer.payloadRefused_ = true;
        peer.pendingPayload_ = 0;
        sendTo(peer, QStringLiteral("room.error"), kNotice, {}, QStringLiteral("绘画数据过大"));
        return;
    }
    // A completed payload resets the count, so the next one starts from zero.
    if (chunk.at(0) == kLast) {
        peer.pendingPayload_ = 0;
    }

    QJsonArray penIds;
    const bool hasPens = data.contains(QStringLiteral("penIds"));
    if (hasPens) {
        const QJsonArray given = data.value(QStringLiteral("penIds")).toArray();
        if (given.size() > kMaxPenIds)
            return;
        for (const auto& v : given)
            penIds.append(v.toInt());
    }

    // A room found gone or expired at paint time is closed for everyone, with a room.expire
    // notice.
    const auto room = ctx_.storage.room(peer.roomId());
    if (!room || room->destroyed || room->expireTime <= ctx_.now()) {
        closeRoom(peer.roomId());
        return;
    }

    RoomMessageRecord m;
    m.roomId = peer.roomId();
    m.type = 2;  // a paint chunk kept inline in the message list
    m.userId = peer.userId();
    // The chunk is stored as a fresh base64 encoding of the decoded bytes, not as the text the
    // sender gave.
    m.msg = chunk.toBase64().toStdString();
    // If storing fails, only the sender hears "system.busy". Nothing is relayed, so the others
    // never get a chunk without a stored seq.
    try {
        ctx_.storage.appendRoomMessage(m);
    } catch (const std::exception& e) {
        ctx_.log.line(std::string("room message not stored: ") + e.what());
        sendTo(peer, QStringLiteral("system.busy"), kNotice, {},
               QStringLiteral("服务器繁忙，请稍后再试"));
        return;
    }

    // Stored: now the sender hears its number and the others get the chunk.
    QJsonObject response{{QStringLiteral("startId"), data.value(QStringLiteral("startId")).toInt()},
                         {QStringLiteral("endId"), data.value(QStringLiteral("endId")).toInt()},
                         {QStringLiteral("paintSeq"), i64(m.seq)},
                         {QStringLiteral("roomId"), i64(m.roomId)},
                         {QStringLiteral("type"), data.value(QStringLiteral("type")).toInt()}};
    if (hasPens)
        response.insert(QStringLiteral("penIds"), penIds);
    sendTo(peer, kPaint, kResponse, response);
    // The chunk goes to every other socket of the room; the sender already has it.
    broadcast(peer.roomId(), kPaint, kBroadcast,
              {{QStringLiteral("paintContent"), QString::fromStdString(m.msg)},
               {QStringLiteral("paintSeq"), i64(m.seq)},
               {QStringLiteral("senderId"), i64(m.userId)}},
              &peer);
    // Packing runs under the lock, after the sender has been answered and the others have been
    // sent the chunk.
    archiveIfDue(peer.roomId());
}

// Does nothing without an object store or with a limit of 0 or less. Otherwise, once at least
// limit chunks are inline, it packs the oldest limit of them; for example, seqs 1 to 1000 of room
// 7 become "rooms/7/history/1-1000.zip". The object is written before the database rows are
// replaced, so a failed write leaves the chunks inline. Every failure is only logged, and the
// check runs again after the next stored chunk.
void RoomRelay::archiveIfDue(std::int64_t roomId) {
    const int limit = ctx_.settings.historyArchiveRecords;
    if (!store_ || limit <= 0)
        return;
    try {
        if (ctx_.storage.inlineRoomMessageCount(roomId) < limit)
            return;
        const auto messages = ctx_.storage.oldestInlineRoomMessages(roomId, limit);
        if (messages.empty())
            return;
        std::vector<HistoryRecord> records;
        records.reserve(messages.size());
        for (const auto& m : messages) {
            const auto chunk = QByteArray::fromBase64Encoding(
                QByteArray::fromStdString(m.msg), QByteArray::AbortOnBase64DecodingErrors);
            if (!chunk)
                throw std::runtime_error("a stored paint chunk is not base64");
            records.push_back({static_cast<std::uint32_t>(m.seq),
                               static_cast<std::uint32_t>(m.userId), chunk.decoded});
        }
        const std::int64_t first = messages.front().seq;
        const std::int64_t last = messages.back().seq;
        const QByteArray archive = packHistoryArchive(records);
        const std::string key = "rooms/" + std::to_string(roomId) + "/history/" +
                                std::to_string(first) + "-" + std::to_string(last) + ".zip";
        if (archive.isEmpty() || !store_->putServiceObject(key, archive))
            throw std::runtime_error("history file could not be written");
        ctx_.storage.replaceWithHistoryFile(roomId, first, last, key);
        ctx_.log.line("room " + std::to_string(roomId) + ": paint " + std::to_string(first) +
                      " to " + std::to_string(last) + " packed into a history file");
    } catch (const std::exception& e) {
        ctx_.log.line("room " + std::to_string(roomId) + ": history not packed: " + e.what());
    }
}

// Finished rooms are collected first and closed afterwards, because closeRoom erases entries of
// rooms_ while the loop would still be iterating it.
void RoomRelay::sweep() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::int64_t> ended;
    for (const auto& [roomId, peers] : rooms_) {
        const auto room = ctx_.storage.room(roomId);
        if (!room || room->destroyed || room->expireTime <= ctx_.now())
            ended.push_back(roomId);
    }
    for (const auto id : ended)
        closeRoom(id);
}

// The map is swapped out under the lock and destroyed after the lock is released. Its peers are
// neither told nor closed here; only the map's references to them are dropped.
void RoomRelay::dropAll() {
    std::map<std::int64_t, Peers> rooms;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        rooms.swap(rooms_);
    }
}

// Tells the room about the joiner with its seat, join time and current socket state, and sends
// nothing if the user has no member row.
void RoomRelay::memberJoined(std::int64_t roomId, std::int64_t userId) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const auto& m : ctx_.storage.members(roomId))
        if (m.userId == userId)
            broadcast(
                roomId, QStringLiteral("room.online"), kNotice,
                memberObject(roomId, m.layerId, userId, isOnline(roomId, userId), m.joinTime));
}

// The socket is removed and closed before the broadcast, so the quitter gets no offline notice.
// The others get one even if the quitter was not connected.
void RoomRelay::memberQuit(std::int64_t roomId, std::int64_t userId) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (auto peer = takePeer(roomId, userId))
        peer->close();
    broadcast(roomId, QStringLiteral("room.offline"), kNotice,
              {{QStringLiteral("userId"), i64(userId)}, {QStringLiteral("roomId"), i64(roomId)}});
}

void RoomRelay::memberKicked(std::int64_t roomId, std::int64_t userId, int layerId) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Everyone hears it, the removed member too (that is how it learns); then its socket goes.
    broadcast(roomId, QStringLiteral("room.kick"), kNotice,
              memberObject(roomId, layerId, userId, false, 0));
    if (auto peer = takePeer(roomId, userId))
        peer->close();
}

void RoomRelay::ownerChanged(std::int64_t roomId, std::int64_t from, std::int64_t to) {
    std::lock_guard<std::mutex> lock(mutex_);
    broadcast(roomId, QStringLiteral("room.changeOwner"), kNotice,
              {{QStringLiteral("orgOwner"), i64(from)}, {QStringLiteral("changeTo"), i64(to)}});
}

// seconds is passed through as extendSecond unchanged.
void RoomRelay::roomExtended(std::int64_t roomId, std::int64_t byUser, std::int64_t seconds) {
    std::lock_guard<std::mutex> lock(mutex_);
    broadcast(roomId, QStringLiteral("room.extend.date"), kNotice,
              {{QStringLiteral("userId"), i64(byUser)},
               {QStringLiteral("roomId"), i64(roomId)},
               {QStringLiteral("extendSecond"), i64(seconds)}});
}

void RoomRelay::roomClosed(std::int64_t roomId) {
    std::lock_guard<std::mutex> lock(mutex_);
    closeRoom(roomId);
}

// Any state other than 1 goes only to the sockets of the target user; if that user is not
// connected, nobody is told here.
void RoomRelay::controlApplied(const ControlRecord& c) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (c.state == 1) {
        // An empty floor: nobody to ask, control holds at once.
        broadcast(c.roomId, QStringLiteral("control.success"), kNotice,
                  {{QStringLiteral("layerId"), c.layerId},
                   {QStringLiteral("roomId"), i64(c.roomId)},
                   {QStringLiteral("applyUser"), userCard(c.applicantId)}});
        return;
    }
    const auto it = rooms_.find(c.roomId);
    if (it == rooms_.end())
        return;
    for (const auto& p : it->second)
        if (p->userId() == c.targetUserId)
            sendTo(*p, QStringLiteral("control.apply"), kNotice,
                   {{QStringLiteral("applyId"), i64(c.id)},
                    {QStringLiteral("layerId"), c.layerId},
                    {QStringLiteral("user"), userCard(c.applicantId)},
                    {QStringLiteral("roomId"), i64(c.roomId)}});
}

// An agreed request is announced to the whole room, while a refusal reaches only the applicant's
// sockets.
void RoomRelay::controlDealt(const ControlRecord& c, bool agreed) {
    std::lock_guard<std::mutex> lock(mutex_);
    const QJsonObject answer{{QStringLiteral("layerId"), c.layerId},
                             {QStringLiteral("roomId"), i64(c.roomId)},
                             {QStringLiteral("applyUser"), userCard(c.applicantId)},
                             {QStringLiteral("answerUser"), userCard(c.targetUserId)}};
    if (agreed) {
        broadcast(c.roomId, QStringLiteral("control.success"), kNotice, answer);
        return;
    }
    const auto it = rooms_.find(c.roomId);
    if (it == rooms_.end())
        return;
    for (const auto& p : it->second)
        if (p->userId() == c.applicantId)
            sendTo(*p, QStringLiteral("control.refuse"), kNotice, answer);
}

// Sends the full list of controls still in force, rebuilt from storage. Nothing is sent if the
// room record is gone.
void RoomRelay::controlReleased(const ControlRecord& c) {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto room = ctx_.storage.room(c.roomId);
    if (!room)
        return;
    broadcast(c.roomId, QStringLiteral("control.release"), kNotice,
              {{QStringLiteral("roomId"), i64(c.roomId)},
               {QStringLiteral("user"), userCard(c.applicantId)},
               {QStringLiteral("controls"), controlList(c.roomId, room->userLimit)}});
}

// The envelope keeps its default direction and a status of 0, and each call encodes a new frame.
void RoomRelay::sendTo(RoomPeer& peer, const QString& action, const QString& msgType,
                       const QJsonObject& data, const QString& msg) {
    RoomEnvelope e;
    e.action = action;
    e.msgType = msgType;
    e.msg = msg;
    e.data = data;
    peer.send(std::make_shared<const std::string>(encodeRoomFrame(e)));
}

// The frame is encoded once and the same shared string is queued on every peer except except,
// which may be null.
void RoomRelay::broadcast(std::int64_t roomId, const QString& action, const QString& msgType,
                          const QJsonObject& data, const RoomPeer* except) {
    const auto it = rooms_.find(roomId);
    if (it == rooms_.end())
        return;
    RoomEnvelope e;
    e.action = action;
    e.msgType = msgType;
    e.data = data;
    const auto frame = std::make_shared<const std::string>(encodeRoomFrame(e));
    for (const auto& p : it->second)
        if (p.get() != except)
            p->send(frame);
}

// Removes the first peer of the user and drops the room entry when it empties. The caller decides
// whether to tell the peer or close it, and gets null when the user has no socket there.
std::shared_ptr<RoomPeer> RoomRelay::takePeer(std::int64_t roomId, std::int64_t userId) {
    const auto it = rooms_.find(roomId);
    if (it == rooms_.end())
        return {};
    auto& peers = it->second;
    const auto p =
        std::find_if(peers.begin(), peers.end(),
                     [&](const std::shared_ptr<RoomPeer>& x) { return x->userId() == userId; });
    if (p == peers.end())
        return {};
    auto peer = *p;
    peers.erase(p);
    if (peers.empty())
        rooms_.erase(it);
    return peer;
}

// The notice is broadcast before the peers are closed. Since close lets queued frames be written
// first, every member receives room.expire. The peers are moved out of rooms_ before close is
// called.
void RoomRelay::closeRoom(std::int64_t roomId) {
    broadcast(roomId, QStringLiteral("room.expire"), kNotice,
              {{QStringLiteral("roomId"), i64(roomId)}});
    const auto it = rooms_.find(roomId);
    if (it == rooms_.end())
        return;
    const Peers peers = std::move(it->second);
    rooms_.erase(it);
    for (const auto& p : peers)
        p->close();
}

bool RoomRelay::isOnline(std::int64_t roomId, std::int64_t userId) const {
    const auto it = rooms_.find(roomId);
    return it != rooms_.end() &&
           std::any_of(it->second.begin(), it->second.end(),
                       [&](const std::shared_ptr<RoomPeer>& x) { return x->userId() == userId; });
}

// An id of 0 or less, or an unknown user, gives an empty object, and sex is always 0.
QJsonObject RoomRelay::userCard(std::int64_t userId) {
    const auto u = userId > 0 ? ctx_.storage.userById(userId) : std::nullopt;
    if (!u)
        return {};
    return {{QStringLiteral("id"), i64(u->id)},
            {QStringLiteral("nick"), qs(u->nick)},
            {QStringLiteral("avatar"), qs(u->avatar)},
            {QStringLiteral("sex"), 0}};
}

// The floor fills both id and layerId. tcpStatus is 1 when online and 2 otherwise. A userId of 0
// marks an empty seat with blank nick and avatar, and a joinTime of 0 gives an empty createTime.
QJsonObject RoomRelay::memberObject(std::int64_t roomId, int layerId, std::int64_t userId,
                                    bool online, std::int64_t joinTime) {
    const auto u = userId > 0 ? ctx_.storage.userById(userId) : std::nullopt;
    return {{QStringLiteral("createTime"), joinTime > 0 ? qs(formatTime(joinTime)) : QString()},
            {QStringLiteral("id"), layerId},
            {QStringLiteral("layerId"), layerId},
            {QStringLiteral("memberId"), i64(userId)},
            {QStringLiteral("nick"), u ? qs(u->nick) : QString()},
            {QStringLiteral("roomId"), i64(roomId)},
            {QStringLiteral("tcpStatus"), online ? 1 : 2},
            {QStringLiteral("avatar"), u ? qs(u->avatar) : QString()},
            {QStringLiteral("fansCount"), 0},
            {QStringLiteral("sex"), 0},
            {QStringLiteral("profiles"), QJsonArray()}};
}

QJsonObject RoomRelay::controlObject(const ControlRecord& c) {
    QJsonObject o{{QStringLiteral("id"), i64(c.id)},
                  {QStringLiteral("layerId"), c.layerId},
                  {QStringLiteral("roomId"), i64(c.roomId)},
                  {QStringLiteral("status"), c.state},
                  {QStringLiteral("targetUserId"), i64(c.targetUserId)},
                  {QStringLiteral("userId"), i64(c.applicantId)},
                  {QStringLiteral("user"), userCard(c.applicantId)}};
    // targetUser appears only when the control names a target user.
    if (c.targetUserId > 0)
        o.insert(QStringLiteral("targetUser"), userCard(c.targetUserId));
    return o;
}

// Queries storage once per floor, from 1 to userLimit, and lists only the floors with a control in
// force.
QJsonArray RoomRelay::controlList(std::int64_t roomId, int userLimit) {
    QJsonArray list;
    for (int floor = 1; floor <= userLimit; ++floor)
        if (const auto c = ctx_.storage.controlInForce(roomId, floor))
            list.append(controlObject(*c));
    return list;
}

// The members array always has userLimit entries, one per floor in order. joinedUserCount counts
// only the seated ones. lastSecond is clamped at 0, and maxPaintCount is the last stored message
// seq.
QJsonObject RoomRelay::initData(const RoomRecord& room) {
    // Every place of the room, an empty one with memberId 0.
    const auto seated = ctx_.storage.members(room.id);
    QJsonArray members;
    for (int floor = 1; floor <= room.userLimit; ++floor) {
        const auto m = std::find_if(seated.begin(), seated.end(),
                                    [&](const RoomMemberRecord& r) { return r.layerId == floor; });
        members.append(m == seated.end() ? memberObject(room.id, floor, 0, false, 0)
                                         : memberObject(room.id, floor, m->userId,
                                                        isOnline(room.id, m->userId), m->joinTime));
    }
    // The room password is never sent back: only its hash is kept.
    const QJsonObject detail{{QStringLiteral("allowWatch"), room.allowWatch},
                             {QStringLiteral("createTime"), qs(formatTime(room.createTime))},
                             {QStringLiteral("currOwnerId"), i64(room.ownerId)},
                             {QStringLiteral("id"), i64(room.id)},
                             {QStringLiteral("name"), qs(room.name)},
                             {QStringLiteral("joinedUserCount"), static_cast<int>(seated.size())},
                             {QStringLiteral("pwd"), QString()},
                             {QStringLiteral("status"), 1},
                             {QStringLiteral("type"), room.type},
                             {QStringLiteral("userId"), i64(room.creatorId)},
                             {QStringLiteral("userLimit"), room.userLimit},
                             {QStringLiteral("paintVersion"), room.paintVersion},
                             {QStringLiteral("lastSecond"),
                              i64(std::max<std::int64_t>(0, room.expireTime - ctx_.now()))},
                             {QStringLiteral("groupId"), qs(room.groupId)}};
    return {{QStringLiteral("room"), detail},
            {QStringLiteral("members"), members},
            {QStringLiteral("maxPaintCount"), i64(ctx_.storage.lastRoomMessageSeq(room.id))},
            {QStringLiteral("controls"), controlList(room.id, room.userLimit)}};
}

}  // namespace zov::service
