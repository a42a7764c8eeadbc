#include "foundation/rand48.h"

#include <chrono>

Rand48::Rand48() {
    // Each generator multiplies its own uniquifier once, so the mixed value is
    // the same constant for all; only the clock reading differs.
    quint64 u = uniquifier_.load();
    quint64 mixed = u * 0x285D320AD33FDB5ULL;
    while (!uniquifier_.compare_exchange_weak(u, mixed)) {
        mixed = u * 0x285D320AD33FDB5ULL;
    }
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    const quint64 t = quint64(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count());
    setSeed(qint64(mixed ^ t));
}

Rand48::Rand48(qint64 seed) {
    setSeed(seed);
}

void Rand48::setSeed(qint64 seed) {
    state_.store((quint64(seed) ^ kMultiplier) & kMask);
}

int Rand48::next(int bits) {
    quint64 old = state_.load();
    quint64 next = (old * kMultiplier + kAddend) & kMask;
    while (!state_.compare_exchange_weak(old, next)) {
        next = (old * kMultiplier + kAddend) & kMask;
    }
    return int(quint32(next >> (48 - bits)));
}

float Rand48::nextFloat() {
    return float(next(24)) * (1.0f / float(1 << 24));
}
