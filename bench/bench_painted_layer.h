#pragma once

#include <QByteArray>
#include <QRandomGenerator>
#include <QtGlobal>
#include <cmath>

// A painted layer of side × side pixels: soft round strokes of many colours
// over a transparent ground, about half of it covered at 4000 × 4000, as
// RGBA in texture row order. The same seed gives the same pixels.
inline QByteArray paintedLayerPixels(int side, quint32 seed = 7) {
    QByteArray px(side * side * 4, '\0');
    uchar* p = reinterpret_cast<uchar*>(px.data());
    QRandomGenerator rng(seed);
    for (int stroke = 0; stroke < 60; ++stroke) {
        double x = rng.bounded(side), y = rng.bounded(side);
        const double r = 8 + rng.bounded(60);
        const uchar c[3] = {uchar(rng.bounded(256)), uchar(rng.bounded(256)),
                            uchar(rng.bounded(256))};
        const double angle = rng.bounded(6.283);
        for (int dab = 0; dab < 300; ++dab) {
            x += std::cos(angle + dab * 0.01) * r * 0.25;
            y += std::sin(angle + dab * 0.01) * r * 0.25;
            const int x0 = qMax(0, int(x - r)), x1 = qMin(side, int(x + r) + 1);
            const int y0 = qMax(0, int(y - r)), y1 = qMin(side, int(y + r) + 1);
            for (int yy = y0; yy < y1; ++yy) {
                for (int xx = x0; xx < x1; ++xx) {
                    const double d = std::hypot(xx - x, yy - y) / r;
                    if (d >= 1) {
                        continue;
                    }
                    const int a = int((1 - d * d) * 255);
                    uchar* q = p + (size_t(yy) * side + xx) * 4;
                    if (a > q[3]) {
                        q[0] = c[0];
                        q[1] = c[1];
                        q[2] = c[2];
                        q[3] = uchar(a);
                    }
                }
            }
        }
    }
    return px;
}
