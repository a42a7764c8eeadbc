#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zov::service {

// Times are seconds since the epoch (UTC); replies format them as local text.

struct UserRecord {
    std::int64_t id = 0;
    std::string zone;
    std::string phone;
    std::string nick;
    std::string avatar;
    int vipId = 0;
    int vipLevel = 0;
    int level = 1;
    bool phoneSet = true;
    // Salted slow hash of what the client sends as the password (its md5 text).
    std::string passwordHash;
    std::int64_t createTime = 0;
};

struct SessionRecord {
    std::int64_t userId = 0;
    std::int64_t issued = 0;
    std::int64_t expires = 0;
    std::string device;
};

struct CodeRecord {
    std::string codeHash;
    std::int64_t expires = 0;
    int attempts = 0;
};

struct DraftRecord {
    std::int64_t id = 0;
    std::int64_t userId = 0;
    std::string uuid;
    std::string name;
    std::string fileUrl;
    std::string coverUrl;
    int coverWidth = 0;
    int coverHeight = 0;
    std::int64_t updateTime = 0;
};

struct DraftVersionRecord {
    std::int64_t id = 0;
    std::int64_t draftId = 0;
    std::string fileUrl;
    std::string coverUrl;
    std::int64_t createTime = 0;
};

// A published work: the columns every later reader needs, plus every item the
// client sent, kept as JSON text.
struct WorkRecord {
    std::int64_t id = 0;
    std::int64_t userId = 0;
    std::string title;
    std::string imgPath;
    std::string filePath;
    std::string videoPath;
    int width = 0;
    int height = 0;
    int status = 0;
    std::string itemsJson;
    std::int64_t createTime = 0;
};

// Submissions nobody reads back through the API (feedback, reports, crash logs).
struct SubmissionRecord {
    std::string kind;  // "feedback", "report", "crash"
    std::int64_t userId = 0;
    std::string itemsJson;
    std::int64_t createTime = 0;
};

struct StsRecord {
    std::int64_t userId = 0;
    std::string accessKeyId;
    std::string secretHash;
    std::string tokenHash;
    std::int64_t expires = 0;
};

struct RoomRecord {
    std::int64_t id = 0;
    std::string name;
    std::int64_t creatorId = 0;
    std::int64_t ownerId = 0;
    std::string groupId;
    std::string desc;
    int type = 1;  // 2: password
    std::string passwordHash;
    int userLimit = 0;
    int vipOnly = 0;
    int allowWatch = 1;
    int paintVersion = 0;
    std::int64_t createTime = 0;
    std::int64_t expireTime = 0;
    bool destroyed = false;
    // Filled by listings.
    std::string ownerNick;
    int joinedUserCount = 0;
};

struct RoomMemberRecord {
    std::int64_t roomId = 0;
    std::int64_t userId = 0;
    int layerId = 0;  // the floor, from 1
    std::int64_t joinTime = 0;
};

struct ControlRecord {
    std::int64_t id = 0;  // applyId
    std::int64_t roomId = 0;
    int layerId = 0;
    std::int64_t applicantId = 0;
    std::int64_t targetUserId = 0;
    int state = 0;  // 0 asked, 1 agreed (in force), 2 refused, 3 released
    std::int64_t createTime = 0;
};

// One stored room message; msg is opaque to the service.
struct RoomMessageRecord {
    std::int64_t roomId = 0;
    std::int64_t seq = 0;
    int type = 0;
    std::int64_t userId = 0;
    std::string msg;
};

// The read-only lists, as the seed file gives them.
struct NamedEntry {
    std::int64_t id = 0;
    std::string name;
    std::string text1;       // factions: description; topics/activities: coverUrl; albums: picUrl;
                             // recommend types: difficultStart
    std::int64_t count = 0;  // topics/activities: memberCount
};

struct DictionaryEntry {
    std::string key;
    std::string values;
};

struct UpdateRecord {
    std::string platform = "PC";
    std::string verCode;
    std::string verName;
    std::string content;
    std::string url;
    bool force = false;
    bool showIgnore = false;
};

struct SeedData {
    std::vector<NamedEntry> factions;
    std::vector<NamedEntry> recommendTypes;
    std::vector<NamedEntry> topics;
    std::vector<NamedEntry> activities;
    std::vector<NamedEntry> albums;
    std::vector<DictionaryEntry> dictionary;
    std::optional<UpdateRecord> update;
};

}  // namespace zov::service
