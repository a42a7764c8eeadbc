#pragma once

#include <array>
#include <vector>

// The numbers the filter passes feed their shaders (blur weights, emboss
// kernel) and the bounds every filter parameter is held to before it reaches
// the GPU. Pure functions, so they are tested without a GL context.
class FilterMath {
public:
    // Dialog ranges. Values the program writes itself always lie inside them;
    // records from files and peers are clamped so that a crafted value cannot
    // make a pass loop for minutes.
    static constexpr int kMaxBlurStep = 15;            // "模糊度": 0..15 passes minus one
    static constexpr int kMaxBlurSize = 1;             // the dialog always writes 1
    static constexpr int kMaxBloomSpread = 20;         // "扩散度": 5..20
    static constexpr int kMaxMosaicSize = 60;          // "大小": 0..60 pixels
    static constexpr float kMaxGrainStrength = 60.0f;  // "强度": 0..60
    static constexpr float kMaxOilStrength = 10.0f;    // "强度": 0..10
    // Room of the weight array in the blur shader ("gaussian.fsh").
    static constexpr int kBlurWeightCapacity = 16;
    static_assert(kMaxBlurSize + 1 <= kBlurWeightCapacity, "blur weights exceed the shader array");

    // size + 1 weights of a normal density with sigma 2, w[i] for a tap i
    // steps away from the centre. When the taps of the truncated kernel,
    // w[0] + 2 * (w[1] + ... + w[size]), sum to less than 1, the shortfall is
    // spread evenly over the 2 * size + 1 taps. Everything is computed in
    // 32-bit floats, as the shader receives it. A negative size counts as 0.
    static std::vector<float> gaussianWeights(int size);

    // The 3 x 3 emboss kernel of strength s, row by row from the top of the
    // picture: -2s, -s, 0; -s, 1, s; 0, s, 2s. Its entries sum to 1, so flat
    // areas keep their colour and strength 0 is the identity.
    static std::array<float, 9> embossKernel(float strength);

    // Number of blur passes of a Gaussian blur record: blurStep + 1, none for a
    // negative blurStep, at most kMaxBlurStep + 1.
    static int blurPassCount(int blurStep);
    // Kernel size of one blur pass, held to 0..kMaxBlurSize.
    static int clampBlurSize(int size);
    // Last blur iteration of bloom (iterations run 0..spread): at most
    // kMaxBloomSpread; a negative spread runs none.
    static int clampBloomSpread(int spread);
    // Mosaic cell size in pixels, 0..kMaxMosaicSize (0 and 1 leave the picture).
    static float clampMosaicSize(float size);
    static float clampGrainStrength(float strength);
    static float clampOilStrength(float strength);
};
