#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace zov::service {

struct ServiceContext;

// One open chat socket as the relay sees it; send() queues a text message,
// close() ends the connection once the queue is written.
class ChatPeer {
public:
    virtual ~ChatPeer() = default;
    virtual void send(std::shared_ptr<const std::string> text) = 0;
    virtual void close() = 0;
};

// The chat relay: the instant-messaging service of the rooms. A socket signs
// in with the chat signature the dictionary gave its user; from then on that
// user is the sender of everything the socket sends. A room's chat group is
// joined only by a member of the open room whose group id it is, and every
// line goes to the other sockets in that room's group, with the sender's id
// and nick as the service knows them.
//
// Result codes (those of the messaging library the client was written for):
// 0 done, 6014 not signed in, 6017 bad request, 70003 signature refused,
// 10007 not a member of the group (or of its room any more), 10010 no open
// room of the caller has that group, 10013 already in the group.
class ChatRelay {
public:
    explicit ChatRelay(ServiceContext& ctx);

    void attach(const std::shared_ptr<ChatPeer>& peer);
    void detach(const ChatPeer* peer);
    void receive(ChatPeer& peer, const char* bytes, std::size_t size);
    // Lets every socket go without a word (the service is going away).
    void dropAll();

    enum Code {
        Ok = 0,
        NotSignedIn = 6014,
        BadRequest = 6017,
        SignatureRefused = 70003,
        NotMember = 10007,
        NoGroup = 10010,
        AlreadyMember = 10013,
    };

private:
    struct Joined {
        std::int64_t roomId = 0;
        QString groupId;  // as the client named it
    };
    struct Session {
        std::shared_ptr<ChatPeer> peer;
        std::int64_t userId = 0;
        std::map<std::int64_t, Joined> groups;  // by room id
    };

    int login(Session& s, std::int64_t userId, const std::string& signature);
    int join(Session& s, const QString& groupId);
    int quit(Session& s, const QString& groupId);
    int send(Session& s, const QString& groupId, const QString& text);
    // The open room of the user whose chat group is groupId (0: none).
    std::int64_t roomOf(std::int64_t userId, const QString& groupId);
    bool stillMember(std::int64_t roomId, std::int64_t userId);

    ServiceContext& ctx_;
    std::mutex mutex_;
    std::map<const ChatPeer*, Session> sessions_;
    std::int64_t nextMessageId_ = 1;
};

}  // namespace zov::service
