// Draws the images of the built-in brushes into the engine resource folder
// given as the only argument:
//   brush-icons/shape/<n>.png    128 x 128 greyscale tips, dark = paint
//                                (the brushes read them with rgbToAlpha)
//   brush-icons/texture/<n>.jpg  256 x 256 greyscale grains that tile,
//                                bright = paint passes
//   brushpkgs/pkg0/preview/<name>.png  200 x 60 stroke previews, dark grey
//                                on transparent
// Everything is drawn from fixed seeds, so a rerun gives the same files. Run
// by draw-brush-images.sh; the results are checked in.

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QtMath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

constexpr int kShape = 128;
constexpr int kGrain = 256;

// A small fixed generator (xorshift), so the drawings never depend on the
// library's random numbers.
struct Rng {
    uint32_t s;
    explicit Rng(uint32_t seed) : s(seed ? seed : 1u) {}
    double next() {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        return double(s) / 4294967296.0;
    }
};

QImage greyCanvas(int side, int grey) {
    QImage image(side, side, QImage::Format_Grayscale8);
    image.fill(QColor(grey, grey, grey));
    return image;
}

// ---- Shapes: dark ink on white ----

QImage chalkShape() {
    QImage image = greyCanvas(kShape, 255);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    Rng rng(11);
    for (int i = 0; i < 900; ++i) {
        const double a = rng.next() * 2 * M_PI;
        const double r = std::sqrt(rng.next()) * 56.0;
        const double d = 1.0 + rng.next() * 3.0;
        const int g = int(rng.next() * 90);
        p.setBrush(QColor(g, g, g));
        p.drawEllipse(QPointF(64 + r * std::cos(a), 64 + r * std::sin(a)), d, d);
    }
    return image;
}

QImage bristleShape() {
    QImage image = greyCanvas(kShape, 255);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    Rng rng(23);
    for (int i = 0; i < 60; ++i) {
        const double x = 14 + rng.next() * 100;
        const double y = 40 + rng.next() * 48;
        const double d = 3.0 + rng.next() * 5.0;
        const int g = int(20 + rng.next() * 60);
        p.setBrush(QColor(g, g, g));
        p.drawEllipse(QPointF(x, y), d, d * 1.6);
    }
    return image;
}

QImage splatterShape() {
    QImage image = greyCanvas(kShape, 255);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    Rng rng(37);
    p.drawEllipse(QPointF(64, 64), 26, 22);
    for (int i = 0; i < 26; ++i) {
        const double a = rng.next() * 2 * M_PI;
        const double r = 30 + rng.next() * 30;
        const double d = 1.5 + rng.next() * 6;
        p.drawEllipse(QPointF(64 + r * std::cos(a), 64 + r * std::sin(a)), d, d);
    }
    return image;
}

QImage flatShape() {
    QImage image = greyCanvas(kShape, 255);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    p.translate(64, 64);
    p.rotate(-30);
    p.drawRoundedRect(QRectF(-58, -12, 116, 24), 10, 10);
    return image;
}

// ---- Grains: tiling greyscale ----

// Value noise on a grid of `cells` cells that wraps around, so the image tiles.
std::vector<double> noiseGrid(int cells, uint32_t seed) {
    Rng rng(seed);
    std::vector<double> grid(size_t(cells * cells));
    for (double& v : grid) {
        v = rng.next();
    }
    return grid;
}

double smooth(double t) {
    return t * t * (3 - 2 * t);
}

double valueNoise(const std::vector<double>& grid, int cells, double x, double y) {
    const int x0 = int(std::floor(x)), y0 = int(std::floor(y));
    const double fx = smooth(x - x0), fy = smooth(y - y0);
    auto at = [&](int i, int j) {
        i = ((i % cells) + cells) % cells;
        j = ((j % cells) + cells) % cells;
        return grid[size_t(j * cells + i)];
    };
    const double a = at(x0, y0) + (at(x0 + 1, y0) - at(x0, y0)) * fx;
    const double b = at(x0, y0 + 1) + (at(x0 + 1, y0 + 1) - at(x0, y0 + 1)) * fx;
    return a + (b - a) * fy;
}

QImage grainFrom(const std::function<double(int, int)>& value) {
    QImage image(kGrain, kGrain, QImage::Format_Grayscale8);
    for (int y = 0; y < kGrain; ++y) {
        uchar* line = image.scanLine(y);
        for (int x = 0; x < kGrain; ++x) {
            line[x] = uchar(qBound(0.0, value(x, y), 1.0) * 255.0 + 0.5);
        }
    }
    return image;
}

// Fine paper: several octaves of wrapping noise.
QImage paperGrain() {
    std::vector<std::vector<double>> octaves;
    const int cells[] = {8, 16, 32, 64};
    for (int i = 0; i < 4; ++i) {
        octaves.push_back(noiseGrid(cells[i], 101 + i));
    }
    return grainFrom([&](int x, int y) {
        double v = 0, w = 0, amp = 1;
        for (int i = 0; i < 4; ++i) {
            v += amp * valueNoise(octaves[i], cells[i], x * cells[i] / double(kGrain),
                                  y * cells[i] / double(kGrain));
            w += amp;
            amp *= 0.6;
        }
        return 0.25 + 0.75 * (v / w);
    });
}

// Canvas weave: crossing threads.
QImage canvasGrain() {
    const auto grid = noiseGrid(32, 211);
    return grainFrom([&](int x, int y) {
        const double u = std::sin(x * 2 * M_PI / 8.0);
        const double v = std::sin(y * 2 * M_PI / 8.0);
        const bool over = ((x / 8) + (y / 8)) % 2 == 0;
        const double thread = over ? 0.5 + 0.5 * std::fabs(v) : 0.5 + 0.5 * std::fabs(u);
        const double jitter = valueNoise(grid, 32, x / 8.0, y / 8.0);
        return 0.2 + 0.65 * thread + 0.15 * jitter;
    });
}

// Rough stone: coarse noise with hard steps.
QImage roughGrain() {
    const auto coarse = noiseGrid(16, 307);
    const auto fine = noiseGrid(64, 311);
    return grainFrom([&](int x, int y) {
        const double c = valueNoise(coarse, 16, x / 16.0, y / 16.0);
        const double f = valueNoise(fine, 64, x / 4.0, y / 4.0);
        const double v = 0.6 * c + 0.4 * f;
        return v > 0.5 ? 0.4 + v * 0.6 : v * 0.7;
    });
}

// Sponge: scattered pores.
QImage spongeGrain() {
    QImage image(kGrain, kGrain, QImage::Format_Grayscale8);
    image.fill(QColor(235, 235, 235));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    Rng rng(401);
    for (int i = 0; i < 420; ++i) {
        const double x = rng.next() * kGrain;
        const double y = rng.next() * kGrain;
        const double r = 2 + rng.next() * 7;
        const int g = int(rng.next() * 70);
        p.setBrush(QColor(g, g, g));
        // Drawn on every side it crosses, so the image tiles.
        for (int dx = -1; dx <= 1; ++dx) {
            for (int dy = -1; dy <= 1; ++dy) {
                p.drawEllipse(QPointF(x + dx * kGrain, y + dy * kGrain), r, r * 0.8);
            }
        }
    }
    return image;
}

// ---- Previews: a pressure stroke along an S curve ----

struct PreviewSpec {
    const char* name;
    double width;     // px at full pressure
    double minScale;  // width at no pressure, as a fraction
    double hardness;  // 0 soft .. 1 hard
    double alpha;     // per-dab opacity
    QImage shape;     // tip image (dark = paint) or null for a disc
    QImage grain;     // grain (bright = paint) or null
    bool pixel = false;
};

QImage preview(const PreviewSpec& spec) {
    QImage coverage(200, 60, QImage::Format_Grayscale8);
    coverage.fill(Qt::black);
    QPainter p(&coverage);
    p.setRenderHint(QPainter::Antialiasing, !spec.pixel);
    p.setCompositionMode(QPainter::CompositionMode_Lighten);
    const int steps = 240;
    for (int i = 0; i <= steps; ++i) {
        const double t = double(i) / steps;
        const double x = 14 + t * 172;
        const double y = 30 + 14 * std::sin(t * 2 * M_PI);
        const double pressure = std::sin(t * M_PI);
        const double w = spec.width * (spec.minScale + (1 - spec.minScale) * pressure);
        const double r = std::max(0.5, w / 2);
        const int level = int(255 * spec.alpha);
        if (spec.pixel) {
            p.fillRect(QRectF(std::floor(x), std::floor(y), std::ceil(w), std::ceil(w)),
                       QColor(255, 255, 255));
        } else if (!spec.shape.isNull()) {
            QImage tip = spec.shape.scaled(int(2 * r) + 1, int(2 * r) + 1, Qt::KeepAspectRatio,
                                           Qt::SmoothTransformation);
            tip.invertPixels();
            p.setOpacity(spec.alpha);
            p.drawImage(QPointF(x - r, y - r), tip);
            p.setOpacity(1.0);
        } else {
            QRadialGradient g(QPointF(x, y), r);
            g.setColorAt(0, QColor(level, level, level));
            g.setColorAt(qBound(0.0, spec.hardness, 0.98), QColor(level, level, level));
            g.setColorAt(1, QColor(0, 0, 0));
            p.setPen(Qt::NoPen);
            p.setBrush(g);
            p.drawEllipse(QPointF(x, y), r, r);
        }
    }
    p.end();
    QImage out(200, 60, QImage::Format_ARGB32);
    for (int y = 0; y < 60; ++y) {
        const uchar* c = coverage.constScanLine(y);
        QRgb* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < 200; ++x) {
            double a = c[x] / 255.0;
            if (!spec.grain.isNull()) {
                a *= qGray(spec.grain.pixel(x % spec.grain.width(), y % spec.grain.height())) /
                     255.0;
            }
            line[x] = qRgba(40, 40, 40, int(a * 255 + 0.5));
        }
    }
    return out;
}

bool save(const QImage& image, const QString& path, const char* format, int quality = -1) {
    if (!image.save(path, format, quality)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <engine resource folder>\n", argv[0]);
        return 2;
    }
    const QDir root(QString::fromLocal8Bit(argv[1]));
    const QImage shapes[] = {chalkShape(), bristleShape(), splatterShape(), flatShape()};
    const QImage grains[] = {paperGrain(), canvasGrain(), roughGrain(), spongeGrain()};
    bool ok = true;
    for (int i = 0; i < 4; ++i) {
        ok &= save(shapes[i], root.filePath(QStringLiteral("brush-icons/shape/%1.png").arg(i + 1)),
                   "PNG");
        ok &=
            save(grains[i], root.filePath(QStringLiteral("brush-icons/texture/%1.jpg").arg(i + 1)),
                 "JPG", 90);
    }
    const QImage none;
    const PreviewSpec previews[] = {
        {"pencil", 5, 0.6, 0.9, 0.85, none, grains[0]},
        {"pen", 8, 0.2, 0.95, 1.0, none, none},
        {"ink", 14, 0.1, 0.9, 1.0, none, none},
        {"airbrush", 40, 0.8, 0.0, 0.25, none, none},
        {"marker", 18, 1.0, 0.8, 0.55, none, none},
        {"pixel1", 2, 1.0, 1.0, 1.0, none, none, true},
        {"pixel4", 5, 1.0, 1.0, 1.0, none, none, true},
        {"soft_eraser", 36, 0.8, 0.0, 0.35, none, none},
        {"hard_eraser", 20, 0.9, 0.85, 1.0, none, none},
        {"chalk", 22, 0.7, 0.0, 0.9, shapes[0], grains[2]},
        {"bristle", 26, 0.6, 0.0, 0.8, shapes[1], grains[1]},
        {"watercolor", 30, 0.5, 0.2, 0.3, none, grains[0]},
        {"splatter", 30, 0.6, 0.0, 1.0, shapes[2], none},
        {"flat", 24, 0.5, 0.0, 1.0, shapes[3], none},
        {"sponge", 34, 0.8, 0.3, 0.7, none, grains[3]},
    };
    for (const PreviewSpec& spec : previews) {
        ok &= save(preview(spec),
                   root.filePath(QStringLiteral("brushpkgs/pkg0/preview/%1.png")
                                     .arg(QString::fromLatin1(spec.name))),
                   "PNG");
    }
    return ok ? 0 : 1;
}
