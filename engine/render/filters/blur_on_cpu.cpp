#include "engine/render/filters/blur_on_cpu.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define ZOV_BLUR_X86 1
#endif

namespace blur_on_cpu {
namespace {

// The shader's read of a byte, b * (1 / 255) in float.
constexpr float kInv255 = 1.0f / 255.0f;

inline float readByte(uint8_t b) {
    return float(b) * kInv255;
}

// The store of a float into an 8-bit channel: clamped, scaled, nearest
// byte with ties to even (the default rounding mode).
inline uint8_t storeByte(float v) {
    v = std::min(std::max(v, 0.0f), 1.0f);
    return uint8_t(std::nearbyint(v * 255.0f));
}

inline float tapSum(uint8_t c, uint8_t a, uint8_t b, float w0, float w1) {
    const float sum = readByte(c) * w0;
    return sum + (readByte(a) + readByte(b)) * w1;
}

// One pixel, any pass; `premul` holds colour within coverage.
inline void pixel(const uint8_t* c, const uint8_t* a, const uint8_t* b, uint8_t* out, float w0,
                  float w1, bool premul) {
    float s[4];
    for (int k = 0; k < 4; ++k) {
        s[k] = tapSum(c[k], a[k], b[k], w0, w1);
    }
    if (premul) {
        s[3] = std::min(std::max(s[3], 0.0f), 1.0f);
        for (int k = 0; k < 3; ++k) {
            s[k] = std::min(std::max(s[k], 0.0f), s[3]);
        }
    }
    for (int k = 0; k < 4; ++k) {
        out[k] = storeByte(s[k]);
    }
}

#ifdef ZOV_BLUR_X86
#define ZOV_AVX2 __attribute__((target("avx2,fma")))

// Eight bytes read as the shader reads them.
ZOV_AVX2 inline __m256 load8(const uint8_t* p, __m256 inv) {
    const __m128i bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
    return _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(bytes)), inv);
}

// The same operations in the same order as tapSum: no fused multiply-add.
ZOV_AVX2 inline __m256 sum8(const uint8_t* c, const uint8_t* a, const uint8_t* b, __m256 inv,
                            __m256 w0, __m256 w1) {
    const __m256 centre = _mm256_mul_ps(load8(c, inv), w0);
    const __m256 sides = _mm256_add_ps(load8(a, inv), load8(b, inv));
    return _mm256_add_ps(centre, _mm256_mul_ps(sides, w1));
}

// Two pixels' colour held within their clamped coverage.
ZOV_AVX2 inline __m256 clampColour8(__m256 s) {
    const __m256 zero = _mm256_setzero_ps();
    const __m256 one = _mm256_set1_ps(1.0f);
    const __m256 alpha = _mm256_min_ps(
        _mm256_max_ps(_mm256_permutevar8x32_ps(s, _mm256_setr_epi32(3, 3, 3, 3, 7, 7, 7, 7)), zero),
        one);
    const __m256 colour = _mm256_min_ps(_mm256_max_ps(s, zero), alpha);
    return _mm256_blend_ps(colour, alpha, 0x88);
}

// Clamped, scaled and rounded to the nearest integer, ties to even.
ZOV_AVX2 inline __m256i bytes8(__m256 s) {
    const __m256 clamped =
        _mm256_min_ps(_mm256_max_ps(s, _mm256_setzero_ps()), _mm256_set1_ps(1.0f));
    return _mm256_cvtps_epi32(_mm256_mul_ps(clamped, _mm256_set1_ps(255.0f)));
}

// `pixels` pixels of three rows (centre, ahead, behind) into `out`, eight
// pixels a step; the rest one by one.
ZOV_AVX2 void spanAvx2(const uint8_t* c, const uint8_t* a, const uint8_t* b, uint8_t* out,
                       int pixels, float w0, float w1, bool premul) {
    const __m256 inv = _mm256_set1_ps(kInv255);
    const __m256 vw0 = _mm256_set1_ps(w0);
    const __m256 vw1 = _mm256_set1_ps(w1);
    const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
    const int channels = pixels * 4;
    int i = 0;
    for (; i + 32 <= channels; i += 32) {
        __m256 s0 = sum8(c + i, a + i, b + i, inv, vw0, vw1);
        __m256 s1 = sum8(c + i + 8, a + i + 8, b + i + 8, inv, vw0, vw1);
        __m256 s2 = sum8(c + i + 16, a + i + 16, b + i + 16, inv, vw0, vw1);
        __m256 s3 = sum8(c + i + 24, a + i + 24, b + i + 24, inv, vw0, vw1);
        if (premul) {
            s0 = clampColour8(s0);
            s1 = clampColour8(s1);
            s2 = clampColour8(s2);
            s3 = clampColour8(s3);
        }
        const __m256i w01 = _mm256_packus_epi32(bytes8(s0), bytes8(s1));
        const __m256i w23 = _mm256_packus_epi32(bytes8(s2), bytes8(s3));
        // The packs work within 128-bit halves: put the eight 4-byte groups
        // back in order.
        const __m256i packed = _mm256_permutevar8x32_epi32(_mm256_packus_epi16(w01, w23), order);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), packed);
    }
    for (; i < channels; i += 4) {
        pixel(c + i, a + i, b + i, out + i, w0, w1, premul);
    }
}

#define ZOV_AVX512 __attribute__((target("avx512f,avx512bw")))

ZOV_AVX512 inline __m512 load16(const uint8_t* p, __m512 inv) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    return _mm512_mul_ps(_mm512_cvtepi32_ps(_mm512_cvtepu8_epi32(bytes)), inv);
}

ZOV_AVX512 inline __m512 sum16(const uint8_t* c, const uint8_t* a, const uint8_t* b, __m512 inv,
                               __m512 w0, __m512 w1) {
    const __m512 centre = _mm512_mul_ps(load16(c, inv), w0);
    const __m512 sides = _mm512_add_ps(load16(a, inv), load16(b, inv));
    return _mm512_add_ps(centre, _mm512_mul_ps(sides, w1));
}

ZOV_AVX512 inline __m512 clampColour16(__m512 s) {
    const __m512 zero = _mm512_setzero_ps();
    const __m512 one = _mm512_set1_ps(1.0f);
    const __m512i alphaLanes =
        _mm512_setr_epi32(3, 3, 3, 3, 7, 7, 7, 7, 11, 11, 11, 11, 15, 15, 15, 15);
    const __m512 alpha =
        _mm512_min_ps(_mm512_max_ps(_mm512_permutexvar_ps(alphaLanes, s), zero), one);
    const __m512 colour = _mm512_min_ps(_mm512_max_ps(s, zero), alpha);
    return _mm512_mask_blend_ps(0x8888, colour, alpha);
}

ZOV_AVX512 inline __m128i bytes16(__m512 s) {
    const __m512 clamped =
        _mm512_min_ps(_mm512_max_ps(s, _mm512_setzero_ps()), _mm512_set1_ps(1.0f));
    // Nearest, ties to even; 0..255 fits the narrowing store.
    return _mm512_cvtusepi32_epi8(
        _mm512_cvtps_epu32(_mm512_mul_ps(clamped, _mm512_set1_ps(255.0f))));
}

// As spanAvx2, sixteen channels (four pixels) a vector.
ZOV_AVX512 void spanAvx512(const uint8_t* c, const uint8_t* a, const uint8_t* b, uint8_t* out,
                           int pixels, float w0, float w1, bool premul) {
    const __m512 inv = _mm512_set1_ps(kInv255);
    const __m512 vw0 = _mm512_set1_ps(w0);
    const __m512 vw1 = _mm512_set1_ps(w1);
    const int channels = pixels * 4;
    int i = 0;
    for (; i + 32 <= channels; i += 32) {
        __m512 s0 = sum16(c + i, a + i, b + i, inv, vw0, vw1);
        __m512 s1 = sum16(c + i + 16, a + i + 16, b + i + 16, inv, vw0, vw1);
        if (premul) {
            s0 = clampColour16(s0);
            s1 = clampColour16(s1);
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), bytes16(s0));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + 16), bytes16(s1));
    }
    for (; i < channels; i += 4) {
        pixel(c + i, a + i, b + i, out + i, w0, w1, premul);
    }
}

bool hasAvx512() {
    static const bool avx512 =
        __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
    return avx512;
}
#endif

void spanScalar(const uint8_t* c, const uint8_t* a, const uint8_t* b, uint8_t* out, int pixels,
                float w0, float w1, bool premul) {
    for (int i = 0; i < pixels * 4; i += 4) {
        pixel(c + i, a + i, b + i, out + i, w0, w1, premul);
    }
}

void span(const uint8_t* c, const uint8_t* a, const uint8_t* b, uint8_t* out, int pixels, float w0,
          float w1, bool premul) {
#ifdef ZOV_BLUR_X86
    if (hasAvx512()) {
        spanAvx512(c, a, b, out, pixels, w0, w1, premul);
        return;
    }
    if (available()) {
        spanAvx2(c, a, b, out, pixels, w0, w1, premul);
        return;
    }
#endif
    spanScalar(c, a, b, out, pixels, w0, w1, premul);
}

// One row of the pass across at distance d.
void acrossRow(const uint8_t* row, uint8_t* out, int width, int d, float w0, float w1) {
    // Inside, the side taps are the row itself shifted by d pixels.
    const int inner0 = std::min(d, width);
    const int inner1 = std::max(inner0, width - d);
    for (int x = 0; x < inner0; ++x) {
        pixel(row + x * 4, row + std::min(x + d, width - 1) * 4, row, out + x * 4, w0, w1, false);
    }
    if (inner1 > inner0) {
        span(row + inner0 * 4, row + (inner0 + d) * 4, row + (inner0 - d) * 4, out + inner0 * 4,
             inner1 - inner0, w0, w1, false);
    }
    for (int x = inner1; x < width; ++x) {
        pixel(row + x * 4, row + std::min(x + d, width - 1) * 4, row + std::max(x - d, 0) * 4,
              out + x * 4, w0, w1, false);
    }
}

// Rows [y0, y1) of one pass pair at distance d, from `src` into `dst`. The
// rows across are made once each into a ring of the 2d + 1 the pass down
// reads, which stays in the cache: the pair reads and writes the picture
// once instead of twice.
void pairRows(const uint8_t* src, uint8_t* dst, int width, int height, int y0, int y1, int d,
              float w0, float w1, bool premul, uint8_t* ring) {
    const size_t stride = size_t(width) * 4;
    const int ringRows = 2 * d + 1;
    const auto slot = [&](int y) { return ring + size_t(y % ringRows) * stride; };
    int next = std::max(0, y0 - d);
    for (int y = y0; y < y1; ++y) {
        const int ahead = std::min(y + d, height - 1);
        const int behind = std::max(y - d, 0);
        for (; next <= ahead; ++next) {
            acrossRow(src + next * stride, slot(next), width, d, w0, w1);
        }
        span(slot(y), slot(ahead), slot(behind), dst + y * stride, width, w0, w1, premul);
    }
}

int threadCount(int height) {
    const int hw = int(std::thread::hardware_concurrency());
    return std::max(1, std::min({hw > 0 ? hw : 4, 16, height / 64}));
}

// The threads of one run wait here for each other at the end of every
// pass pair, before the next pair reads what the last one wrote.
class Barrier {
public:
    explicit Barrier(int count) : count_(count) {}

    void wait() {
        std::unique_lock<std::mutex> lock(mutex_);
        const unsigned generation = generation_;
        if (++waiting_ == count_) {
            waiting_ = 0;
            ++generation_;
            lock.unlock();
            done_.notify_all();
            return;
        }
        done_.wait(lock, [&] { return generation_ != generation; });
    }

private:
    std::mutex mutex_;
    std::condition_variable done_;
    const int count_;
    int waiting_ = 0;
    unsigned generation_ = 0;
};

// A thread's ring, kept from one run to the next (at most one a thread):
// fresh memory costs the system a page fault every 4 KiB at each run.
struct Ring {
    size_t bytes = 0;
    std::unique_ptr<uint8_t[]> data;
};

class RingPool {
public:
    static Ring take(size_t bytes) {
        RingPool& pool = instance();
        {
            std::lock_guard<std::mutex> lock(pool.mutex_);
            for (size_t i = 0; i < pool.rings_.size(); ++i) {
                if (pool.rings_[i].bytes >= bytes) {
                    Ring ring = std::move(pool.rings_[i]);
                    pool.rings_.erase(pool.rings_.begin() + std::ptrdiff_t(i));
                    return ring;
                }
            }
        }
        Ring ring;
        ring.bytes = bytes;
        ring.data.reset(new uint8_t[bytes]);
        return ring;
    }
    static void give(Ring ring) {
        RingPool& pool = instance();
        std::lock_guard<std::mutex> lock(pool.mutex_);
        if (pool.rings_.size() < 16) {
            pool.rings_.push_back(std::move(ring));
        }
    }

private:
    static RingPool& instance() {
        static RingPool pool;
        return pool;
    }
    std::mutex mutex_;
    std::vector<Ring> rings_;
};

}  // namespace

bool available() {
#ifdef ZOV_BLUR_X86
    static const bool avx2 = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    return avx2;
#else
    return false;
#endif
}

uint8_t* run(uint8_t* pixels, uint8_t* scratch, int width, int height, int pairs, int stepPerPair,
             float w0, float w1) {
    if (width <= 0 || height <= 0 || pairs <= 0) {
        return pixels;
    }
    const int count = threadCount(height);
    // The threads start once for all the pairs, and each sizes its ring
    // once for the widest pair: thread starts and fresh memory for every
    // pair cost the system a good part of what the blur itself costs.
    const int widest = stepPerPair * (pairs - 1) + 1;
    const size_t ringBytes = size_t(2 * widest + 1) * size_t(width) * 4;
    Barrier barrier(count);
    const auto rows = [&](int t) {
        Ring ring = RingPool::take(ringBytes);
        const int y0 = height * t / count;
        const int y1 = height * (t + 1) / count;
        uint8_t* src = pixels;
        uint8_t* dst = scratch;
        for (int i = 0; i < pairs; ++i) {
            pairRows(src, dst, width, height, y0, y1, stepPerPair * i + 1, w0, w1, i == pairs - 1,
                     ring.data.get());
            if (i + 1 < pairs) {
                barrier.wait();
            }
            std::swap(src, dst);
        }
        RingPool::give(std::move(ring));
    };
    std::vector<std::thread> threads;
    threads.reserve(size_t(count) - 1);
    for (int t = 1; t < count; ++t) {
        threads.emplace_back(rows, t);
    }
    rows(0);
    for (std::thread& thread : threads) {
        thread.join();
    }
    return pairs % 2 == 0 ? pixels : scratch;
}

}  // namespace blur_on_cpu
