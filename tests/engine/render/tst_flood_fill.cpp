/*
 * Exercises the flood fill on small buffers of packed RGBA words. Each case builds an image and
 * constructs a FloodFill from the seed colour, the fill colour, the buffer size, a limit box and
 * an edge mode. It then sets a tolerance and calls fill, which writes pixels in place and returns
 * the changed rectangle. In mode 3 on one buffer, matching pixels take the fill colour and failing
 * neighbours take blendColor of their old value over it. The rectangle is grown by two pixels,
 * clamped to the limits, with rows flipped. The last case checks the whole result against an
 * independent breadth-first fill built on withinTolerance.
 */
#include <QtTest>
#include <limits>
#include <queue>
#include <random>

#include "engine/render/flood_fill.h"

namespace {

// Bytes R, G, B, A in memory.
constexpr quint32 rgba(int r, int g, int b, int a) {
    return quint32(r) | quint32(g) << 8 | quint32(b) << 16 | quint32(a) << 24;
}

constexpr quint32 kFill = rgba(10, 120, 200, 255);

// Row-major image in which row y starts at index y * w; at() does no bounds check.
struct Image {
    int w, h;
    std::vector<quint32> px;
    Image(int w_, int h_, quint32 v) : w(w_), h(h_), px(size_t(w_ * h_), v) {}
    quint32& at(int x, int y) { return px[size_t(y * w + x)]; }
};

// Fills img in place from (x, y), with the whole image as the limit box and one buffer as both
// sample and target. The seed colour is read at the clamped position, so a seed one past the last
// column or row still reads a pixel inside the vector.
FloodFill::Rect runFill(Image& img, int x, int y, int tolerance = 10, int mode = 3,
                        quint32 fill = kFill) {
    FloodFill f(img.at(std::min(x, img.w - 1), std::min(y, img.h - 1)), fill, img.w, img.h, 0, 0,
                img.w, img.h, mode);
    f.setTolerance(tolerance);
    return f.fill(img.px.data(), img.px.data(), x, y, false, img.w * img.h);
}

}  // namespace

Q_DECLARE_METATYPE(FloodFill::Rect)

class TestFloodFill : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The black pixels differ from the white seed by 255 per channel, so the fill stops at once
    // and only the seed pixel gets the fill colour.
    void isolatedSeed() {
        Image img(5, 5, rgba(0, 0, 0, 255));
        img.at(2, 2) = rgba(255, 255, 255, 255);
        const FloodFill::Rect r = runFill(img, 2, 2);
        QCOMPARE(img.at(2, 2), kFill);
        // The four neighbours are edge pixels: the fill under an opaque
        // pixel leaves it as it was.
        for (auto [x, y] : {std::pair{1, 2}, {3, 2}, {2, 1}, {2, 3}}) {
            QCOMPARE(img.at(x, y), rgba(0, 0, 0, 255));
        }
        QCOMPARE(img.at(1, 1), rgba(0, 0, 0, 255));
        // Raw box (1, 1)-(3, 3), grown by 2 and clamped, rows top-down.
        QCOMPARE(r.left, 0);
        QCOMPARE(r.right, 5);
        QCOMPARE(r.top, 0);
        QCOMPARE(r.bottom, 5);
    }

    // The seed is opaque 100, 100, 100. Each row moves one channel by exactly 10 or by 11, so the
    // bound is inclusive: a difference of 10 matches and 11 does not.
    void tolerance_data() {
        QTest::addColumn<quint32>("neighbour");
        QTest::addColumn<bool>("filled");
        const int r = 100, g = 100, b = 100;
        QTest::newRow("red +10") << rgba(r + 10, g, b, 255) << true;
        QTest::newRow("red +11") << rgba(r + 11, g, b, 255) << false;
        QTest::newRow("green -10") << rgba(r, g - 10, b, 255) << true;
        QTest::newRow("green -11") << rgba(r, g - 11, b, 255) << false;
        QTest::newRow("blue +10") << rgba(r, g, b + 10, 255) << true;
        QTest::newRow("blue +11") << rgba(r, g, b + 11, 255) << false;
        // Alpha 245 weighs each channel too: 100 * 245 / 255 = 96.
        QTest::newRow("alpha -10") << rgba(104, 104, 104, 245) << true;
        // Alpha 244 is 11 below the seed's 255, one past the tolerance.
        QTest::newRow("alpha -11") << rgba(104, 104, 104, 244) << false;
    }
    void tolerance() {
        QFETCH(quint32, neighbour);
        QFETCH(bool, filled);
        // Pixel 0 is transparent while the seed is opaque, so the fill does not spread left; only
        // the pixel at x = 2 is under test.
        Image img(3, 1, rgba(0, 0, 0, 0));
        img.at(1, 0) = rgba(100, 100, 100, 255);
        img.at(2, 0) = neighbour;
        runFill(img, 1, 0);
        QCOMPARE(img.at(1, 0), kFill);
        if (filled) {
            QCOMPARE(img.at(2, 0), kFill);
        } else {
            // A neighbour that fails the test is an edge pixel: it gets its own colour blended
            // over the fill, not its old value.
            QCOMPARE(img.at(2, 0), FloodFill::blendColor(neighbour, kFill));
        }
    }

    // Tolerance 0 still accepts a pixel identical to the seed; a negative tolerance rejects even
    // that one.
    void negativeToleranceMatchesNothing() {
        const quint32 seed = rgba(100, 100, 100, 255);
        FloodFill f(seed, kFill, 1, 1, 0, 0, 1, 1, 3);
        f.setTolerance(0);
        QVERIFY(f.withinTolerance(&seed, 0));
        f.setTolerance(-1);
        QVERIFY(!f.withinTolerance(&seed, 0));
    }

    // Tolerances near the int limits once overflowed the channel bounds: a
    // huge tolerance filled a few pixels instead of everything.
    void extremeTolerances_data() {
        // Any tolerance of 255 or more spans the full channel range, so every pixel must match,
        // even opaque white against the transparent seed; a negative tolerance must match none.
        QTest::addColumn<int>("tolerance");
        QTest::addColumn<bool>("everything");
        QTest::newRow("255") << 255 << true;
        QTest::newRow("int max") << std::numeric_limits<int>::max() << true;
        QTest::newRow("int max - 100") << std::numeric_limits<int>::max() - 100 << true;
        QTest::newRow("int min") << std::numeric_limits<int>::min() << false;
        QTest::newRow("int min + 100") << std::numeric_limits<int>::min() + 100 << false;
    }
    void extremeTolerances() {
        QFETCH(int, tolerance);
        QFETCH(bool, everything);
        // The seed at (0, 0) is transparent black; the other three colours cover channel extremes
        // and a half alpha.
        Image img(4, 3, rgba(0, 0, 0, 0));
        img.at(1, 1) = rgba(255, 255, 255, 255);
        img.at(2, 2) = rgba(7, 200, 30, 128);
        img.at(3, 0) = rgba(255, 0, 255, 255);
        const quint32 seed = img.at(0, 0);
        FloodFill f(seed, kFill, img.w, img.h, 0, 0, img.w, img.h, 3);
        f.setTolerance(tolerance);
        for (int i = 0; i < img.w * img.h; ++i) {
            QCOMPARE(f.withinTolerance(img.px.data(), i), everything);
        }
        // The fill runs for every row, but the pixels are inspected only when everything should
        // match.
        runFill(img, 0, 0, tolerance);
        if (everything) {
            for (quint32 v : img.px) {
                QCOMPARE(v, kFill);
            }
        }
    }

    // The far-edge correction at the lowest int would compute INT_MIN - 1.
    void seedAtTheIntLimits() {
        // clampSeed takes the seed by pointer and the limit box as left, top, right, bottom. With
        // an empty box it returns false, and x keeps its value.
        const int lowest = std::numeric_limits<int>::min();
        int x = lowest;
        int y = lowest;
        QVERIFY(!FloodFill::clampSeed(&x, &y, lowest, lowest, lowest, lowest));
        QCOMPARE(x, lowest);
        x = 0;
        y = lowest;
        // Here only the vertical range is empty: it runs from 0 down to the lowest int.
        QVERIFY(!FloodFill::clampSeed(&x, &y, 0, 0, 5, lowest));
        x = 5;
        y = 3;
        // A seed exactly on the right and bottom limits, 5 and 3, is pulled onto the last pixel, 4
        // and 2.
        QVERIFY(FloodFill::clampSeed(&x, &y, 0, 0, 5, 3));
        QCOMPARE(x, 4);
        QCOMPARE(y, 2);
    }

    // Every zero-alpha pixel matches the transparent seed whatever its colour bytes, and the
    // opaque pixel at x = 3 stops the fill. The half-transparent fill colour is stored unchanged.
    void transparentMatchesTransparent() {
        Image img(4, 1, rgba(0, 0, 0, 0));
        img.at(1, 0) = rgba(255, 0, 0, 0);
        img.at(2, 0) = rgba(3, 200, 90, 0);
        img.at(3, 0) = rgba(0, 0, 0, 255);
        runFill(img, 0, 0, 10, 3, rgba(20, 30, 40, 128));
        for (int x = 0; x < 3; ++x) {
            QCOMPARE(img.at(x, 0), rgba(20, 30, 40, 128));
        }
    }

    // Matching reads the sample, while writes go to the target. The mode and the separate flag
    // decide which buffer an edge pixel is blended from, or whether it simply takes the fill
    // colour.
    void edgeModes_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("separate");
        QTest::addColumn<QString>("source");  // of the edge pixel: target, sample or fill
        QTest::newRow("mode 1 blends the target") << 1 << true << "target";
        QTest::newRow("mode 2 blends the sample") << 2 << true << "sample";
        QTest::newRow("mode 3, one buffer") << 3 << false << "sample";
        QTest::newRow("mode 3, sampled apart") << 3 << true << "fill";
    }
    void edgeModes() {
        QFETCH(int, mode);
        QFETCH(bool, separate);
        QFETCH(QString, source);
        // Sample: seed area, then a half-covered outline pixel.
        std::vector<quint32> sample{rgba(0, 0, 0, 0), rgba(0, 0, 0, 0), rgba(60, 20, 0, 128)};
        // The target's first two pixels differ from the seed but are still overwritten, since
        // matching looks only at the sample.
        std::vector<quint32> target{rgba(9, 9, 9, 9), rgba(9, 9, 9, 9), rgba(0, 100, 0, 128)};
        FloodFill f(sample[0], kFill, 3, 1, 0, 0, 3, 1, mode);
        f.setTolerance(10);
        f.fill(sample.data(), target.data(), 0, 0, separate, 3);
        QCOMPARE(target[0], kFill);
        QCOMPARE(target[1], kFill);
        const quint32 expected = source == "fill" ? kFill
                                 : source == "sample"
                                     ? FloodFill::blendColor(sample[2], kFill)
                                     : FloodFill::blendColor(rgba(0, 100, 0, 128), kFill);
        QCOMPARE(target[2], expected);
        // The sample buffer is never written in any row.
        QCOMPARE(sample[2], rgba(60, 20, 0, 128));
    }

    void blendColor() {
        // k = alpha / 255: the existing pixel over the fill colour.
        QCOMPARE(FloodFill::blendColor(rgba(200, 0, 0, 0), kFill), kFill);
        // At alpha 255 the existing colour wins completely.
        QCOMPARE(FloodFill::blendColor(rgba(200, 0, 0, 255), kFill), rgba(200, 0, 0, 255));
        // 128/255: 60 * k + 10 * (1 - k) = 35.09...; 255 * k + 255 * (1 - k) -> 255 or 254.
        const quint32 v = FloodFill::blendColor(rgba(60, 20, 0, 128), kFill);
        QCOMPARE(int(v & 0xff), 35);
        // Green is 20 * k + 120 * (1 - k) = 69.8 and blue is 200 * (1 - k) = 99.6. Both are
        // expected at the lower integer, so channels are truncated, not rounded.
        QCOMPARE(int((v >> 8) & 0xff), 69);
        QCOMPARE(int((v >> 16) & 0xff), 99);
        // Alpha is checked only loosely, as a lower bound.
        QVERIFY(int(v >> 24) >= 190);
    }

    // The uniform image matches everywhere, so only the limit box (x 2..5, y 1..3) stops the fill.
    // Pixels just outside the box keep their colour and are not blended as edges.
    void limitsStopWithoutEdges() {
        Image img(8, 6, rgba(50, 50, 50, 255));
        FloodFill f(img.at(3, 3), kFill, 8, 6, 2, 1, 6, 4, 3);
        f.setTolerance(10);
        const FloodFill::Rect r = f.fill(img.px.data(), img.px.data(), 3, 3, false, 48);
        for (int y = 0; y < 6; ++y) {
            for (int x = 0; x < 8; ++x) {
                const bool inside = x >= 2 && x < 6 && y >= 1 && y < 4;
                QCOMPARE(img.at(x, y), inside ? kFill : rgba(50, 50, 50, 255));
            }
        }
        // The rectangle is clamped to the limits rather than grown freely. Rows 1..3 grown to
        // -1..5 clamp to 1 and 4, giving top 6 - 4 and bottom 6 - 1; columns clamp to 2 and 6.
        QCOMPARE(r.left, 2);
        QCOMPARE(r.right, 6);
        QCOMPARE(r.top, 6 - 4);
        QCOMPARE(r.bottom, 6 - 1);
    }

    void changedRectangle() {
        Image img(20, 20, rgba(0, 0, 0, 255));
        for (int y = 8; y <= 9; ++y) {
            for (int x = 4; x <= 6; ++x) {
                img.at(x, y) = rgba(255, 255, 255, 255);
            }
        }
        const FloodFill::Rect r = runFill(img, 5, 8);
        // Filled x 4..6 on buffer rows 8..9 (canvas rows 10..11); edges
        // around; then 2 more pixels each way, rows turned top-down.
        QCOMPARE(r.left, 1);
        // Including edges, the changed pixels are columns 3..7 and buffer rows 7..10. Growing
        // gives columns 1..9 and rows 5..12; flipped against height 20, the rows give top 20 - 12
        // = 8 and bottom 20 - 5 = 15.
        QCOMPARE(r.right, 9);
        QCOMPARE(r.top, 8);
        QCOMPARE(r.bottom, 15);
    }

    // The seed on the far edge (a click on the canvas's right or top
    // border) is moved onto the last pixel; further out nothing is written.
    void seedOutsideTheImage_data() {
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("y");
        QTest::addColumn<int>("pixelCount");
        QTest::addColumn<bool>("fills");
        QTest::newRow("x = width") << 4 << 1 << 12 << true;
        QTest::newRow("y = height") << 1 << 3 << 12 << true;
        QTest::newRow("corner") << 4 << 3 << 12 << true;
        QTest::newRow("x beyond") << 5 << 1 << 12 << false;
        QTest::newRow("y beyond") << 1 << 4 << 12 << false;
        QTest::newRow("negative") << -1 << 1 << 12 << false;
        QTest::newRow("buffer too small") << 1 << 1 << 11 << false;
    }
    void seedOutsideTheImage() {
        QFETCH(int, x);
        QFETCH(int, y);
        QFETCH(int, pixelCount);
        QFETCH(bool, fills);
        // Guard pixels after the image catch a write past its end.
        std::vector<quint32> px(12 + 8, rgba(1, 2, 3, 255));
        FloodFill f(rgba(1, 2, 3, 255), kFill, 4, 3, 0, 0, 4, 3, 3);
        f.setTolerance(10);
        // The pixel count is passed apart from the size, so a buffer shorter than 4 * 3 pixels is
        // refused without any write.
        const FloodFill::Rect r = f.fill(px.data(), px.data(), x, y, false, pixelCount);
        for (int i = 12; i < 20; ++i) {
            QCOMPARE(px[size_t(i)], rgba(1, 2, 3, 255));
        }
        if (fills) {
            for (int i = 0; i < 12; ++i) {
                QCOMPARE(px[size_t(i)], kFill);
            }
            // A full fill of the uniform 4x3 image reports the grown rectangle clamped to the
            // image: right 4, bottom 3.
            QCOMPARE(r.right, 4);
            QCOMPARE(r.bottom, 3);
        } else {
            // When the seed is refused, pixel 0 keeps its colour and the rectangle is empty.
            QCOMPARE(px[0], rgba(1, 2, 3, 255));
            QCOMPARE(r.right - r.left, 0);
            QCOMPARE(r.bottom - r.top, 0);
        }
    }

    // On a noisy picture the fill covers exactly the 4-connected area of
    // matching pixels, and every failing neighbour of it is an edge pixel.
    void matchesAReferenceFill() {
        const int w = 97, h = 61;
        // A fixed generator seed gives the same noise on every run. Colour 1 differs from colour 0
        // by at most 8 per channel, so it joins the area; the dark and the transparent colours do
        // not.
        std::mt19937 rng(7);
        Image img(w, h, 0);
        const quint32 colours[] = {rgba(200, 200, 200, 255), rgba(205, 195, 208, 255),
                                   rgba(30, 60, 90, 255), rgba(0, 0, 0, 0)};
        for (quint32& p : img.px) {
            const int r = int(rng() % 10);
            p = colours[r < 5 ? 0 : r < 7 ? 1 : r < 9 ? 2 : 3];
        }
        const int sx = 40, sy = 30;
        // Forces the seed pixel to colour 0 so the area is never empty.
        img.at(sx, sy) = colours[0];
        // Copy taken before the fill, because runFill writes in place and both the reference area
        // and the blend expectations need the old values.
        const Image before = img;

        FloodFill probe(colours[0], kFill, w, h, 0, 0, w, h, 3);
        probe.setTolerance(10);
        std::vector<char> inArea(size_t(w * h), 0);
        std::queue<std::pair<int, int>> todo;
        todo.push({sx, sy});
        inArea[size_t(sy * w + sx)] = 1;
        while (!todo.empty()) {
            auto [x, y] = todo.front();
            todo.pop();
            for (auto [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
                const int nx = x + dx, ny = y + dy;
                if (nx < 0 || ny < 0 || nx >= w || ny >= h || inArea[size_t(ny * w + nx)]) {
                    continue;
                }
                // The reference uses the same tolerance test on the unchanged copy, so a mismatch
                // points at how the fill spreads, not at matching.
                if (probe.withinTolerance(before.px.data(), ny * w + nx)) {
                    inArea[size_t(ny * w + nx)] = 1;
                    todo.push({nx, ny});
                }
            }
        }

        runFill(img, sx, sy);
        int filled = 0;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const size_t i = size_t(y * w + x);
                bool nextToArea = false;
                for (auto [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
                    const int nx = x + dx, ny = y + dy;
                    nextToArea |=
                        nx >= 0 && ny >= 0 && nx < w && ny < h && inArea[size_t(ny * w + nx)];
                }
                // Area pixels take the fill colour, pixels touching the area blend their old
                // colour over it, and all others stay as they were; a diagonal step would break
                // this.
                const quint32 expected = inArea[i]    ? kFill
                                         : nextToArea ? FloodFill::blendColor(before.px[i], kFill)
                                                      : before.px[i];
                QVERIFY2(img.px[i] == expected, qPrintable(QString("%1,%2").arg(x).arg(y)));
                filled += inArea[i];
            }
        }
        // Ensures the noise produced a sizeable area, so a fill that stops near the seed cannot
        // pass.
        QVERIFY(filled > 200);
    }
};

QTEST_GUILESS_MAIN(TestFloodFill)
#include "tst_flood_fill.moc"
