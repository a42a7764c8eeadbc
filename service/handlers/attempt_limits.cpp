/*
 * Counts recent events per key to enforce attempt limits, keeping one deque of event times per key
 * under a single mutex. exhausted trims a key's old times and compares the count with rule.max,
 * record trims and appends now, and clear forgets a key entirely.
 */
#include "service/handlers/attempt_limits.h"

namespace zov::service {

namespace {
// Above this many keys a record sweeps out the keys whose events are all old.
constexpr std::size_t kSweepAbove = 10000;
}  // namespace

// Times are appended in call order, so the oldest sit at the front; with windowSeconds 60 and now
// 100, a time of 40 is dropped and 41 is kept.
void AttemptLimits::dropOld(std::deque<std::int64_t>& times, const AttemptRule& rule,
                            std::int64_t now) {
    while (!times.empty() && times.front() <= now - rule.windowSeconds)
        times.pop_front();
}

bool AttemptLimits::exhausted(const std::string& key, const AttemptRule& rule, std::int64_t now) {
    // A max of 0 or less switches the rule off, so nothing is counted or refused.
    if (rule.max <= 0)
        return false;
    std::lock_guard<std::mutex> lock(mutex_);
    // find rather than operator[], so checking an unknown key adds no entry.
    const auto it = events_.find(key);
    if (it == events_.end())
        return false;
    dropOld(it->second, rule, now);
    return static_cast<int>(it->second.size()) >= rule.max;
}

void AttemptLimits::record(const std::string& key, const AttemptRule& rule, std::int64_t now) {
    if (rule.max <= 0)
        return;
    std::lock_guard<std::mutex> lock(mutex_);
    // The sweep trims every key with this rule's window and erases keys left empty, keeping the
    // map from growing with one-off keys.
    if (events_.size() > kSweepAbove) {
        for (auto it = events_.begin(); it != events_.end();) {
            dropOld(it->second, rule, now);
            it = it->second.empty() ? events_.erase(it) : std::next(it);
        }
    }
    auto& times = events_[key];
    dropOld(times, rule, now);
    times.push_back(now);
}

void AttemptLimits::clear(const std::string& key) {
    std::lock_guard<std::mutex> lock(mutex_);
    events_.erase(key);
}

}  // namespace zov::service
