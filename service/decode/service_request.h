#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zov::service {

// One request as the handlers see it: the method, the decoded path, and every
// form item in arrival order (query items first, then body items). Keys may
// repeat ("draftId[]" once per id), so items are a list, not a map.
struct ServiceRequest {
    enum class Method { Get, Post, Other };

    Method method = Method::Other;
    std::string path;
    std::vector<std::pair<std::string, std::string>> items;
    // Host header as sent (checked by the decoder: host name or address and port only).
    std::string host;
    // The client's address as the listener saw it (empty when not over the
    // network); the guessing limits count per address.
    std::string peer;

    // First value of key, or nothing.
    std::optional<std::string> value(const std::string& key) const;
    // First value of key, or empty text.
    std::string text(const std::string& key) const;
    // Every value of key, in order.
    std::vector<std::string> values(const std::string& key) const;
    // First value of key read as a decimal 64-bit integer; nothing when missing or not a
    // plain decimal (optional sign, digits only, in range).
    std::optional<std::int64_t> integer(const std::string& key) const;
};

// Parses a plain decimal integer ("-12", "7"); nothing for any other text.
std::optional<std::int64_t> parseDecimal(const std::string& text);

}  // namespace zov::service
