// The canvas's decisions that need no GL: zoom levels and steps, the drag
// zoom and the absolute zoom's range, pulling a lost canvas back, the scroll
// values, clamping, the scissor box, the team-room union, the redraw
// throttle, context nesting, section rectangles, stopping a worker thread
// and the replay canvas's save of the brush registry.

#include <QtTest>

#include "engine/canvas/members/member_paint_state.h"
#include "engine/canvas/rules/frame_rules.h"
#include "engine/canvas/view/view_steps.h"
#include "engine/canvas/widget/gl_nesting.h"
#include "engine/canvas/widget/redraw_throttle.h"
#include "engine/render/brush_image_paths.h"
#include "engine/render/brush_registry.h"
#include "engine/render/int_rect_printer.h"

class TestCanvasRules : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each neighbouring pair is checked, so the 33 levels rise strictly from the smallest to 32
    // and no two levels are equal.
    void zoomLevelTable() {
        const std::vector<float> levels = viewsteps::zoomLevels();
        QCOMPARE(int(levels.size()), 33);
        QCOMPARE(levels.front(), 0.0088924f);
        QCOMPARE(levels.back(), 32.0f);
        for (size_t i = 1; i < levels.size(); ++i) {
            QVERIFY(levels[i] > levels[i - 1]);
        }
    }

    // Stepping from 1 lands on the neighbouring level on either side. At the ends the zoom comes
    // back unchanged: stepping in at 32, and stepping out from 0.005, which lies below the first
    // level. No row expects a value beyond the table.
    void levelStep_data() {
        QTest::addColumn<float>("zoom");
        QTest::addColumn<bool>("zoomIn");
        QTest::addColumn<float>("expected");
        QTest::newRow("in from 1") << 1.0f << true << 1.299997f;
        QTest::newRow("out from 1") << 1.0f << false << 0.769229f;
        QTest::newRow("in at 32 stays") << 32.0f << true << 32.0f;
        QTest::newRow("out below first stays") << 0.005f << false << 0.005f;
    }
    void levelStep() {
        QFETCH(float, zoom);
        QFETCH(bool, zoomIn);
        QFETCH(float, expected);
        const float got = viewsteps::levelStep(viewsteps::zoomLevels(), zoom, zoomIn);
        // Six decimals, as the level table accumulates them in single
        // precision (the level near 1 is 0.999998, so 1 steps past it).
        QCOMPARE(QString::number(got, 'f', 6), QString::number(expected, 'f', 6));
    }

    // Amounts of a million in either direction must stop at the range ends, 32 and 0.01. The small
    // row expects 1 + 11^1.3 × 0.01, which is about 1 + 22.58 × 0.01 ≈ 1.226.
    void dragZoom_data() {
        QTest::addColumn<double>("zoom");
        QTest::addColumn<double>("amount");
        QTest::addColumn<double>("expected");
        QTest::newRow("huge in stops at 32") << 1.0 << 1e6 << 32.0;
        QTest::newRow("huge out stops at 0.01") << 1.0 << -1e6 << 0.01;
        QTest::newRow("small step") << 1.0 << 0.01 << 1.0 + std::pow(11.0, 1.3) * 0.01;
    }
    void dragZoom() {
        QFETCH(double, zoom);
        QFETCH(double, amount);
        QFETCH(double, expected);
        // A tolerance stands in for QCOMPARE because the expected value is itself computed through
        // pow.
        QVERIFY(std::fabs(viewsteps::dragZoomTarget(zoom, amount) - expected) < 1e-9);
    }

    // Zero and negative zooms clamp to the lower bound 0.01, and anything above 32 clamps to 32.
    // NaN must also come out as 0.01, so a comparison-based clamp cannot let it pass through.
    void absoluteZoomRange_data() {
        QTest::addColumn<float>("zoom");
        QTest::addColumn<float>("expected");
        QTest::newRow("zero") << 0.0f << 0.01f;
        QTest::newRow("negative") << -3.0f << 0.01f;
        QTest::newRow("inside") << 2.5f << 2.5f;
        QTest::newRow("above") << 100.0f << 32.0f;
        QTest::newRow("nan") << std::numeric_limits<float>::quiet_NaN() << 0.01f;
    }
    void absoluteZoomRange() {
        QFETCH(float, zoom);
        QFETCH(float, expected);
        QCOMPARE(viewsteps::clampAbsoluteZoom(zoom), expected);
    }

    // In each row the delta moves the box's nearest edge exactly onto the widget's edge. The left
    // box's right edge is at -30, so +30 brings it to 0. The right box's left edge is at 250, so
    // -50 brings it to 200. The box above has its bottom at -30, and the box below has its top at
    // 130. A box still overlapping by one pixel, with its right edge at 1, is left where it is.
    void pullBack_data() {
        QTest::addColumn<QRectF>("box");
        QTest::addColumn<QPointF>("delta");
        // A 200 x 100 widget.
        QTest::newRow("30 px left of the widget") << QRectF(-130, 10, 100, 50) << QPointF(30, 0);
        QTest::newRow("right of it") << QRectF(250, 10, 100, 50) << QPointF(-50, 0);
        QTest::newRow("above it") << QRectF(10, -80, 100, 50) << QPointF(0, 30);
        QTest::newRow("below it") << QRectF(10, 130, 100, 50) << QPointF(0, -30);
        QTest::newRow("overlapping by one pixel") << QRectF(-99, 10, 100, 50) << QPointF(0, 0);
    }
    void pullBack() {
        QFETCH(QRectF, box);
        QFETCH(QPointF, delta);
        QCOMPARE(viewsteps::pullBackDelta(box, 200, 100), delta);
    }

    // Horizontal values use the widget width 200 and vertical values the height 100. Fractions are
    // cut off, not rounded: 220.5 gives 220 and 89.3 gives 89. Scale and angle are expected back
    // exactly as given.
    void scrollValues() {
        const CanvasViewState s = viewsteps::stateFromBox(
            QRectF(QPointF(-20.5, 10.7), QPointF(300.2, 400.9)), 200, 100, 1.5f, 30.0f);
        QCOMPARE(s.steph, 200);
        QCOMPARE(s.rangeh, 520);  // trunc(300.2 + 200 + 20.5)
        QCOMPARE(s.valueh, 220);  // trunc(200 + 20.5)
        QCOMPARE(s.stepv, 100);
        QCOMPARE(s.rangev, 490);  // trunc(400.9 + 100 - 10.7)
        QCOMPARE(s.valuev, 89);   // trunc(100 - 10.7)
        QCOMPARE(s.scale, 1.5f);
        QCOMPARE(s.angle, 30.0f);
    }

    // On a 10 × 10 canvas, a rectangle that spills over is cut to the canvas. A rectangle lying
    // wholly right of or below the canvas keeps its left and top but collapses to zero width or
    // height. Its right becomes 15 = left, and its bottom becomes 12 = top, instead of the
    // rectangle being moved inside.
    void clampToCanvas_data() {
        QTest::addColumn<IntRect>("rect");
        QTest::addColumn<IntRect>("expected");
        QTest::newRow("spills over every side") << IntRect(-5, -5, 20, 20) << IntRect(0, 0, 10, 10);
        QTest::newRow("right of the canvas becomes empty")
            << IntRect(15, 2, 20, 4) << IntRect(15, 2, 15, 4);
        QTest::newRow("below the canvas") << IntRect(2, 12, 4, 30) << IntRect(2, 12, 4, 12);
        QTest::newRow("inside") << IntRect(1, 2, 3, 4) << IntRect(1, 2, 3, 4);
    }
    void clampToCanvas() {
        QFETCH(IntRect, rect);
        QFETCH(IntRect, expected);
        QCOMPARE(framerules::clampToCanvas(rect, 10, 10), expected);
        // Every data row's input is itself ordered, so an empty result can only come from the
        // clamp.
        QVERIFY(rect.left <= rect.right && rect.top <= rect.bottom);
    }

    // The expected boxes match this order of steps. First the fractions of the corners' bounds are
    // cut off, then the result is scaled by the ratio, then it is widened by 5 pixels per side.
    // The y value is measured from the bottom of the 600-pixel viewport. At ratio 2, x 10.7..50.9
    // becomes 10..50, then 20..100, then 15..105, which is width 90. Likewise y becomes 35..125,
    // so y = 600 - 125. At ratio 1 the repair (0, 0, 20, 30) is united first, giving x -5..55 and
    // y -5..65.
    void scissorBox_data() {
        QTest::addColumn<IntRect>("repair");
        QTest::addColumn<float>("ratio");
        QTest::addColumn<QRect>("expected");  // x, y, w, h; y for a 600-pixel viewport
        QTest::newRow("ratio 2, no repair") << IntRect() << 2.0f << QRect(15, 600 - 125, 90, 90);
        QTest::newRow("ratio 1, repair united")
            << IntRect(0, 0, 20, 30) << 1.0f << QRect(-5, 600 - 65, 60, 70);
    }
    void scissorBox() {
        QFETCH(IntRect, repair);
        QFETCH(float, ratio);
        QFETCH(QRect, expected);
        const QPointF corners[4] = {{10.7, 20.2}, {50.9, 20.2}, {10.7, 60.4}, {50.9, 60.4}};
        const framerules::ScissorBox box = framerules::scissorBox(corners, 800, 600, repair, ratio);
        QCOMPARE(QRect(box.x, box.y, box.width, box.height), expected);
    }

    // The repair 100..110 × 100..120, widened by 5, gives x 95..115 and y 95..125. That is x 95,
    // width 20, height 30, with y measured up from the bottom as 600 - 125.
    void scissorBoxFallsBackToRepair() {
        // Corners collapse to one column: the box is empty, the repair
        // rectangle stands in.
        const QPointF corners[4] = {{10, 10}, {10, 10}, {10.5, 40}, {10.5, 40}};
        const framerules::ScissorBox box =
            framerules::scissorBox(corners, 800, 600, IntRect(100, 100, 110, 120), 1.0f);
        QCOMPARE(QRect(box.x, box.y, box.width, box.height), QRect(95, 600 - 125, 20, 30));
    }

    // The union is written out even when the call returns false, as the far-apart row shows. A
    // single rectangle is its own union and counts as merged.
    void teamUnion_data() {
        QTest::addColumn<QList<IntRect>>("rects");
        QTest::addColumn<bool>("merged");
        QTest::addColumn<IntRect>("unionRect");
        QTest::newRow("overlapping, areas add up to the union")
            << QList<IntRect>{IntRect(0, 0, 10, 10), IntRect(5, 0, 15, 10)} << true
            << IntRect(0, 0, 15, 10);
        QTest::newRow("far apart")
            << QList<IntRect>{IntRect(0, 0, 10, 10), IntRect(90, 90, 100, 100)} << false
            << IntRect(0, 0, 100, 100);
        QTest::newRow("one rectangle")
            << QList<IntRect>{IntRect(2, 2, 4, 4)} << true << IntRect(2, 2, 4, 4);
    }
    void teamUnion() {
        QFETCH(QList<IntRect>, rects);
        QFETCH(bool, merged);
        QFETCH(IntRect, unionRect);
        IntRect u;
        QCOMPARE(framerules::mergeIntoUnion(rects, &u), merged);
        QCOMPARE(u, unionRect);
    }

    // A fresh throttle for each row starts from the same count. While playing and not held, step 4
    // admits one request in every four: 1 of 4, and 2 of 8. Step 1 admits every request, and so do
    // no replay and a held replay.
    void redrawThrottle_data() {
        QTest::addColumn<bool>("playing");
        QTest::addColumn<bool>("held");
        QTest::addColumn<int>("step");
        QTest::addColumn<int>("requests");
        QTest::addColumn<int>("updates");
        QTest::newRow("no replay") << false << false << 4 << 4 << 4;
        QTest::newRow("playing at step 4") << true << false << 4 << 4 << 1;
        QTest::newRow("playing at step 4, eight requests") << true << false << 4 << 8 << 2;
        QTest::newRow("paused (held)") << true << true << 4 << 4 << 4;
        QTest::newRow("step 1") << true << false << 1 << 3 << 3;
    }
    void redrawThrottle() {
        QFETCH(bool, playing);
        QFETCH(bool, held);
        QFETCH(int, step);
        QFETCH(int, requests);
        QFETCH(int, updates);
        RedrawThrottle throttle;
        throttle.setStep(step);
        int admitted = 0;
        for (int i = 0; i < requests; ++i) {
            admitted += throttle.admit(playing, held) ? 1 : 0;
        }
        QCOMPARE(admitted, updates);
    }

    // Only the outermost enter returns true, and only the leave that brings the depth back to zero
    // returns true. An extra leave at depth zero returns false and does not push the depth below
    // zero.
    void nestedSections() {
        GlNesting nesting;
        QVERIFY(nesting.enter());   // outer: make current
        QVERIFY(!nesting.enter());  // inner: already current
        QVERIFY(!nesting.leave());  // inner: keep it
        QVERIFY(nesting.leave());   // outer: release
        QCOMPARE(nesting.depth(), 0);
        QVERIFY(!nesting.leave());  // unmatched: ignored
        QCOMPARE(nesting.depth(), 0);
    }

    // Three identical rectangles leave section 0 empty. A list of seven is merged by position.
    // Section 0 takes entry 0. Section 2 unites its earlier (0, 0, 4, 4) with (10, 10, 20, 20),
    // giving (0, 0, 20, 20). The empty entry 5 leaves section 5 empty.
    void sectionRects() {
        MemberPaintState state;
        state.sectionRects[2] = IntRect(0, 0, 4, 4);
        state.mergeDirtyRects({IntRect(1, 1, 2, 2), IntRect(1, 1, 2, 2), IntRect(1, 1, 2, 2)});
        QCOMPARE(state.sectionRects[0], IntRect());
        QList<IntRect> seven;
        for (int i = 0; i < 7; ++i) {
            seven << (i == 5 ? IntRect() : IntRect(10, 10, 20, 20));
        }
        state.mergeDirtyRects(seven);
        QCOMPARE(state.sectionRects[0], IntRect(10, 10, 20, 20));
        QCOMPARE(state.sectionRects[2], IntRect(0, 0, 20, 20));
        QCOMPARE(state.sectionRects[5], IntRect());
    }

    // The registry holds the brush by address, so pen must outlive the checks. Restoring gives
    // back the very same pointer for member 0. Member 7, unset at the save, comes back unset. The
    // leaf brush comes back with width 3, the colour is restored, and so is the package folder of
    // BrushImagePaths.
    void registryStateRoundTrip() {
        BrushRegistry registry;
        Brush pen;
        pen.set_width(12);
        registry.setMemberBrush(0, &pen);
        auto* leaf = new Brush;
        leaf->set_width(3);
        registry.setMemberLeafBrush(0, leaf);
        registry.setCurrentBrushColor(int(0xFF112233u));
        BrushImagePaths::setPackageFolder(QStringLiteral("brushpkgs/a/"));

        const BrushRegistry::SavedState saved = registry.saveState();

        // A replay changes all of it ...
        Brush other;
        registry.setMemberBrush(0, &other);
        registry.setMemberBrush(7, &other);
        registry.setMemberLeafBrush(0, new Brush);
        registry.setCurrentBrushColor(int(0xFF445566u));
        BrushImagePaths::setPackageFolder(QStringLiteral("brushpkgs/b/"));

        // ... and closing it puts everything back.
        registry.restoreState(saved);
        QCOMPARE(registry.memberBrush(0), &pen);
        QVERIFY(!registry.memberBrush(7));
        QCOMPARE(registry.memberLeafBrush(0)->width(), 3.0f);
        QCOMPARE(registry.currentBrushColor(), int(0xFF112233u));
        QCOMPARE(BrushImagePaths::packageFolder(), QStringLiteral("brushpkgs/a/"));
    }

    // With the second argument true, every listed mode answers the alternate brush. That includes
    // member 99, which has no brush. With false, mode 0 gives the member's own brush and mode 4
    // gives null.
    void brushOfSelectionAnswersTheAlternateBrush() {
        BrushRegistry registry;
        Brush pen;
        registry.setMemberBrush(3, &pen);
        for (int mode : {0, 1, 4, 5, 7}) {
            QCOMPARE(registry.brushOf(3, true, mode), registry.alternateBrush());
            QCOMPARE(registry.brushOf(99, true, mode), registry.alternateBrush());
        }
        QCOMPARE(registry.brushOf(3, false, 0), &pen);
        QVERIFY(!registry.brushOf(3, false, 4));
    }
};

QTEST_MAIN(TestCanvasRules)
#include "tst_canvas_rules.moc"
