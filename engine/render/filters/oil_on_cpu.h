#pragma once

#include <cstdint>
#include <vector>

// The oil paint filter ("oil.fsh": Kuwahara windows of radius 1..10) on
// 8-bit RGBA pixels in memory, with the shader's float arithmetic in the
// shader's order: each byte b read as b * (1 / 255); per window the colours
// and the squares of red, green and blue summed row by row from the pixel
// outwards (no fused multiply-add); mean = sum / n, variance = sum2 / n -
// mean * mean summed over red, green and blue; the first window of least
// variance gives the mean, stored as the nearest byte (ties to even). Taps
// beyond the picture read its edge. Sixteen pixels a vector (AVX-512), in
// tiles handed out to several threads.
namespace oil_on_cpu {

// Whether this processor runs the vector form; without it the filter stays
// on the GPU.
bool available();

// `src` filtered into `dst` (both width x height, 4 bytes a pixel, rows
// packed; row order as the texture's, the first row at the bottom).
// `planes` holds each thread's tile of colours and squares as floats (kept
// by the caller between runs: well under a megabyte a thread).
void run(const uint8_t* src, uint8_t* dst, int width, int height, int radius,
         std::vector<float>& planes);

}  // namespace oil_on_cpu
