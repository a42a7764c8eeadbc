#pragma once

#include "service/storage/storage.h"

#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <unordered_map>

struct sqlite3;
struct sqlite3_stmt;

namespace zov::service {

class StorageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Storage in one SQLite database file.
//
// Journal: WAL with synchronous=FULL. In WAL mode NORMAL only syncs at
// checkpoints, so a power cut may drop the last commits, and the service
// acknowledges a record only after its commit; FULL syncs the log at every
// commit and keeps that promise also across a power cut, not only a killed
// process. One connection, used under a mutex: the requests are short and the
// service's load is small. Statements are prepared once from fixed texts and
// every value is bound.
class SqliteStorage final : public Storage {
public:
    // Opens (creating when missing) the database and runs the migrations it lacks.
    // Throws StorageError when the file cannot be opened or is of a newer schema.
    explicit SqliteStorage(const std::string& path);
    ~SqliteStorage() override;

    static int schemaVersion();

    std::optional<UserRecord> userById(std::int64_t id) override;
    std::optional<UserRecord> userByPhone(const std::string& phone) override;
    bool createUser(UserRecord& user) override;
    bool setPasswordHash(std::int64_t userId, const std::string& hash) override;
    bool setMembership(const std::string& phone, int vipId) override;
    void addSession(const std::string& tokenHash, const SessionRecord& session) override;
    std::optional<SessionRecord> session(const std::string& tokenHash) override;
    void putCode(const std::string& phone, const CodeRecord& code) override;
    std::optional<CodeRecord> code(const std::string& phone) override;
    void countCodeAttempt(const std::string& phone) override;
    bool deleteCode(const std::string& phone) override;

    std::int64_t syncDraft(DraftRecord& draft) override;
    std::vector<DraftRecord> drafts(std::int64_t userId) override;
    std::optional<std::vector<DraftVersionRecord>> draftVersions(std::int64_t userId,
                                                                 std::int64_t draftId) override;
    int deleteDrafts(std::int64_t userId, const std::vector<std::int64_t>& ids) override;

    std::int64_t addWork(const WorkRecord& work) override;
    void addSubmission(const SubmissionRecord& submission) override;
    void addStsCredentials(const StsRecord& record) override;
    std::optional<StsRecord> stsCredentials(const std::string& accessKeyId) override;

    void replaceSeed(const SeedData& seed) override;
    std::vector<NamedEntry> factions() override;
    std::vector<NamedEntry> recommendTypes() override;
    std::vector<NamedEntry> albums() override;
    std::vector<NamedEntry> topics(const std::string& keyword, int offset, int limit,
                                   int* total) override;
    std::vector<NamedEntry> activities(const std::string& keyword, int limit) override;
    std::vector<DictionaryEntry> dictionary() override;
    std::optional<UpdateRecord> update(const std::string& platform) override;

    std::int64_t createRoom(RoomRecord& room) override;
    std::optional<RoomRecord> room(std::int64_t id) override;
    std::vector<RoomRecord> searchRooms(const std::string& keyword, bool openOnly, std::int64_t now,
                                        int offset, int limit) override;
    std::vector<RoomRecord> joinedRooms(std::int64_t userId, bool activeOnly, std::int64_t now,
                                        int offset, int limit) override;
    std::vector<RoomMemberRecord> members(std::int64_t roomId) override;
    int seatMember(std::int64_t roomId, std::int64_t userId, int limit, std::int64_t now) override;
    bool removeMember(std::int64_t roomId, std::int64_t userId) override;
    bool setRoomOwner(std::int64_t roomId, std::int64_t userId) override;
    std::int64_t extendRoom(std::int64_t roomId, std::int64_t seconds) override;
    bool destroyRoom(std::int64_t roomId) override;
    std::int64_t addControl(const ControlRecord& control) override;
    std::optional<ControlRecord> control(std::int64_t id) override;
    std::optional<ControlRecord> controlInForce(std::int64_t roomId, int layerId) override;
    bool setControlState(std::int64_t id, int state) override;
    std::vector<RoomMessageRecord> roomMessages(std::int64_t roomId, std::int64_t startSeq,
                                                int limit) override;
    std::int64_t appendRoomMessage(RoomMessageRecord& message) override;
    std::int64_t lastRoomMessageSeq(std::int64_t roomId) override;
    std::int64_t inlineRoomMessageCount(std::int64_t roomId) override;
    std::vector<RoomMessageRecord> oldestInlineRoomMessages(std::int64_t roomId,
                                                            int limit) override;
    void replaceWithHistoryFile(std::int64_t roomId, std::int64_t firstSeq, std::int64_t lastSeq,
                                const std::string& key) override;

    class Statement;

private:
    Statement prepare(const char* sql);
    void exec(const char* sql);
    void migrate();
    std::vector<NamedEntry> namedList(const char* sql);
    std::vector<RoomRecord> roomList(Statement& st);

    sqlite3* db_ = nullptr;
    std::recursive_mutex mutex_;
    std::unordered_map<const char*, sqlite3_stmt*> cache_;
};

}  // namespace zov::service
