#pragma once

#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <unordered_map>

namespace zov::service {

// How many events one key may have within a sliding window.
struct AttemptRule {
    int max = 0;
    std::int64_t windowSeconds = 0;
};

// Counts events (failed sign-ins, code requests) per key over a sliding
// window, in memory: a restart forgets them, which costs an attacker no more
// than one window. Safe to use from the listener's threads.
class AttemptLimits {
public:
    // True when key already has rule.max events within the window ending at now.
    bool exhausted(const std::string& key, const AttemptRule& rule, std::int64_t now);
    void record(const std::string& key, const AttemptRule& rule, std::int64_t now);
    void clear(const std::string& key);

private:
    void dropOld(std::deque<std::int64_t>& times, const AttemptRule& rule, std::int64_t now);

    std::mutex mutex_;
    std::unordered_map<std::string, std::deque<std::int64_t>> events_;
};

}  // namespace zov::service
