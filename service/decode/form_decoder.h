#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zov::service {

// application/x-www-form-urlencoded and URL query texts.
//
// Items are separated by '&'; an item without '=' is a key with an empty value;
// empty items ("a=1&&b=2") are skipped. In keys and values '+' means a space
// and "%XY" is the byte 0xXY; a client that means a plus sign sends "%2B".
// Bytes above 0x7F may also arrive raw (UTF-8 bodies that were not
// percent-encoded). After decoding every key and value must be valid UTF-8.
enum class FormError { None, BadPercent, BadUtf8, TooManyItems, KeyTooLong };

struct FormLimits {
    std::size_t maxItems = 512;
    std::size_t maxKeyLength = 128;
};

FormError decodeForm(std::string_view text, const FormLimits& limits,
                     std::vector<std::pair<std::string, std::string>>& out);

// Percent-decodes one component ('+' becomes a space when plusIsSpace).
bool percentDecode(std::string_view in, bool plusIsSpace, std::string& out);

// True when bytes are well-formed UTF-8 (no overlongs, no surrogates, at most U+10FFFF).
bool isValidUtf8(std::string_view bytes);

const char* formErrorText(FormError e);

}  // namespace zov::service
