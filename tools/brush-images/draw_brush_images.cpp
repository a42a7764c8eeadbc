// Draws the images of the built-in brushes into the engine resource folder
// given as the only argument:
//   brush-icons/shape/<n>.png    128 x 128 greyscale tips, dark = paint (1 to 20)
//                                (the brushes read them with rgbToAlpha)
//   brush-icons/texture/<n>.jpg  256 x 256 greyscale grains that tile (1 to 20),
//                                bright = paint passes
//   brushpkgs/pkg0/preview/<name>.png  200 x 60 stroke previews, dark grey
//                                on transparent
// Everything is drawn from fixed seeds, so a rerun gives the same files. Run
// by draw-brush-images.sh; the results are checked in.

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QtMath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// Side of every shape image in pixels. The drawing code writes its centre as 64, which is kShape /
// 2.
constexpr int kShape = 128;
// Side of every grain image. Noise coordinates are scaled by it so that each grid wraps exactly at
// the image edge.
constexpr int kGrain = 256;

// A small fixed generator (xorshift), so the drawings never depend on the
// library's random numbers.
struct Rng {
    // Generator state. It must never be zero, because xorshift maps zero to zero forever; that is
    // why the constructor turns a zero seed into 1.
    uint32_t s;
    explicit Rng(uint32_t seed) : s(seed ? seed : 1u) {}
    double next() {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        // Dividing by 2^32 puts every result in [0, 1); the largest state gives just under 1.
        return double(s) / 4294967296.0;
    }
};

// A square 8-bit grey image filled with one level. 255 gives the white ground that the shapes draw
// dark ink on.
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
    // 900 dots of grey 0 to 89. Taking sqrt of a uniform number for the radius spreads the dots
    // evenly over the 56 px disc instead of bunching them at the centre.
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
    // 60 ellipses, each 1.6 times taller than wide, scattered over a band with x from 14 to 114
    // and y from 40 to 88, in greys 20 to 79.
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
    // 26 black droplets at 30 to 60 px from the centre, each with a radius of 1.5 to 7.5, around
    // the solid core.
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
    // Moves the origin to the centre and turns it -30 degrees, so the 116 by 24 bar lies
    // diagonally.
    p.translate(64, 64);
    p.rotate(-30);
    p.drawRoundedRect(QRectF(-58, -12, 116, 24), 10, 10);
    return image;
}

// The shapes the brush panel's shape picker offers beyond the four the
// built-in brushes use: simple tips from a few fixed recipes.
QImage pickerShape(int n) {
    QImage image = greyCanvas(kShape, 255);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    // Each n seeds its own generator, so the random recipes (11, 13, 18, 20) always come out the
    // same for that file.
    Rng rng(uint32_t(500 + n));
    const QPointF c(64, 64);
    // With inner > 0, the points alternate between outer and inner radius over 2*corners points,
    // which makes a star; otherwise it is a regular polygon. E.g. polygon(5, 60, 24, -pi/2) gives
    // 10 points, the first at (64, 4), the top.
    auto polygon = [&](int corners, double outer, double inner, double turn) {
        QPolygonF poly;
        const int points = inner > 0 ? corners * 2 : corners;
        for (int i = 0; i < points; ++i) {
            const double r = (inner > 0 && i % 2) ? inner : outer;
            const double a = turn + i * 2 * M_PI / points;
            poly << QPointF(64 + r * std::cos(a), 64 + r * std::sin(a));
        }
        p.drawPolygon(poly);
    };
    switch (n) {
        case 5:  // hard disc
            p.drawEllipse(c, 56, 56);
            break;
        case 6: {  // soft disc
            // The gradient runs from black at the centre to white at radius 60, so paint fades out
            // toward the rim.
            QRadialGradient g(c, 60);
            g.setColorAt(0, Qt::black);
            g.setColorAt(1, Qt::white);
            p.setBrush(g);
            p.drawEllipse(c, 60, 60);
            break;
        }
        case 7:  // five-pointed star
            polygon(5, 60, 24, -M_PI / 2);
            break;
        case 8:  // square
            p.drawRect(QRectF(12, 12, 104, 104));
            break;
        case 9:  // triangle
            polygon(3, 60, 0, -M_PI / 2);
            break;
        case 10: {  // ring
            QPainterPath ring;
            ring.addEllipse(c, 56, 56);
            // Both circles go into one path. With the path's default odd-even fill the inner
            // circle stays unpainted, which leaves a ring 18 px wide.
            ring.addEllipse(c, 38, 38);
            p.drawPath(ring);
            break;
        }
        case 11:  // spray of small dots
            for (int i = 0; i < 140; ++i) {
                const double a = rng.next() * 2 * M_PI;
                // sqrt(-2 ln u) gives a Rayleigh radius, so the dots crowd near the centre and
                // thin out toward the edge. Adding 1e-9 keeps log away from zero.
                const double r = std::sqrt(-2 * std::log(rng.next() + 1e-9)) * 18.0;
                p.drawEllipse(QPointF(64 + r * std::cos(a), 64 + r * std::sin(a)), 2.0, 2.0);
            }
            break;
        case 12:  // leaf
            p.translate(c);
            p.rotate(35);
            p.drawEllipse(QPointF(0, 0), 60, 22);
            break;
        case 13:  // grass blades
            for (int i = 0; i < 9; ++i) {
                const double x = 20 + i * 11 + rng.next() * 4;
                const double top = 10 + rng.next() * 40;
                const double lean = (rng.next() - 0.5) * 30;
                QPolygonF blade;
                blade << QPointF(x - 4, 120) << QPointF(x + lean, top) << QPointF(x + 4, 120);
                p.drawPolygon(blade);
            }
            break;
        case 14: {  // cross hatching
            QPen pen(Qt::black, 4);
            p.setPen(pen);
            // Starting at -128 and ending at 240 lets the 112 px slant of each line still cover
            // the whole square.
            for (int i = -128; i < 256; i += 16) {
                p.drawLine(QPointF(i, 8), QPointF(i + 112, 120));
                p.drawLine(QPointF(i + 112, 8), QPointF(i, 120));
            }
            // Keep a round patch: everything outside it goes back to white.
            p.end();
            for (int y = 0; y < kShape; ++y) {
                uchar* line = image.scanLine(y);
                for (int x = 0; x < kShape; ++x) {
                    // The radius is 58 px; e.g. the corner pixel (0, 0) is about 90.5 px from the
                    // centre and turns white.
                    if (std::hypot(x - 64.0, y - 64.0) > 58) {
                        line[x] = 255;
                    }
                }
            }
            // Returns here because p has already ended and must not reach the shared return path.
            return image;
        }
        case 15:  // hexagon
            polygon(6, 58, 0, 0);
            break;
        case 16: {  // crescent
            QPainterPath moon;
            moon.addEllipse(c, 56, 56);
            QPainterPath bite;
            bite.addEllipse(QPointF(88, 52), 50, 50);
            // Subtracting a circle shifted right and up leaves a crescent.
            p.drawPath(moon.subtracted(bite));
            break;
        }
        case 17:  // cloud of overlapping discs
            for (int i = 0; i < 7; ++i) {
                const double a = i * 2 * M_PI / 7;
                // Seven discs of radius 26 placed around an ellipse with half-axes 30 by 24 merge
                // into one cloud.
                p.drawEllipse(QPointF(64 + 30 * std::cos(a), 64 + 24 * std::sin(a)), 26, 26);
            }
            break;
        case 18: {  // streaks
            for (int i = 0; i < 14; ++i) {
                const double y = 16 + i * 7 + rng.next() * 3;
                const double x0 = 8 + rng.next() * 30;
                const double x1 = 90 + rng.next() * 30;
                const int g = int(rng.next() * 80);
                // Each streak gets its own grey, a width of 2 to 5 px and round ends; the far end
                // wobbles up to 3 px up or down.
                p.setPen(QPen(QColor(g, g, g), 2 + rng.next() * 3, Qt::SolidLine, Qt::RoundCap));
                p.drawLine(QPointF(x0, y), QPointF(x1, y + (rng.next() - 0.5) * 6));
            }
            break;
        }
        case 19:  // diamond
            polygon(4, 60, 0, -M_PI / 2);
            break;
        // Any n without a case, 20 included, draws the blot: 48 outline points at radius 40 to 56
        // form a wobbly disc, and 10 dots at 52 to 60 px sit around its rim.
        default: {  // 20: ink blot
            QPainterPath blot;
            QPolygonF outline;
            for (int i = 0; i < 48; ++i) {
                const double a = i * 2 * M_PI / 48;
                const double r = 40 + rng.next() * 16;
                outline << QPointF(64 + r * std::cos(a), 64 + r * std::sin(a));
            }
            p.drawPolygon(outline);
            for (int i = 0; i < 10; ++i) {
                const double a = rng.next() * 2 * M_PI;
                const double r = 52 + rng.next() * 8;
                p.drawEllipse(QPointF(64 + r * std::cos(a), 64 + r * std::sin(a)), 3, 3);
            }
            break;
        }
    }
    return image;
}

// ---- Grains: tiling greyscale ----

// Value noise on a grid of `cells` cells that wraps around, so the image tiles.
std::vector<double> noiseGrid(int cells, uint32_t seed) {
    // cells*cells values in [0, 1), stored row by row; the same seed always gives the same grid.
    Rng rng(seed);
    std::vector<double> grid(size_t(cells * cells));
    for (double& v : grid) {
        v = rng.next();
    }
    return grid;
}

// Smoothstep 3t² - 2t³: it is 0 at 0 and 1 at 1 with zero slope at both ends, so no crease shows
// at cell borders; e.g. smooth(0.5) = 0.5.
double smooth(double t) {
    return t * t * (3 - 2 * t);
}

double valueNoise(const std::vector<double>& grid, int cells, double x, double y) {
    // Uses floor rather than truncation toward zero, so a negative coordinate still picks the cell
    // to its left.
    const int x0 = int(std::floor(x)), y0 = int(std::floor(y));
    const double fx = smooth(x - x0), fy = smooth(y - y0);
    auto at = [&](int i, int j) {
        // The double modulo wraps any index, negative ones included, into 0..cells-1; with 8
        // cells, -1 becomes 7 and 8 becomes 0. This is what makes the grains tile.
        i = ((i % cells) + cells) % cells;
        j = ((j % cells) + cells) % cells;
        return grid[size_t(j * cells + i)];
    };
    // Bilinear blend of the four corner values, first along x and then along y, using the smoothed
    // fractions.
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
    // Each grid is stretched across the full 256 px, so every octave wraps at the image edge.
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
            // Each octave weighs 0.6 of the one before: 1, 0.6, 0.36 and 0.216, which sum to
            // 2.176. Dividing v by w keeps the mix in [0, 1).
            amp *= 0.6;
        }
        // Lifts the result into 0.25..1, so the paper never goes fully dark.
        return 0.25 + 0.75 * (v / w);
    });
}

// Canvas weave: crossing threads.
QImage canvasGrain() {
    const auto grid = noiseGrid(32, 211);
    return grainFrom([&](int x, int y) {
        const double u = std::sin(x * 2 * M_PI / 8.0);
        const double v = std::sin(y * 2 * M_PI / 8.0);
        // 8 px squares in a chequerboard switch between the thread that varies down y and the one
        // that varies along x, so the threads appear to cross over and under.
        const bool over = ((x / 8) + (y / 8)) % 2 == 0;
        const double thread = over ? 0.5 + 0.5 * std::fabs(v) : 0.5 + 0.5 * std::fabs(u);
        // 32 cells sampled at x/8 span exactly 256 px, so the jitter wraps with the image.
        const double jitter = valueNoise(grid, 32, x / 8.0, y / 8.0);
        return 0.2 + 0.65 * thread + 0.15 * jitter;
    });
}

// Rough stone: coarse noise with hard steps.
QImage roughGrain() {
    const auto coarse = noiseGrid(16, 307);
    const auto fine = noiseGrid(64, 311);
    return grainFrom([&](int x, int y) {
        // 16 cells at x/16 and 64 cells at x/4 both span the image exactly, so both wrap.
        const double c = valueNoise(coarse, 16, x / 16.0, y / 16.0);
        const double f = valueNoise(fine, 64, x / 4.0, y / 4.0);
        const double v = 0.6 * c + 0.4 * f;
        // Values above 0.5 jump to at least 0.7, while lower ones stay at or under 0.35, which
        // makes the hard steps; e.g. 0.5 gives 0.35 but 0.51 gives 0.706.
        return v > 0.5 ? 0.4 + v * 0.6 : v * 0.7;
    });
}

// Sponge: scattered pores.
QImage spongeGrain() {
    QImage image(kGrain, kGrain, QImage::Format_Grayscale8);
    // A light ground of 235 with 420 dark pores, each with a radius of 2 to 9 px and squashed to
    // 0.8 of its width.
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

// The grains the texture picker offers beyond the four the built-in brushes
// use, loosely after the names the picker shows. Every one wraps at the
// image's edges.
QImage pickerGrain(int n) {
    // Each n gets its own three seeds. C, M and F below sample these grids so that each one spans
    // the image exactly: 8 cells at x/32, 32 at x/8 and 128 at x/2.
    const auto coarse = noiseGrid(8, uint32_t(700 + n));
    const auto mid = noiseGrid(32, uint32_t(800 + n));
    const auto fine = noiseGrid(128, uint32_t(900 + n));
    auto C = [&](double x, double y) { return valueNoise(coarse, 8, x / 32.0, y / 32.0); };
    auto M = [&](double x, double y) { return valueNoise(mid, 32, x / 8.0, y / 8.0); };
    auto F = [&](double x, double y) { return valueNoise(fine, 128, x / 2.0, y / 2.0); };
    // Turns a pixel position into an angle, so sin(x * k * m) fits exactly m waves across the
    // image.
    const double k = 2 * M_PI / kGrain;
    switch (n) {
        case 5:  // metal: brushed streaks
            return grainFrom([&](int x, int y) {
                // Sampling the fine grid at x/32 and y/1 stretches its cells 32 times wider than
                // they are tall, which turns specks into horizontal streaks.
                return 0.45 + 0.35 * valueNoise(fine, 128, x / 32.0, y / 1.0) + 0.1 * C(x, y);
            });
        case 6:  // dead wood: cracked rings
            return grainFrom([&](int x, int y) {
                // Six waves down the image, bent sideways by coarse noise; cubing the wave keeps
                // only narrow bright crests.
                const double r = std::sin(y * k * 6 + 3 * C(x, y)) * 0.5 + 0.5;
                return 0.2 + 0.6 * std::pow(r, 3) + 0.2 * F(x, y);
            });
        case 7:  // linen: fine weave
            return grainFrom([&](int x, int y) {
                const double u = std::fabs(std::sin(x * k * 64));
                const double v = std::fabs(std::sin(y * k * 64));
                // 64 waves each way; 4 px squares alternate between full and 0.6 strength for the
                // threads that vary down y.
                return 0.3 + 0.3 * u + 0.3 * v * (((x / 4 + y / 4) % 2) ? 1 : 0.6) + 0.1 * M(x, y);
            });
        case 8:  // coal: dark with bright specks
            return grainFrom([&](int x, int y) {
                const double f = F(x, y);
                // Where the fine noise is above 0.8 there is a bright speck at 0.9; everywhere
                // else it is dark, between 0.15 and 0.45.
                return f > 0.8 ? 0.9 : 0.15 + 0.3 * M(x, y);
            });
        case 9:  // ink: pooled blots
            return grainFrom([&](int x, int y) {
                const double v = 0.7 * C(x, y) + 0.3 * M(x, y);
                // A threshold leaves only two levels: blots at 0.15 on a light ground at 0.85.
                return v > 0.55 ? 0.15 : 0.85;
            });
        case 10:  // wood grain: stretched rings
            return grainFrom([&](int x, int y) {
                const double t = std::sin(x * k * 10 + 4 * valueNoise(coarse, 8, x / 64.0, y / 8.0));
                return 0.35 + 0.4 * (t * 0.5 + 0.5) + 0.25 * valueNoise(fine, 128, x / 8.0, y / 1.0);
            });
        case 11:  // leather: cells with creases
            return grainFrom([&](int x, int y) {
                const double m = M(x, y);
                // |m - 0.5| * 2 is near 0 where the noise crosses its middle, so thin dark creases
                // run between lighter cells.
                return 0.3 + 0.55 * std::fabs(m - 0.5) * 2 + 0.15 * F(x, y);
            });
        case 12:  // sandpaper: dense fine specks
            return grainFrom([&](int x, int y) { return 0.2 + 0.8 * std::pow(F(x, y), 2); });
        case 13:  // plaster: soft blotches
            return grainFrom([&](int x, int y) {
                return 0.6 + 0.25 * C(x, y) + 0.15 * M(x, y) * F(x, y);
            });
        case 14:  // bark: vertical ridges
            return grainFrom([&](int x, int y) {
                const double ridge = std::fabs(std::sin(x * k * 12 + 2.5 * C(x, y)));
                return 0.15 + 0.65 * ridge + 0.2 * valueNoise(mid, 32, x / 8.0, y / 32.0);
            });
        case 15:  // gravel: pebbles
            return grainFrom([&](int x, int y) {
                const double m = M(x, y);
                return m > 0.5 ? 0.5 + 0.5 * F(x, y) : 0.1 + 0.2 * F(x, y);
            });
        case 16:  // stain: rings of drying liquid
            return grainFrom([&](int x, int y) {
                const double v = C(x, y);
                // A Gaussian bump that is 1 where the coarse noise equals 0.5 and about 0.44 at a
                // distance of 0.05 from it (exp(-0.81)), so thin dark rings trace that contour.
                const double edge = std::exp(-std::pow((v - 0.5) * 18, 2));
                return 0.85 - 0.6 * edge - 0.1 * M(x, y);
            });
        case 17:  // rust: patches of pits
            return grainFrom([&](int x, int y) {
                return 0.25 + 0.4 * C(x, y) + 0.35 * std::pow(F(x, y), 3);
            });
        case 18:  // paint: thick strokes
            return grainFrom([&](int x, int y) {
                const double d = std::sin((x + y) * k * 8 + 3 * C(x, y));
                return 0.4 + 0.35 * d * d + 0.25 * M(x, y);
            });
        case 19:  // oil: swirls
            return grainFrom([&](int x, int y) {
                // C(y, x) swaps the axes, so the cosine term is bent by a different pattern than
                // the sine term.
                const double s = std::sin(x * k * 4 + 6 * C(x, y)) * std::cos(y * k * 4 + 6 * C(y, x));
                return 0.5 + 0.4 * s + 0.1 * F(x, y);
            });
        default:  // 20: brick wall, 8 rows of 4 bricks
            return grainFrom([&](int x, int y) {
                // Rows are 32 px tall, and odd rows shift by half of a 64 px brick. The first 4 px
                // of every brick and row are mortar. This gives 4 bricks per row and 8 rows across
                // 256 px, so the pattern tiles.
                const int row = y / 32;
                const int bx = (x + (row % 2) * 32) % 64;
                const int by = y % 32;
                const bool mortar = bx < 4 || by < 4;
                return mortar ? 0.15 : 0.55 + 0.3 * M(x, y) + 0.15 * F(x, y);
            });
    }
}

// ---- Previews: a pressure stroke along an S curve ----

struct PreviewSpec {
    // File name without extension, written under brushpkgs/pkg0/preview.
    const char* name;
    double width;     // px at full pressure
    double minScale;  // width at no pressure, as a fraction
    double hardness;  // 0 soft .. 1 hard
    double alpha;     // per-dab opacity
    QImage shape;     // tip image (dark = paint) or null for a disc
    QImage grain;     // grain (bright = paint) or null
    // When true, each dab is an unsmoothed white square with side ceil(w); shape, grain-free alpha
    // and hardness do not affect it.
    bool pixel = false;
};

QImage preview(const PreviewSpec& spec) {
    // The stroke is drawn as white coverage on black in a grey image, and only at the end turned
    // into colour and alpha.
    QImage coverage(200, 60, QImage::Format_Grayscale8);
    coverage.fill(Qt::black);
    QPainter p(&coverage);
    p.setRenderHint(QPainter::Antialiasing, !spec.pixel);
    // Lighten keeps the brighter of dab and canvas at each pixel, so overlapping dabs never build
    // up past one dab's level; a 0.25 airbrush stays at 63 however many dabs overlap.
    p.setCompositionMode(QPainter::CompositionMode_Lighten);
    const int steps = 240;
    // 241 dabs from x 14 to 186, with y swinging 30 ± 14 over one sine period.
    for (int i = 0; i <= steps; ++i) {
        const double t = double(i) / steps;
        const double x = 14 + t * 172;
        const double y = 30 + 14 * std::sin(t * 2 * M_PI);
        // Pressure sin(pi t) is 0 at both ends and 1 in the middle; e.g. the pen, with width 8 and
        // minScale 0.2, goes from 1.6 to 8 and back to 1.6.
        const double pressure = std::sin(t * M_PI);
        const double w = spec.width * (spec.minScale + (1 - spec.minScale) * pressure);
        // The radius is kept at 0.5 px or more, so even the thinnest dab paints something.
        const double r = std::max(0.5, w / 2);
        const int level = int(255 * spec.alpha);
        if (spec.pixel) {
            p.fillRect(QRectF(std::floor(x), std::floor(y), std::ceil(w), std::ceil(w)),
                       QColor(255, 255, 255));
        } else if (!spec.shape.isNull()) {
            // The tip is scaled to fit the dab and then inverted, so its dark paint becomes bright
            // coverage.
            QImage tip = spec.shape.scaled(int(2 * r) + 1, int(2 * r) + 1, Qt::KeepAspectRatio,
                                           Qt::SmoothTransformation);
            tip.invertPixels();
            p.setOpacity(spec.alpha);
            p.drawImage(QPointF(x - r, y - r), tip);
            p.setOpacity(1.0);
        } else {
            QRadialGradient g(QPointF(x, y), r);
            g.setColorAt(0, QColor(level, level, level));
            // Full level out to the hardness fraction of the radius, then a fade to black at the
            // edge. The cap at 0.98 keeps a hardness of 1 from putting its stop at the same place
            // as the edge stop.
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
                // The grain pixel is taken modulo the grain's size, so the grain tiles across the
                // 200x60 preview; bright grain lets the paint through.
                a *= qGray(spec.grain.pixel(x % spec.grain.width(), y % spec.grain.height())) /
                     255.0;
            }
            // Every pixel is dark grey 40,40,40, with its coverage as unpremultiplied alpha, which
            // matches Format_ARGB32.
            line[x] = qRgba(40, 40, 40, int(a * 255 + 0.5));
        }
    }
    return out;
}

bool save(const QImage& image, const QString& path, const char* format, int quality = -1) {
    // Reports the path on stderr and returns false without stopping, so main still writes every
    // other file.
    if (!image.save(path, format, quality)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    // Exits with 2 on a wrong argument count, with 1 if any file failed to save, and with 0
    // otherwise.
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <engine resource folder>\n", argv[0]);
        return 2;
    }
    const QDir root(QString::fromLocal8Bit(argv[1]));
    // Files 1 to 4 are the built-in brushes' shapes and grains; the arrays are kept because the
    // previews reuse them.
    const QImage shapes[] = {chalkShape(), bristleShape(), splatterShape(), flatShape()};
    const QImage grains[] = {paperGrain(), canvasGrain(), roughGrain(), spongeGrain()};
    bool ok = true;
    // ok &= keeps the loop going after a failed save and only records the failure.
    for (int i = 0; i < 4; ++i) {
        ok &= save(shapes[i], root.filePath(QStringLiteral("brush-icons/shape/%1.png").arg(i + 1)),
                   "PNG");
        // Grains are saved as JPG at quality 90, and shapes as lossless PNG.
        ok &=
            save(grains[i], root.filePath(QStringLiteral("brush-icons/texture/%1.jpg").arg(i + 1)),
                 "JPG", 90);
    }
    // Picker files 5 to 20; pickerShape and pickerGrain both draw their last recipe for any n they
    // have no case for.
    for (int n = 5; n <= 20; ++n) {
        ok &= save(pickerShape(n), root.filePath(QStringLiteral("brush-icons/shape/%1.png").arg(n)),
                   "PNG");
        ok &= save(pickerGrain(n),
                   root.filePath(QStringLiteral("brush-icons/texture/%1.jpg").arg(n)), "JPG", 90);
    }
    // A null image, which in PreviewSpec means a plain disc tip or no grain.
    const QImage none;
    // The fields are in order: name, width, minScale, hardness, alpha, shape, grain and pixel.
    // E.g. chalk uses shape 1 and grain 3 (rough), and pixel is set only for the two pixel
    // brushes.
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
        // The names are ASCII literals, read as Latin-1 to build the file path.
        ok &= save(preview(spec),
                   root.filePath(QStringLiteral("brushpkgs/pkg0/preview/%1.png")
                                     .arg(QString::fromLatin1(spec.name))),
                   "PNG");
    }
    return ok ? 0 : 1;
}
