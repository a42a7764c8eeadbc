#pragma once

#include <functional>

// The single-shot timer the replay paces its steps with. The manager uses Qt
// timers bound to itself unless one is given; tests give one that runs the
// steps when they say, so pacing needs no real waiting.
class ReplayTimer {
public:
    virtual ~ReplayTimer() = default;
    // Calls `step` once, `delayMs` from now; a coarse timer may fire late.
    virtual void singleShot(int delayMs, bool coarse, std::function<void()> step) = 0;
};
