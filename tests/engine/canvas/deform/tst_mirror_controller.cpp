/*
 * Exercises MirrorController both as a pure geometry helper and as an interactive guide on a
 * 400x300 view. The static side covers mirrorPoint, which maps a point to its k-th mirrored image,
 * and mirrorRects, which turns one dirty rectangle into seven per-copy boxes clipped to the
 * canvas, or a single union when the copies overlap. The instance side keeps its settings in
 * info(); updateGeometry turns them into guide lines and handles, and hitTest, dragHandle and
 * press/move/release act on those handles. Every case except those that turn the view shares the
 * one view built in initTestCase.
 */
#include <QtTest>
#include <cmath>
#include <limits>
#include <memory>

#include "engine/canvas/deform/mirror_controller.h"
#include "engine/canvas/deformation_fixture.h"
#include "engine/protobuf/DrawModel.pb.h"

namespace {

// The 300-pixel height is the shorter side: the rotate handle sits a third of it (100 px) from the
// centre, and guideLines divides screen coordinates by it.
constexpr int kCanvasW = 400;
constexpr int kCanvasH = 300;

// Builds a MirrorInfo with no controller behind it, for the mirrorRects cases; the default of six
// sections matches the controller default checked in construction.
MirrorInfo mirrorOf(int type, float cx, float cy, int sections = 6) {
    MirrorInfo info;
    info.set_mirrortype(type);
    info.set_centerx(cx);
    info.set_centery(cy);
    info.set_sectioncount(sections);
    return info;
}

// The box of the rectangle's corners turned by `degrees` about (cx, cy),
// computed as a plain rotation.
IntRect turnedBox(const IntRect& r, double cx, double cy, double degrees) {
    // Each corner is rotated with the standard matrix (x' = cx + dx·cos − dy·sin, y' = cy + dx·sin
    // + dy·cos). For example, corner (280, 160) turned 60° about (200, 150) gives (248.7, 214.3).
    const double a = degrees * M_PI / 180.0;
    // Sentinels far outside any canvas, so the first corner replaces all four.
    float xmin = 1e9f, ymin = 1e9f, xmax = -1e9f, ymax = -1e9f;
    for (const QPointF& c : {QPointF(r.left, r.top), QPointF(r.left, r.bottom),
                             QPointF(r.right, r.top), QPointF(r.right, r.bottom)}) {
        const double dx = c.x() - cx, dy = c.y() - cy;
        const float x = float(cx + dx * std::cos(a) - dy * std::sin(a));
        const float y = float(cy + dx * std::sin(a) + dy * std::cos(a));
        xmin = std::min(xmin, x);
        xmax = std::max(xmax, x);
        ymin = std::min(ymin, y);
        ymax = std::max(ymax, y);
    }
    // Minimum edges are truncated and maximum edges rounded up, so the box covers every pixel the
    // turned corners touch; callers still allow a pixel of slack for rounding in the controller.
    return IntRect(int(std::trunc(xmin)), int(std::trunc(ymin)), int(std::ceil(xmax)),
                   int(std::ceil(ymax)));
}

// True when each of the four edges differs by no more than `slack` pixels.
bool closeRect(const IntRect& a, const IntRect& b, int slack) {
    return std::abs(a.left - b.left) <= slack && std::abs(a.top - b.top) <= slack &&
           std::abs(a.right - b.right) <= slack && std::abs(a.bottom - b.bottom) <= slack;
}

QString text(const IntRect& r) {
    return QString("(%1, %2, %3, %4)").arg(r.left).arg(r.top).arg(r.right).arg(r.bottom);
}

}  // namespace

// Lets IntRect serve as a QTest data column and be read back with QFETCH.
Q_DECLARE_METATYPE(IntRect)

class TestMirrorController : public QObject {
    Q_OBJECT

    std::unique_ptr<CanvasView> view_;

    // A guide on the 1:1 view with its centre at (cx, cy).
    std::unique_ptr<MirrorController> guideAt(int type, float cx, float cy, int sections = 6) {
        // Returns a guide whose lines and handles already match the requested type, sections and
        // centre. The settings only take effect on the second updateGeometry, after the info
        // fields are written.
        auto guide = std::make_unique<MirrorController>(view_.get());
        guide->updateGeometry();  // the first one centres it on the canvas
        guide->info()->set_mirrortype(type);
        guide->info()->set_sectioncount(sections);
        guide->info()->set_centerx(cx);
        guide->info()->set_centery(cy);
        guide->updateGeometry();
        return guide;
    }

private Q_SLOTS:
    // Cases that turn the view build their own, so this shared view stays unrotated.
    void initTestCase() { view_ = oneToOneView(kCanvasW, kCanvasH); }

    // Pins the defaults: type 2 (vertical axis), six sections, inactive, unlocked, an axis at 90°
    // and no handle radius yet. While inactive, press, move and release all report the event as
    // not taken. After updateGeometry, handle 0 (the centre) lands on the canvas middle.
    void construction() {
        MirrorController guide(view_.get());
        QCOMPARE(guide.info()->mirrortype(), 2);
        QCOMPARE(guide.info()->sectioncount(), 6);
        QVERIFY(!guide.active());
        QVERIFY(!guide.locked());
        QCOMPARE(guide.axisAngle(), 90.0f);
        QCOMPARE(guide.handleRadius(), 0.0f);
        // Off: nothing is taken.
        QVERIFY(!guide.press(0, 0));
        QVERIFY(!guide.move(1, 1));
        QVERIFY(!guide.release());
        guide.updateGeometry();
        COMPARE_POINT(guide.handle(0), DPoint(200, 150));
    }

    // Every row mirrors about (100, 100) with six sections. For example, (30, 40) reflected across
    // y = 100 gives (30, 160), and across x = 100 gives (170, 40). In radial mode, (150, 100)
    // turned 60° gives (125, 143.3); (100, 150) turned 120° gives (56.7, 75). Types 0 and 7 leave
    // the point unchanged.
    void mirrorPoint_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("k");
        QTest::addColumn<QPointF>("point");
        QTest::addColumn<QPointF>("image");
        const QPointF p(30, 40);
        QTest::newRow("horizontal axis") << 1 << 1 << p << QPointF(30, 160);
        QTest::newRow("vertical axis") << 2 << 1 << p << QPointF(170, 40);
        QTest::newRow("both, across the vertical") << 3 << 1 << p << QPointF(170, 40);
        QTest::newRow("both, across the horizontal") << 3 << 2 << p << QPointF(30, 160);
        QTest::newRow("both, through the centre") << 3 << 3 << p << QPointF(170, 160);
        QTest::newRow("radial, first of six")
            << 4 << 1 << QPointF(150, 100) << QPointF(125, 100 + 50 * std::sqrt(3.0) / 2);
        QTest::newRow("radial, second of six, from below")
            << 4 << 2 << QPointF(100, 150) << QPointF(100 - 50 * std::sqrt(3.0) / 2, 75);
        QTest::newRow("radial, the centre") << 4 << 3 << QPointF(100, 100) << QPointF(100, 100);
        QTest::newRow("off") << 0 << 1 << p << p;
        QTest::newRow("unknown type") << 7 << 1 << p << p;
    }
    void mirrorPoint() {
        QFETCH(int, type);
        QFETCH(int, k);
        QFETCH(QPointF, point);
        QFETCH(QPointF, image);
        // Arguments are type, copy index k, the point, the centre and the section count.
        const DPoint m = MirrorController::mirrorPoint(type, k, point.x(), point.y(), 100, 100, 6);
        COMPARE_POINT(m, DPoint(image.x(), image.y()));
    }

    // Each row lists all seven slots, with a default IntRect in every unused one. Examples: across
    // y = 100, rows 40..60 become 140..160. Across x = 10, columns 50..60 become −40..−30, wholly
    // off the canvas, so the slot is empty. Across y = 290, rows 270..285 become 295..310, clipped
    // to the 300-pixel bottom.
    void mirrorRects_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<QPointF>("centre");
        QTest::addColumn<IntRect>("dirty");
        QTest::addColumn<QVector<IntRect>>("copies");
        const IntRect none;
        QTest::newRow("horizontal axis")
            << 1 << QPointF(100, 100) << IntRect(90, 40, 110, 60)
            << QVector<IntRect>{IntRect(90, 140, 110, 160), none, none, none, none, none, none};
        QTest::newRow("both axes: vertical, horizontal, through the centre")
            << 3 << QPointF(100, 100) << IntRect(10, 20, 30, 40)
            << QVector<IntRect>{IntRect(170, 20, 190, 40),
                                IntRect(10, 160, 30, 180),
                                IntRect(170, 160, 190, 180),
                                none,
                                none,
                                none,
                                none};
        QTest::newRow("copy off the canvas")
            << 2 << QPointF(10, 100) << IntRect(50, 50, 60, 60)
            << QVector<IntRect>{none, none, none, none, none, none, none};
        QTest::newRow("copy clipped to the canvas")
            << 1 << QPointF(100, 290) << IntRect(20, 270, 40, 285)
            << QVector<IntRect>{IntRect(20, 295, 40, 300), none, none, none, none, none, none};
    }
    // The returned list always has seven entries when the copies stay apart; slots are compared
    // for exact equality.
    void mirrorRects() {
        QFETCH(int, type);
        QFETCH(QPointF, centre);
        QFETCH(IntRect, dirty);
        QFETCH(QVector<IntRect>, copies);
        MirrorController guide(view_.get());
        const MirrorInfo info = mirrorOf(type, float(centre.x()), float(centre.y()));
        const QList<IntRect>* rects = guide.mirrorRects(&dirty, kCanvasW, kCanvasH, &info);
        QVERIFY(rects);
        QCOMPARE(rects->size(), 7);
        for (int i = 0; i < 7; ++i) {
            QVERIFY2(rects->at(i) == copies[i], qPrintable(QString("copy %1: %2 != %3")
                                                               .arg(i)
                                                               .arg(text(rects->at(i)))
                                                               .arg(text(copies[i]))));
        }
    }

    // With six sections about the canvas middle, slots 0..4 hold the rectangle turned by 60°,
    // 120°, 180°, 240° and 300°, and the last two slots stay empty.
    void radialSectionsAreTurnedCopies() {
        MirrorController guide(view_.get());
        const MirrorInfo info = mirrorOf(4, 200, 150, 6);
        const IntRect dirty(280, 140, 300, 160);
        const QList<IntRect>* rects = guide.mirrorRects(&dirty, kCanvasW, kCanvasH, &info);
        QVERIFY(rects && rects->size() == 7);
        for (int n = 0; n < 5; ++n) {
            const IntRect expected = turnedBox(dirty, 200, 150, 60.0 * (n + 1));
            QVERIFY2(closeRect(rects->at(n), expected, 1),
                     qPrintable(text(rects->at(n)) + " vs " + text(expected)));
        }
        QVERIFY(rects->at(5).isEmpty());
        QVERIFY(rects->at(6).isEmpty());
    }

    // The square is centred on the mirror centre, so all seven 45° copies overlap and mirrorRects
    // returns their union as a single entry instead of seven slots.
    void overlappingCopiesGiveOneUnion() {
        MirrorController guide(view_.get());
        const MirrorInfo info = mirrorOf(4, 200, 150, 8);
        const IntRect dirty(190, 140, 210, 160);
        const QList<IntRect>* rects = guide.mirrorRects(&dirty, kCanvasW, kCanvasH, &info);
        QVERIFY(rects);
        QCOMPARE(rects->size(), 1);
        // The 20-pixel square turned about its own middle reaches 14.2 out.
        QVERIFY2(closeRect(rects->at(0), IntRect(185, 135, 215, 165), 1),
                 qPrintable(text(rects->at(0))));
    }

    // No list at all, rather than seven empty slots, when mirroring is off, the info is null or
    // the dirty rectangle is null.
    void offOrMissingGivesNothing() {
        MirrorController guide(view_.get());
        const IntRect dirty(10, 10, 20, 20);
        const MirrorInfo off = mirrorOf(0, 100, 100);
        QVERIFY(!guide.mirrorRects(&dirty, kCanvasW, kCanvasH, &off));
        QVERIFY(!guide.mirrorRects(&dirty, kCanvasW, kCanvasH, nullptr));
        const MirrorInfo on = mirrorOf(1, 100, 100);
        QVERIFY(!guide.mirrorRects(nullptr, kCanvasW, kCanvasH, &on));
    }

    // Section counts are kept within 0..8, which gives at most seven copies: zero or negative
    // counts make none, while 8 and 100 both make seven.
    void recordSectionCountsAreClamped_data() {
        QTest::addColumn<int>("sections");
        QTest::addColumn<int>("copies");
        QTest::newRow("zero") << 0 << 0;
        QTest::newRow("negative") << -5 << 0;
        QTest::newRow("eight") << 8 << 7;
        QTest::newRow("a hundred") << 100 << 7;
    }
    void recordSectionCountsAreClamped() {
        QFETCH(int, sections);
        QFETCH(int, copies);
        MirrorController guide(view_.get());
        const MirrorInfo info = mirrorOf(4, 200, 150, sections);
        // The square lies 90–100 px right of the centre, so every turned copy stays inside the
        // canvas and apart from the others. The count of non-empty slots is therefore sections − 1
        // after clamping.
        const IntRect dirty(290, 145, 300, 155);
        const QList<IntRect>* rects = guide.mirrorRects(&dirty, kCanvasW, kCanvasH, &info);
        QVERIFY(rects && rects->size() == 7);
        int made = 0;
        for (const IntRect& r : *rects) {
            made += r.isEmpty() ? 0 : 1;
        }
        QCOMPARE(made, copies);

        // The guide's own lines, too: none without a section, at most 8.
        auto drawn = guideAt(4, 200, 150, sections);
        QCOMPARE(drawn->lineCount(), qBound(0, sections, 8));
    }

    // A NaN or huge centre must still give boxes that are either empty or inside 0..400 × 0..300.
    void wildCentreStaysInRange() {
        MirrorController guide(view_.get());
        const float nan = std::numeric_limits<float>::quiet_NaN();
        for (const float c : {nan, 1e30f, -1e30f}) {
            const MirrorInfo info = mirrorOf(3, c, c);
            const IntRect dirty(10, 10, 20, 20);
            const QList<IntRect>* rects = guide.mirrorRects(&dirty, kCanvasW, kCanvasH, &info);
            QVERIFY(rects);
            for (const IntRect& r : *rects) {
                QVERIFY(r.isEmpty() ||
                        (r.left >= 0 && r.right <= kCanvasW && r.top >= 0 && r.bottom <= kCanvasH));
            }
        }
    }

    // The centre and rotate handle here are 100 px apart. (118, 100) is exactly 18 from the centre
    // and hits; 118.1 misses. (100, 5) is 5 from the rotate handle, but only radial mode offers
    // that handle. With radius 60, (100, 60) is 40 from the centre and 60 from the rotate handle,
    // and the nearer one, the centre, wins.
    void hitDistances_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<QPointF>("at");
        QTest::addColumn<float>("radius");
        QTest::addColumn<int>("index");
        // Centre (100, 100); the rotate handle a third of the 300-pixel side
        // away on the first axis: straight up, at (100, 0).
        QTest::newRow("on the centre's rim") << 2 << QPointF(118, 100) << 18.0f << 0;
        QTest::newRow("just outside") << 2 << QPointF(118.1, 100) << 18.0f << -1;
        QTest::newRow("rotate handle, radial") << 4 << QPointF(100, 5) << 18.0f << 1;
        QTest::newRow("rotate handle, vertical axis: not offered")
            << 2 << QPointF(100, 5) << 18.0f << -1;
        QTest::newRow("nearer of the two") << 4 << QPointF(100, 60) << 60.0f << 0;
    }
    void hitDistances() {
        QFETCH(int, type);
        QFETCH(QPointF, at);
        QFETCH(float, radius);
        QFETCH(int, index);
        auto guide = guideAt(type, 100, 100);
        // The rotate handle's position is computed even for types that do not offer it for
        // hitting.
        COMPARE_POINT(guide->handle(1), DPoint(100, 0));
        DPoint* hit = guide->hitTest(float(at.x()), float(at.y()), radius);
        // A hit returns a pointer to the handle itself and records its index; −1 in the data
        // stands for a miss.
        QCOMPARE(hit ? guide->pressedIndex() : -1, index);
        if (hit) {
            QCOMPARE(hit, &guide->handle(index));
        }
    }

    // Angles are in degrees with y up. The six radial lines start at 90° and step by 60°, wrapping
    // 390° to 30°. Turning the view by 30° moves the vertical axis from 90° to 60°.
    void guideLines_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<float>("rotation");
        QTest::addColumn<QVector<float>>("angles");
        QTest::newRow("horizontal axis") << 1 << 0.0f << QVector<float>{0, 180};
        QTest::newRow("vertical axis") << 2 << 0.0f << QVector<float>{90, 270};
        QTest::newRow("both axes") << 3 << 0.0f << QVector<float>{0, 90, 180, 270};
        QTest::newRow("six sections") << 4 << 0.0f << QVector<float>{90, 150, 210, 270, 330, 30};
        QTest::newRow("vertical axis, view turned") << 2 << 30.0f << QVector<float>{60, 240};
    }
    void guideLines() {
        QFETCH(int, type);
        QFETCH(float, rotation);
        QFETCH(QVector<float>, angles);
        auto view = oneToOneView(kCanvasW, kCanvasH);
        view->rotateView(rotation);
        MirrorController guide(view.get());
        guide.info()->set_mirrortype(type);
        guide.updateGeometry();
        QCOMPARE(guide.lineCount(), angles.size());
        // Centre (200, 150) on screen: (2/3, 1/2) in viewport heights, y up.
        const QPointF s = view->mapToScreen(200, 150);
        const float cx = float(s.x()) / 300.0f, cy = 1.0f - float(s.y()) / 300.0f;
        for (int k = 0; k < angles.size(); ++k) {
            QVERIFY2(std::fabs(guide.lineAngle()[k] - angles[k]) < 1e-3,
                     qPrintable(QString::number(guide.lineAngle()[k])));
            // lineK is the slope tan(angle). For near-vertical lines it grows very large, so the
            // tolerance scales with its size.
            const float slope = std::tan(angles[k] * float(M_PI) / 180.0f);
            QVERIFY(std::fabs(guide.lineK()[k] - slope) <=
                    1e-3f * std::max(1.0f, std::fabs(slope)));
            // lineB is the intercept cy − k·cx, so each line passes through the guide's centre in
            // the normalised coordinates.
            QVERIFY(std::fabs(guide.lineB()[k] - (cy - guide.lineK()[k] * cx)) <=
                    1e-3f * std::max(1.0f, std::fabs(guide.lineB()[k])));
        }
        // A third of the 300-pixel shorter side.
        QCOMPARE(guide.rotateDistance(), 100.0f);
    }

    void radialWithoutSectionsHasNoLines_data() {
        QTest::addColumn<int>("sections");
        QTest::newRow("zero") << 0;
        QTest::newRow("negative") << -3;
    }
    // In radial mode with no sections, updateGeometry reports zero lines but leaves the earlier
    // line angles and the rotate handle untouched, even after the view turns by 30°.
    void radialWithoutSectionsHasNoLines() {
        QFETCH(int, sections);
        auto view = oneToOneView(kCanvasW, kCanvasH);
        MirrorController guide(view.get());
        guide.info()->set_mirrortype(4);
        guide.updateGeometry();
        const float firstAngle = guide.lineAngle()[0];
        const DPoint rotateHandle = guide.handle(1);
        guide.info()->set_sectioncount(sections);
        view->rotateView(30.0f);
        guide.updateGeometry();
        QCOMPARE(guide.lineCount(), 0);
        // The earlier lines and the rotate handle stay as they were.
        QCOMPARE(guide.lineAngle()[0], firstAngle);
        QCOMPARE(guide.handle(1).x, rotateHandle.x);
        QCOMPARE(guide.handle(1).y, rotateHandle.y);
    }

    // dragHandle receives both the target position and the delta, (100, 100) + (10, −5), and the
    // centre ends at (110, 95).
    void centreDragMovesOnScreen() {
        auto guide = guideAt(2, 100, 100);
        QVERIFY(guide->hitTest(100, 100, 18.0f));
        guide->dragHandle(110, 95, 10, -5);
        QCOMPARE(guide->info()->centerx(), 110.0f);
        QCOMPARE(guide->info()->centery(), 95.0f);
    }
};

// Needs no GUI application object, and the moc include supplies the Q_OBJECT code for this
// .cpp-defined class.
QTEST_GUILESS_MAIN(TestMirrorController)
#include "tst_mirror_controller.moc"
