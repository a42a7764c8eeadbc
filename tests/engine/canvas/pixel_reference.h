#pragma once

#include <QDir>
#include <QImage>
#include <QPointF>
#include <QString>
#include <QVector>
#include <algorithm>
#include <cmath>

// CPU references of the overlay passes: RGBA images in GL row order (bottom
// row first), premultiplied, as floats; a mask of pixels too close to an
// edge to call; the comparison that writes both images when they differ.
struct RefImage {
    int width = 0;
    int height = 0;
    QVector<float> rgba;  // 0..255
    QVector<bool> skip;   // pixels left out of the comparison

    RefImage(int w, int h) : width(w), height(h), rgba(w * h * 4, 0.0f), skip(w * h, false) {}
    float* at(int x, int row) { return rgba.data() + 4 * (row * width + x); }
    // Source-over of a premultiplied colour.
    void over(int x, int row, const float* c) {
        float* d = at(x, row);
        const float k = 1.0f - c[3] / 255.0f;
        for (int i = 0; i < 4; ++i) {
            d[i] = c[i] + d[i] * k;
        }
    }
};

// Bilinear sample of a premultiplied RGBA8888 image at texture coordinates
// (u, v), v = 0 at the image's first row (as uploaded to GL), clamped.
inline void sampleBilinear(const QImage& image, double u, double v, float* out) {
    const int w = image.width();
    const int h = image.height();
    const double tx = std::clamp(u * w - 0.5, 0.0, double(w - 1));
    const double ty = std::clamp(v * h - 0.5, 0.0, double(h - 1));
    const int x0 = int(std::floor(tx));
    const int y0 = int(std::floor(ty));
    const int x1 = std::min(x0 + 1, w - 1);
    const int y1 = std::min(y0 + 1, h - 1);
    const double fx = tx - x0;
    const double fy = ty - y0;
    for (int c = 0; c < 4; ++c) {
        auto px = [&](int x, int y) { return double(image.constScanLine(y)[4 * x + c]); };
        const double top = px(x0, y0) * (1 - fx) + px(x1, y0) * fx;
        const double bottom = px(x0, y1) * (1 - fx) + px(x1, y1) * fx;
        out[c] = float(top * (1 - fy) + bottom * fy);
    }
}

// Distance from p to the segment ab.
inline double segmentDistance(const QPointF& p, const QPointF& a, const QPointF& b) {
    const QPointF ab = b - a;
    const double len2 = QPointF::dotProduct(ab, ab);
    double t = len2 > 0 ? QPointF::dotProduct(p - a, ab) / len2 : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    const QPointF d = p - (a + ab * t);
    return std::hypot(d.x(), d.y());
}

// Compares the GL rows `actual` with the reference within `tolerance` per
// channel, leaving out the masked pixels. On a mismatch both images go to
// the working folder (top row first) and `message` names the first bad pixel.
inline bool matchesReference(const RefImage& expected, const QVector<uchar>& actual, int tolerance,
                             const QString& tag, QString* message) {
    int bad = -1;
    int compared = 0;
    for (int i = 0; i < expected.width * expected.height && bad < 0; ++i) {
        if (expected.skip[i]) {
            continue;
        }
        ++compared;
        for (int c = 0; c < 4; ++c) {
            if (std::fabs(expected.rgba[4 * i + c] - float(actual[4 * i + c])) > tolerance) {
                bad = i;
                break;
            }
        }
    }
    // ZOV_SAVE_REFERENCES=1 writes the images of passing comparisons too.
    if (bad < 0 && qEnvironmentVariableIsEmpty("ZOV_SAVE_REFERENCES")) {
        *message = QStringLiteral("%1 pixels compared").arg(compared);
        return true;
    }
    QImage e(expected.width, expected.height, QImage::Format_RGBA8888_Premultiplied);
    QImage a(expected.width, expected.height, QImage::Format_RGBA8888_Premultiplied);
    for (int row = 0; row < expected.height; ++row) {
        uchar* el = e.scanLine(expected.height - 1 - row);
        uchar* al = a.scanLine(expected.height - 1 - row);
        for (int k = 0; k < expected.width * 4; ++k) {
            el[k] = uchar(
                std::lround(std::clamp(expected.rgba[row * expected.width * 4 + k], 0.f, 255.f)));
            al[k] = actual[row * expected.width * 4 + k];
        }
    }
    const QString base = QDir::current().absoluteFilePath(tag);
    e.save(base + "-expected.png");
    a.save(base + "-actual.png");
    if (bad < 0) {
        *message = QStringLiteral("%1 pixels compared").arg(compared);
        return true;
    }
    const float* ex = expected.rgba.constData() + 4 * bad;
    const uchar* ac = actual.constData() + 4 * bad;
    *message = QStringLiteral(
                   "pixel (%1, row %2): expected (%3, %4, %5, %6), got (%7, %8, %9, "
                   "%10); images at %11-*.png")
                   .arg(bad % expected.width)
                   .arg(bad / expected.width)
                   .arg(ex[0])
                   .arg(ex[1])
                   .arg(ex[2])
                   .arg(ex[3])
                   .arg(ac[0])
                   .arg(ac[1])
                   .arg(ac[2])
                   .arg(ac[3])
                   .arg(base);
    return false;
}
