/*
 * Lookups over the request's ordered item list, plus the decimal parser behind integer. value and
 * integer use the first item with a matching key, values gathers all of them in order, and text
 * turns a missing key into the empty string, so callers of text cannot tell a missing item from an
 * empty one.
 */
#include "service/decode/service_request.h"

#include <limits>

namespace zov::service {

std::optional<std::string> ServiceRequest::value(const std::string& key) const {
    for (const auto& [k, v] : items)
        if (k == key)
            return v;
    return std::nullopt;
}

std::string ServiceRequest::text(const std::string& key) const {
    return value(key).value_or(std::string());
}

std::vector<std::string> ServiceRequest::values(const std::string& key) const {
    std::vector<std::string> out;
    for (const auto& [k, v] : items)
        if (k == key)
            out.push_back(v);
    return out;
}

std::optional<std::int64_t> ServiceRequest::integer(const std::string& key) const {
    const auto v = value(key);
    if (!v)
        return std::nullopt;
    return parseDecimal(*v);
}

std::optional<std::int64_t> parseDecimal(const std::string& text) {
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        negative = text[i] == '-';
        ++i;
    }
    // At most 19 digits after the sign, so the sum below cannot pass 2^64; leading zeros count, so
    // the 20-character "00000000000000000001" fails.
    if (i == text.size() || text.size() - i > 19)
        return std::nullopt;
    std::uint64_t v = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c < '0' || c > '9')
            return std::nullopt;
        v = v * 10 + static_cast<std::uint64_t>(c - '0');
    }
    const auto max = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    // The negative side allows one more: "-9223372036854775808" becomes the minimum, which
    // negating a positive int64 could not produce.
    if (v > max + (negative ? 1 : 0))
        return std::nullopt;
    if (negative)
        return v == max + 1 ? std::numeric_limits<std::int64_t>::min()
                            : -static_cast<std::int64_t>(v);
    return static_cast<std::int64_t>(v);
}

}  // namespace zov::service
