/*
 * Computes one fragment of a blend program on the CPU. layerWithStroke first lays the stroke in
 * progress, coloured by strokeColor, over the layer pixel. blendProgram may then put that result
 * over the backdrop with blendOver, which applies blendColor to straight colours. Colours stay
 * premultiplied between steps and are unpremultiplied only around the blend function. fromBytes
 * and toBytes convert 8-bit RGBA at the two ends.
 */
#include "blend_reference.h"

#include <algorithm>
#include <cmath>

namespace blendref {
namespace {

float clamp01(float v) {
    return std::min(1.0f, std::max(0.0f, v));
}

Vec3 straight(const Rgba& c) {
    if (c.a <= 0) {
        return {};
    }
    return {clamp01(c.r / c.a), clamp01(c.g / c.a), clamp01(c.b / c.a)};
}

Rgba scaled(const Rgba& c, float k) {
    return {c.r * k, c.g * k, c.b * k, c.a * k};
}

template <typename F>
Vec3 perChannel(const Vec3& cb, const Vec3& cs, F f) {
    return {f(cb.r, cs.r), f(cb.g, cs.g), f(cb.b, cs.b)};
}

// The early returns cover a white backdrop and a black source before dividing, so (1 - cb) / cs
// never divides by zero; cb 0.5, cs 0.8 gives 1 - min(1, 0.625) = 0.375.
float burn(float cb, float cs) {
    if (cb >= 1) {
        return 1;
    }
    if (cs <= 0) {
        return 0;
    }
    return 1 - std::min(1.0f, (1 - cb) / cs);
}

// The early returns keep 1 - cs away from zero; cb 0.4, cs 0.5 gives min(1, 0.8) = 0.8.
float dodge(float cb, float cs) {
    if (cb <= 0) {
        return 0;
    }
    if (cs >= 1) {
        return 1;
    }
    return std::min(1.0f, cb / (1 - cs));
}

// The branch is chosen on the backdrop, not the source; cb 0.25, cs 0.6 gives 0.6 * 2 * 0.25 =
// 0.3.
float overlay(float cb, float cs) {
    return cb <= 0.5f ? cs * 2 * cb : 1 - (1 - cs) * (2 - 2 * cb);
}

// Light sources use a cubic d for backdrops up to 0.25 and sqrt above; cb 0.25, cs 0.75 gives d =
// 0.5 and a result of 0.25 + 0.5 * 0.25 = 0.375.
float softLight(float cb, float cs) {
    if (cs <= 0.5f) {
        return cb - (1 - 2 * cs) * cb * (1 - cb);
    }
    const float d = cb <= 0.25f ? ((16 * cb - 12) * cb + 4) * cb : std::sqrt(cb);
    return cb + (2 * cs - 1) * (d - cb);
}

// A zero source over a non-black backdrop saturates to 1 rather than dividing by zero.
float divide(float cb, float cs) {
    if (cb <= 0) {
        return 0;
    }
    if (cs <= 0) {
        return 1;
    }
    return std::min(1.0f, cb / cs);
}

float lum(const Vec3& c) {
    return 0.3f * c.r + 0.59f * c.g + 0.11f * c.b;
}

// Moves every channel toward the luminance along a line until all lie in 0..1, which keeps the
// luminance. For (1.2, 0.5, 0.5), l = 0.71 and k = 0.29 / 0.49, so red becomes exactly 1.
Vec3 clipColor(Vec3 c) {
    const float l = lum(c);
    const float n = std::min({c.r, c.g, c.b});
    const float x = std::max({c.r, c.g, c.b});
    auto toward = [&](float v, float k) { return l + (v - l) * k; };
    if (n < 0) {
        const float k = l / (l - n);
        c = {toward(c.r, k), toward(c.g, k), toward(c.b, k)};
    }
    if (x > 1) {
        const float k = (1 - l) / (x - l);
        c = {toward(c.r, k), toward(c.g, k), toward(c.b, k)};
    }
    return c;
}

}  // namespace

Rgba fromBytes(const uchar* p) {
    return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
}

void toBytes(const Rgba& c, uchar* p) {
    const float v[4] = {c.r, c.g, c.b, c.a};
    for (int i = 0; i < 4; ++i) {
        // lround rounds halves away from zero, so 0.5 maps to 128.
        p[i] = uchar(std::lround(clamp01(v[i]) * 255.0f));
    }
}

// Modes 0 and any number outside 1..10 fall to the default and return the source unchanged. Mode
// 10 keeps the source's hue and saturation and gives them the backdrop's luminance.
Vec3 blendColor(int mode, const Vec3& cb, const Vec3& cs) {
    switch (mode) {
        case 1:
            return {cb.r * cs.r, cb.g * cs.g, cb.b * cs.b};
        case 2:
            return perChannel(cb, cs, [](float b, float s) { return b + s - b * s; });
        case 3:
            return perChannel(cb, cs, [](float b, float s) { return std::min(1.0f, b + s); });
        case 4:
            return perChannel(cb, cs, [](float b, float s) { return std::min(b, s); });
        case 5:
            return perChannel(cb, cs, burn);
        case 6:
            return perChannel(cb, cs, dodge);
        case 7:
            return perChannel(cb, cs, overlay);
        case 8:
            return perChannel(cb, cs, softLight);
        case 9:
            return perChannel(cb, cs, divide);
        case 10: {
            const float d = lum(cb) - lum(cs);
            return clipColor({cs.r + d, cs.g + d, cs.b + d});
        }
        default:
            return cs;
    }
}

// Separable source-over: s * (1 - ab) + b * (1 - as) + as * ab * B, where B is the blend of the
// straight colours. With both alphas 1, only the blended term remains.
Rgba blendOver(int mode, const Rgba& s, const Rgba& b, bool dstLockAlpha) {
    const Vec3 bc = blendColor(mode, straight(b), straight(s));
    const float k = s.a * b.a;
    // The blend result is clamped before weighting, since the colour from mode 10 and the
    // premultiplied sum can otherwise leave 0..1.
    const Vec3 mixed{k * clamp01(bc.r), k * clamp01(bc.g), k * clamp01(bc.b)};
    // Dropping the s * (1 - b.a) term means nothing lands where the backdrop is empty.
    if (dstLockAlpha) {
        return {b.r * (1 - s.a) + mixed.r, b.g * (1 - s.a) + mixed.g, b.b * (1 - s.a) + mixed.b,
                b.a};
    }
    return {s.r * (1 - b.a) + b.r * (1 - s.a) + mixed.r,
            s.g * (1 - b.a) + b.g * (1 - s.a) + mixed.g,
            s.b * (1 - b.a) + b.b * (1 - s.a) + mixed.b, s.a + b.a - s.a * b.a};
}

// Hollow strokes, other than the eraser, lose alpha by the buffer's red channel. The anti-alias
// texel is then unioned in, so a = 0.5 with an edge of 0.5 gives 0.75. The colour comes from the
// buffer only for a filled shape with its own colour.
Rgba strokeColor(const Stroke& stroke) {
    const Rgba& s = stroke.buffer;
    float a = s.a;
    if (stroke.isHollow && !stroke.eraser) {
        a *= 1 - clamp01(s.r);
    }
    if (stroke.useAaTex) {
        a += stroke.edge.a * (1 - a);
    }
    const bool own = stroke.shapeColor && stroke.useShape && !stroke.isHollow;
    const Vec3 rgb = own ? straight(s) : straight(stroke.color);
    return {rgb.r * a, rgb.g * a, rgb.b * a, a};
}

// Eraser output is the layer scaled by 1 - p.a. With srcLockAlpha, the alpha works out to layer.a,
// so painting never changes coverage.
Rgba layerWithStroke(const Rgba& layer, const Stroke& stroke) {
    const Rgba p = scaled(strokeColor(stroke), stroke.brushOpacity);
    if (stroke.eraser) {
        return scaled(layer, 1 - p.a);
    }
    if (stroke.srcLockAlpha) {
        return {p.r * layer.a + layer.r * (1 - p.a), p.g * layer.a + layer.g * (1 - p.a),
                p.b * layer.a + layer.b * (1 - p.a), p.a * layer.a + layer.a * (1 - p.a)};
    }
    return {p.r + layer.r * (1 - p.a), p.g + layer.g * (1 - p.a), p.b + layer.b * (1 - p.a),
            p.a + layer.a * (1 - p.a)};
}

// Merge type 0 returns the layer with the stroke and ignores the backdrop. Type 2 lays the stroke
// on before blending, and any other type blends the bare layer. Opacities scale all four
// premultiplied channels.
Rgba blendProgram(int mode, int mergeType, const Rgba& layer, const Rgba& backdrop,
                  float srcLayerOpacity, float dstLayerOpacity, bool dstLockAlpha,
                  const Stroke& stroke) {
    if (mergeType == 0) {
        return layerWithStroke(layer, stroke);
    }
    const Rgba source = mergeType == 2 ? layerWithStroke(layer, stroke) : layer;
    return blendOver(mode, scaled(source, srcLayerOpacity), scaled(backdrop, dstLayerOpacity),
                     dstLockAlpha);
}

}  // namespace blendref
