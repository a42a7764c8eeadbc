// The transform tool's decisions that need no GL: the scale-down of a placed
// picture, the fit of its texture, the entry area of a placement and the
// edit state a tool change asks about.

#include <QtTest>
#include <limits>

#include "engine/canvas/rules/transform_rules.h"

using namespace transformrules;

// Each case feeds plain sizes and flags to the transformrules functions and compares against
// tabled results.
class TestTransformRules : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The scale is the smallest of the pixel budget, the width ratio, the height ratio and 1. The
    // 5000² and 3000² rows both fit a budget of 2500² pixels: √(6.25e6/25e6) = 0.5. The placed
    // size keeps at least one pixel per side, and a scale within float precision of 1 leaves the
    // picture whole.
    void placedSizes_data() {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QSize>("canvas");
        QTest::addColumn<double>("scale");
        QTest::addColumn<QSize>("placed");
        QTest::newRow("5000² on 2000×1000: min(0.5, 0.4, 0.2, 1)")
            << QSize(5000, 5000) << QSize(2000, 1000) << 0.2 << QSize(1000, 1000);
        QTest::newRow("100² on 2000×1000 is not scaled")
            << QSize(100, 100) << QSize(2000, 1000) << 1.0 << QSize(100, 100);
        QTest::newRow("pixel budget: 3000² on 4000² to 2500²")
            << QSize(3000, 3000) << QSize(4000, 4000) << 2500.0 / 3000.0 << QSize(2500, 2500);
        QTest::newRow("canvas width: 300×100 on 150×1000")
            << QSize(300, 100) << QSize(150, 1000) << 0.5 << QSize(150, 50);
        QTest::newRow("thin picture keeps one pixel")
            << QSize(100000, 1) << QSize(100, 100) << 0.001 << QSize(100, 1);
        QTest::newRow("scale within float precision of 1 is 1")
            << QSize(1000001, 1) << QSize(1000000, 10) << 1000000.0 / 1000001.0
            << QSize(1000001, 1);
    }
    void placedSizes() {
        QFETCH(QSize, picture);
        QFETCH(QSize, canvas);
        QFETCH(double, scale);
        QFETCH(QSize, placed);
        // placementScale and placedSize are checked together, so the rounded QSize must agree with
        // the double scale.
        QVERIFY(qAbs(placementScale(picture.width(), picture.height(), canvas.width(),
                                    canvas.height()) -
                     scale) < 1e-9);
        QCOMPARE(placedSize(picture.width(), picture.height(), canvas.width(), canvas.height()),
                 placed);
    }

    // The fit is the smaller of canvas/texture per axis, so 100² on 2000×1000 gives min(20, 10) =
    // 10. Kind 1 (text) is never enlarged: it returns 1 and reports no fit, but it is still shrunk
    // and fitted when too large.
    void fitScales_data() {
        QTest::addColumn<QSize>("texture");
        QTest::addColumn<QSize>("canvas");
        QTest::addColumn<int>("kind");
        QTest::addColumn<float>("scale");
        QTest::addColumn<bool>("fitted");
        QTest::newRow("picture 100² covers the canvas height")
            << QSize(100, 100) << QSize(2000, 1000) << 0 << 10.0f << true;
        QTest::newRow("text 100² is not enlarged")
            << QSize(100, 100) << QSize(2000, 1000) << 1 << 1.0f << false;
        QTest::newRow("wide picture fits the width")
            << QSize(4000, 1000) << QSize(2000, 1000) << 0 << 0.5f << true;
        QTest::newRow("wide text is shrunk and fitted")
            << QSize(4000, 1000) << QSize(2000, 1000) << 1 << 0.5f << true;
        QTest::newRow("same aspect fits the width")
            << QSize(1000, 500) << QSize(2000, 1000) << 0 << 2.0f << true;
    }
    void fitScales() {
        QFETCH(QSize, texture);
        QFETCH(QSize, canvas);
        QFETCH(int, kind);
        QFETCH(float, scale);
        QFETCH(bool, fitted);
        // Preset to the opposite of the expectation, so the check proves fitScale writes the flag
        // rather than leaving it.
        bool fit = !fitted;
        QCOMPARE(fitScale(texture.width(), texture.height(), canvas.width(), canvas.height(), kind,
                          &fit),
                 scale);
        QCOMPARE(fit, fitted);
    }

    // Only kinds 0 and 1 entering an existing layer, not as a new one, and with an opacity that is
    // not exactly 1 cover the whole canvas. Because NaN fails the equality with 1, it also counts
    // as partial opacity.
    void entryArea_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("asNewLayer");
        QTest::addColumn<bool>("hasLayer");
        QTest::addColumn<float>("opacity");
        QTest::addColumn<bool>("whole");
        QTest::newRow("picture into a half-opaque layer") << 0 << false << true << 0.5f << true;
        QTest::newRow("text into a half-opaque layer") << 1 << false << true << 0.5f << true;
        QTest::newRow("picture into an opaque layer") << 0 << false << true << 1.0f << false;
        QTest::newRow("NaN opacity counts as not 1")
            << 0 << false << true << std::numeric_limits<float>::quiet_NaN() << true;
        QTest::newRow("as a new layer") << 0 << true << true << 0.5f << false;
        QTest::newRow("no layer") << 0 << false << false << 0.5f << false;
        QTest::newRow("layer transform") << 2 << false << true << 0.5f << false;
        QTest::newRow("selection transform") << 3 << false << true << 0.5f << false;
    }
    void entryArea() {
        QFETCH(int, kind);
        QFETCH(bool, asNewLayer);
        QFETCH(bool, hasLayer);
        QFETCH(float, opacity);
        QFETCH(bool, whole);
        QCOMPARE(entryCoversCanvas(kind, asNewLayer, hasLayer, opacity), whole);
    }

    // A selection overrides the operation: it gives 1 before any stroke and 2 after. Without one,
    // operation 5 gives 3 while 0 and 1 give 0.
    void editStates_data() {
        QTest::addColumn<bool>("selection");
        QTest::addColumn<int>("operation");
        QTest::addColumn<bool>("noStroke");
        QTest::addColumn<int>("expected");
        QTest::newRow("idle") << false << 0 << true << 0;
        QTest::newRow("stroke") << false << 1 << false << 0;
        QTest::newRow("transform") << false << 5 << true << 3;
        QTest::newRow("selection, no stroke yet") << true << 0 << true << 1;
        QTest::newRow("selection with strokes") << true << 0 << false << 2;
        QTest::newRow("selection wins over the state") << true << 5 << false << 2;
    }
    void editStates() {
        QFETCH(bool, selection);
        QFETCH(int, operation);
        QFETCH(bool, noStroke);
        QFETCH(int, expected);
        QCOMPARE(editState(selection, operation, noStroke), expected);
    }
};

// QTEST_GUILESS_MAIN provides a QCoreApplication without a GUI.
QTEST_GUILESS_MAIN(TestTransformRules)
#include "tst_transform_rules.moc"
