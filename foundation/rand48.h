#pragma once

#include <QtGlobal>
#include <atomic>

// 48-bit linear congruential generator with the constants of POSIX drand48.
// Recorded strokes carry a seed and replay depends on this exact sequence, so
// it must stay bit for bit as it is.
class Rand48 {
public:
    // Seeds from the monotonic clock.
    Rand48();
    explicit Rand48(qint64 seed);

    void setSeed(qint64 seed);
    // Advances one step and returns the top `bits` bits (1..32) of the state.
    int next(int bits);
    // next(24) / 2^24: a value in [0, 1).
    float nextFloat();

private:
    static constexpr quint64 kMultiplier = 0x5DEECE66DULL;
    static constexpr quint64 kAddend = 0xBULL;
    static constexpr quint64 kMask = (1ULL << 48) - 1;

    std::atomic<quint64> state_{0};
    std::atomic<quint64> uniquifier_{0x1ED8B55FAC9DECULL};
};
