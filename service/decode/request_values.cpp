/*
 * Turns the items of a ServiceRequest into checked values for the handlers. Each decoder reads
 * items by key through text, integer or values, checks lengths, ranges and formats, and returns a
 * Checked holding either the value or the first fault's text; fault and ok build those two forms.
 * Missing text items read as empty, while missing number items either fail or take a default,
 * decoder by decoder.
 */
#include "service/decode/request_values.h"

#include <algorithm>

namespace zov::service {

namespace {

template <class T>
Checked<T> fault(std::string text) {
    Checked<T> c;
    c.error = std::move(text);
    return c;
}

template <class T>
Checked<T> ok(T value) {
    Checked<T> c;
    c.value = std::move(value);
    return c;
}

// Exactly 32 digits from 0-9 and a-f; upper-case hex digits fail.
bool isPasswordDigest(const std::string& p) {
    return p.size() == 32 && std::all_of(p.begin(), p.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

}  // namespace

// Five to twenty ASCII digits; a leading '+', a space or a dash fails.
bool isPhoneNumber(const std::string& phone) {
    return phone.size() >= 5 && phone.size() <= 20 &&
           std::all_of(phone.begin(), phone.end(), [](char c) { return c >= '0' && c <= '9'; });
}

Checked<PhoneValue> decodePhone(const ServiceRequest& r) {
    // The zone is cut to its first 8 bytes and is not checked here.
    PhoneValue v{r.text("zone").substr(0, 8), r.text("phone")};
    if (!isPhoneNumber(v.phone))
        return fault<PhoneValue>("请输入正确的手机号码");
    return ok(std::move(v));
}

Checked<CodeAndPassword> decodeCodeAndPassword(const ServiceRequest& r) {
    CodeAndPassword v{r.text("zone").substr(0, 8), r.text("phone"), r.text("code"),
                      r.text("password")};
    if (!isPhoneNumber(v.phone))
        return fault<CodeAndPassword>("请输入正确的手机号码");
    if (!isPasswordDigest(v.passwordDigest))
        return fault<CodeAndPassword>("密码格式错误");
    return ok(std::move(v));
}

Checked<DraftSync> decodeDraftSync(const ServiceRequest& r) {
    // The cover sizes start at 0 and are set only after the checks below pass.
    DraftSync v{r.text("uuid"), r.text("name"), r.text("fileUrl"), r.text("coverUrl"), 0, 0};
    if (v.uuid.empty() || v.uuid.size() > 128)
        return fault<DraftSync>("参数错误：uuid");
    if (v.fileUrl.empty())
        return fault<DraftSync>("参数错误：fileUrl");
    if (v.name.size() > kMaxTextBytes || v.fileUrl.size() > kMaxTextBytes ||
        v.coverUrl.size() > kMaxTextBytes)
        return fault<DraftSync>("参数过长");
    const auto w = r.integer("coverWidth");
    const auto h = r.integer("coverHeight");
    // Both sizes are required; zero is accepted, unlike in decodeWorkPublication, and the upper
    // bound keeps the int casts below in range.
    if (!w || !h || *w < 0 || *h < 0 || *w > kMaxPictureSide || *h > kMaxPictureSide)
        return fault<DraftSync>("参数错误：封面尺寸");
    v.coverWidth = static_cast<int>(*w);
    v.coverHeight = static_cast<int>(*h);
    return ok(std::move(v));
}

Checked<std::vector<std::int64_t>> decodeDraftIds(const ServiceRequest& r) {
    std::vector<std::int64_t> ids;
    // No "draftId[]" items yields an empty list, which counts as success; a single bad id fails
    // the whole list.
    for (const auto& v : r.values("draftId[]")) {
        const auto id = parseDecimal(v);
        if (!id)
            return fault<std::vector<std::int64_t>>("参数错误：draftId[]");
        ids.push_back(*id);
    }
    return ok(std::move(ids));
}

Checked<std::int64_t> decodeId(const ServiceRequest& r, const std::string& key) {
    const auto id = r.integer(key);
    if (!id)
        return fault<std::int64_t>("参数错误：" + key);
    return ok(*id);
}

Checked<RoomCreation> decodeRoomCreation(const ServiceRequest& r) {
    RoomCreation v;
    v.name = r.text("name");
    v.desc = r.text("desc");
    v.password = r.text("pwd");
    // The name must be 1 to kMaxNameBytes bytes, while desc and password may be empty.
    if (v.name.empty() || v.name.size() > kMaxNameBytes)
        return fault<RoomCreation>("房间名称不能为空且不能过长");
    if (v.desc.size() > kMaxNoticeBytes)
        return fault<RoomCreation>("公告过长");
    if (v.password.size() > kMaxNameBytes)
        return fault<RoomCreation>("房间密码过长");
    const auto limit = r.integer("userLimit");
    if (!limit || *limit < 1 || *limit > kMaxRoomUsers)
        return fault<RoomCreation>("房间人数超出范围");
    v.userLimit = static_cast<int>(*limit);
    // A missing or non-decimal allowWatch counts as 1, as does any non-zero number, so only a
    // value parsing to 0 such as "0" or "-0" turns watching off.
    v.allowWatch = r.integer("allowWatch").value_or(1) ? 1 : 0;
    const auto version = r.integer("paintVersion").value_or(0);
    // Out-of-range versions are clamped to 0 through 1048576 rather than refused; a missing one is
    // 0.
    v.paintVersion = static_cast<int>(std::clamp<std::int64_t>(version, 0, 1 << 20));
    v.groupId = r.text("groupId").substr(0, 128);
    return ok(std::move(v));
}

Checked<WorkPublication> decodeWorkPublication(const ServiceRequest& r) {
    WorkPublication v;
    v.title = r.text("title");
    v.imgPath = r.text("imgPath");
    v.filePath = r.text("filePath");
    v.videoPath = r.text("videoPath");
    const auto width = r.integer("width");
    const auto height = r.integer("height");
    // Sizes are checked before filePath, so a request lacking both reports the size fault.
    if (!width || !height || *width <= 0 || *height <= 0 || *width > kMaxPictureSide ||
        *height > kMaxPictureSide)
        return fault<WorkPublication>("作品尺寸错误");
    if (v.filePath.empty())
        return fault<WorkPublication>("缺少作品文件");
    v.width = static_cast<int>(*width);
    v.height = static_cast<int>(*height);
    // status is clamped to -1000 through 1000 and defaults to 0 when missing or not decimal.
    v.status =
        static_cast<int>(std::clamp<std::int64_t>(r.integer("status").value_or(0), -1000, 1000));
    return ok(std::move(v));
}

Checked<int> decodeControlAction(const ServiceRequest& r) {
    const auto action = r.integer("action");
    if (!action || (*action != 1 && *action != 2))
        return fault<int>("参数错误：action");
    return ok(static_cast<int>(*action));
}

Page decodePage(const ServiceRequest& r, const std::string& sizeKey, int defaultSize, int maxSize) {
    Page p;
    // pageNo is clamped to 1 through 100000 and the size to 1 through maxSize; offset skips the
    // earlier pages, so pageNo 3 with size 20 gives offset 40.
    p.pageNo = std::clamp<std::int64_t>(r.integer("pageNo").value_or(1), 1, 100000);
    const std::int64_t size =
        sizeKey.empty() ? defaultSize : r.integer(sizeKey).value_or(defaultSize);
    p.limit = static_cast<int>(std::clamp<std::int64_t>(size, 1, maxSize));
    p.offset = static_cast<int>((p.pageNo - 1) * p.limit);
    return p;
}

}  // namespace zov::service
