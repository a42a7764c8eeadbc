#include "engine/render/filters/oil_on_cpu.h"

#include <algorithm>
#include <atomic>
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

// The picture is filtered in tiles of kTileWidth x kTileHeight pixels. Each
// tile first copies the part of the picture its windows reach (the tile and
// `radius` pixels around it, the edge repeated beyond the picture) into
// seven planes of floats: red, green, blue, alpha and the squares of red,
// green and blue. The windows then read only those planes, which stay in
// the core's cache, and every square is made once instead of once a window.
constexpr int kTileWidth = 128;
constexpr int kTileHeight = 33;  // whole blocks of three rows
constexpr int kPlanes = 7;

inline uint8_t storeByte(float v) {
    v = std::min(std::max(v, 0.0f), 1.0f);
    return uint8_t(std::nearbyint(v * 255.0f));
}

// The tile's planes: plane k, tile row ty, tile column tx is the picture's
// pixel (x0 - radius + tx, y0 - radius + ty), both clamped to the picture.
struct Tile {
    float* data = nullptr;
    int stride = 0;  // floats a row
    int rows = 0;
    float* at(int k, int tx, int ty) const {
        return data + (size_t(k) * rows + size_t(ty)) * stride + tx;
    }
};

// Room of one tile's planes, in floats: the widest tile rounded up to whole
// vectors of sixteen, with `radius` columns and rows on each side.
int tileStride(int radius) {
    return kTileWidth + 2 * radius + 16;
}
size_t tileFloats(int radius) {
    return size_t(kPlanes) * size_t(kTileHeight + 2 * radius) * size_t(tileStride(radius));
}

// Fills the tile whose output pixels start at (x0, y0): `columns` tile
// columns of every one of the kTileHeight + 2 radius rows (fewer at the
// bottom of the picture are fine: rows past `rows` are not read).
void fillTile(const uint8_t* src, int width, int height, int x0, int y0, int radius, int columns,
              int rows, const Tile& t) {
    for (int ty = 0; ty < rows; ++ty) {
        const int y = std::min(std::max(y0 - radius + ty, 0), height - 1);
        const uint8_t* row = src + size_t(y) * width * 4;
        float* p[kPlanes];
        for (int k = 0; k < kPlanes; ++k) {
            p[k] = t.at(k, 0, ty);
        }
        for (int tx = 0; tx < columns; ++tx) {
            const int x = std::min(std::max(x0 - radius + tx, 0), width - 1);
            const uint8_t* px = row + x * 4;
            for (int k = 0; k < 4; ++k) {
                p[k][tx] = float(px[k]) * kInv255;
            }
            for (int k = 0; k < 3; ++k) {
                p[4 + k][tx] = p[k][tx] * p[k][tx];
            }
        }
    }
}

// One output pixel at tile column ox, tile row oy (both past the radius
// border): the shader's loops as they stand.
void pixel(const Tile& t, int ox, int oy, int radius, uint8_t* out) {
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
            const int ty = oy + sy * j;
            for (int i = 0; i <= radius; ++i) {
                const int tx = ox + sx * i;
                for (int k = 0; k < 4; ++k) {
                    sum[k] += *t.at(k, tx, ty);
                }
                for (int k = 0; k < 3; ++k) {
                    sum2[k] += *t.at(4 + k, tx, ty);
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

// The tile's rows as floats, sixteen pixels a step where the row's
// columns lie inside the picture; the rest one by one.
ZOV_AVX512 void fillTile16(const uint8_t* src, int width, int height, int x0, int y0, int radius,
                           int columns, int rows, const Tile& t) {
    const __m512 inv = _mm512_set1_ps(kInv255);
    const __m512i low = _mm512_set1_epi32(0xff);
    // Tile columns [inner0, inner1) read picture columns without clamping.
    const int inner0 = std::min(columns, std::max(0, radius - x0));
    const int inner1 = std::max(inner0, std::min(columns, width - (x0 - radius)));
    for (int ty = 0; ty < rows; ++ty) {
        const int y = std::min(std::max(y0 - radius + ty, 0), height - 1);
        const uint8_t* row = src + size_t(y) * width * 4;
        float* p[kPlanes];
        for (int k = 0; k < kPlanes; ++k) {
            p[k] = t.at(k, 0, ty);
        }
        const auto one = [&](int tx) {
            const int x = std::min(std::max(x0 - radius + tx, 0), width - 1);
            const uint8_t* px = row + x * 4;
            for (int k = 0; k < 4; ++k) {
                p[k][tx] = float(px[k]) * kInv255;
            }
            for (int k = 0; k < 3; ++k) {
                p[4 + k][tx] = p[k][tx] * p[k][tx];
            }
        };
        int tx = 0;
        for (; tx < inner0; ++tx) {
            one(tx);
        }
        for (; tx + 16 <= inner1; tx += 16) {
            const __m512i pixels = _mm512_loadu_si512(row + (x0 - radius + tx) * 4);
            for (int k = 0; k < 3; ++k) {
                const __m512i b = _mm512_and_si512(_mm512_srli_epi32(pixels, unsigned(8 * k)), low);
                const __m512 c = _mm512_mul_ps(_mm512_cvtepi32_ps(b), inv);
                _mm512_storeu_ps(p[k] + tx, c);
                _mm512_storeu_ps(p[4 + k] + tx, _mm512_mul_ps(c, c));
            }
            const __m512i a = _mm512_srli_epi32(pixels, 24);
            _mm512_storeu_ps(p[3] + tx, _mm512_mul_ps(_mm512_cvtepi32_ps(a), inv));
        }
        for (; tx < columns; ++tx) {
            one(tx);
        }
    }
}

// A quadrant's seven sums of one block of sixteen pixels.
struct Sums {
    __m512 s0, s1, s2, s3, q0, q1, q2;
};

// The quadrant's mean and variance against the best so far.
ZOV_AVX512 inline void weigh(const Sums& a, __m512 n, __m512& best, __m512* bestMean) {
    const __m512 mean[4] = {_mm512_div_ps(a.s0, n), _mm512_div_ps(a.s1, n), _mm512_div_ps(a.s2, n),
                            _mm512_div_ps(a.s3, n)};
    const __m512 sum2[3] = {a.q0, a.q1, a.q2};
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

ZOV_AVX512 inline void storeMean(const __m512* bestMean, uint8_t* out, __mmask16 lanes) {
    __m512i packed = _mm512_setzero_si512();
    for (int k = 0; k < 4; ++k) {
        const __m512 c =
            _mm512_min_ps(_mm512_max_ps(bestMean[k], _mm512_setzero_ps()), _mm512_set1_ps(1.0f));
        const __m512i b = _mm512_cvtps_epi32(_mm512_mul_ps(c, _mm512_set1_ps(255.0f)));
        packed = _mm512_or_si512(packed, _mm512_slli_epi32(b, unsigned(8 * k)));
    }
    _mm512_mask_storeu_epi32(out, lanes, packed);
}

// Adds one row of a window, taps ox, ox + sx, ... (radius + 1 of them), to
// the sums of one block.
ZOV_AVX512 inline __attribute__((always_inline)) void addRow(const float* c, size_t plane, int sx,
                                                             int radius, Sums& a) {
    for (int i = 0; i <= radius; ++i) {
        const float* p = c + sx * i;
        a.s0 = _mm512_add_ps(a.s0, _mm512_loadu_ps(p));
        a.s1 = _mm512_add_ps(a.s1, _mm512_loadu_ps(p + plane));
        a.s2 = _mm512_add_ps(a.s2, _mm512_loadu_ps(p + 2 * plane));
        a.s3 = _mm512_add_ps(a.s3, _mm512_loadu_ps(p + 3 * plane));
        a.q0 = _mm512_add_ps(a.q0, _mm512_loadu_ps(p + 4 * plane));
        a.q1 = _mm512_add_ps(a.q1, _mm512_loadu_ps(p + 5 * plane));
        a.q2 = _mm512_add_ps(a.q2, _mm512_loadu_ps(p + 6 * plane));
    }
}

// The same row added to two blocks' sums with each tap read once. Written
// out for two and for three blocks: a loop over the blocks' sums kept them
// out of registers and made the filter twice as slow.
ZOV_AVX512 inline __attribute__((always_inline)) void addRowTwice(const float* c, size_t plane,
                                                                  int sx, int radius, Sums& a,
                                                                  Sums& b) {
    for (int i = 0; i <= radius; ++i) {
        const float* p = c + sx * i;
        __m512 c0 = _mm512_loadu_ps(p);
        __m512 c1 = _mm512_loadu_ps(p + plane);
        __m512 c2 = _mm512_loadu_ps(p + 2 * plane);
        __m512 c3 = _mm512_loadu_ps(p + 3 * plane);
        __m512 c4 = _mm512_loadu_ps(p + 4 * plane);
        __m512 c5 = _mm512_loadu_ps(p + 5 * plane);
        __m512 c6 = _mm512_loadu_ps(p + 6 * plane);
        // One load a tap for both sums: the compiler would otherwise read
        // each tap twice, once into each add.
        asm("" : "+v"(c0), "+v"(c1), "+v"(c2), "+v"(c3), "+v"(c4), "+v"(c5), "+v"(c6));
        a.s0 = _mm512_add_ps(a.s0, c0);
        b.s0 = _mm512_add_ps(b.s0, c0);
        a.s1 = _mm512_add_ps(a.s1, c1);
        b.s1 = _mm512_add_ps(b.s1, c1);
        a.s2 = _mm512_add_ps(a.s2, c2);
        b.s2 = _mm512_add_ps(b.s2, c2);
        a.s3 = _mm512_add_ps(a.s3, c3);
        b.s3 = _mm512_add_ps(b.s3, c3);
        a.q0 = _mm512_add_ps(a.q0, c4);
        b.q0 = _mm512_add_ps(b.q0, c4);
        a.q1 = _mm512_add_ps(a.q1, c5);
        b.q1 = _mm512_add_ps(b.q1, c5);
        a.q2 = _mm512_add_ps(a.q2, c6);
        b.q2 = _mm512_add_ps(b.q2, c6);
    }
}

// The same row added to three blocks' sums with each tap read once.
ZOV_AVX512 inline __attribute__((always_inline)) void addRowThrice(const float* c, size_t plane,
                                                                   int sx, int radius, Sums& a,
                                                                   Sums& b, Sums& d) {
    for (int i = 0; i <= radius; ++i) {
        const float* p = c + sx * i;
        __m512 c0 = _mm512_loadu_ps(p);
        __m512 c1 = _mm512_loadu_ps(p + plane);
        __m512 c2 = _mm512_loadu_ps(p + 2 * plane);
        __m512 c3 = _mm512_loadu_ps(p + 3 * plane);
        __m512 c4 = _mm512_loadu_ps(p + 4 * plane);
        __m512 c5 = _mm512_loadu_ps(p + 5 * plane);
        __m512 c6 = _mm512_loadu_ps(p + 6 * plane);
        asm("" : "+v"(c0), "+v"(c1), "+v"(c2), "+v"(c3), "+v"(c4), "+v"(c5), "+v"(c6));
        a.s0 = _mm512_add_ps(a.s0, c0);
        b.s0 = _mm512_add_ps(b.s0, c0);
        d.s0 = _mm512_add_ps(d.s0, c0);
        a.s1 = _mm512_add_ps(a.s1, c1);
        b.s1 = _mm512_add_ps(b.s1, c1);
        d.s1 = _mm512_add_ps(d.s1, c1);
        a.s2 = _mm512_add_ps(a.s2, c2);
        b.s2 = _mm512_add_ps(b.s2, c2);
        d.s2 = _mm512_add_ps(d.s2, c2);
        a.s3 = _mm512_add_ps(a.s3, c3);
        b.s3 = _mm512_add_ps(b.s3, c3);
        d.s3 = _mm512_add_ps(d.s3, c3);
        a.q0 = _mm512_add_ps(a.q0, c4);
        b.q0 = _mm512_add_ps(b.q0, c4);
        d.q0 = _mm512_add_ps(d.q0, c4);
        a.q1 = _mm512_add_ps(a.q1, c5);
        b.q1 = _mm512_add_ps(b.q1, c5);
        d.q1 = _mm512_add_ps(d.q1, c5);
        a.q2 = _mm512_add_ps(a.q2, c6);
        b.q2 = _mm512_add_ps(b.q2, c6);
        d.q2 = _mm512_add_ps(d.q2, c6);
    }
}

// Sixteen pixels from tile column ox, tile row oy; `lanes` of them stored.
ZOV_AVX512 void block16(const Tile& t, int ox, int oy, int radius, uint8_t* out, __mmask16 lanes) {
    const __m512 n = _mm512_set1_ps(float((radius + 1) * (radius + 1)));
    const size_t plane = size_t(t.rows) * t.stride;
    __m512 best = _mm512_set1_ps(kNoVariance);
    __m512 bestMean[4] = {_mm512_setzero_ps(), _mm512_setzero_ps(), _mm512_setzero_ps(),
                          _mm512_setzero_ps()};
    for (int q = 0; q < 4; ++q) {
        const int sx = (q == 0 || q == 2) ? -1 : 1;
        const int sy = q < 2 ? 1 : -1;
        // The seven sums, each in the shader's order.
        const __m512 z = _mm512_setzero_ps();
        Sums a = {z, z, z, z, z, z, z};
        for (int j = 0; j <= radius; ++j) {
            addRow(t.at(0, ox, oy + sy * j), plane, sx, radius, a);
        }
        weigh(a, n, best, bestMean);
    }
    storeMean(bestMean, out, lanes);
}

// The sums of three windows whose rows run from `start`, start + sy and
// start + 2 sy in the direction sy: row m of the walk belongs to the
// windows that start at most `radius` rows before it.
ZOV_AVX512 inline __attribute__((always_inline)) void windowTriple(const Tile& t, int ox, int start,
                                                                   int sy, int sx, int radius,
                                                                   size_t plane, Sums& w0, Sums& w1,
                                                                   Sums& w2) {
    for (int m = 0; m <= radius + 2; ++m) {
        const float* c = t.at(0, ox, start + sy * m);
        const int lo = std::max(0, m - radius);
        const int hi = std::min(2, m);
        if (lo == 0 && hi == 2) {
            addRowThrice(c, plane, sx, radius, w0, w1, w2);
        } else if (lo == 0 && hi == 1) {
            addRowTwice(c, plane, sx, radius, w0, w1);
        } else if (lo == 1 && hi == 2) {
            addRowTwice(c, plane, sx, radius, w1, w2);
        } else if (lo == 0) {
            addRow(c, plane, sx, radius, w0);
        } else if (lo == 1) {
            addRow(c, plane, sx, radius, w1);
        } else {
            addRow(c, plane, sx, radius, w2);
        }
    }
}

// As block16 for three blocks, at tile rows oy, oy + 1 and oy + 2.
ZOV_AVX512 void block16x3(const Tile& t, int ox, int oy, int radius, uint8_t* out, size_t outStride,
                          __mmask16 lanes) {
    const __m512 n = _mm512_set1_ps(float((radius + 1) * (radius + 1)));
    const size_t plane = size_t(t.rows) * t.stride;
    __m512 best[3];
    __m512 bestMean[3][4];
    for (int b = 0; b < 3; ++b) {
        best[b] = _mm512_set1_ps(kNoVariance);
        for (int k = 0; k < 4; ++k) {
            bestMean[b][k] = _mm512_setzero_ps();
        }
    }
    for (int q = 0; q < 4; ++q) {
        const int sx = (q == 0 || q == 2) ? -1 : 1;
        const int sy = q < 2 ? 1 : -1;
        const __m512 z = _mm512_setzero_ps();
        Sums a = {z, z, z, z, z, z, z};  // the window at oy
        Sums b = {z, z, z, z, z, z, z};  // at oy + 1
        Sums c = {z, z, z, z, z, z, z};  // at oy + 2
        if (sy > 0) {
            windowTriple(t, ox, oy, 1, sx, radius, plane, a, b, c);
        } else {
            windowTriple(t, ox, oy + 2, -1, sx, radius, plane, c, b, a);
        }
        weigh(a, n, best[0], bestMean[0]);
        weigh(b, n, best[1], bestMean[1]);
        weigh(c, n, best[2], bestMean[2]);
    }
    for (int b = 0; b < 3; ++b) {
        storeMean(bestMean[b], out + outStride * size_t(b), lanes);
    }
}

// The sums of two windows whose rows run from `start` and start + sy in
// the direction sy.
ZOV_AVX512 inline __attribute__((always_inline)) void windowPair(const Tile& t, int ox, int start,
                                                                 int sy, int sx, int radius,
                                                                 size_t plane, Sums& first,
                                                                 Sums& second) {
    addRow(t.at(0, ox, start), plane, sx, radius, first);
    for (int m = 1; m <= radius; ++m) {
        addRowTwice(t.at(0, ox, start + sy * m), plane, sx, radius, first, second);
    }
    addRow(t.at(0, ox, start + sy * (radius + 1)), plane, sx, radius, second);
}

// As block16 for two blocks, at tile rows oy and oy + 1. A quadrant's
// windows of the two share all rows but one: walking the rows in the
// quadrant's direction, the window nearer that way starts one row later
// and ends one row later, so each shared tap is read once for both sums,
// and each sum still takes its taps in the shader's order.
ZOV_AVX512 void block16x2(const Tile& t, int ox, int oy, int radius, uint8_t* out0, uint8_t* out1,
                          __mmask16 lanes) {
    const __m512 n = _mm512_set1_ps(float((radius + 1) * (radius + 1)));
    const size_t plane = size_t(t.rows) * t.stride;
    __m512 best[2] = {_mm512_set1_ps(kNoVariance), _mm512_set1_ps(kNoVariance)};
    __m512 bestMean[2][4];
    for (int b = 0; b < 2; ++b) {
        for (int k = 0; k < 4; ++k) {
            bestMean[b][k] = _mm512_setzero_ps();
        }
    }
    for (int q = 0; q < 4; ++q) {
        const int sx = (q == 0 || q == 2) ? -1 : 1;
        const int sy = q < 2 ? 1 : -1;
        const __m512 z = _mm512_setzero_ps();
        Sums lower = {z, z, z, z, z, z, z};  // the window at oy
        Sums upper = {z, z, z, z, z, z, z};  // the window at oy + 1
        // Growing rows: oy's window first (rows oy .. oy + r), then oy + 1's;
        // falling rows: oy + 1's first (rows oy + 1 .. oy + 1 - r), then oy's.
        if (sy > 0) {
            windowPair(t, ox, oy, 1, sx, radius, plane, lower, upper);
        } else {
            windowPair(t, ox, oy + 1, -1, sx, radius, plane, upper, lower);
        }
        weigh(lower, n, best[0], bestMean[0]);
        weigh(upper, n, best[1], bestMean[1]);
    }
    storeMean(bestMean[0], out0, lanes);
    storeMean(bestMean[1], out1, lanes);
}

// The lanes of a block with `left` pixels to go (all sixteen when that many).
inline __mmask16 lanesLeft(int left) {
    return left >= 16 ? __mmask16(0xffff) : __mmask16((1u << left) - 1u);
}

bool hasAvx512() {
    static const bool avx512 =
        __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
    return avx512;
}
#endif

// The output pixels [x0, x0 + w) x [y0, y0 + h) by way of the tile `t`.
void tile(const uint8_t* src, uint8_t* dst, int width, int height, int x0, int y0, int w, int h,
          int radius, const Tile& t) {
    const int rows = h + 2 * radius;
#ifdef ZOV_OIL_X86
    if (hasAvx512()) {
        // Whole vectors of sixteen: the columns past the last pixel are
        // made (from the repeated edge) but not stored.
        const int blocks = (w + 15) / 16;
        fillTile16(src, width, height, x0, y0, radius, blocks * 16 + 2 * radius, rows, t);
        int oy = 0;
        for (; oy + 3 <= h; oy += 3) {
            uint8_t* out = dst + (size_t(y0 + oy) * width + x0) * 4;
            for (int b = 0; b < blocks; ++b) {
                const __mmask16 lanes = lanesLeft(w - b * 16);
                block16x3(t, radius + b * 16, radius + oy, radius, out + b * 64, size_t(width) * 4,
                          lanes);
            }
        }
        for (; oy + 2 <= h; oy += 2) {
            uint8_t* out = dst + (size_t(y0 + oy) * width + x0) * 4;
            for (int b = 0; b < blocks; ++b) {
                const __mmask16 lanes = lanesLeft(w - b * 16);
                block16x2(t, radius + b * 16, radius + oy, radius, out + b * 64,
                          out + size_t(width) * 4 + b * 64, lanes);
            }
        }
        for (; oy < h; ++oy) {
            uint8_t* out = dst + (size_t(y0 + oy) * width + x0) * 4;
            for (int b = 0; b < blocks; ++b) {
                const __mmask16 lanes = lanesLeft(w - b * 16);
                block16(t, radius + b * 16, radius + oy, radius, out + b * 64, lanes);
            }
        }
        return;
    }
#endif
    fillTile(src, width, height, x0, y0, radius, w + 2 * radius, rows, t);
    for (int oy = 0; oy < h; ++oy) {
        uint8_t* out = dst + (size_t(y0 + oy) * width + x0) * 4;
        for (int ox = 0; ox < w; ++ox) {
            pixel(t, radius + ox, radius + oy, radius, out + ox * 4);
        }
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
    radius = std::max(radius, 0);
    const int across = (width + kTileWidth - 1) / kTileWidth;
    const int down = (height + kTileHeight - 1) / kTileHeight;
    const int tiles = across * down;
    const int hw = int(std::thread::hardware_concurrency());
    const int count = std::max(1, std::min({hw > 0 ? hw : 4, 16, tiles}));
    const size_t room = tileFloats(radius);
    if (planes.size() < room * size_t(count)) {
        planes.resize(room * size_t(count));
    }
    // The tiles are handed out one at a time: a thread the system holds back
    // leaves its share to the others.
    std::atomic<int> next{0};
    const auto work = [&](int thread) {
        Tile t;
        t.data = planes.data() + room * size_t(thread);
        t.stride = tileStride(radius);
        t.rows = kTileHeight + 2 * radius;
        for (int i = next++; i < tiles; i = next++) {
            const int x0 = (i % across) * kTileWidth;
            const int y0 = (i / across) * kTileHeight;
            tile(src, dst, width, height, x0, y0, std::min(kTileWidth, width - x0),
                 std::min(kTileHeight, height - y0), radius, t);
        }
    };
    std::vector<std::thread> threads;
    threads.reserve(size_t(count));
    for (int t = 1; t < count; ++t) {
        threads.emplace_back(work, t);
    }
    work(0);
    for (std::thread& thread : threads) {
        thread.join();
    }
}

}  // namespace oil_on_cpu
