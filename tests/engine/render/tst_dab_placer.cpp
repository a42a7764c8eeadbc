/*
 * Tests the dab placer without a GL surface. `line` and `plainBrush` build inputs, and `place`
 * calls DabPlacer::place batch by batch with a seeded Rand48, appending each batch's vertex
 * streams into a Run. Each test then checks one rule through those streams: spacing, size limits
 * per version, pressure and random draws, the pixel-pen cell, mirror copies, following the stroke,
 * and repeatability across repeats, pieces and batches. A dab takes 18 position floats (six
 * vertices of x, y and a third value that carries the flow), 12 texture coordinates, and 6 texture
 * offsets and half widths.
 */
#include <QtTest>
#include <cmath>
#include <vector>

#include "engine/render/dab_placer.h"
#include "engine/render/vertex_array_pool.h"
#include "foundation/rand48.h"

namespace {

// A horizontal run of one-pixel samples at full pressure, as the sampler gives.
std::vector<DabPlacer::Sample> line(int count, float x0 = 100, float y0 = 100, float dx = 1,
                                    float dy = 0) {
    std::vector<DabPlacer::Sample> s;
    for (int i = 0; i < count; ++i) {
        // Sample i sits one step past the previous one, so the first is at x0 + dx. With the
        // defaults, count 9 gives x 101 through 109.
        s.push_back({x0 + dx * (i + 1), y0 + dy * (i + 1), 100});
    }
    return s;
}

// Flows of 1, roundness 1 and a 0..1000 width range keep the limits out of the way. Spacing 0
// places a dab on every sample unless a test sets it.
DabPlacer::Params plainBrush(float width) {
    DabPlacer::Params b;
    b.width = width;
    b.smallWidth = width;
    b.minWidth = 0;
    b.maxWidth = 1000;
    b.brushFlow = 1;
    b.smallBrushFlow = 1;
    b.spacing = 0;
    b.roundness = 1;
    b.ver = 6;
    return b;
}

// The streams are appended over every batch and piece. `stroke` carries the dab cursor from one
// call to the next, and `batches` counts the calls made.
struct Run {
    DabPlacer::Result result;
    std::vector<float> positions, texCoords, texOffsets, halfWidths;
    DabPlacer::Stroke stroke;
    int batches = 0;
};

// Places dabs over `samples`, in pieces ending at each of `ends` (one piece when
// empty), with the sampler's generator seeded like a recorded stroke.
Run place(const DabPlacer::Params& brush, const std::vector<DabPlacer::Sample>& samples,
          quint32 seed = 7, const DabPlacer::Mirror& mirror = {}, float scale = 1,
          std::vector<int> ends = {}) {
    // A fresh pool and generator per run make two runs with the same seed comparable. strokeRandom
    // 0.25 is the texture offset expected below version 8.
    VertexArrayPool pool;
    Rand48 random{qint64(seed)};
    Run run;
    // The count covers every sample from the start; only `end` advances piece by piece.
    run.stroke.count = int(samples.size());
    run.stroke.strokeRandom = 0.25f;
    // With no ends given, the stroke is placed as one piece ending at the last sample.
    if (ends.empty()) {
        ends.push_back(int(samples.size()));
    }
    for (int end : ends) {
        run.stroke.end = end;
        DabPlacer::Result r;
        do {  // batch by batch, as the surface draws them
            // The call is repeated while `more` is set, so a stroke holding more copies than one
            // batch still finishes within this piece.
            r = DabPlacer::place(
                brush, mirror, scale, run.stroke, [&](int i) { return samples[size_t(i)]; },
                [&] { return random.nextFloat(); }, &pool);
            // Only this call's r.copies dabs are read from the start of each pool stream: 18
            // position floats per copy, 12 texture coordinates, and one offset and one half width
            // per vertex.
            run.positions.insert(run.positions.end(), pool.positions(),
                                 pool.positions() + r.copies * 18);
            run.texCoords.insert(run.texCoords.end(), pool.texCoords(),
                                 pool.texCoords() + r.copies * 12);
            run.texOffsets.insert(run.texOffsets.end(), pool.texOffsets(),
                                  pool.texOffsets() + r.copies * 6);
            run.halfWidths.insert(run.halfWidths.end(), pool.halfLineWidths(),
                                  pool.halfLineWidths() + r.copies * 6);
            run.result.copies += r.copies;
            run.result.rect.unite(r.rect);
            ++run.batches;
        } while (r.more);
    }
    return run;
}

// Centre x of each dab (copy 0 only when copies == 1).
std::vector<float> centresX(const Run& run) {
    std::vector<float> xs;
    for (size_t q = 0; q * 18 < run.positions.size(); ++q) {
        const float* p = &run.positions[q * 18];
        // Vertex 0 is the top-left corner and vertex 5 the bottom-right one, at floats 15 and 16.
        // For the quad of quadLayout, (15 + 25) / 2 gives 20.
        xs.push_back((p[0] + p[15]) / 2);  // TL and BR
    }
    return xs;
}

}  // namespace

class TestDabPlacer : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void spacingRules_data();
    void spacingRules();
    void sizeRules_data();
    void sizeRules();
    void supportPressureChangesDraws();
    void pixelPenCell_data();
    void pixelPenCell();
    void mirrorCopies_data();
    void mirrorCopies();
    void followsStrokeDirection();
    void sameStreamsTwiceAndInPieces();
    void secondCallWithoutSamplesDrawsNothing();
    void batchesGiveTheStreamOfPieces();
    void quadLayout();
};

// Rows give version, spacing, width, sample count and the expected dab centres along the
// horizontal line.
void TestDabPlacer::spacingRules_data() {
    QTest::addColumn<int>("ver");
    QTest::addColumn<float>("spacing");
    QTest::addColumn<float>("width");
    QTest::addColumn<int>("samples");
    QTest::addColumn<QVector<float>>("expectedX");
    // Interval max(1, spacing * roundness * D): 0.1 * 20 = 2 samples.
    QTest::newRow("spacing 0.1, 20 px")
        << 6 << 0.1f << 20.f << 9 << QVector<float>{101, 103, 105, 107, 109};
    // With spacing 0 the interval is raised to the 1-sample minimum.
    QTest::newRow("spacing 0: every sample")
        << 6 << 0.f << 20.f << 4 << QVector<float>{101, 102, 103, 104};
    // Version 1 limits the spacing to 1.0, later versions to 2.5.
    QTest::newRow("v1 spacing 2 -> 1")
        << 1 << 2.f << 10.f << 41 << QVector<float>{101, 111, 121, 131, 141};
    // An interval of 2 * 10 = 20 samples puts dabs at 101, 121 and 141.
    QTest::newRow("v2 spacing 2") << 2 << 2.f << 10.f << 41 << QVector<float>{101, 121, 141};
    // Spacing 3 is held to 2.5, an interval of 25: dabs at 101, 126 and 151.
    QTest::newRow("v2 spacing 3 -> 2.5") << 2 << 3.f << 10.f << 51 << QVector<float>{101, 126, 151};
}

void TestDabPlacer::spacingRules() {
    QFETCH(int, ver);
    QFETCH(float, spacing);
    QFETCH(float, width);
    QFETCH(int, samples);
    QFETCH(QVector<float>, expectedX);
    DabPlacer::Params b = plainBrush(width);
    b.ver = ver;
    b.spacing = spacing;
    const Run run = place(b, line(samples));
    const std::vector<float> xs = centresX(run);
    QCOMPARE(QVector<float>(xs.begin(), xs.end()), expectedX);
}

// `half` is the half width on the first vertex. For example, width 1 at scale 3 is drawn 6 wide
// (half 3), width 8 at scale 0.5 is drawn 4 wide (half 2), and a minimum of 6 leaves width 3
// unchanged in both versions tried.
void TestDabPlacer::sizeRules_data() {
    QTest::addColumn<int>("ver");
    QTest::addColumn<float>("width");
    QTest::addColumn<float>("minWidth");
    QTest::addColumn<float>("maxWidth");
    QTest::addColumn<float>("scale");
    QTest::addColumn<float>("half");
    QTest::newRow("v3 max limits") << 3 << 30.f << 0.f << 10.f << 1.f << 5.f;
    QTest::newRow("v4 max ignored") << 4 << 30.f << 0.f << 10.f << 1.f << 15.f;
    QTest::newRow("min applies v3") << 3 << 3.f << 6.f << 10.f << 1.f << 3.f;
    QTest::newRow("min applies v8") << 8 << 3.f << 6.f << 10.f << 1.f << 3.f;
    QTest::newRow("below 2 drawn at 2*scale") << 6 << 1.f << 0.f << 10.f << 3.f << 3.f;
    QTest::newRow("v3 lifts 2.2 to 2.5") << 3 << 2.2f << 0.f << 10.f << 1.f << 1.25f;
    QTest::newRow("v2 keeps 2.2") << 2 << 2.2f << 0.f << 10.f << 1.f << 1.1f;
    QTest::newRow("scale multiplies") << 6 << 8.f << 0.f << 100.f << 0.5f << 2.f;
}

void TestDabPlacer::sizeRules() {
    QFETCH(int, ver);
    QFETCH(float, width);
    QFETCH(float, minWidth);
    QFETCH(float, maxWidth);
    QFETCH(float, scale);
    QFETCH(float, half);
    DabPlacer::Params b = plainBrush(width);
    b.ver = ver;
    b.minWidth = minWidth;
    b.maxWidth = maxWidth;
    b.supportPressure = true;
    // One sample at full pressure with pressure support on yields exactly one copy.
    const Run run = place(b, line(1), 7, {}, scale);
    QCOMPARE(run.result.copies, 1);
    QCOMPARE(run.halfWidths[0], half);
}

void TestDabPlacer::supportPressureChangesDraws() {
    // Version 8 without pressure: the size ignores pressure and takes no random
    // draw, so the flow takes the first value of the generator, not the second.
    DabPlacer::Params b = plainBrush(20);
    b.smallWidth = 4;
    b.dynamicWidth = 0.5f;
    b.smallBrushFlow = 0.2f;
    b.brushFlow = 0.6f;
    b.dynamicBrushFlow = 0.3f;
    std::vector<DabPlacer::Sample> s = line(1);
    s[0].pressure = 50;

    Rand48 random(7);
    const float first = random.nextFloat();
    const float second = random.nextFloat();
    // Mirrors the expected flow: 0.2 plus 0.4 times pressure 0.5, plus (2r - 1) * 0.3, clamped to
    // [0, 1]. For example, r = 0.5 gives 0.4.
    const auto flowOf = [&](float r) {
        return std::min(std::max(0.2f + 0.4f * 0.5f + (2 * r - 1) * 0.3f, 0.f), 1.f);
    };

    b.ver = 8;
    b.supportPressure = false;
    Run v8 = place(b, s);
    QCOMPARE(v8.halfWidths[0], 10.f);  // width, pressure ignored
    QCOMPARE(v8.positions[2], flowOf(first));

    b.ver = 7;
    Run v7 = place(b, s);
    QCOMPARE(v7.positions[2], flowOf(second));
    QVERIFY(v7.positions[2] != v8.positions[2]);
    // At version 7, pressure 50 and the dynamic width move the size away from the plain width.
    QVERIFY(v7.halfWidths[0] != 10.f);

    // Texture offset: below 8 the stroke's value, from 8 a draw or 0.
    QCOMPARE(v7.texOffsets[0], 0.25f);
    // Version 8 gives 0 here because useTexOffset is not set.
    QCOMPARE(v8.texOffsets[0], 0.f);
}

void TestDabPlacer::pixelPenCell_data() {
    QTest::addColumn<bool>("flag");
    QTest::addColumn<QString>("id");
    QTest::addColumn<bool>("pixel");
    QTest::newRow("flag") << true << QString("x") << true;
    // These two ids count as pixel pens without the flag.
    QTest::newRow("built-in id 1") << false << QString("1oNhw_4wTjiSLwJOxwp4qA") << true;
    QTest::newRow("built-in id 2") << false << QString("g1SmMcEeTEOlQTTIQkZgvQ") << true;
    QTest::newRow("ordinary") << false << QString("abc") << false;
}

void TestDabPlacer::pixelPenCell() {
    QFETCH(bool, flag);
    QFETCH(QString, id);
    QFETCH(bool, pixel);
    DabPlacer::Params b = plainBrush(4);
    b.pixelPen = flag;
    b.id = id;
    QCOMPARE(b.isPixelPen(), pixel);
    const Run run = place(b, {{5.5f, 9.9f, 100}});
    // Width 4 around (5.5, 9.9) spans 3.5..7.5 by 7.9..11.9, reported rounded outward as (3, 7, 8,
    // 12). The pixel pen instead puts the corners themselves on whole numbers, 4..8 by 8..12.
    const IntRect expected = pixel ? IntRect(4, 8, 8, 12) : IntRect(3, 7, 8, 12);
    QCOMPARE(run.result.rect, expected);
    if (pixel) {
        QCOMPARE(run.positions[0], 4.f);  // TL
        QCOMPARE(run.positions[1], 8.f);
        QCOMPARE(run.positions[15], 8.f);  // BR
        QCOMPARE(run.positions[16], 12.f);
    }
}

// Radial counts are held to 8, and any count of 0 or below places no copy. Type 3 gives four
// copies, and an unknown type gives the stroke alone.
void TestDabPlacer::mirrorCopies_data() {
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("sections");
    QTest::addColumn<int>("copies");
    QTest::newRow("off") << 0 << 0 << 1;
    QTest::newRow("horizontal axis") << 1 << 0 << 2;
    QTest::newRow("vertical axis") << 2 << 0 << 2;
    QTest::newRow("both axes") << 3 << 0 << 4;
    QTest::newRow("radial 6") << 4 << 6 << 6;
    QTest::newRow("radial 20 clamped") << 4 << 20 << 8;
    QTest::newRow("radial 1: the stroke alone") << 4 << 1 << 1;
    QTest::newRow("radial 0 draws nothing") << 4 << 0 << 0;
    QTest::newRow("radial -3 draws nothing") << 4 << -3 << 0;
    QTest::newRow("unknown type") << 9 << 3 << 1;
}

void TestDabPlacer::mirrorCopies() {
    QFETCH(int, type);
    QFETCH(int, sections);
    QFETCH(int, copies);
    DabPlacer::Mirror m;
    m.type = type;
    m.sectionCount = sections;
    m.centerX = 50;
    m.centerY = 40;
    DabPlacer::Params b = plainBrush(10);
    const Run run = place(b, {{80, 30, 100}}, 7, m);
    QCOMPARE(run.result.copies, copies);
    // Only the first copy's area is reported: the caller mirrors the rectangle.
    QCOMPARE(run.result.rect, copies > 0 ? IntRect(75, 25, 85, 35) : IntRect());
    // Each copy is centred on the transformed sample.
    for (int k = 0; k < copies; ++k) {
        const float* p = &run.positions[size_t(k) * 18];
        const float cx = (p[0] + p[15]) / 2;
        const float cy = (p[1] + p[16]) / 2;
        float ex = 80, ey = 30;
        // Around centre (50, 40), the sample (80, 30) reflects to x 20 and y 50. In type 3, copy 1
        // flips x, copy 2 flips y and copy 3 flips both.
        if (type == 1 || type == 2 || type == 3) {
            if (k > 0 && (type == 2 || (type == 3 && (k == 1 || k == 3))))
                ex = 20;
            if (k > 0 && (type == 1 || (type == 3 && (k == 2 || k == 3))))
                ey = 50;
        } else if (type == 4) {
            // The sample lies at offset (30, -10) from the centre, radius sqrt(1000). Copy k is
            // turned by k / copies of a full turn from that angle.
            const double a = std::atan2(-10.0, 30.0) + 2 * M_PI * k / copies;
            ex = float(50 + std::sqrt(1000.0) * std::cos(a));
            ey = float(40 + std::sqrt(1000.0) * std::sin(a));
        }
        QVERIFY2(std::abs(cx - ex) < 1e-3 && std::abs(cy - ey) < 1e-3,
                 qPrintable(QString("copy %1 at %2,%3").arg(k).arg(cx).arg(cy)));
    }
}

void TestDabPlacer::followsStrokeDirection() {
    // A stroke going straight down turns a follow-the-stroke dab by 90 degrees
    // about its sample.
    DabPlacer::Params b = plainBrush(10);
    b.rotFlowFinger = true;
    // Samples at (0, 1), (0, 2) and (0, 3): a straight line down.
    const Run run = place(b, line(3, 0, 0, 0, 1));
    // Sample 0 at (0, 1) takes the direction towards sample 1: +y.
    QVERIFY(std::abs(run.positions[0] - 5.f) < 1e-4);  // TL (-5, -4) -> (5, -4)
    QVERIFY(std::abs(run.positions[1] + 4.f) < 1e-4);
}

// Every dynamic option is on at version 8, with pressure cycling from 0 to 100 over 400 samples on
// a curve, so many random draws are taken.
void TestDabPlacer::sameStreamsTwiceAndInPieces() {
    DabPlacer::Params b = plainBrush(12);
    b.dynamicWidth = 0.4f;
    b.dynamicBrushFlow = 0.3f;
    b.dynamicRot = 30;
    b.dynamicSpa = 0.2f;
    b.spacing = 0.3f;
    b.smallWidth = 3;
    b.ver = 8;
    b.supportPressure = true;
    b.useTexOffset = true;
    std::vector<DabPlacer::Sample> s;
    for (int i = 0; i < 400; ++i) {
        s.push_back({float(100 + 60 * std::cos(i * 0.02)), float(100 + 40 * std::sin(i * 0.03)),
                     float(i % 101)});
    }
    DabPlacer::Mirror m;
    m.type = 3;
    m.centerX = 90;
    m.centerY = 80;
    const Run a = place(b, s, 12345, m);
    const Run again = place(b, s, 12345, m);
    // Pieces as short as one sample (7 to 8, 150 to 151) must give the same streams, because the
    // cursor in `stroke` carries spacing and draws across calls.
    const Run pieces = place(b, s, 12345, m, 1, {1, 7, 8, 150, 151, 333, 400});
    QVERIFY(a.result.copies > 40);
    QCOMPARE(again.positions, a.positions);
    QCOMPARE(again.texOffsets, a.texOffsets);
    QCOMPARE(again.halfWidths, a.halfWidths);
    QCOMPARE(pieces.positions, a.positions);
    QCOMPARE(pieces.texCoords, a.texCoords);
    QCOMPARE(pieces.texOffsets, a.texOffsets);
    QCOMPARE(pieces.halfWidths, a.halfWidths);
    QCOMPARE(pieces.result.rect, a.result.rect);
    // One seed apart, the random draws and so the positions differ.
    const Run other = place(b, s, 12346, m);
    QVERIFY(other.positions != a.positions);
}

void TestDabPlacer::secondCallWithoutSamplesDrawsNothing() {
    DabPlacer::Params b = plainBrush(10);
    b.spacing = 0.5f;
    // Ends {12, 12} makes a second call with no new samples, which must add no dab.
    const Run run = place(b, line(12), 7, {}, 1, {12, 12});
    const Run once = place(b, line(12));
    QCOMPARE(run.result.copies, once.result.copies);
    // And the second call alone: nothing, empty rectangle.
    VertexArrayPool pool;
    Rand48 random(1);
    // The cursor state left after the full stroke. With `end` unchanged, the generator's seed does
    // not matter because no dab is drawn.
    DabPlacer::Stroke stroke = once.stroke;
    const std::vector<DabPlacer::Sample> s = line(12);
    const DabPlacer::Result r = DabPlacer::place(
        b, {}, 1, stroke, [&](int i) { return s[size_t(i)]; }, [&] { return random.nextFloat(); },
        &pool);
    QCOMPARE(r.copies, 0);
    QVERIFY(r.rect.isEmpty());
}

// One dab of width 10 at (20, 30): two triangles TL, BL, TR and TR, BL, BR over 15..25 by 25..35.
// The third value is the flow 1, and every vertex carries half width 5.
void TestDabPlacer::quadLayout() {
    const Run run = place(plainBrush(10), {{20, 30, 100}});
    const std::vector<float> expectedPos = {15, 25, 1, 15, 35, 1, 25, 25, 1,
                                            25, 25, 1, 15, 35, 1, 25, 35, 1};
    const std::vector<float> expectedTex = {0, 0, 0, 1, 1, 0, 1, 0, 0, 1, 1, 1};
    QCOMPARE(run.positions, expectedPos);
    QCOMPARE(run.texCoords, expectedTex);
    QCOMPARE(run.halfWidths, std::vector<float>(6, 5.f));
}

// A stroke with more dab copies than one batch holds is placed in several
// calls; the dabs are those of the same stroke drawn in small pieces.
void TestDabPlacer::batchesGiveTheStreamOfPieces() {
    // Short spacing with four mirror copies per dab puts more copies in the stroke than one batch
    // holds.
    DabPlacer::Params b = plainBrush(6);
    b.spacing = 0.2f;
    b.dynamicSpa = 0.15f;
    b.dynamicWidth = 0.3f;
    b.smallWidth = 2;
    b.supportPressure = true;
    DabPlacer::Mirror m;
    m.type = 3;  // four copies
    // Samples run along rows 3000 wide, each new row 7 pixels lower. Pressure cycles over 0..100.
    const int samples = DabPlacer::kBatchCopies / 2 + 777;
    std::vector<DabPlacer::Sample> s;
    for (int i = 0; i < samples; ++i) {
        s.push_back({float(i % 3000), float(i / 3000) * 7.0f, float(i % 101)});
    }
    std::vector<int> ends;
    // Pieces end every 500 samples, and the last one ends at the final sample.
    for (int e = 500; e < samples; e += 500) {
        ends.push_back(e);
    }
    ends.push_back(samples);
    const Run whole = place(b, s, 99, m);
    const Run pieces = place(b, s, 99, m, 1, ends);
    // Checks that the whole stroke really needed more than one batch. Otherwise the comparison
    // would not test batching at all.
    QVERIFY(whole.result.copies > DabPlacer::kBatchCopies);
    QVERIFY(whole.batches > 1);
    QCOMPARE(whole.result.copies, pieces.result.copies);
    QCOMPARE(whole.positions, pieces.positions);
    QCOMPARE(whole.halfWidths, pieces.halfWidths);
    QCOMPARE(whole.texOffsets, pieces.texOffsets);
    QVERIFY(whole.result.rect == pieces.result.rect);
}

QTEST_GUILESS_MAIN(TestDabPlacer)
#include "tst_dab_placer.moc"
