#include "engine/render/filters/oil_on_cpu.h"

#include <algorithm>
#include <cmath>
#include <thread>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
// GCC 12's AVX-512 headers pass _mm512_undefined_ps() to the masked
// builtins, which -Wuninitialized reports at every use.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wuninitialized"
#endif
#include <immintrin.h>
#define ZOV_OIL_X86 1
#endif

namespace oil_on_cpu {
namespace {

constexpr float kInv255 = 1.0f / 255.0f;
// The shader's starting "best" variance.
constexpr float kNoVariance = 1e30f;

inline uint8_t storeByte(float v) {
    v = std::min(std::max(v, 0.0f), 1.0f);
    return uint8_t(std::nearbyint(v * 255.0f));
}

// Channel k of every pixel as floats, one plane a channel.
struct Planes {
    int width = 0;
    int height = 0;
    const float* data = nullptr;
    const float* at(int k, int x, int y) const {
        return data + (size_t(k) * height + size_t(y)) * width + x;
    }
};

// One pixel, any place: the shader's loops as they stand.
void pixel(const Planes& p, int x, int y, int radius, uint8_t* out) {
    const float n = float((radius + 1) * (radius + 1));
    float best = kNoVariance;
    float bestMean[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    for (int q = 0; q < 4; ++q) {
        // Texture rows grow towards the top of the picture.
        const int sx = (q == 0 || q == 2) ? -1 : 1;
        const int sy = q < 2 ? 1 : -1;
        float sum[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        float sum2[3] = {0.0f, 0.0f, 0.0f};
        for (int j = 0; j <= radius; ++j) {
            const int yy = std::min(std::max(y + sy * j, 0), p.height - 1);
            for (int i = 0; i <= radius; ++i) {
                const int xx = std::min(std::max(x + sx * i, 0), p.width - 1);
                for (int k = 0; k < 4; ++k) {
                    sum[k] += *p.at(k, xx, yy);
                }
                for (int k = 0; k < 3; ++k) {
                    const float c = *p.at(k, xx, yy);
                    sum2[k] += c * c;
                }
            }
        }
        float mean[4];
        for (int k = 0; k < 4; ++k) {
            mean[k] = sum[k] / n;
        }
        float v[3];
        for (int k = 0; k < 3; ++k) {
            v[k] = sum2[k] / n - mean[k] * mean[k];
        }
        const float var = v[0] + v[1] + v[2];
        if (var < best) {
            best = var;
            std::copy(mean, mean + 4, bestMean);
        }
    }
    for (int k = 0; k < 4; ++k) {
        out[k] = storeByte(bestMean[k]);
    }
}

#ifdef ZOV_OIL_X86
#define ZOV_AVX512 __attribute__((target("avx512f,avx512bw")))

// Sixteen pixels x..x+15 of row y whose windows lie inside the row's width.
ZOV_AVX512 void block16(const Planes& p, int x, int y, int radius, uint8_t* out) {
    const __m512 n = _mm512_set1_ps(float((radius + 1) * (radius + 1)));
    __m512 best = _mm512_set1_ps(kNoVariance);
    __m512 bestMean[4] = {_mm512_setzero_ps(), _mm512_setzero_ps(), _mm512_setzero_ps(),
                          _mm512_setzero_ps()};
    for (int q = 0; q < 4; ++q) {
        const int sx = (q == 0 || q == 2) ? -1 : 1;
        const int sy = q < 2 ? 1 : -1;
        // The seven sums in registers, written out channel by channel.
        __m512 s0 = _mm512_setzero_ps();
        __m512 s1 = _mm512_setzero_ps();
        __m512 s2 = _mm512_setzero_ps();
        __m512 s3 = _mm512_setzero_ps();
        __m512 q0 = _mm512_setzero_ps();
        __m512 q1 = _mm512_setzero_ps();
        __m512 q2 = _mm512_setzero_ps();
        for (int j = 0; j <= radius; ++j) {
            const int yy = std::min(std::max(y + sy * j, 0), p.height - 1);
            const float* r0 = p.at(0, x, yy);
            const float* r1 = p.at(1, x, yy);
            const float* r2 = p.at(2, x, yy);
            const float* r3 = p.at(3, x, yy);
            for (int i = 0; i <= radius; ++i) {
                const int dx = sx * i;
                const __m512 c0 = _mm512_loadu_ps(r0 + dx);
                const __m512 c1 = _mm512_loadu_ps(r1 + dx);
                const __m512 c2 = _mm512_loadu_ps(r2 + dx);
                s0 = _mm512_add_ps(s0, c0);
                s1 = _mm512_add_ps(s1, c1);
                s2 = _mm512_add_ps(s2, c2);
                s3 = _mm512_add_ps(s3, _mm512_loadu_ps(r3 + dx));
                q0 = _mm512_add_ps(q0, _mm512_mul_ps(c0, c0));
                q1 = _mm512_add_ps(q1, _mm512_mul_ps(c1, c1));
                q2 = _mm512_add_ps(q2, _mm512_mul_ps(c2, c2));
            }
        }
        const __m512 sum[4] = {s0, s1, s2, s3};
        const __m512 sum2[3] = {q0, q1, q2};
        __m512 mean[4];
        for (int k = 0; k < 4; ++k) {
            mean[k] = _mm512_div_ps(sum[k], n);
        }
        __m512 var = _mm512_sub_ps(_mm512_div_ps(sum2[0], n), _mm512_mul_ps(mean[0], mean[0]));
        for (int k = 1; k < 3; ++k) {
            var = _mm512_add_ps(
                var, _mm512_sub_ps(_mm512_div_ps(sum2[k], n), _mm512_mul_ps(mean[k], mean[k])));
        }
        const __mmask16 better = _mm512_cmp_ps_mask(var, best, _CMP_LT_OQ);
        best = _mm512_mask_blend_ps(better, best, var);
        for (int k = 0; k < 4; ++k) {
            bestMean[k] = _mm512_mask_blend_ps(better, bestMean[k], mean[k]);
        }
    }
    __m512i packed = _mm512_setzero_si512();
    for (int k = 0; k < 4; ++k) {
        const __m512 c =
            _mm512_min_ps(_mm512_max_ps(bestMean[k], _mm512_setzero_ps()), _mm512_set1_ps(1.0f));
        const __m512i b = _mm512_cvtps_epi32(_mm512_mul_ps(c, _mm512_set1_ps(255.0f)));
        packed = _mm512_or_si512(packed, _mm512_slli_epi32(b, unsigned(8 * k)));
    }
    _mm512_storeu_si512(out, packed);
}

bool hasAvx512() {
    static const bool avx512 =
        __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
    return avx512;
}
#endif

void rows(const Planes& p, uint8_t* dst, int y0, int y1, int radius) {
    const int w = p.width;
    for (int y = y0; y < y1; ++y) {
        uint8_t* out = dst + size_t(y) * w * 4;
        int x = 0;
#ifdef ZOV_OIL_X86
        // Left of `radius` and right of width - radius - 16 the windows
        // reach past the edge: those pixels go one by one.
        for (; x < std::min(radius, w); ++x) {
            pixel(p, x, y, radius, out + x * 4);
        }
        for (; x + 16 + radius <= w; x += 16) {
            block16(p, x, y, radius, out + x * 4);
        }
#endif
        for (; x < w; ++x) {
            pixel(p, x, y, radius, out + x * 4);
        }
    }
}

template <typename Rows>
void onThreads(int height, const Rows& work) {
    const int hw = int(std::thread::hardware_concurrency());
    const int count = std::max(1, std::min({hw > 0 ? hw : 4, 16, height / 16}));
    std::vector<std::thread> threads;
    threads.reserve(size_t(count));
    for (int t = 1; t < count; ++t) {
        threads.emplace_back(work, height * t / count, height * (t + 1) / count);
    }
    work(0, height / count);
    for (std::thread& thread : threads) {
        thread.join();
    }
}

}  // namespace

bool available() {
#ifdef ZOV_OIL_X86
    return hasAvx512();
#else
    return false;
#endif
}

void run(const uint8_t* src, uint8_t* dst, int width, int height, int radius,
         std::vector<float>& planes) {
    if (width <= 0 || height <= 0) {
        return;
    }
    const size_t size = size_t(width) * height * 4;
    if (planes.size() != size) {
        planes.resize(size);
    }
    float* data = planes.data();
    Planes p;
    p.width = width;
    p.height = height;
    p.data = data;
    onThreads(height, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            const uint8_t* s = src + size_t(y) * width * 4;
            float* rows[4];
            for (int k = 0; k < 4; ++k) {
                rows[k] = data + (size_t(k) * height + y) * width;
            }
            for (int x = 0; x < width; ++x) {
                for (int k = 0; k < 4; ++k) {
                    rows[k][x] = float(s[x * 4 + k]) * kInv255;
                }
            }
        }
    });
    onThreads(height, [&](int y0, int y1) { rows(p, dst, y0, y1, radius); });
}

}  // namespace oil_on_cpu
