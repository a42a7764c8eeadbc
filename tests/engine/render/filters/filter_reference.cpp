/*
 * Reproduces the filter shaders on the CPU over 8-bit premultiplied images. Each filter goes
 * through perPixel, which builds a fresh image and writes it with Image::set. Values are therefore
 * rounded to 8 bits once per pass, while Image::at and Image::sample read with edge clamping like
 * the textures. Multi-pass filters such as gaussianBlur and bloom chain whole images, so every
 * intermediate pass is rounded as well. maxDifference compares two results byte by byte.
 */
#include "engine/render/filters/filter_reference.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/render/filters/filter_math.h"

using Rgba = std::array<float, 4>;
using Image = FilterReference::Image;

namespace {

float clamp01(float v) {
    return std::min(std::max(v, 0.0f), 1.0f);
}

// Rec. 601 luma, the weights every filter uses.
float luma(float r, float g, float b) {
    return r * 0.299f + g * 0.587f + b * 0.114f;
}

// Unlike straight in the blend reference, this does not clamp, so a channel above its alpha gives
// a value above 1.
std::array<float, 3> unpremultiplied(const Rgba& c) {
    if (c[3] <= 0.0f) {
        return {0.0f, 0.0f, 0.0f};
    }
    return {c[0] / c[3], c[1] / c[3], c[2] / c[3]};
}

// Hue is returned in turns (0..1). Pure red (1, 0, 0) gives l 0.5, s 1 and h 0, and equal channels
// give a grey with zero hue and saturation.
std::array<float, 3> rgbToHsl(const std::array<float, 3>& c) {
    const float mx = std::max(std::max(c[0], c[1]), c[2]);
    const float mn = std::min(std::min(c[0], c[1]), c[2]);
    const float l = (mx + mn) * 0.5f;
    if (mx == mn) {
        return {0.0f, 0.0f, l};
    }
    const float d = mx - mn;
    const float s = l > 0.5f ? d / (2.0f - mx - mn) : d / (mx + mn);
    float h;
    if (mx == c[0]) {
        // Adding 6 when green is below blue keeps the red-sector hue positive before the division
        // by 6.
        h = (c[1] - c[2]) / d + (c[1] < c[2] ? 6.0f : 0.0f);
    } else if (mx == c[1]) {
        h = (c[2] - c[0]) / d + 2.0f;
    } else {
        h = (c[0] - c[1]) / d + 4.0f;
    }
    return {h / 6.0f, s, l};
}

// t is wrapped at most once, which is enough for the offsets of ±1/3 that hslToRgb adds to a hue
// in 0..1.
float hueToChannel(float p, float q, float t) {
    if (t < 0.0f) {
        t += 1.0f;
    }
    if (t > 1.0f) {
        t -= 1.0f;
    }
    if (t < 1.0f / 6.0f) {
        return p + (q - p) * 6.0f * t;
    }
    if (t < 0.5f) {
        return q;
    }
    if (t < 2.0f / 3.0f) {
        return p + (q - p) * (2.0f / 3.0f - t) * 6.0f;
    }
    return p;
}

std::array<float, 3> hslToRgb(const std::array<float, 3>& hsl) {
    if (hsl[1] <= 0.0f) {
        return {hsl[2], hsl[2], hsl[2]};
    }
    const float q = hsl[2] < 0.5f ? hsl[2] * (1.0f + hsl[1]) : hsl[2] + hsl[1] - hsl[2] * hsl[1];
    const float p = 2.0f * hsl[2] - q;
    return {hueToChannel(p, q, hsl[0] + 1.0f / 3.0f), hueToChannel(p, q, hsl[0]),
            hueToChannel(p, q, hsl[0] - 1.0f / 3.0f)};
}

// Rounds half up after clamping, so 0.5 gives floor(128.0) = 128.
quint8 toByte(float v) {
    return quint8(std::floor(clamp01(v) * 255.0f + 0.5f));
}

// f receives coordinates rather than a pixel, so filters can read neighbours; the output has the
// source's size.
template <typename F>
Image perPixel(const Image& src, F f) {
    Image out(src.width, src.height);
    for (int row = 0; row < src.height; ++row) {
        for (int x = 0; x < src.width; ++x) {
            out.set(x, row, f(x, row));
        }
    }
    return out;
}

// The shaders' integer hash (lowbias32).
quint32 mixBits(quint32 x) {
    x ^= x >> 16;
    x *= 0x7feb352du;
    x ^= x >> 15;
    x *= 0x846ca68bu;
    x ^= x >> 16;
    return x;
}

// GLSL mod: x - y * floor(x / y).
float glslMod(float x, float y) {
    return x - y * std::floor(x / y);
}

}  // namespace

// Needs a non-empty image, because the clamp bounds would otherwise cross. Out-of-range
// coordinates read the edge pixel.
Rgba Image::at(int x, int row) const {
    x = std::clamp(x, 0, width - 1);
    row = std::clamp(row, 0, height - 1);
    const quint8* p = &bytes[(size_t(row) * width + x) * 4];
    return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
}

// Texel centres sit at (i + 0.5) / width. For u 0.5 on a width of 4, fx is 1.5, so pixels 1 and 2
// are averaged. The result is not rounded.
Rgba Image::sample(float u, float v) const {
    const float fx = u * width - 0.5f;
    const float fy = v * height - 0.5f;
    const int x0 = int(std::floor(fx));
    const int y0 = int(std::floor(fy));
    const float ax = fx - x0;
    const float ay = fy - y0;
    const Rgba a = at(x0, y0), b = at(x0 + 1, y0), c = at(x0, y0 + 1), d = at(x0 + 1, y0 + 1);
    Rgba r;
    for (int i = 0; i < 4; ++i) {
        const float lo = a[i] + (b[i] - a[i]) * ax;
        const float hi = c[i] + (d[i] - c[i]) * ax;
        r[i] = lo + (hi - lo) * ay;
    }
    return r;
}

// Coordinates are not clamped here; the caller must stay inside the image.
void Image::set(int x, int row, const Rgba& rgba) {
    quint8* p = &bytes[(size_t(row) * width + x) * 4];
    for (int i = 0; i < 4; ++i) {
        p[i] = toByte(rgba[i]);
    }
}

QImage Image::toImage() const {
    QImage img(width, height, QImage::Format_RGBA8888_Premultiplied);
    for (int row = 0; row < height; ++row) {
        // Row 0 is the picture's bottom, so it goes to the last scanline.
        memcpy(img.scanLine(height - 1 - row), &bytes[size_t(row) * width * 4], size_t(width) * 4);
    }
    return img;
}

// In premultiplied form, inverting a straight colour is alpha minus the channel.
Image FilterReference::opposition(const Image& src) {
    return perPixel(src, [&](int x, int row) {
        const Rgba c = src.at(x, row);
        return Rgba{c[3] - c[0], c[3] - c[1], c[3] - c[2], c[3]};
    });
}

// All four channels are scaled, so white turns fully transparent and black keeps its coverage.
Image FilterReference::brightToTrans(const Image& src) {
    return perPixel(src, [&](int x, int row) {
        const Rgba c = src.at(x, row);
        const auto rgb = unpremultiplied(c);
        const float keep = 1.0f - clamp01(luma(rgb[0], rgb[1], rgb[2]));
        return Rgba{c[0] * keep, c[1] * keep, c[2] * keep, c[3] * keep};
    });
}

// k ramps from 0 at luma 1 - thresh to 1 at luma 1: thresh 0.25 and luma 0.875 give 0.5. The max
// keeps a zero threshold from dividing by zero.
Image FilterReference::luminance(const Image& src, float thresh) {
    return perPixel(src, [&](int x, int row) {
        const Rgba c = src.at(x, row);
        const auto rgb = unpremultiplied(c);
        const float y = luma(rgb[0], rgb[1], rgb[2]);
        const float k = clamp01((y - (1.0f - thresh)) / std::max(thresh, 0.0001f));
        return Rgba{c[0] * k, c[1] * k, c[2] * k, c[3] * k};
    });
}

// Taps lie step + 1 pixels apart: step 0 reads neighbours, step 2 every third pixel. weights[0] is
// the centre and each later weight covers a symmetric pair.
Image FilterReference::gaussianPass(const Image& src, bool horizontal, float step,
                                    const std::vector<float>& weights, bool premul) {
    const int spacing = int(step) + 1;
    return perPixel(src, [&](int x, int row) {
        Rgba sum = src.at(x, row);
        for (float& v : sum) {
            v *= weights[0];
        }
        for (size_t i = 1; i < weights.size(); ++i) {
            const int o = int(i) * spacing;
            const Rgba a = horizontal ? src.at(x + o, row) : src.at(x, row + o);
            const Rgba b = horizontal ? src.at(x - o, row) : src.at(x, row - o);
            for (int k = 0; k < 4; ++k) {
                sum[k] += (a[k] + b[k]) * weights[i];
            }
        }
        // Only the pass marked premul clamps alpha to 0..1 and each colour to at most alpha.
        if (premul) {
            sum[3] = clamp01(sum[3]);
            for (int k = 0; k < 3; ++k) {
                sum[k] = std::min(std::max(sum[k], 0.0f), sum[3]);
            }
        }
        return sum;
    });
}

// The horizontal pass is never clamped as premultiplied, but set still rounds and clamps it to
// bytes before the vertical pass.
Image FilterReference::gaussianBlur(const Image& src, int step, int size, bool last) {
    const std::vector<float> w = FilterMath::gaussianWeights(size);
    const Image horizontal = gaussianPass(src, true, float(step), w, false);
    return gaussianPass(horizontal, false, float(step), w, last);
}

// Blurs spread + 1 times with the step growing from 0 to spread, and clamps only the last pass. A
// negative spread skips the loop and adds the unblurred bright parts. The sum is saturated by
// toByte.
Image FilterReference::bloom(const Image& base, const Image& src, int spread, float lighten) {
    Image bright = luminance(src, lighten);
    for (int i = 0; i <= spread; ++i) {
        bright = gaussianBlur(bright, i, 1, i == spread);
    }
    // Added onto the base with the blend function (GL_ONE, GL_ONE).
    return perPixel(base, [&](int x, int row) {
        const Rgba a = base.at(x, row);
        const Rgba b = bright.at(x, row);
        return Rgba{a[0] + b[0], a[1] + b[1], a[2] + b[2], a[3] + b[3]};
    });
}

// Cells are laid from the picture's top-left. With height 10 and cell 4, texture row 0 is picture
// row 9, whose cell starts at 8 and has only 2 rows. Partial cells average just the pixels they
// hold.
Image FilterReference::mosaic(const Image& src, float cellSize) {
    const int cell = std::min(int(cellSize), FilterMath::kMaxMosaicSize);
    if (cell < 2) {
        return src;
    }
    const int w = src.width, h = src.height;
    return perPixel(src, [&](int x, int row) {
        const int top = h - 1 - row;
        const int x0 = (x / cell) * cell;
        const int y0 = (top / cell) * cell;
        const int cw = std::min(cell, w - x0);
        const int ch = std::min(cell, h - y0);
        Rgba sum{0, 0, 0, 0};
        // Each row of the cell is summed on its own before being added, which fixes the order of
        // the float additions.
        for (int j = 0; j < ch; ++j) {
            Rgba line{0, 0, 0, 0};
            for (int i = 0; i < cw; ++i) {
                const Rgba c = src.at(x0 + i, h - 1 - (y0 + j));
                for (int k = 0; k < 4; ++k) {
                    line[k] += c[k];
                }
            }
            for (int k = 0; k < 4; ++k) {
                sum[k] += line[k];
            }
        }
        for (float& v : sum) {
            v /= float(cw * ch);
        }
        return sum;
    });
}

// Adds s times the four-neighbour Laplacian, so flat areas are unchanged. The result is then
// clamped to a valid premultiplied colour.
Image FilterReference::sharpen(const Image& src, float s) {
    return perPixel(src, [&](int x, int row) {
        const Rgba c = src.at(x, row);
        const Rgba n[4] = {src.at(x, row + 1), src.at(x, row - 1), src.at(x + 1, row),
                           src.at(x - 1, row)};
        Rgba r;
        for (int k = 0; k < 4; ++k) {
            r[k] = c[k] + s * (4.0f * c[k] - (n[0][k] + n[1][k] + n[2][k] + n[3][k]));
        }
        r[3] = clamp01(r[3]);
        for (int k = 0; k < 3; ++k) {
            r[k] = std::min(std::max(r[k], 0.0f), r[3]);
        }
        return r;
    });
}

// Alpha is copied and only colour is convolved, with each channel clamped to the pixel's own
// alpha.
Image FilterReference::emboss(const Image& src, const std::array<float, 9>& kernel) {
    return perPixel(src, [&](int x, int row) {
        const Rgba c = src.at(x, row);
        Rgba r{0, 0, 0, c[3]};
        for (int kr = 0; kr < 3; ++kr) {
            for (int kc = 0; kc < 3; ++kc) {
                // Kernel row 0 is the picture's upper row: one texture row up.
                const Rgba n = src.at(x + kc - 1, row + 1 - kr);
                for (int k = 0; k < 3; ++k) {
                    r[k] += n[k] * kernel[kr * 3 + kc];
                }
            }
        }
        for (int k = 0; k < 3; ++k) {
            r[k] = std::min(std::max(r[k], 0.0f), c[3]);
        }
        return r;
    });
}

Image FilterReference::colorElements(const Image& src, float brightness, float contrast,
                                     float saturation, float hue) {
    return perPixel(src, [&](int x, int row) {
        const Rgba c = src.at(x, row);
        if (c[3] <= 0.0f) {
            return Rgba{0, 0, 0, 0};
        }
        auto hsl = rgbToHsl(unpremultiplied(c));
        const float h = hsl[0] + hue / 6.2831853f;
        hsl[0] = h - std::floor(h);
        hsl[1] = clamp01(hsl[1] * saturation);
        auto rgb = hslToRgb(hsl);
        Rgba r{0, 0, 0, c[3]};
        for (int k = 0; k < 3; ++k) {
            float v = rgb[k];
            v = brightness >= 0.0f ? v + (1.0f - v) * brightness : v * (1.0f + brightness);
            r[k] = clamp01((v - 0.5f) * contrast + 0.5f) * c[3];
        }
        return r;
    });
}

// At lightness 0.5 the midtone mask is 0.7 and the other two are 0, so only midtones shifts the
// colour.
Image FilterReference::colorBalance(const Image& src, const std::array<float, 3>& shadows,
                                    const std::array<float, 3>& midtones,
                                    const std::array<float, 3>& highlights,
                                    bool preserveLuminosity) {
    return perPixel(src, [&](int x, int row) {
        const Rgba c = src.at(x, row);
        if (c[3] <= 0.0f) {
            return Rgba{0, 0, 0, 0};
        }
        auto rgb = unpremultiplied(c);
        const float l = rgbToHsl(rgb)[2];
        // Soft masks of the three tonal ranges over the lightness.
        const float ws = clamp01((l - 0.333f) / -0.25f + 0.5f) * 0.7f;
        const float wm = clamp01((l - 0.333f) / 0.25f + 0.5f) *
                         clamp01((l + 0.333f - 1.0f) / -0.25f + 0.5f) * 0.7f;
        const float wh = clamp01((l + 0.333f - 1.0f) / 0.25f + 0.5f) * 0.7f;
        for (int k = 0; k < 3; ++k) {
            rgb[k] = clamp01(rgb[k] + shadows[k] * ws + midtones[k] * wm + highlights[k] * wh);
        }
        // Restores the original lightness after the shift while keeping the new hue and
        // saturation.
        if (preserveLuminosity) {
            auto hsl = rgbToHsl(rgb);
            hsl[2] = l;
            rgb = hslToRgb(hsl);
        }
        return Rgba{rgb[0] * c[3], rgb[1] * c[3], rgb[2] * c[3], c[3]};
    });
}

Image FilterReference::grain(const Image& src, float strength) {
    return perPixel(src, [&](int x, int row) {
        const Rgba c = src.at(x, row);
        if (c[3] <= 0.0f) {
            return Rgba{0, 0, 0, 0};
        }
        // The hash input uses the picture row from the top, so the pattern is fixed to the picture
        // rather than to texture order.
        const quint32 n = mixBits(quint32(x) + mixBits(quint32(src.height - 1 - row)));
        // The top 24 bits over 2^24 give u in [0, 1), so the offset stays within ±strength levels
        // of 255.
        const float u = float(n >> 8) / 16777216.0f;
        const float offset = (u * 2.0f - 1.0f) * strength / 255.0f;
        const auto rgb = unpremultiplied(c);
        Rgba r{0, 0, 0, c[3]};
        for (int k = 0; k < 3; ++k) {
            r[k] = clamp01(rgb[k] + offset) * c[3];
        }
        return r;
    });
}

// The edge measure is a Sobel gradient taken edgeW pixels away. Transparency counts toward
// brightness, so the border of an opaque shape is an edge, and ink is a quarter of the gradient
// magnitude.
Image FilterReference::grid(const Image& src, bool getLine, float edgeW, float gridDist,
                            bool colorGrid) {
    const float w = float(src.width), h = float(src.height);
    return perPixel(src, [&](int x, int row) {
        const float u = (x + 0.5f) / w, v = (row + 0.5f) / h;
        const float ox = edgeW / w, oy = edgeW / h;
        auto y = [&](float du, float dv) {
            const Rgba c = src.sample(u + du, v + dv);
            return luma(c[0], c[1], c[2]) + (1.0f - c[3]);
        };
        const float tl = y(-ox, oy), t = y(0, oy), tr = y(ox, oy);
        const float l = y(-ox, 0), r = y(ox, 0);
        const float bl = y(-ox, -oy), b = y(0, -oy), br = y(ox, -oy);
        const float gx = (tr + 2.0f * r + br) - (tl + 2.0f * l + bl);
        const float gy = (tl + 2.0f * t + tr) - (bl + 2.0f * b + br);
        const float ink = clamp01(std::sqrt(gx * gx + gy * gy) * 0.25f);
        Rgba grid{0, 0, 0, 0};
        // getLine draws edges only, and a gridDist below 1 also draws no grid.
        if (!getLine && gridDist >= 1.0f) {
            const float px = float(x), py = h - 1.0f - float(row);
            // A pixel is on a line when its picture coordinate is within 1 of a multiple of
            // gridDist.
            if (glslMod(px, gridDist) < 1.0f || glslMod(py, gridDist) < 1.0f) {
                grid = colorGrid ? Rgba{0.2f, 0.5f, 1.0f, 1.0f} : Rgba{0.5f, 0.5f, 0.5f, 1.0f};
            }
        }
        // Ink is laid over the grid with premultiplied source-over.
        return Rgba{grid[0] * (1.0f - ink), grid[1] * (1.0f - ink), grid[2] * (1.0f - ink),
                    ink + grid[3] * (1.0f - ink)};
    });
}

// Red is read farther from the centre and blue nearer. With strength 50, k is 0.1, so a pixel 10
// right of the centre reads red at 11 and blue at 9. centerY counts from the top.
Image FilterReference::dispersion(const Image& src, float strength, float centerX, float centerY) {
    const float w = float(src.width), h = float(src.height);
    const float cx = centerX * w, cy = (1.0f - centerY) * h;
    const float k = strength / 500.0f;
    return perPixel(src, [&](int x, int row) {
        const float dx = x + 0.5f - cx, dy = row + 0.5f - cy;
        const Rgba r = src.sample((cx + dx * (1.0f + k)) / w, (cy + dy * (1.0f + k)) / h);
        const Rgba g = src.at(x, row);
        const Rgba b = src.sample((cx + dx * (1.0f - k)) / w, (cy + dy * (1.0f - k)) / h);
        return Rgba{r[0], g[1], b[2], std::max(std::max(r[3], g[3]), b[3])};
    });
}

// Of four (radius + 1)-square windows that each contain the pixel, the one whose colour variance,
// summed over RGB, is lowest supplies its mean. A strict < lets earlier windows win ties. Strength
// rounds to an integer 0..10.
Image FilterReference::oil(const Image& src, float strength) {
    const int radius = int(std::floor(std::clamp(strength, 0.0f, 10.0f) + 0.5f));
    if (radius == 0) {
        return src;
    }
    const float n = float((radius + 1) * (radius + 1));
    return perPixel(src, [&](int x, int row) {
        float best = 1e30f;
        Rgba bestMean{0, 0, 0, 0};
        for (int q = 0; q < 4; ++q) {
            const int sx = (q == 0 || q == 2) ? -1 : 1;
            const int sy = q < 2 ? 1 : -1;  // the first two windows lie towards the top
            Rgba sum{0, 0, 0, 0};
            float sum2[3] = {0, 0, 0};
            for (int j = 0; j <= radius; ++j) {
                for (int i = 0; i <= radius; ++i) {
                    const Rgba c = src.at(x + sx * i, row + sy * j);
                    for (int k = 0; k < 4; ++k) {
                        sum[k] += c[k];
                    }
                    for (int k = 0; k < 3; ++k) {
                        sum2[k] += c[k] * c[k];
                    }
                }
            }
            Rgba mean;
            for (int k = 0; k < 4; ++k) {
                mean[k] = sum[k] / n;
            }
            float var = 0.0f;
            for (int k = 0; k < 3; ++k) {
                var += sum2[k] / n - mean[k] * mean[k];
            }
            if (var < best) {
                best = var;
                bestMean = mean;
            }
        }
        return bestMean;
    });
}

// Images of different sizes return 255 and count every pixel of the larger image as over. Each
// pixel's difference is its largest channel difference.
int FilterReference::maxDifference(const Image& a, const Image& b, int tolerance, int* pixelsOver) {
    int worst = 0, over = 0;
    if (a.width != b.width || a.height != b.height) {
        if (pixelsOver) {
            *pixelsOver = std::max(a.width * a.height, b.width * b.height);
        }
        return 255;
    }
    for (size_t i = 0; i < a.bytes.size(); i += 4) {
        int d = 0;
        for (int k = 0; k < 4; ++k) {
            d = std::max(d, std::abs(int(a.bytes[i + k]) - int(b.bytes[i + k])));
        }
        worst = std::max(worst, d);
        if (d > tolerance) {
            ++over;
        }
    }
    if (pixelsOver) {
        *pixelsOver = over;
    }
    return worst;
}
