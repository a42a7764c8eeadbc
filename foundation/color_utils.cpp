/*
 * Converts colours between QColor, "#rrggbb" text, packed 32-bit ARGB integers and premultiplied
 * float arrays for OpenGL. Every GL helper goes through fillGlColor and writes into one of two
 * static four-float arrays, so a caller can hold one result from each buffer at the same time; a
 * further call into the same buffer overwrites it. hexDigit and hexPair serve colorFromHex.
 */
#include "foundation/color_utils.h"

namespace {

float g_glColorA[4];
float g_glColorB[4];

// Alpha is scaled by opacity before it multiplies the colour channels, so 0xff0000ff at opacity
// 0.5 gives blue 0.5 and alpha 0.5.
float* fillGlColor(float* out, uint argb, float opacity) {
    const float a = float((argb >> 24) & 0xffu) / 255.0f * opacity;
    out[0] = float((argb >> 16) & 0xffu) / 255.0f * a;
    out[1] = float((argb >> 8) & 0xffu) / 255.0f * a;
    out[2] = float(argb & 0xffu) / 255.0f * a;
    out[3] = a;
    return out;
}

int hexDigit(QChar c) {
    const ushort u = c.unicode();
    if (u >= '0' && u <= '9') {
        return u - '0';
    }
    if (u >= 'a' && u <= 'f') {
        return u - 'a' + 10;
    }
    if (u >= 'A' && u <= 'F') {
        return u - 'A' + 10;
    }
    return -1;
}

int hexPair(const QString& text, int at) {
    const int hi = hexDigit(text.at(at));
    const int lo = hexDigit(text.at(at + 1));
    // A pair with any non-hex digit counts as 0 as a whole, so "g5" gives 0, not 5.
    return (hi < 0 || lo < 0) ? 0 : hi * 16 + lo;
}

}  // namespace

QString colorToHex(const QColor& color) {
    // The field is padded with spaces that are then replaced by '0', so red 10 first becomes " a"
    // and ends as "0a".
    return QStringLiteral("#%1%2%3")
        .arg(color.red(), 2, 16, QLatin1Char(' '))
        .arg(color.green(), 2, 16, QLatin1Char(' '))
        .arg(color.blue(), 2, 16, QLatin1Char(' '))
        .replace(QLatin1Char(' '), QLatin1Char('0'));
}

QColor colorFromHex(const QString& text) {
    // Indices 1 through 6 are read, so at least seven characters are needed before hexPair may be
    // called.
    if (text.size() <= 6) {
        return QColor(255, 255, 255, 255);
    }
    // The first character (normally "#") is not examined.
    return QColor(hexPair(text, 1), hexPair(text, 3), hexPair(text, 5), 255);
}

float* toGlColorScaled(uint argb, float opacity) {
    return fillGlColor(g_glColorA, argb, opacity);
}

float* toGlColor(uint argb) {
    return toGlColorScaled(argb, 1.0f);
}

float* toGlColorScaled2(uint argb, float opacity) {
    return fillGlColor(g_glColorB, argb, opacity);
}

float* toGlColor2(uint argb) {
    return toGlColorScaled2(argb, 1.0f);
}

int argbToAbgrWithAlpha(int argb, float opacity) {
    const quint32 c = quint32(argb);
    // Clamped at both ends (NaN gives 0) so an out-of-range opacity never
    // spills into the colour bytes.
    const float scaled = opacity * 255.0f;
    // For example, opacity 0.5 gives 127.5, which truncates to 127; opacity 2 gives 255, and a
    // negative opacity gives 0.
    const int alpha = !(scaled > 0.0f) ? 0 : (scaled >= 255.0f ? 255 : int(scaled));
    const quint32 r = (c >> 16) & 0xffu;
    const quint32 g = (c >> 8) & 0xffu;
    const quint32 b = c & 0xffu;
    return qint32((quint32(alpha) << 24) | (b << 16) | (g << 8) | r);
}

int premultiplyArgb(uint argb) {
    const quint32 a = (argb >> 24) & 0xffu;
    // Integer division truncates: red 255 with alpha 128 becomes 128, and red 100 with alpha 128
    // becomes 12800 / 255 = 50.
    const quint32 r = ((argb >> 16) & 0xffu) * a / 255u;
    const quint32 g = ((argb >> 8) & 0xffu) * a / 255u;
    const quint32 b = (argb & 0xffu) * a / 255u;
    return qint32((a << 24) | (r << 16) | (g << 8) | b);
}

uchar* argbToRgbaBytes(int argb) {
    const quint32 c = quint32(argb);
    auto* out = new uchar[4];
    out[0] = uchar((c >> 16) & 0xffu);
    out[1] = uchar((c >> 8) & 0xffu);
    out[2] = uchar(c & 0xffu);
    out[3] = uchar((c >> 24) & 0xffu);
    return out;
}
