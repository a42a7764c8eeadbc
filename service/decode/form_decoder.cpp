/*
 * Decodes form-encoded text in three layers: decodeForm splits it on '&' and '=' into raw keys and
 * values, percentDecode turns each into bytes, and isValidUtf8 checks the bytes before the pair is
 * appended to out. Each step stops at the first fault, so after an error out still holds the pairs
 * appended before it. formErrorText gives the message text for each error value.
 */
#include "service/decode/form_decoder.h"

namespace zov::service {

namespace {

// Gives 0 to 15 for a hex digit in either case and -1 for anything else, which percentDecode
// reports as a malformed escape.
int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

}  // namespace

bool percentDecode(std::string_view in, bool plusIsSpace, std::string& out) {
    // Cleared first, so a failed call leaves in out only the bytes decoded before the fault.
    out.clear();
    out.reserve(in.size());
    for (std::size_t i = 0; i < in.size(); ++i) {
        const char c = in[i];
        if (c == '%') {
            if (i + 2 >= in.size())
                return false;  // fewer than two digits follow
            const int hi = hexValue(in[i + 1]);
            const int lo = hexValue(in[i + 2]);
            if (hi < 0 || lo < 0)
                return false;
            // "%4a" gives 4 * 16 + 10 = 74; i then moves past both digits so the loop resumes
            // after the escape.
            out.push_back(static_cast<char>(hi * 16 + lo));
            i += 2;
        } else if (c == '+' && plusIsSpace) {
            out.push_back(' ');
        } else {
            out.push_back(c);
        }
    }
    return true;
}

bool isValidUtf8(std::string_view s) {
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const std::size_t n = s.size();
    std::size_t i = 0;
    while (i < n) {
        const unsigned char c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        std::size_t len;
        unsigned cp;
        // Lead bytes 0xC0, 0xC1 and 0xF5 upward fall to the last branch: the first two can only
        // begin overlong two-byte forms, and the rest would encode values past U+10FFFF.
        if (c >= 0xC2 && c <= 0xDF) {
            len = 2;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            len = 3;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4;
            cp = c & 0x07;
        } else {
            return false;
        }
        if (i + len > n)
            return false;
        for (std::size_t k = 1; k < len; ++k) {
            if ((p[i + k] & 0xC0) != 0x80)
                return false;
            // Each continuation byte adds six bits: E2 82 AC builds 0x2, then 0x82, then 0x20AC.
            cp = (cp << 6) | (p[i + k] & 0x3F);
        }
        if ((len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000) || cp > 0x10FFFF ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += len;
    }
    return true;
}

FormError decodeForm(std::string_view text, const FormLimits& limits,
                     std::vector<std::pair<std::string, std::string>>& out) {
    std::size_t pos = 0;
    // The <= gives a text ending in '&' one more pass over its empty tail, which then stops; an
    // empty text stops on its first pass.
    while (pos <= text.size()) {
        std::size_t amp = text.find('&', pos);
        if (amp == std::string_view::npos)
            amp = text.size();
        const std::string_view item = text.substr(pos, amp - pos);
        pos = amp + 1;
        if (item.empty()) {
            if (amp == text.size())
                break;
            continue;
        }
        // Measured on out itself, so when a caller passes the same out for a second text the limit
        // covers both texts together.
        if (out.size() >= limits.maxItems)
            return FormError::TooManyItems;
        // Only the first '=' splits the item: "a=b=c" gives key "a" and value "b=c".
        const std::size_t eq = item.find('=');
        const std::string_view rawKey = item.substr(0, eq);
        const std::string_view rawValue =
            eq == std::string_view::npos ? std::string_view() : item.substr(eq + 1);
        std::string key, value;
        if (!percentDecode(rawKey, true, key) || !percentDecode(rawValue, true, value))
            return FormError::BadPercent;
        if (key.size() > limits.maxKeyLength)
            return FormError::KeyTooLong;
        if (!isValidUtf8(key) || !isValidUtf8(value))
            return FormError::BadUtf8;
        out.emplace_back(std::move(key), std::move(value));
        if (amp == text.size())
            break;
    }
    return FormError::None;
}

const char* formErrorText(FormError e) {
    switch (e) {
        case FormError::None:
            return "ok";
        case FormError::BadPercent:
            return "malformed percent escape";
        case FormError::BadUtf8:
            return "text is not valid UTF-8";
        case FormError::TooManyItems:
            return "too many items";
        case FormError::KeyTooLong:
            return "item name too long";
    }
    return "bad form";
}

}  // namespace zov::service
