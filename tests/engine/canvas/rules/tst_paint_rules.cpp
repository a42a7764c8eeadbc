// The decisions of loading and painting that need no GL: frame rates from
// stored animations, rate-type margins, the layer limit, the mouse's stand-in
// pressures, the stabiliser's wait, the 15° snap, the symmetry axis buttons,
// eyedropper colours and bucket seeds.

#include <QtTest>

#include "engine/canvas/rules/paint_rules.h"

using namespace paintrules;

// Runs under QTEST_APPLESS_MAIN, so no QApplication exists and every case calls the free
// paintrules functions directly with table data.
class TestPaintRules : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The rows fix the rule: a positive stored rate wins but is capped at 24 (60 gives 24);
    // otherwise the rate is 1/interval rounded and held to 1..24, so 0.3 gives 3.33 and then 3,
    // while 1e-30 saturates at 24 instead of overflowing. A zero or negative rate with a zero or
    // negative interval yields 0.
    void frameRates_data() {
        QTest::addColumn<int>("rate");
        QTest::addColumn<float>("interval");
        QTest::addColumn<int>("expected");
        QTest::newRow("stored rate kept") << 12 << 0.0f << 12;
        QTest::newRow("stored rate above the settings") << 60 << 0.0f << 24;
        QTest::newRow("interval 0.04 gives 25, held to 24") << 0 << 0.04f << 24;
        QTest::newRow("interval 2.0: 0.5 rounds up") << 0 << 2.0f << 1;
        QTest::newRow("interval 0.3") << 0 << 0.3f << 3;
        QTest::newRow("interval 10 rounds to 0, held to 1") << 0 << 10.0f << 1;
        QTest::newRow("tiny interval") << 0 << 1e-30f << 24;
        QTest::newRow("no animation data") << 0 << 0.0f << 0;
        QTest::newRow("negative rate, no interval") << -3 << -1.0f << 0;
    }
    void frameRates() {
        QFETCH(int, rate);
        QFETCH(float, interval);
        QFETCH(int, expected);
        QCOMPARE(storedFrameRate(rate, interval), expected);
    }

    // The result pair is (horizontal, vertical): the fraction of the canvas trimmed from each side
    // to reach the ratio. For 16:9 on 1600², the height becomes 1600·9/16 = 900, and (1600 −
    // 900)/2/1600 = 0.21875. For 1:1 on 2000×1000, the width becomes 1000, and 1000/2/2000 = 0.25.
    // Types 0, 7 and 42 trim nothing.
    void margins_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<double>("w");
        QTest::addColumn<double>("h");
        QTest::addColumn<float>("horizontal");
        QTest::addColumn<float>("vertical");
        QTest::newRow("3:4 on a square") << 2 << 1000.0 << 1000.0 << 0.125f << 0.0f;
        QTest::newRow("1:1 wide") << 1 << 2000.0 << 1000.0 << 0.25f << 0.0f;
        QTest::newRow("1:1 tall") << 1 << 1000.0 << 2000.0 << 0.0f << 0.25f;
        QTest::newRow("16:9 on a square") << 5 << 1600.0 << 1600.0 << 0.0f << 0.21875f;
        QTest::newRow("9:16 on a square") << 3 << 1600.0 << 1600.0 << 0.21875f << 0.0f;
        QTest::newRow("4:3 on a square") << 4 << 1200.0 << 1200.0 << 0.0f << 0.125f;
        QTest::newRow("2:3 on a square") << 6 << 1200.0 << 1200.0 << (1.0f / 6.0f) << 0.0f;
        QTest::newRow("self-defined") << 7 << 1000.0 << 700.0 << 0.0f << 0.0f;
        QTest::newRow("unknown") << 0 << 1000.0 << 700.0 << 0.0f << 0.0f;
        QTest::newRow("out of range") << 42 << 1000.0 << 700.0 << 0.0f << 0.0f;
    }
    void margins() {
        QFETCH(int, type);
        QFETCH(double, w);
        QFETCH(double, h);
        QFETCH(float, horizontal);
        QFETCH(float, vertical);
        const auto m = rateTypeMargins(type, w, h);
        // The tolerance absorbs float rounding such as 1/6, and on failure the message prints the
        // value actually returned.
        QVERIFY2(qAbs(m.first - horizontal) < 1e-6f, qPrintable(QString::number(m.first)));
        QVERIFY2(qAbs(m.second - vertical) < 1e-6f, qPrintable(QString::number(m.second)));
    }

    // Alone, the limit is a flat 100000. In a room, 80 layers are split by seat count, with the
    // quotient rounded down and never below 1: 80/3 is 26.67, giving 26, and 80/200 is 0, giving
    // 1. Zero or negative seats divide by 1.
    void layerLimits_data() {
        QTest::addColumn<bool>("team");
        QTest::addColumn<int>("seats");
        QTest::addColumn<int>("expected");
        QTest::newRow("alone") << false << 0 << 100000;
        QTest::newRow("room of 4") << true << 4 << 20;
        QTest::newRow("room of 3") << true << 3 << 26;
        QTest::newRow("room of 0 counts as 1") << true << 0 << 80;
        QTest::newRow("negative seats count as 1") << true << -5 << 80;
        QTest::newRow("more seats than layers: at least 1") << true << 200 << 1;
    }
    void layerLimits() {
        QFETCH(bool, team);
        QFETCH(int, seats);
        QFETCH(int, expected);
        QCOMPARE(layerLimit(team, seats), expected);
    }

    // Only a room with a recorded version gates modes: version 3 accepts mode 3 and refuses mode
    // 4, while version 4 accepts mode 4. A version of -1, or not being in a team, lets any mode
    // through.
    void blendModeGate_data() {
        QTest::addColumn<bool>("team");
        QTest::addColumn<int>("version");
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("alone, any mode") << false << 1 << 12 << true;
        QTest::newRow("room 3, linear dodge") << true << 3 << 3 << true;
        QTest::newRow("room 3, darken") << true << 3 << 4 << false;
        QTest::newRow("room 1, multiply") << true << 1 << 1 << true;
        QTest::newRow("room 4, darken") << true << 4 << 4 << true;
        QTest::newRow("room without a record") << true << -1 << 9 << true;
    }
    void blendModeGate() {
        QFETCH(bool, team);
        QFETCH(int, version);
        QFETCH(int, mode);
        QFETCH(bool, allowed);
        QCOMPARE(blendModeAllowed(team, version, mode), allowed);
    }

    // Same gating shape as blend modes: version 3 allows filter type 11 and refuses type 12,
    // version 4 allows 12, and -1 or solo work allows it.
    void filterGate_data() {
        QTest::addColumn<bool>("team");
        QTest::addColumn<int>("version");
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("alone, colour balance") << false << 1 << 12 << true;
        QTest::newRow("room 3, emboss") << true << 3 << 11 << true;
        QTest::newRow("room 3, colour balance") << true << 3 << 12 << false;
        QTest::newRow("room 4, colour balance") << true << 4 << 12 << true;
        QTest::newRow("room without a record") << true << -1 << 12 << true;
    }
    void filterGate() {
        QFETCH(bool, team);
        QFETCH(int, version);
        QFETCH(int, type);
        QFETCH(bool, allowed);
        QCOMPARE(filterAllowed(team, version, type), allowed);
    }

    // A gap of 2.4e-6 counts as equal while 0.01 does not, and the rows include zero on both
    // sides, so the comparison must hold at 0.
    void opacityFuzzyEquality_data() {
        QTest::addColumn<float>("a");
        QTest::addColumn<float>("b");
        QTest::addColumn<bool>("equal");
        QTest::newRow("same") << 0.5f << 0.5f << true;
        QTest::newRow("within a hundred-thousandth") << 0.5f << 0.5000024f << true;
        QTest::newRow("different") << 0.5f << 0.51f << false;
        QTest::newRow("from zero") << 0.0f << 0.01f << false;
        QTest::newRow("zero and zero") << 0.0f << 0.0f << true;
    }
    void opacityFuzzyEquality() {
        QFETCH(float, a);
        QFETCH(float, b);
        QFETCH(bool, equal);
        QCOMPARE(opacityFuzzyEqual(a, b), equal);
    }

    void mousePressures() {
        QCOMPARE(strokePressure(-1, PointKind::Press), 20.0f);
        QCOMPARE(strokePressure(-1, PointKind::FirstMove), 50.0f);
        QCOMPARE(strokePressure(-1, PointKind::LaterMove), 100.0f);
        QCOMPARE(strokePressure(-1, PointKind::Release), 20.0f);
        QCOMPARE(strokePressure(37.5, PointKind::FirstMove), 37.5f);
        QCOMPARE(strokePressure(0, PointKind::Release), 0.0f);
        QCOMPARE(tapPressure(20, -1), 20.0f);  // a mouse tap
        QCOMPARE(tapPressure(0, 0), 100.0f);   // a pen tap without pressure
        QCOMPARE(tapPressure(10, 30), 30.0f);
    }

    // The rows pin the wait at level 3: up to 3 raw points give 0, even counts 4, 6 and 8 give
    // levels 1, 2 and 3, and the odd count 7 still gives 0. Level 0 disables smoothing whatever
    // the count.
    void stabiliserWaits_data() {
        QTest::addColumn<int>("level");
        QTest::addColumn<int>("raw");
        QTest::addColumn<int>("expected");
        QTest::newRow("off") << 0 << 10 << 0;
        QTest::newRow("level 3, 2 points") << 3 << 2 << 0;
        QTest::newRow("level 3, 3 points") << 3 << 3 << 0;
        QTest::newRow("level 3, 4 points: level 1") << 3 << 4 << 1;
        QTest::newRow("level 3, 6 points: level 2") << 3 << 6 << 2;
        QTest::newRow("level 3, 7 points still waits") << 3 << 7 << 0;
        QTest::newRow("level 3, 8 points") << 3 << 8 << 3;
    }
    void stabiliserWaits() {
        QFETCH(int, level);
        QFETCH(int, raw);
        QFETCH(int, expected);
        QCOMPARE(stabilizerLevelFor(level, raw), expected);
    }

    // The angle adds to the carried remainder, and the view turns only when the total crosses a
    // multiple of 15° from the current rotation; the rest carries over. From 0, 10+7 = 17 turns 15
    // and keeps 2. From an off-grid 10°, +6 reaches 16 and so turns 5 to land on 15, keeping 1. +4
    // reaches 14, stays below 15, and turns nothing.
    void snap_data() {
        QTest::addColumn<float>("accumulated");
        QTest::addColumn<float>("angle");
        QTest::addColumn<float>("rotation");
        QTest::addColumn<float>("rotateBy");
        QTest::addColumn<float>("rest");
        QTest::newRow("small turn on a multiple waits") << 0.0f << 10.0f << 0.0f << 0.0f << 10.0f;
        QTest::newRow("accumulates past 15") << 10.0f << 7.0f << 0.0f << 15.0f << 2.0f;
        QTest::newRow("backwards past -15") << -10.0f << -7.0f << 30.0f << -15.0f << -2.0f;
        QTest::newRow("a big turn jumps whole steps") << 0.0f << 47.0f << 0.0f << 45.0f << 2.0f;
        QTest::newRow("off the grid snaps to the next multiple")
            << 0.0f << 6.0f << 10.0f << 5.0f << 1.0f;
        QTest::newRow("off the grid, backwards") << 0.0f << -12.0f << 10.0f << -10.0f << -2.0f;
        QTest::newRow("off the grid, inside the span") << 0.0f << 4.0f << 10.0f << 0.0f << 4.0f;
    }
    void snap() {
        QFETCH(float, accumulated);
        QFETCH(float, angle);
        QFETCH(float, rotation);
        QFETCH(float, rotateBy);
        QFETCH(float, rest);
        // Returns both the turn to apply now and the remainder to pass back in on the next call;
        // both are checked to 1e-4.
        const SnapStep step = snapRotation(accumulated, angle, rotation);
        QVERIFY2(qAbs(step.rotateBy - rotateBy) < 1e-4f,
                 qPrintable(QString::number(step.rotateBy)));
        QVERIFY2(qAbs(step.accumulated - rest) < 1e-4f,
                 qPrintable(QString::number(step.accumulated)));
    }

    // Type 1 is horizontal, 2 vertical, 3 both and 4 radial. Horizontal and vertical combine into
    // 3 and split back when one is switched off. Radial replaces either axis and is replaced by
    // them. Switching off vertical while only horizontal is set still gives 0.
    void mirrorAxes_data() {
        QTest::addColumn<int>("current");
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("on");
        QTest::addColumn<int>("expected");
        QTest::newRow("horizontal on") << 0 << 1 << true << 1;
        QTest::newRow("then vertical on: both") << 1 << 2 << true << 3;
        QTest::newRow("vertical on, then horizontal") << 2 << 1 << true << 3;
        QTest::newRow("both, horizontal off") << 3 << 1 << false << 2;
        QTest::newRow("both, vertical off") << 3 << 2 << false << 1;
        QTest::newRow("vertical alone off") << 2 << 2 << false << 0;
        QTest::newRow("radial on") << 1 << 4 << true << 4;
        QTest::newRow("radial, horizontal on replaces it") << 4 << 1 << true << 1;
        QTest::newRow("type 1, vertical off turns symmetry off") << 1 << 2 << false << 0;
        QTest::newRow("radial off") << 4 << 4 << false << 0;
    }
    void mirrorAxes() {
        QFETCH(int, current);
        QFETCH(int, type);
        QFETCH(bool, on);
        QFETCH(int, expected);
        QCOMPARE(mirrorTypeAfter(current, type, on), expected);
    }

    // Pixels arrive premultiplied and are divided by alpha, with the result always opaque:
    // 64·255/128 = 127.5 becomes 0x7F and 32·255/128 = 63.75 becomes 0x3F. Zero alpha with a
    // colour returns the raw channels; an all-zero pixel returns the current colour unchanged.
    void pickedColours_data() {
        QTest::addColumn<QList<int>>("pixel");
        QTest::addColumn<uint>("expected");
        // Must match the last argument passed in pickedColours, since the transparent row expects
        // exactly that colour back.
        const uint current = 0xFF123456u;
        QTest::newRow("opaque red") << QList<int>{255, 0, 0, 255} << 0xFFFF0000u;
        QTest::newRow("premultiplied half") << QList<int>{64, 32, 0, 128} << 0xFF7F3F00u;
        QTest::newRow("colour without alpha: raw and opaque")
            << QList<int>{10, 20, 30, 0} << 0xFF0A141Eu;
        QTest::newRow("transparent keeps the colour") << QList<int>{0, 0, 0, 0} << current;
    }
    void pickedColours() {
        QFETCH(QList<int>, pixel);
        QFETCH(uint, expected);
        QCOMPARE(uint(pickedColor(pixel[0], pixel[1], pixel[2], pixel[3], 0xFF123456u)), expected);
    }

    // Valid x runs over 0..100 and y over 0..50 inclusive, and edges clamp to the last pixel.
    // seedX is x rounded down and seedY is 50 − y rounded down: y 10.5 gives 39.5, then 39; y 0
    // gives 50, which is clamped to 49. Anything beyond the edges, or NaN, is refused.
    void bucketSeeds_data() {
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("y");
        QTest::addColumn<bool>("taken");
        QTest::addColumn<int>("seedX");
        QTest::addColumn<int>("seedY");
        // A 100 x 50 canvas; seeds count rows from the bottom.
        QTest::newRow("inside") << 10.5 << 10.5 << true << 10 << 39;
        QTest::newRow("top-left pixel") << 0.0 << 0.5 << true << 0 << 49;
        QTest::newRow("bottom edge (y = height)") << 5.0 << 50.0 << true << 5 << 0;
        QTest::newRow("last column") << 99.9 << 25.0 << true << 99 << 25;
        QTest::newRow("right edge (x = width): the edge pixel")
            << 100.0 << 25.0 << true << 99 << 25;
        QTest::newRow("top edge (y = 0): the edge pixel") << 5.0 << 0.0 << true << 5 << 49;
        QTest::newRow("top right corner") << 100.0 << 0.0 << true << 99 << 49;
        QTest::newRow("right of the canvas") << 100.5 << 25.0 << false << 0 << 0;
        QTest::newRow("above the canvas") << 5.0 << -0.5 << false << 0 << 0;
        QTest::newRow("left of the canvas") << -0.5 << 25.0 << false << 0 << 0;
        QTest::newRow("below the canvas") << 5.0 << 50.5 << false << 0 << 0;
        QTest::newRow("not a number") << qQNaN() << 25.0 << false << 0 << 0;
    }
    void bucketSeeds() {
        QFETCH(double, x);
        QFETCH(double, y);
        QFETCH(bool, taken);
        QFETCH(int, seedX);
        QFETCH(int, seedY);
        // The outputs are compared only when the seed is taken, so their contents after a refusal
        // are not part of the contract.
        int sx = 0, sy = 0;
        QCOMPARE(bucketSeed(x, y, 100, 50, &sx, &sy), taken);
        if (taken) {
            QCOMPARE(sx, seedX);
            QCOMPARE(sy, seedY);
        }
    }
};

// QTEST_APPLESS_MAIN suffices because nothing here needs a Qt application object; the moc include
// supplies the Q_OBJECT code for a class declared in a .cpp.
QTEST_APPLESS_MAIN(TestPaintRules)
#include "tst_paint_rules.moc"
