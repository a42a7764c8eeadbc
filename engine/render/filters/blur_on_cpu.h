#pragma once

#include <cstdint>

// The Gaussian blur of size 1 ("gaussian.fsh" with one pair of side taps) on
// 8-bit RGBA pixels in memory, with the shader's arithmetic: each byte b read
// as b * (1 / 255) in float, sum = centre * w0 + (ahead + behind) * w1,
// clamped to 0..1 and stored as the nearest byte (ties to even); on the last
// pass colour is held within coverage first. For every triple of bytes a tap
// can meet, this gives the byte the software rasterizer's pass writes.
//
// Pass pair i blurs across at distance stepPerPair * i + 1, then down; taps beyond the
// picture read its edge, as the sampler's clamp-to-edge. The rows run on
// several threads. On a software-rendered GL context one pass pair costs a
// fraction of the two rasterized passes.
namespace blur_on_cpu {

// Whether this processor runs a vector form (AVX2, or AVX-512 where
// present); without one the blur stays on the GPU.
bool available();

// Blurs `pixels` (width x height, 4 bytes a pixel, rows packed) with `pairs`
// pass pairs, their distances growing by `stepPerPair`, and weights w0
// (centre) and w1 (side taps). The pairs go back and forth between `pixels`
// and `scratch` (width x height x 4 bytes too): returns the one holding the
// result.
uint8_t* run(uint8_t* pixels, uint8_t* scratch, int width, int height, int pairs, int stepPerPair,
             float w0, float w1);

}  // namespace blur_on_cpu
