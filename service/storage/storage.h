#pragma once

#include "service/storage/records.h"

#include <optional>
#include <string>
#include <vector>

namespace zov::service {

// Everything the service keeps. The service holds one Storage and calls it from
// any of its threads; an implementation serialises as it needs. Every call that
// changes something returns only after the change is committed, so a reply
// built from its result never acknowledges what a crash could still lose.
// Written so that another database (PostgreSQL) can implement it: plain values
// in and out, no SQL or database types in the interface.
class Storage {
public:
    virtual ~Storage() = default;

    // Accounts. Phone numbers are unique.
    virtual std::optional<UserRecord> userById(std::int64_t id) = 0;
    virtual std::optional<UserRecord> userByPhone(const std::string& phone) = 0;
    // Fills user.id; false when the phone number is already registered.
    virtual bool createUser(UserRecord& user) = 0;
    virtual bool setPasswordHash(std::int64_t userId, const std::string& hash) = 0;
    // An administrator's grant (vipId > 0) or withdrawal (0) of membership.
    virtual bool setMembership(const std::string& phone, int vipId) = 0;

    // Sessions are found by a hash of their token; the token itself is never stored.
    virtual void addSession(const std::string& tokenHash, const SessionRecord& session) = 0;
    virtual std::optional<SessionRecord> session(const std::string& tokenHash) = 0;

    // One pending sign-in code per phone number (a new one replaces the old one).
    virtual void putCode(const std::string& phone, const CodeRecord& code) = 0;
    virtual std::optional<CodeRecord> code(const std::string& phone) = 0;
    virtual void countCodeAttempt(const std::string& phone) = 0;
    // True when this call removed it (two requests cannot both use one code).
    virtual bool deleteCode(const std::string& phone) = 0;

    // Cloud drafts: a draft per (user, uuid); every sync adds a version.
    virtual std::int64_t syncDraft(DraftRecord& draft) = 0;
    virtual std::vector<DraftRecord> drafts(std::int64_t userId) = 0;
    // Nothing when the draft does not exist or is not the user's.
    virtual std::optional<std::vector<DraftVersionRecord>> draftVersions(std::int64_t userId,
                                                                         std::int64_t draftId) = 0;
    // Deletes those of ids that are the user's; returns how many.
    virtual int deleteDrafts(std::int64_t userId, const std::vector<std::int64_t>& ids) = 0;

    virtual std::int64_t addWork(const WorkRecord& work) = 0;
    virtual void addSubmission(const SubmissionRecord& submission) = 0;
    virtual void addStsCredentials(const StsRecord& record) = 0;
    virtual std::optional<StsRecord> stsCredentials(const std::string& accessKeyId) = 0;

    // Read-only lists, replaced as a whole from the seed file at start.
    virtual void replaceSeed(const SeedData& seed) = 0;
    virtual std::vector<NamedEntry> factions() = 0;
    virtual std::vector<NamedEntry> recommendTypes() = 0;
    virtual std::vector<NamedEntry> albums() = 0;
    // Name contains keyword (empty: all), by id; total counts every match.
    virtual std::vector<NamedEntry> topics(const std::string& keyword, int offset, int limit,
                                           int* total) = 0;
    virtual std::vector<NamedEntry> activities(const std::string& keyword, int limit) = 0;
    virtual std::vector<DictionaryEntry> dictionary() = 0;
    virtual std::optional<UpdateRecord> update(const std::string& platform) = 0;

    // Rooms. createRoom fills room.id and seats the creator on floor 1.
    virtual std::int64_t createRoom(RoomRecord& room) = 0;
    virtual std::optional<RoomRecord> room(std::int64_t id) = 0;
    // Open rooms (not destroyed, not expired at now) whose name contains keyword.
    virtual std::vector<RoomRecord> searchRooms(const std::string& keyword, bool openOnly,
                                                std::int64_t now, int offset, int limit) = 0;
    virtual std::vector<RoomRecord> joinedRooms(std::int64_t userId, bool activeOnly,
                                                std::int64_t now, int offset, int limit) = 0;
    virtual std::vector<RoomMemberRecord> members(std::int64_t roomId) = 0;
    // Seats the user on the lowest free floor up to limit; 0 when the room is full.
    // A user already seated keeps the floor (returned as it is).
    virtual int seatMember(std::int64_t roomId, std::int64_t userId, int limit,
                           std::int64_t now) = 0;
    virtual bool removeMember(std::int64_t roomId, std::int64_t userId) = 0;
    virtual bool setRoomOwner(std::int64_t roomId, std::int64_t userId) = 0;
    // Moves the room's end by seconds; returns the new end (0: no such room).
    virtual std::int64_t extendRoom(std::int64_t roomId, std::int64_t seconds) = 0;
    virtual bool destroyRoom(std::int64_t roomId) = 0;

    virtual std::int64_t addControl(const ControlRecord& control) = 0;
    virtual std::optional<ControlRecord> control(std::int64_t id) = 0;
    // The control in force (state 1) over a floor, if any.
    virtual std::optional<ControlRecord> controlInForce(std::int64_t roomId, int layerId) = 0;
    virtual bool setControlState(std::int64_t id, int state) = 0;

    // Room messages with seq >= startSeq, by seq; limit 0 means all.
    virtual std::vector<RoomMessageRecord> roomMessages(std::int64_t roomId, std::int64_t startSeq,
                                                        int limit) = 0;
    // Numbers the message (last seq + 1) and stores it; returns the seq.
    virtual std::int64_t appendRoomMessage(RoomMessageRecord& message) = 0;
    // The room's last message number (0 when it has none).
    virtual std::int64_t lastRoomMessageSeq(std::int64_t roomId) = 0;

    // Room messages kept inline (type 2, a paint chunk each): how many, and
    // the oldest `limit` of them by seq.
    virtual std::int64_t inlineRoomMessageCount(std::int64_t roomId) = 0;
    virtual std::vector<RoomMessageRecord> oldestInlineRoomMessages(std::int64_t roomId,
                                                                    int limit) = 0;
    // In one transaction: the inline messages firstSeq..lastSeq give way to
    // one history-file entry (type 1, msg = the archive's object key) with
    // seq lastSeq, so numbering goes on from the same last seq.
    virtual void replaceWithHistoryFile(std::int64_t roomId, std::int64_t firstSeq,
                                        std::int64_t lastSeq, const std::string& key) = 0;
};

}  // namespace zov::service
