/*
 * Checks StrokeSmoother's filtering against hand-derived numbers. The static filterWindow and
 * fitPolynomial are probed with impulses, polynomials and short sequences. smooth is run on small
 * fake lines built by makeLine and wiggly. smooth takes a recorded line and its raw copy, and
 * returns the index it reports as smoothed, or -1 when it refuses. The tests compare against the
 * untouched raw copy to prove which points changed. Every point carries pressure 50, which is
 * checked afterwards so any write beyond x and y would show.
 */
#include <QtTest>
#include <cmath>
#include <limits>

#include "engine/render/stroke_smoother.h"

namespace {

// Stands in for the stroke record: the smoother uses only these calls.
struct Point {
    // pressure_ is never reached through the accessors below; tests read it directly to show
    // smoothing leaves it at 50.
    float x_ = 0, y_ = 0, pressure_ = 0;
    float x() const { return x_; }
    float y() const { return y_; }
    void set_x(float v) { x_ = v; }
    void set_y(float v) { y_ = v; }
};

struct Line {
    std::vector<Point> pts;
    int points_size() const { return int(pts.size()); }
    // Uses at(), so an index outside the line throws instead of reading past the vector.
    const Point& points(int i) const { return pts.at(size_t(i)); }
    Point* mutable_points(int i) { return &pts.at(size_t(i)); }
};

// Every point gets pressure 50, the value the tests later expect to be unchanged.
Line makeLine(const QVector<QPointF>& xy) {
    Line l;
    for (const QPointF& p : xy) {
        l.pts.push_back({float(p.x()), float(p.y()), 50.0f});
    }
    return l;
}

QVector<QPointF> wiggly(int n) {
    QVector<QPointF> out;
    for (int i = 0; i < n; ++i) {
        // x rises by 3 per step plus a jitter of 0, 1.7 or 3.4 from i % 3, and y cycles through
        // five heights, e.g. i = 1 gives (4.7, 14.6); this makes the path jagged enough that
        // smoothing moves points.
        out.append(QPointF(i * 3.0 + (i % 3) * 1.7, 10.0 + ((i * 7) % 5) * 2.3));
    }
    return out;
}

}  // namespace

class TestStrokeSmoother : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The centre weights of the classic Savitzky-Golay tables.
    void centreWeights_data() {
        QTest::addColumn<int>("h");
        QTest::addColumn<int>("degree");
        QTest::addColumn<QVector<double>>("weights");
        QTest::newRow("level 1") << 1 << 1 << QVector<double>{1 / 3.0, 1 / 3.0, 1 / 3.0};
        QTest::newRow("level 2") << 2 << 2
                                 << QVector<double>{-3 / 35.0, 12 / 35.0, 17 / 35.0, 12 / 35.0,
                                                    -3 / 35.0};
        QTest::newRow("level 3") << 3 << 3
                                 << QVector<double>{-2 / 21.0, 3 / 21.0, 6 / 21.0, 7 / 21.0,
                                                    6 / 21.0,  3 / 21.0, -2 / 21.0};
        QTest::newRow("moving average") << 2 << 0 << QVector<double>(5, 0.2);
    }
    void centreWeights() {
        QFETCH(int, h);
        QFETCH(int, degree);
        QFETCH(QVector<double>, weights);
        // A unit impulse at position i makes the filtered centre r[h] equal the i-th weight, since
        // the sequence is exactly one window of 2h+1 long and the output is linear in the input.
        for (int i = 0; i < weights.size(); ++i) {
            std::vector<double> unit(size_t(weights.size()), 0.0);
            unit[size_t(i)] = 1.0;
            const std::vector<double> r = StrokeSmoother::filterWindow(unit, h, degree);
            QVERIFY2(std::fabs(r[size_t(h)] - weights[i]) < 1e-12, qPrintable(QString::number(i)));
        }
    }

    void filterWindowEdges() {
        // Too short, or nothing to do: zeros.
        QCOMPARE(StrokeSmoother::filterWindow({1, 2, 3, 4}, 2, 2), std::vector<double>(4, 0.0));
        QCOMPARE(StrokeSmoother::filterWindow({1, 2, 3}, 0, 2), std::vector<double>(3, 0.0));
        // A longer sequence: the ends take the fits of the first and last
        // windows, the middle the centre weights.
        const std::vector<double> v{0, 1, 4, 9, 16, 25, 36};
        const std::vector<double> r = StrokeSmoother::filterWindow(v, 1, 1);
        // The centre r[3] uses the window 4, 9, 16 with level-1 weights of a third each: 29/3.
        QVERIFY(std::fabs(r[3] - (4 + 9 + 16) / 3.0) < 1e-12);
        const std::vector<double> head = StrokeSmoother::fitPolynomial({0, 1, 4}, 1);
        QVERIFY(std::fabs(r[0] - head[0]) < 1e-12);
        // The tail fit runs on the last window reversed, so its first value belongs to the final
        // point r[6].
        const std::vector<double> tail = StrokeSmoother::fitPolynomial({36, 25, 16}, 1);
        QVERIFY(std::fabs(r[6] - tail[0]) < 1e-12);
        // Degree 0 ends average towards the end.
        const std::vector<double> avg = StrokeSmoother::filterWindow(v, 2, 0);
        // Index 0 is v[0] alone, index 1 the mean of v[0] and v[1] (0.5), index 5 the mean of v[5]
        // and v[6] (30.5).
        QCOMPARE(avg[0], 0.0);
        QCOMPARE(avg[1], 0.5);
        QCOMPARE(avg[5], 30.5);
    }

    void fitPolynomialIsExactOnPolynomials() {
        // Level 12 fits degree 10 over 25 points: a degree-10 polynomial
        // comes back as it is, as far as the normal equations allow.
        std::vector<double> v;
        for (int i = 0; i < 25; ++i) {
            // t runs from -1 to 1 in 25 steps, so every power up to t^10 stays between -1 and 1.
            const double t = (i - 12) / 12.0;
            v.push_back(50 + 30 * t - 20 * std::pow(t, 4) + 9 * std::pow(t, 10));
        }
        const std::vector<double> fit = StrokeSmoother::fitPolynomial(v, 10);
        for (size_t i = 0; i < v.size(); ++i) {
            QVERIFY2(std::fabs(fit[i] - v[i]) < 1e-6, qPrintable(QString::number(fit[i] - v[i])));
        }
        // More coefficients than points: every such polynomial goes through them.
        QCOMPARE(StrokeSmoother::fitPolynomial({3, 1}, 4), (std::vector<double>{3, 1}));
    }

    void pointCounts_data() {
        QTest::addColumn<int>("level");
        QTest::addColumn<int>("points");
        QTest::addColumn<int>("answer");
        // answer is the index smooth reports: -1 when off or with no more than 2*level points,
        // otherwise points - level - 1, e.g. 12 - 3 - 1 = 8.
        QTest::newRow("off") << 0 << 9 << -1;
        QTest::newRow("2 level points") << 2 << 4 << -1;
        QTest::newRow("2 level + 1 points") << 2 << 5 << 2;
        QTest::newRow("level 3, 12 points") << 3 << 12 << 8;
        QTest::newRow("level 12, 25 points") << 12 << 25 << 12;
    }
    void pointCounts() {
        QFETCH(int, level);
        QFETCH(int, points);
        QFETCH(int, answer);
        const Line raw = makeLine(wiggly(points));
        Line line = raw;
        // Non-final smoothing rewrites at most the reported point: every other x must equal the
        // raw copy, and pressure must stay 50 everywhere.
        QCOMPARE(StrokeSmoother::smooth(false, level, &line, &raw), answer);
        for (int i = 0; i < points; ++i) {
            if (i != answer) {
                QCOMPARE(line.pts[size_t(i)].x_, raw.pts[size_t(i)].x_);
            }
            QCOMPARE(line.pts[size_t(i)].pressure_, 50.0f);
        }
        // A recorded line shorter than the raw one is left alone.
        Line shortLine = raw;
        shortLine.pts.pop_back();
        // Dropping one point makes the recorded line shorter than raw, which smooth refuses with
        // -1 at any level.
        QCOMPARE(StrokeSmoother::smooth(false, level, &shortLine, &raw), -1);
    }

    // Levels from damaged settings: 2 * level once overflowed, passed the
    // point-count check and ended the program.
    void outOfRangeLevelsAreRefused_data() {
        QTest::addColumn<int>("level");
        QTest::newRow("above the limit") << StrokeSmoother::kMaxLevel + 1;
        QTest::newRow("2^30") << (1 << 30);
        QTest::newRow("int max") << std::numeric_limits<int>::max();
        QTest::newRow("int min") << std::numeric_limits<int>::min();
    }
    void outOfRangeLevelsAreRefused() {
        QFETCH(int, level);
        // 2*kMaxLevel+3 points is enough for the highest level, so a refusal here comes from the
        // level itself, not a short line.
        const Line raw = makeLine(wiggly(2 * StrokeSmoother::kMaxLevel + 3));
        Line line = raw;
        QCOMPARE(StrokeSmoother::smooth(true, level, &line, &raw), -1);
        for (size_t i = 0; i < raw.pts.size(); ++i) {
            QCOMPARE(line.pts[i].x_, raw.pts[i].x_);
        }
        const std::vector<double> v{1, 2, 4, 8, 16};
        QCOMPARE(StrokeSmoother::filterWindow(v, level, 3), std::vector<double>(v.size(), 0.0));
        // As a degree: more coefficients than points give the points back.
        const std::vector<double> asDegree = level < 0 ? std::vector<double>(5, 0.0) : v;
        QCOMPARE(StrokeSmoother::filterWindow(v, 2, level), asDegree);
        QCOMPARE(StrokeSmoother::fitPolynomial(v, level), asDegree);
        // The highest level still smooths.
        QCOMPARE(StrokeSmoother::smooth(true, StrokeSmoother::kMaxLevel, &line, &raw),
                 int(raw.pts.size()) - StrokeSmoother::kMaxLevel - 1);
    }

    void levelOneIsThreePointMean() {
        const Line raw = makeLine({{0, 0}, {3, 6}, {9, 3}, {12, 12}});
        Line line = raw;
        // Four points at level 1 report 4 - 1 - 1 = 2. Point 1 becomes ((0+3+9)/3, (0+6+3)/3) =
        // (4, 3) and point 2 becomes ((3+9+12)/3, (6+3+12)/3) = (8, 7), while the end point keeps
        // x 12.
        QCOMPARE(StrokeSmoother::smooth(false, 1, &line, &raw), 2);
        // At four points the second point is smoothed too.
        QCOMPARE(line.pts[1].x_, 4.0f);
        QCOMPARE(line.pts[1].y_, 3.0f);
        QCOMPARE(line.pts[2].x_, 8.0f);
        QCOMPARE(line.pts[2].y_, 7.0f);
        QCOMPARE(line.pts[3].x_, 12.0f);
    }

    void straightLinesStay() {
        for (int level = 1; level <= 12; ++level) {
            QVector<QPointF> xy;
            // 2*level+3 points gives each level two points beyond its smallest window.
            for (int i = 0; i < 2 * level + 3; ++i) {
                xy.append(QPointF(100 + 4.5 * i, 300 - 2.25 * i));
            }
            const Line raw = makeLine(xy);
            Line line = raw;
            const int c = StrokeSmoother::smooth(true, level, &line, &raw);
            // A least-squares fit of degree one or more reproduces a straight line, so every point
            // must stay within float rounding of the raw one.
            QCOMPARE(c, xy.size() - level - 1);
            for (int i = 0; i < xy.size(); ++i) {
                QVERIFY2(std::fabs(line.pts[size_t(i)].x_ - raw.pts[size_t(i)].x_) < 1e-3f &&
                             std::fabs(line.pts[size_t(i)].y_ - raw.pts[size_t(i)].y_) < 1e-3f,
                         qPrintable(QString("level %1 point %2").arg(level).arg(i)));
            }
        }
    }

    void finalSmoothsTheTail() {
        const QVector<QPointF> xy = wiggly(7);
        const Line raw = makeLine(xy);
        Line line = raw;
        // Seven points at level 2 report 7 - 2 - 1 = 4; the final pass also rewrites points 5 and
        // 6 from the last window.
        QCOMPARE(StrokeSmoother::smooth(true, 2, &line, &raw), 4);
        std::vector<double> wx, wy;
        for (int i = 2; i <= 6; ++i) {
            // Cast to float first, so the expected fit uses exactly the coordinates the line
            // stores.
            wx.push_back(float(xy[i].x()));
            wy.push_back(float(xy[i].y()));
        }
        const std::vector<double> fx = StrokeSmoother::fitPolynomial(wx, 2);
        const std::vector<double> fy = StrokeSmoother::fitPolynomial(wy, 2);
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(line.pts[size_t(i)].x_, raw.pts[size_t(i)].x_);
        }
        for (int i = 4; i <= 6; ++i) {
            // The last window starts at point 2, so point i matches fit index i - 2.
            QVERIFY(std::fabs(line.pts[size_t(i)].x_ - fx[size_t(i - 2)]) < 1e-4);
            QVERIFY(std::fabs(line.pts[size_t(i)].y_ - fy[size_t(i - 2)]) < 1e-4);
            // wiggly makes the tail uneven, so at least one coordinate really moves.
            QVERIFY(line.pts[size_t(i)].x_ != raw.pts[size_t(i)].x_ ||
                    line.pts[size_t(i)].y_ != raw.pts[size_t(i)].y_);
            QCOMPARE(line.pts[size_t(i)].pressure_, 50.0f);
        }
    }
};

QTEST_GUILESS_MAIN(TestStrokeSmoother)
#include "tst_stroke_smoother.moc"
