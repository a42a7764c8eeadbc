/*
 * Keeps one Session per attached socket, keyed by the peer's address, and answers every decodable
 * frame with a result carrying its seq. The handlers run with mutex_ held by receive, so the
 * session map, each session's groups and the message counter change one frame at a time. Group
 * membership lives only in sessions: join finds the group among the user's rooms in storage, and
 * send checks storage again before fanning the line out to every other signed-in session in the
 * same room.
 */
#include "service/chat/chat_relay.h"

#include "service/chat/chat_frame.h"
#include "service/handlers/chat_signature.h"
#include "service/handlers/reply.h"
#include "service/handlers/service_context.h"
#include "service/handlers/service_log.h"
#include "service/storage/storage.h"

#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>
#include <vector>

namespace zov::service {

namespace {

// How many of a user's rooms are searched for a group (the newest first).
constexpr int kRoomsSearched = 200;

QString groupIdOf(const RoomRecord& room) {
    return qs(room.groupId);
}

}  // namespace

ChatRelay::ChatRelay(ServiceContext& ctx) : ctx_(ctx) {}

void ChatRelay::attach(const std::shared_ptr<ChatPeer>& peer) {
    std::lock_guard<std::mutex> lock(mutex_);
    sessions_[peer.get()].peer = peer;
}

void ChatRelay::detach(const ChatPeer* peer) {
    std::lock_guard<std::mutex> lock(mutex_);
    sessions_.erase(peer);
}

void ChatRelay::dropAll() {
    // Peers are moved out under the lock and released only when this vector goes out of scope
    // after unlocking, so whatever runs when a peer's last reference goes runs without mutex_
    // held.
    std::vector<std::shared_ptr<ChatPeer>> peers;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (auto& [key, s] : sessions_)
            peers.push_back(std::move(s.peer));
        sessions_.clear();
    }
}

void ChatRelay::receive(ChatPeer& peer, const char* bytes, std::size_t size) {
    const auto request = decodeChatFrame(bytes, size);
    if (!request)
        return;  // nothing to answer to
    std::lock_guard<std::mutex> lock(mutex_);
    const auto it = sessions_.find(&peer);
    // A socket never attached, or already detached, gets no reply.
    if (it == sessions_.end())
        return;
    Session& s = it->second;
    // Invalid requests keep this default and are answered with BadRequest.
    int code = BadRequest;
    switch (request->op) {
        case ChatRequest::Op::Login:
            code = login(s, request->userId, request->signature);
            break;
        case ChatRequest::Op::Join:
            code = join(s, request->groupId);
            break;
        case ChatRequest::Op::Quit:
            code = quit(s, request->groupId);
            break;
        case ChatRequest::Op::Send:
            code = send(s, request->groupId, request->text);
            break;
        case ChatRequest::Op::Invalid:
            break;
    }
    s.peer->send(std::make_shared<const std::string>(encodeChatResult(request->seq, code, {})));
}

int ChatRelay::login(Session& s, std::int64_t userId, const std::string& signature) {
    // On refusal the session keeps its previous user and groups.
    if (!checkChatSignature(ctx_.settings.chatKey, userId, signature, ctx_.now())) {
        ctx_.log.line("chat: sign-in refused for user " + std::to_string(userId));
        return SignatureRefused;
    }
    if (s.userId != userId)
        s.groups.clear();  // another user's groups are not this one's
    s.userId = userId;
    ctx_.log.line("chat: user " + std::to_string(userId) + " signed in");
    return Ok;
}

std::int64_t ChatRelay::roomOf(std::int64_t userId, const QString& groupId) {
    // Only the first kRoomsSearched rooms storage returns are scanned; group ids compare
    // case-sensitively and the first match wins.
    for (const auto& room : ctx_.storage.joinedRooms(userId, true, ctx_.now(), 0, kRoomsSearched))
        if (groupIdOf(room) == groupId)
            return room.id;
    return 0;
}

bool ChatRelay::stillMember(std::int64_t roomId, std::int64_t userId) {
    const auto room = ctx_.storage.room(roomId);
    // A missing, destroyed or expired room (expireTime at or before now) ends membership before
    // the member list is read.
    if (!room || room->destroyed || room->expireTime <= ctx_.now())
        return false;
    const auto members = ctx_.storage.members(roomId);
    return std::any_of(members.begin(), members.end(),
                       [&](const RoomMemberRecord& m) { return m.userId == userId; });
}

int ChatRelay::join(Session& s, const QString& groupId) {
    if (s.userId == 0)
        return NotSignedIn;
    // Matching on group id refuses a second join of the same group before storage is queried.
    for (const auto& [roomId, joined] : s.groups)
        if (joined.groupId == groupId) {
            ctx_.log.line("chat: user " + std::to_string(s.userId) +
                          " is already in the group of room " + std::to_string(roomId));
            return AlreadyMember;
        }
    const std::int64_t roomId = roomOf(s.userId, groupId);
    if (roomId == 0) {
        ctx_.log.line("chat: user " + std::to_string(s.userId) + " has no room of that group");
        return NoGroup;
    }
    // Membership is recorded only in this session; storage is not changed.
    s.groups[roomId] = Joined{roomId, groupId};
    ctx_.log.line("chat: user " + std::to_string(s.userId) + " joined the group of room " +
                  std::to_string(roomId));
    return Ok;
}

int ChatRelay::quit(Session& s, const QString& groupId) {
    if (s.userId == 0)
        return NotSignedIn;
    // Leaving touches only the session, without asking storage; a group this session never joined
    // gives NotMember.
    for (auto it = s.groups.begin(); it != s.groups.end(); ++it)
        if (it->second.groupId == groupId) {
            ctx_.log.line("chat: user " + std::to_string(s.userId) + " left the group of room " +
                          std::to_string(it->first));
            s.groups.erase(it);
            return Ok;
        }
    return NotMember;
}

int ChatRelay::send(Session& s, const QString& groupId, const QString& text) {
    if (s.userId == 0)
        return NotSignedIn;
    auto joined = std::find_if(s.groups.begin(), s.groups.end(),
                               [&](const auto& g) { return g.second.groupId == groupId; });
    if (joined == s.groups.end())
        return NotMember;
    const std::int64_t roomId = joined->first;
    // A member who was kicked, or whose room ended, speaks no more.
    if (!stillMember(roomId, s.userId)) {
        // With the entry gone, later sends to this group answer NotMember without asking storage.
        s.groups.erase(joined);
        return NotMember;
    }
    // A user missing from storage still sends, with an empty nick.
    const auto user = ctx_.storage.userById(s.userId);
    const QString sender = QString::number(s.userId);
    const QJsonObject profile{
        {QStringLiteral("user_profile_identifier"), sender},
        {QStringLiteral("user_profile_nick_name"), user ? qs(user->nick) : QString()}};
    const QJsonObject element{{QStringLiteral("elem_type"), 0},
                              {QStringLiteral("text_elem_content"), text}};
    // Ids come from one counter shared by all rooms, starting at 1 and advanced under mutex_.
    const QJsonObject message{
        {QStringLiteral("message_msg_id"), QString::number(nextMessageId_++)},
        {QStringLiteral("message_conv_type"), 2},
        {QStringLiteral("message_sender"), sender},
        {QStringLiteral("message_sender_profile"), profile},
        {QStringLiteral("message_server_time"), static_cast<qint64>(ctx_.now())},
        {QStringLiteral("message_elem_array"), QJsonArray{element}}};
    int delivered = 0;
    for (auto& [peer, other] : sessions_) {
        // Other sockets of the same user do receive the line; only the sending socket and sockets
        // not signed in are skipped.
        if (&other == &s || other.userId == 0)
            continue;
        // Receivers are matched by room id, the map key, not by group id.
        const auto g = other.groups.find(roomId);
        if (g == other.groups.end())
            continue;
        // Each receiver sees the group under the id it joined it with.
        QJsonObject copy = message;
        copy.insert(QStringLiteral("message_conv_id"), g->second.groupId);
        // Each receiver gets its own one-message frame, sent with mutex_ still held.
        other.peer->send(std::make_shared<const std::string>(encodeChatMessages(QJsonArray{copy})));
        ++delivered;
    }
    ctx_.log.line("chat: line of user " + std::to_string(s.userId) + " in room " +
                  std::to_string(roomId) + " to " + std::to_string(delivered) + " sockets");
    // Ok even when no other socket received the line.
    return Ok;
}

}  // namespace zov::service
