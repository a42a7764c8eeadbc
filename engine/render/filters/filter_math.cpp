/*
 * Pure arithmetic behind the filter passes: Gaussian weights raised toward a unit sum, the emboss
 * kernel, and clamps that hold record values to the dialog ranges, with the pass and spread counts
 * deferring to the record validators.
 */
#include "engine/render/filters/filter_math.h"

#include "engine/protobuf/record_validators.h"

#include <algorithm>
#include <cmath>

std::vector<float> FilterMath::gaussianWeights(int size) {
    const int n = std::max(size, 0) + 1;
    std::vector<float> w(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        // Normal density with sigma 2: exp(-i^2 / (2 sigma^2)) / (sigma sqrt(2 pi)).
        w[i] = static_cast<float>(std::exp(-double(i) * i / 8.0) * 0.19947114020071635);
    }
    float tails = 0.0f;
    for (int i = 1; i < n; ++i) {
        tails += w[i];
    }
    const float sum = w[0] + 2.0f * tails;
    // The shortfall is only ever added, never scaled away. For size 1, w0 = 0.19947 and w1 =
    // 0.17603 sum to 0.55154, so 0.14949 is added to each, giving 0.34896 and 0.32552, whose
    // kernel sum is 1. Size 0 yields the single weight 1.
    if (sum < 1.0f) {
        const float add = (1.0f - sum) / float(2 * (n - 1) + 1);
        for (float& v : w) {
            v += add;
        }
    }
    return w;
}

std::array<float, 9> FilterMath::embossKernel(float s) {
    return {-2.0f * s, -s, 0.0f, -s, 1.0f, s, 0.0f, s, 2.0f * s};
}

int FilterMath::blurPassCount(int blurStep) {
    return validators::gaussianBlurPassCount(blurStep);
}

int FilterMath::clampBlurSize(int size) {
    return std::clamp(size, 0, kMaxBlurSize);
}

int FilterMath::clampBloomSpread(int spread) {
    return validators::clampBloomSpread(spread);
}

namespace {
// NaN compares false everywhere, so it is caught first and counts as 0.
float clampOrZero(float v, float hi) {
    // Zero and negative values also give 0, and positive infinity gives hi.
    if (!(v > 0.0f)) {
        return 0.0f;
    }
    return std::min(v, hi);
}
}  // namespace

float FilterMath::clampMosaicSize(float size) {
    return clampOrZero(size, float(kMaxMosaicSize));
}

float FilterMath::clampGrainStrength(float strength) {
    return clampOrZero(strength, kMaxGrainStrength);
}

float FilterMath::clampOilStrength(float strength) {
    return clampOrZero(strength, kMaxOilStrength);
}
