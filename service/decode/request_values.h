#pragma once

#include "service/decode/service_request.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zov::service {

// The checked values of the requests that carry more than ids: each decoder
// reads the items a request needs, checks them, and gives either the value or
// the text of the first fault (UTF-8, shown to the user as the reply's "msg").
// Pure functions of the request: table-tested and fuzzed.
template <class T>
struct Checked {
    std::optional<T> value;
    std::string error;

    explicit operator bool() const { return value.has_value(); }
    const T& operator*() const { return *value; }
    const T* operator->() const { return &*value; }
};

// Upper bounds of texts the service keeps.
constexpr std::size_t kMaxNameBytes = 200;
constexpr std::size_t kMaxTextBytes = 4096;
constexpr std::size_t kMaxNoticeBytes = 4000;
constexpr int kMaxRoomUsers = 50;
constexpr int kMaxPictureSide = 1000000;

struct PhoneValue {
    std::string zone;
    std::string phone;
};

// A code asked for, or a registration or password reset with a code.
struct CodeAndPassword {
    std::string zone;
    std::string phone;
    std::string code;
    std::string passwordDigest;  // the client's md5 text: 32 lower-case hex digits
};

struct DraftSync {
    std::string uuid;
    std::string name;
    std::string fileUrl;
    std::string coverUrl;
    int coverWidth = 0;
    int coverHeight = 0;
};

struct RoomCreation {
    std::string name;
    std::string desc;
    std::string password;  // empty: an open room
    int userLimit = 0;
    int allowWatch = 1;
    int paintVersion = 0;
    std::string groupId;
};

struct WorkPublication {
    std::string title;
    std::string imgPath;
    std::string filePath;
    std::string videoPath;
    int width = 0;
    int height = 0;
    int status = 0;
};

struct Page {
    int offset = 0;
    int limit = 0;
    std::int64_t pageNo = 1;
};

Checked<PhoneValue> decodePhone(const ServiceRequest& r);
Checked<CodeAndPassword> decodeCodeAndPassword(const ServiceRequest& r);
Checked<DraftSync> decodeDraftSync(const ServiceRequest& r);
// "draftId[]", once per id, in order.
Checked<std::vector<std::int64_t>> decodeDraftIds(const ServiceRequest& r);
// A required decimal item (a draft id, a member's user id, ...).
Checked<std::int64_t> decodeId(const ServiceRequest& r, const std::string& key);
Checked<RoomCreation> decodeRoomCreation(const ServiceRequest& r);
Checked<WorkPublication> decodeWorkPublication(const ServiceRequest& r);
// "action": 1 agrees, 2 refuses.
Checked<int> decodeControlAction(const ServiceRequest& r);
// "pageNo" from 1 (default 1) and the size item (default defaultSize; an empty
// sizeKey: always defaultSize), clamped.
Page decodePage(const ServiceRequest& r, const std::string& sizeKey, int defaultSize, int maxSize);

bool isPhoneNumber(const std::string& phone);

}  // namespace zov::service
