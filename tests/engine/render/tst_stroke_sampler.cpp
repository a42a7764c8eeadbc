#include <QFile>
#include <QtTest>
#include <cmath>
#include <cstring>

#include "engine/protobuf/LayerAction.pb.h"
#include "engine/render/dab_placer.h"
#include "engine/render/paint_surface.h"
#include "engine/render/stroke_sampler.h"
#include "engine/render/vertex_array_pool.h"

namespace {

struct Segment {
    bool quad;
    float cx, cy;  // control point (quad only)
    float x, y, pressure;
    int version;
};

QVector<SamplePoint> samples(const StrokeSampler& s, int from = 0) {
    QVector<SamplePoint> out;
    for (int i = from; i < s.end(); ++i) {
        out.append(*s.pointAt(i));
    }
    return out;
}

// A stroke as the canvas and the replay feed it, with the dab renderer's
// random draws between the segments.
QByteArray drawStroke(StrokeSampler& s, qint32 seed, QVector<float>* randoms) {
    s.reset();
    s.setRandomSeed(seed, true);
    s.moveTo(12.5f, 40.0f, 30.0f, 1);
    randoms->append(s.strokeRandom());
    for (int i = 1; i <= 40; ++i) {
        const float a = i * 0.3f;
        s.quadTo(100 + 60 * std::cos(a - 0.15f), 100 + 60 * std::sin(a - 0.15f),
                 100 + 60 * std::cos(a), 100 + 60 * std::sin(a), 20.0f + i, 6);
        for (int k = s.dabState().dabCursor; k < s.end(); ++k) {
            randoms->append(s.nextRandom());
        }
        s.dabState().dabCursor = s.end();
    }
    return QByteArray(reinterpret_cast<const char*>(s.pointAt(0)),
                      int(s.count() * sizeof(SamplePoint)));
}

}  // namespace

class TestStrokeSampler : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void freshState() {
        StrokeSampler s;
        QCOMPARE(s.count(), 0);
        QCOMPARE(s.end(), 0);
        QCOMPARE(s.spacing(), 1.0);
        QCOMPARE(s.phase(), 1);
        QCOMPARE(s.pointAt(0), nullptr);
        s.reserve(5);
        QVERIFY(s.pointAt(4) != nullptr);
        QCOMPARE(s.pointAt(4)->pressure, 0.0f);
        QCOMPARE(s.pointAt(5), nullptr);
    }

    // Each row: a path from (0, 0) at pressure 0, then the segments; the
    // samples, and the distance carried to the next segment.
    void lineSamples_data() {
        QTest::addColumn<QVector<QVector<float>>>("segments");  // x, y, pressure
        QTest::addColumn<QVector<QVector<float>>>("expected");  // x, y, pressure
        QTest::addColumn<double>("carried");

        QTest::newRow("10 px, one a pixel")
            << QVector<QVector<float>>{{10, 0, 100}}
            << QVector<QVector<float>>{{1, 0, 10}, {2, 0, 20}, {3, 0, 30}, {4, 0, 40}, {5, 0, 50},
                                       {6, 0, 60}, {7, 0, 70}, {8, 0, 80}, {9, 0, 90}, {10, 0, 100}}
            << 0.0;
        QTest::newRow("rhythm across the joint")
            << QVector<QVector<float>>{{2.5f, 0, 50}, {2.5f, 2, 50}}
            << QVector<QVector<float>>{{1, 0, 20}, {2, 0, 40}, {2.5f, 0.5f, 50}, {2.5f, 1.5f, 50}}
            << 0.5;
        QTest::newRow("short moves carry")
            << QVector<QVector<float>>{{0.4f, 0, 0}, {0.8f, 0, 0}, {1.2f, 0, 0}}
            << QVector<QVector<float>>{{1, 0, 0}} << 0.2;
        QTest::newRow("pressure clamped")
            << QVector<QVector<float>>{{2, 0, 150}, {4, 0, -5}}
            << QVector<QVector<float>>{{1, 0, 50}, {2, 0, 100}, {3, 0, 50}, {4, 0, 0}} << 0.0;
    }
    void lineSamples() {
        QFETCH(QVector<QVector<float>>, segments);
        QFETCH(QVector<QVector<float>>, expected);
        QFETCH(double, carried);
        StrokeSampler s;
        s.reset();
        s.moveTo(0, 0, 0, 1);
        for (const auto& seg : segments) {
            s.lineTo(seg[0], seg[1], seg[2]);
        }
        const QVector<SamplePoint> got = samples(s);
        QCOMPARE(got.size(), expected.size());
        for (int i = 0; i < got.size(); ++i) {
            QVERIFY2(std::fabs(got[i].x - expected[i][0]) < 1e-5f, qPrintable(QString::number(i)));
            QVERIFY(std::fabs(got[i].y - expected[i][1]) < 1e-5f);
            QVERIFY(std::fabs(got[i].pressure - expected[i][2]) < 1e-4f);
        }
        QVERIFY(std::fabs(s.carried() - carried) < 1e-6);
    }

    void negligibleMoveAppendsOne() {
        StrokeSampler s;
        s.reset();
        s.moveTo(5, 5, 40, 1);
        s.lineTo(5.3f, 5, 40);
        const double carried = s.carried();
        s.lineTo(5.3f, 5, 150);  // a tap: one dab, pressure as given
        QCOMPARE(s.count(), 1);
        QCOMPARE(s.pointAt(0)->x, 5.3f);
        QCOMPARE(s.pointAt(0)->pressure, 150.0f);
        QCOMPARE(s.carried(), carried);
        QCOMPARE(s.lastPressure(), 40.0f);
        s.quadTo(9, 9, 5.3f, 5, -5, 6);
        QCOMPARE(s.count(), 2);
        QCOMPARE(s.pointAt(1)->pressure, -5.0f);
        // Only 0 is the same as 0.
        s.reset();
        s.moveTo(0, 0, 0, 1);
        s.lineTo(1e-30f, 0, 0);
        QCOMPARE(s.count(), 0);
        QCOMPARE(s.lastX(), 1e-30f);
    }

    void quadVersions_data() {
        QTest::addColumn<float>("cx");
        QTest::addColumn<float>("ex");
        QTest::addColumn<int>("version");
        QTest::addColumn<int>("count");
        QTest::addColumn<float>("firstX");
        QTest::addColumn<float>("lastX");

        // Control point on the chord: a line, whatever the version.
        QTest::newRow("straight v6") << 50.0f << 100.0f << 6 << 100 << 1.0f << 100.0f;
        QTest::newRow("straight v1") << 50.0f << 100.0f << 1 << 100 << 1.0f << 100.0f;
        // x = 40t + 60t^2: version 1 steps the parameter, not the arc.
        QTest::newRow("uneven v1") << 20.0f << 100.0f << 1 << 100 << 0.406f << 100.0f;
        QTest::newRow("uneven v6") << 20.0f << 100.0f << 6 << 100 << 1.0f << 100.0f;
        // x = 100t^2, a cusp at the start. Version 6 falls back to s / L
        // there; older versions jump to the end, and below version 5 the
        // walk then runs on past it along the parabola.
        QTest::newRow("cusp v6") << 0.0f << 100.0f << 6 << 100 << 0.01f << 99.402f;
        QTest::newRow("cusp v5") << 0.0f << 100.0f << 5 << 2 << 100.0f << 100.0f;
        QTest::newRow("cusp v4") << 0.0f << 100.0f << 4 << 100 << 100.0f << -1.0f;
    }
    void quadVersions() {
        QFETCH(float, cx);
        QFETCH(float, ex);
        QFETCH(int, version);
        QFETCH(int, count);
        QFETCH(float, firstX);
        QFETCH(float, lastX);
        StrokeSampler s;
        s.reset();
        s.moveTo(0, 0, 0, 1);
        s.quadTo(cx, 0, ex, 0, 100, version);
        QCOMPARE(s.count(), count);
        QVERIFY2(std::fabs(s.pointAt(0)->x - firstX) < 0.01f,
                 qPrintable(QString::number(s.pointAt(0)->x)));
        const float last = s.pointAt(count - 1)->x;
        if (lastX < 0) {
            QVERIFY2(last > 100.0f, qPrintable(QString::number(last)));
        } else {
            QVERIFY2(std::fabs(last - lastX) < 0.01f, qPrintable(QString::number(last)));
        }
        if (version >= 5) {
            for (const SamplePoint& p : samples(s)) {
                QVERIFY(p.x <= 100.0f && p.pressure <= 100.0f);
            }
        }
        if (version >= 2 && cx == 20.0f) {
            // Arc-length walk: neighbours about one pixel apart (the last one
            // overshoots the end and is put back on it).
            for (int i = 1; i < count - 1; ++i) {
                QVERIFY(std::fabs(s.pointAt(i)->x - s.pointAt(i - 1)->x - 1.0f) < 0.02f);
            }
        }
    }

    void quadCarriesAndContinues() {
        StrokeSampler s;
        s.reset();
        s.moveTo(0, 0, 0, 1);
        // Chord sum along x: 10.5 in all.
        s.quadTo(5.25f, 0, 10.5f, 0, 100, 6);
        QCOMPARE(s.count(), 10);
        QVERIFY(std::fabs(s.carried() - 0.5) < 1e-5);
        QCOMPARE(s.lastX(), 10.5f);
        s.lineTo(10.5f, 3, 100);
        QCOMPARE(s.count(), 13);
        QVERIFY(std::fabs(s.pointAt(10)->y - 0.5f) < 1e-4f);
        QCOMPARE(StrokeSampler::quadLength(0, 5.25f, 10.5f, 0, 0, 0), 10.5f);
    }

    void shapes() {
        StrokeSampler s;
        s.reset();
        s.moveTo(3, 4, 100, 1);
        s.shapeTo(3, DrawLine_LineType_RECTANGLE, 1, 3, 4);
        s.shapeTo(3, DrawLine_LineType_ELLIPSE, 1, 3, 4);
        QCOMPARE(s.count(), 0);

        s.reset();
        s.moveTo(0, 0, 100, 1);
        s.shapeTo(3, DrawLine_LineType_RECTANGLE, 1, 3, 2);
        QCOMPARE(s.count(), 10);
        QCOMPARE(s.pointAt(0)->x, 1.0f);
        QCOMPARE(s.pointAt(3)->y, 1.0f);
        QCOMPARE(s.pointAt(9)->x, 0.0f);
        QCOMPARE(s.pointAt(9)->y, 0.0f);
        QCOMPARE(s.shapeType(), int(DrawLine_LineType_RECTANGLE));

        s.reset();
        s.moveTo(0, 0, 100, 1);
        s.shapeTo(3, DrawLine_LineType_LINE, 1, 0, 5);
        QCOMPARE(s.count(), 5);
        QCOMPARE(s.pointAt(4)->pressure, 100.0f);

        // While a shape is dragged only its ends are kept.
        s.reset();
        s.moveTo(7, 8, 100, 2);
        s.shapeTo(3, DrawLine_LineType_ELLIPSE, 2, 20, 30);
        QCOMPARE(s.count(), 0);
        QCOMPARE(s.anchor(), QPointF(7, 8));
        QCOMPARE(s.pendingEnd(), QPointF(20, 30));
        QCOMPARE(s.phase(), 2);
    }

    void ellipseOutlines_data() {
        QTest::addColumn<int>("brushVersion");
        QTest::newRow("float outline") << 3;
        QTest::newRow("integer outline") << 2;
    }
    void ellipseOutlines() {
        QFETCH(int, brushVersion);
        StrokeSampler s;
        s.reset();
        s.moveTo(0, 0, 100, 1);
        s.shapeTo(brushVersion, DrawLine_LineType_ELLIPSE, 1, 20, 10);
        QVERIFY(s.count() > 40);
        QCOMPARE(s.end(), s.count());
        // x = 1 of the first quarter opens it.
        QCOMPARE(s.pointAt(0)->x, 11.0f);
        QCOMPARE(s.pointAt(0)->y, 10.0f);
        // ... and x = 1 of the fourth, appended in reverse, closes it.
        QCOMPARE(s.pointAt(s.count() - 1)->x, 9.0f);
        QCOMPARE(s.pointAt(s.count() - 1)->y, 10.0f);
        if (brushVersion <= 2) {
            // The integer quarters end on the axis: the second, reversed,
            // starts where the first ends, at y = 0.
            bool onAxis = false;
            for (int i = 1; i < s.count(); ++i) {
                onAxis |= s.pointAt(i)->y == 5.0f && s.pointAt(i - 1)->x == s.pointAt(i)->x &&
                          s.pointAt(i - 1)->y == 5.0f;
            }
            QVERIFY(onAxis);
        }
        int steps = 0;
        for (int i = 1; i < s.count(); ++i) {
            const SamplePoint& a = *s.pointAt(i - 1);
            const SamplePoint& b = *s.pointAt(i);
            QCOMPARE(b.pressure, 100.0f);
            QVERIFY(std::fabs(a.x - b.x) <= 2.0f && std::fabs(a.y - b.y) <= 2.0f);
            steps += (std::fabs(a.x - b.x) == 1.0f || std::fabs(a.y - b.y) == 1.0f) ? 1 : 0;
        }
        QVERIFY(steps > s.count() * 3 / 4);
        // Every point lies near the ellipse.
        for (const SamplePoint& p : samples(s)) {
            const double e = std::pow((p.x - 10) / 10.0, 2) + std::pow((p.y - 5) / 5.0, 2);
            QVERIFY2(e > 0.6 && e < 1.5, qPrintable(QString("%1 %2").arg(p.x).arg(p.y)));
        }
        // The last point, the generator and the carried distance stay.
        QCOMPARE(s.lastX(), 0.0f);
        QCOMPARE(s.carried(), 0.0);
    }

    // Old integer outlines of damaged or huge records: int32 arithmetic
    // wraps as it did (2 * ry^2 above 2^31 for ry > 32767) and a centre
    // beyond the int32 range converts to INT_MIN, with no undefined step.
    void integerEllipseExtremes_data() {
        QTest::addColumn<QPointF>("anchor");
        QTest::addColumn<QPointF>("end");
        QTest::addColumn<int>("count");
        QTest::addColumn<QPointF>("first");
        QTest::newRow("ry 35000") << QPointF(0, 0) << QPointF(20, 70000) << 140008
                                  << QPointF(11, 70000);
        QTest::newRow("centre beyond int32")
            << QPointF(3e9, 0) << QPointF(3e9 + 20, 10) << 24 << QPointF(-2147483648.0, 9);
    }
    void integerEllipseExtremes() {
        QFETCH(QPointF, anchor);
        QFETCH(QPointF, end);
        QFETCH(int, count);
        QFETCH(QPointF, first);
        StrokeSampler s;
        s.reset();
        s.moveTo(float(anchor.x()), float(anchor.y()), 100, 1);
        s.shapeTo(2, DrawLine_LineType_ELLIPSE, 1, float(end.x()), float(end.y()));
        QCOMPARE(s.count(), count);
        QCOMPARE(double(s.pointAt(0)->x), first.x());
        QCOMPARE(double(s.pointAt(0)->y), first.y());
    }

    void seedAndRestart() {
        StrokeSampler s;
        s.setRandomSeed(-7, true);
        Rand48 reference(qint64(quint32(-7)));
        const float first = reference.nextFloat();
        QCOMPARE(s.strokeRandom(), first);
        const float a = s.nextRandom();
        const float b = s.nextRandom();
        QCOMPARE(a, reference.nextFloat());
        QCOMPARE(b, reference.nextFloat());
        s.dabState().dabCursor = 9;
        s.dabState().hasDab = true;
        s.restart(true);
        QCOMPARE(s.dabState().dabCursor, 0);
        QVERIFY(!s.dabState().hasDab);
        QCOMPARE(s.strokeRandom(), first);
        // The first dab value after a reseed is the generator's first value
        // (the stroke value is not drawn again).
        QCOMPARE(s.nextRandom(), first);
        QCOMPARE(s.nextRandom(), a);

        s.setRandomSeed(42, false);
        QCOMPARE(s.strokeRandom(), 0.0f);
        QCOMPARE(s.nextRandom(), Rand48(42).nextFloat());
        QCOMPARE(s.seed(), 42);
        s.reset();
        QCOMPARE(s.seed(), 42);
        QCOMPARE(s.strokeRandom(), 0.0f);
    }

    // One stroke path: the same record gives the same samples and the same
    // random values, on a fresh sampler or on one reused after other strokes.
    void sameSeedSameSamples() {
        StrokeSampler first;
        QVector<float> randomsA;
        const QByteArray a = drawStroke(first, 1234567, &randomsA);
        QVERIFY(first.count() > 300);

        StrokeSampler second;
        second.reset();
        second.moveTo(-5, -5, 10, 1);
        second.lineTo(300, 300, 90);  // leaves other points in its list
        QVector<float> randomsB;
        const QByteArray b = drawStroke(second, 1234567, &randomsB);
        QCOMPARE(a, b);
        QCOMPARE(randomsA, randomsB);

        QVector<float> randomsC;
        QCOMPARE(drawStroke(first, 1234567, &randomsC), a);
        QCOMPARE(randomsC, randomsA);
    }

    // A 4 KB record whose segments each stay inside their budget once held
    // 33.5 million samples, and placed as one stroke asked for 6.7 GB in one
    // vertex array. The stroke is bounded as a whole and its dabs come in
    // batches of fixed size.
    void strokeFromFuzzingStaysBounded() {
        QFile file(QStringLiteral(ZOV_FUZZ_CORPUS_DIR
                                  "/stroke_record/stroke-234-points-radial8.LineAndBrush"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        LineAndBrush record;
        QVERIFY(record.ParseFromArray(bytes.constData(), bytes.size()));
        const DrawLine& line = record.line();
        QCOMPARE(line.points_size(), 234);

        StrokeSampler sampler;
        sampler.setCanvasBounds(6000, 6000);
        sampler.reset();
        sampler.setRandomSeed(line.randomseed(), record.brush().usetexoffset());
        sampler.moveTo(line.points(0).x(), line.points(0).y(), line.points(0).pressure(), 1);
        for (int i = 1; i < line.points_size(); ++i) {
            sampler.lineTo(line.points(i).x(), line.points(i).y(), line.points(i).pressure());
        }
        // Four segment budgets of 12 (w + h) samples.
        QCOMPARE(sampler.maxStrokeSamples(), 4 * 12 * 12000);
        QCOMPARE(sampler.count(), sampler.maxStrokeSamples());
        QVERIFY(sampler.allocated() <= sampler.maxStrokeSamples());
        // The path still ends where the record does.
        QCOMPARE(sampler.lastX(), line.points(233).x());
        QCOMPARE(sampler.lastY(), line.points(233).y());

        VertexArrayPool pool;
        DabPlacer::Stroke stroke;
        stroke.end = sampler.end();
        stroke.count = sampler.count();
        stroke.spacing = sampler.spacing();
        const DabPlacer::Params params = PaintSurface::dabParams(record.brush());
        const DabPlacer::Mirror mirror = PaintSurface::dabMirror(&line.mirror());
        QCOMPARE(mirror.copies(), 8);
        qint64 copies = 0;
        int batches = 0;
        DabPlacer::Result placed;
        do {
            placed = DabPlacer::place(
                params, mirror, 1, stroke,
                [&sampler](int i) {
                    const SamplePoint* p = sampler.pointAt(i);
                    return DabPlacer::Sample{p->x, p->y, p->pressure};
                },
                [&sampler] { return sampler.nextRandom(); }, &pool);
            QVERIFY(placed.copies > 0 && placed.copies <= DabPlacer::kBatchCopies);
            QCOMPARE(placed.copies % 8, 0);
            copies += placed.copies;
            ++batches;
        } while (placed.more);
        // Spacing 0: a dab on every sample, eight copies each.
        QCOMPARE(copies, qint64(sampler.count()) * 8);
        QVERIFY(batches > 1);
        QVERIFY(pool.positionsCapacity() <= 2 * DabPlacer::kBatchCopies * 18);
        QVERIFY(pool.texCoordsCapacity() <= 2 * DabPlacer::kBatchCopies * 12);
    }

    // Points of a damaged record lying far outside the canvas: the segment is
    // sampled only where it can be seen, in the places the full walk gives.
    void farSegmentsStayBounded() {
        StrokeSampler far;
        far.setCanvasBounds(100, 100);
        far.reset();
        far.moveTo(0, 50, 100, 1);
        far.lineTo(1e9f, 50, 100);
        QCOMPARE(far.count(), 200);  // x = 1 .. 200, the grown canvas's edge
        QCOMPARE(far.pointAt(199)->x, 200.0f);
        QVERIFY(far.allocated() < 1000);
        QVERIFY(far.carried() >= 0.0 && far.carried() < 1.0);
        far.lineTo(50, 50, 100);
        QCOMPARE(far.count(), 200 + 151);
        QCOMPARE(far.pointAt(200)->x, 200.0f);
        QCOMPARE(far.pointAt(far.count() - 1)->x, 50.0f);

        // Just over the limit: the visible samples equal those of the walk.
        StrokeSampler near;
        far.reset();
        near.reset();
        for (StrokeSampler* s : {&far, &near}) {
            s->moveTo(-70000.25f, 20, 0, 1);
            s->lineTo(50, 80, 100);
        }
        QVERIFY(70000.0 > far.maxSegmentSamples() && 70000.0 < near.maxSegmentSamples());
        QVector<SamplePoint> visible;
        for (const SamplePoint& p : samples(near)) {
            if (p.x >= -100) {
                visible.append(p);
            }
        }
        const QVector<SamplePoint> clipped = samples(far);
        QCOMPARE(clipped.size(), visible.size());
        for (int i = 0; i < clipped.size(); ++i) {
            QVERIFY(std::fabs(clipped[i].x - visible[i].x) < 1e-3f);
            QVERIFY(std::fabs(clipped[i].y - visible[i].y) < 1e-3f);
            QVERIFY(std::fabs(clipped[i].pressure - visible[i].pressure) < 1e-3f);
        }
        QVERIFY(std::fabs(far.carried() - near.carried()) < 1e-3);

        // Curves and shapes: bounded, nothing outside the grown canvas.
        far.reset();
        far.moveTo(0, 50, 100, 1);
        far.quadTo(3e9f, 50, 60, 60, 100, 6);
        far.quadTo(-1e12f, 1e12f, 70, 60, 100, 4);
        QVERIFY(far.count() > 0 && far.count() <= 2 * far.maxSegmentSamples());
        for (const SamplePoint& p : samples(far)) {
            QVERIFY(p.x >= -100 && p.x <= 200 && p.y >= -100 && p.y <= 200);
        }
        const int before = far.count();
        far.shapeTo(3, DrawLine_LineType_ELLIPSE, 1, 1e8f, 1e8f);
        far.shapeTo(2, DrawLine_LineType_ELLIPSE, 1, 1e8f, 1e8f);
        QCOMPARE(far.count(), before);

        // Points that are not numbers are skipped.
        far.lineTo(std::nanf(""), 0, 50);
        far.quadTo(0, std::numeric_limits<float>::infinity(), 1, 1, 50, 6);
        far.lineTo(70, 62, std::nanf(""));
        QCOMPARE(far.count(), before + 2);
        QCOMPARE(far.pointAt(before + 1)->pressure, 0.0f);
    }
};

QTEST_GUILESS_MAIN(TestStrokeSampler)
#include "tst_stroke_sampler.moc"
