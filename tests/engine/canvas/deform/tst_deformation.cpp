/*
 * Unit tests for the four image deformation editors (standard, free, distortion and warp) and for
 * the controller that switches between them. Each test drives an editor through synthetic press,
 * move and release calls on a 400 by 300 canvas viewed one to one. It then compares the resulting
 * control points, undo and redo stacks, flip signs, bounds, matrices and texture data with values
 * worked out by hand. Helpers in the anonymous namespace build editors from rectangle parameters,
 * perform a one-move drag, and derive expected point lists by shifting or swapping points. The
 * view is created once per run and shared; each test starts with it unmirrored.
 */
#include <QtTest>
#include <cmath>
#include <memory>

#include "engine/canvas/deform/all_img_deformation.h"
#include "engine/canvas/deform/deformation_controller.h"
#include "engine/canvas/deform/distortion_img_deformation.h"
#include "engine/canvas/deform/free_img_deformation.h"
#include "engine/canvas/deform/standard_img_deformation.h"
#include "engine/canvas/deformation_fixture.h"
#include "foundation/screen_dpi.h"

namespace {

// Canvas size shared by every test; rectParams also uses it as the bitmap size, so bitmap and
// canvas pixels coincide.
constexpr int kCanvasW = 400;
constexpr int kCanvasH = 300;

// Builds an editor of the given kind on the shared view and sets it up with the parameters. The
// handle radius defaults to 15, and the hit distances in pressPicksNearestHandle depend on that
// value.
template <typename Kind>
std::unique_ptr<Kind> editor(CanvasView* view, const DeformationParams& params,
                             float radius = 15.0f) {
    auto e = std::make_unique<Kind>(view, nullptr);
    e->setup(nullptr, radius, params);
    return e;
}

// The rectangle is given as left, top, right and bottom, as the expected IntRect bounds elsewhere
// show. Canvas and bitmap are both the canvas size, and the type defaults to 0, the standard
// editor.
DeformationParams rectParams(float l, float t, float r, float b, int type = 0) {
    return paramsOf(l, t, r, b, kCanvasW, kCanvasH, kCanvasW, kCanvasH, type);
}

// Types 0, 1 and 2 select standard, free and distortion; every other value falls to the warp
// editor, matching the controller's setType.
std::unique_ptr<ImgDeformation> editorOfType(CanvasView* view, int type,
                                             const DeformationParams& params) {
    switch (type) {
        case 0:
            return editor<StandardImgDeformation>(view, params);
        case 1:
            return editor<FreeImgDeformation>(view, params);
        case 2:
            return editor<DistortionImgDeformation>(view, params);
        default:
            return editor<AllImgDeformation>(view, params);
    }
}

// Performs exactly one move, so a handle drag through this helper must go past the 2-pixel
// threshold in that one move to change anything. Off-handle whole-image moves apply even at 1
// pixel.
void drag(ImgDeformation* e, float x0, float y0, float x1, float y1) {
    e->press(x0, y0);
    e->move(x1, y1);
    e->release();
}

// Takes the vector by value and returns the shifted copy, so the caller's list stays as it was.
std::vector<DPoint> shifted(std::vector<DPoint> pts, double dx, double dy) {
    for (DPoint& p : pts) {
        p = DPoint(p.x + dx, p.y + dy);
    }
    return pts;
}

using Pairs = QVector<QPair<int, int>>;

// Builds the expected points after a flip: each point takes its mirror partner's position. Every
// pair in the test data uses distinct indices, so the order of the swaps does not change the
// result.
std::vector<DPoint> swapped(std::vector<DPoint> pts, const Pairs& pairs) {
    for (const auto& pair : pairs) {
        std::swap(pts[size_t(pair.first)], pts[size_t(pair.second)]);
    }
    return pts;
}

// The grid index of a canvas point of a grid with 10-pixel cells from (100, 100).
size_t gridIndex(const AllImgDeformation& warp, const DPoint& p) {
    // Rounds the offset from (100, 100) to whole cells; each row has cols + 1 crossings. Example:
    // with 10-pixel cells and 12 columns, (150, 130) gives j = 5, i = 3, index 3 * 13 + 5 = 44.
    const int j = int(std::lround((p.x - 100.0) / warp.cellSize()));
    const int i = int(std::lround((p.y - 100.0) / warp.cellSize()));
    return size_t(i * (warp.cols() + 1) + j);
}

// (x, y) through the nine values of a projective matrix.
DPoint mapThrough(const float* m, double x, double y) {
    // The nine values are read row by row, and w is the homogeneous divisor; the identity matrix
    // returns (x, y) unchanged.
    const double w = m[6] * x + m[7] * y + m[8];
    return DPoint((m[0] * x + m[1] * y + m[2]) / w, (m[3] * x + m[4] * y + m[5]) / w);
}

}  // namespace

// Registers Pairs with Qt's meta-type system so it can be a QTest data column and be read back
// with QFETCH.
Q_DECLARE_METATYPE(Pairs)

class TestDeformation : public QObject {
    Q_OBJECT

    std::unique_ptr<CanvasView> view_;

private Q_SLOTS:
    // Runs once before all tests. The DPI is set before the view is created, and the same view
    // serves every test.
    void initTestCase() {
        // 2 points are 2 pixels: the drag threshold of the editors.
        setScreenLogicalDpi(72.0);
        view_ = oneToOneView(kCanvasW, kCanvasH);
    }
    // Runs before each test; some tests mirror the view, and this restores the plain view for the
    // next one.
    void init() { view_->mirrored = false; }

    // ---- Press, threshold and whole-image moves ----

    void pressPicksNearestHandle_data() {
        // Columns: the press position and the handle index expected to be hit, with -1 for none.
        QTest::addColumn<float>("x");
        QTest::addColumn<float>("y");
        QTest::addColumn<int>("index");
        // Handles at (100, 100), (160, 100), (160, 150), (100, 150); radius 15
        // hits within 37.5 pixels.
        QTest::newRow("between two handles: the later") << 130.0f << 100.0f << 1;
        // 62.5 is exactly 37.5 pixels left of handle 0 at (100, 100), so the hit test includes its
        // rim; 62.4 is a tenth of a pixel beyond it.
        QTest::newRow("on the rim") << 62.5f << 100.0f << 0;
        QTest::newRow("just outside") << 62.4f << 100.0f << -1;
        // (130, 125) is about 39.05 pixels from every handle, for example sqrt(30 * 30 + 25 * 25)
        // from (100, 100), so no handle is hit.
        QTest::newRow("inside, off every handle") << 130.0f << 125.0f << -1;
    }
    // A miss (index -1) switches to a whole-image move. Release clears the pressed index, and a
    // press without a move leaves the undo stack empty.
    void pressPicksNearestHandle() {
        QFETCH(float, x);
        QFETCH(float, y);
        QFETCH(int, index);
        auto e = editor<StandardImgDeformation>(view_.get(), rectParams(100, 100, 160, 150));
        e->press(x, y);
        QCOMPARE(e->pressedIndex(), index);
        QCOMPARE(e->movingAll(), index < 0);
        e->release();
        QCOMPARE(e->pressedIndex(), -1);
        QVERIFY(e->undoSteps().empty());
    }

    // Uses the warp editor, whose lattice has an inner point under the press.
    void handleWaitsForThreshold() {
        auto e = editor<AllImgDeformation>(view_.get(), rectParams(100, 100, 250, 220, 3));
        const std::vector<DPoint> initial = e->points();
        QCOMPARE(e->dragThreshold(), 2.0f);
        // Point 12 is the inner point at (150, 140).
        e->press(150, 140);
        QCOMPARE(e->pressedIndex(), 12);
        // Distances from the press are 1 and about 1.80 (sqrt(0.25 + 1) from (150, 140)...
        // measured as sqrt(1.5 * 1.5 + 1) ≈ 1.80), both under the 2-pixel threshold, so nothing
        // moves yet.
        e->move(151, 140);
        e->move(151.5f, 141);
        COMPARE_POINTS(e->points(), initial);
        QVERIFY(!e->dragging());
        // The first longer move carries the whole distance from the press.
        e->move(155, 140);
        COMPARE_POINT(e->points()[12], DPoint(155, 140));
        e->release();
        // One completed drag makes exactly one undo step.
        QCOMPARE(e->undoSteps().size(), size_t(1));
        // A press and release without a move records nothing.
        e->press(155, 140);
        e->release();
        QCOMPARE(e->undoSteps().size(), size_t(1));
    }

    // (300, 250) lies far from every handle, so the press moves the whole image.
    void offHandlePressMovesWholeImage() {
        auto e = editor<StandardImgDeformation>(view_.get(), rectParams(100, 100, 160, 150));
        const std::vector<DPoint> initial = e->points();
        e->press(300, 250);
        // A 1-pixel move already shifts the image, so the drag threshold does not hold back
        // whole-image moves.
        e->move(301, 250);
        COMPARE_POINTS(e->points(), shifted(initial, 1, 0));
        // The image has moved (1, 2) in total since the press, and all four points keep the same
        // offset.
        e->move(301, 252);
        COMPARE_POINTS(e->points(), shifted(initial, 1, 2));
        e->release();
        QCOMPARE(e->undoSteps().size(), size_t(1));
        // The single undo step keeps the points from before the drag.
        COMPARE_POINTS(e->undoSteps()[0].before, initial);
    }

    // ---- Standard ----

    void standardCornerAngle() {
        // Width 80 and height 60 give 2 * atan(80 / 60) ≈ 1.8546 radians.
        auto e = editor<StandardImgDeformation>(view_.get(), rectParams(100, 100, 180, 160));
        QVERIFY(std::fabs(e->cornerAngle() - 2.0 * std::atan(80.0 / 60.0)) < 1e-5);
        // Points 0 and 2 have kind 0 and points 1 and 3 kind 3. In these tests, dragging point 0
        // scales and dragging point 1 rotates.
        QCOMPARE(e->handleKinds(), std::vector<int>({0, 3, 0, 3}));
        // The outline closes by returning to point 0.
        QCOMPARE(e->outline(), std::vector<int>({0, 1, 2, 3, 0}));
    }

    void standardScaleKeepsProportionsAndCentre() {
        auto e = editor<StandardImgDeformation>(view_.get(), rectParams(100, 100, 180, 160));
        // Diagonal (-80, -60); the delta (-10, -10) projects to t = 0.14.
        drag(e.get(), 100, 100, 90, 90);
        // The corner moves by t times the diagonal, 0.14 * (-80, -60) = (-11.2, -8.4), giving
        // (88.8, 91.6). The opposite corner moves the other way about the centre (140, 130), so
        // the proportions stay.
        COMPARE_POINTS(
            e->points(),
            std::vector<DPoint>({{88.8, 91.6}, {191.2, 91.6}, {191.2, 168.4}, {88.8, 168.4}}));
    }

    void standardRotateThenScale() {
        auto e = editor<StandardImgDeformation>(view_.get(), rectParams(100, 100, 180, 160));
        // The rotate handle (180, 100) turned 90 degrees about (140, 130).
        drag(e.get(), 180, 100, 170, 170);
        // The turn maps each offset (x, y) from the centre to (-y, x). Point 0's offset (-40, -30)
        // becomes (30, -40), landing at (170, 90).
        COMPARE_POINTS(e->points(),
                       std::vector<DPoint>({{170, 90}, {170, 170}, {110, 170}, {110, 90}}));
        // Diagonal (60, -80), delta (10, -5): t = 0.1, the corner moves (6, -8)
        // and the image grows by 1.2 about its centre.
        drag(e.get(), 170, 90, 180, 85);
        COMPARE_POINTS(e->points(),
                       std::vector<DPoint>({{176, 82}, {176, 178}, {104, 178}, {104, 82}}));
        // Rotation and scale each leave their own undo step.
        QCOMPARE(e->undoSteps().size(), size_t(2));
    }

    void standardScaleAfterFlipKeepsFlippedOrder() {
        auto e = editor<StandardImgDeformation>(view_.get(), rectParams(100, 100, 180, 160));
        // A horizontal flip exchanges points 0 and 1 and points 2 and 3, and sets flipX to -1.
        e->flip(true);
        QCOMPARE(e->flipX(), -1);
        COMPARE_POINTS(e->points(),
                       std::vector<DPoint>({{180, 100}, {100, 100}, {100, 160}, {180, 160}}));
        // The point now at (180, 100) is point 0, a scale handle. The delta (10, -10) against the
        // diagonal (80, -60) again projects to t = 0.14, and the points keep their flipped order.
        drag(e.get(), 180, 100, 190, 90);
        COMPARE_POINTS(
            e->points(),
            std::vector<DPoint>({{191.2, 91.6}, {88.8, 91.6}, {88.8, 168.4}, {191.2, 168.4}}));
    }

    void standardRotateFollowsPointer_data() {
        QTest::addColumn<bool>("mirrored");
        QTest::addColumn<QPointF>("from");
        QTest::addColumn<QPointF>("to");
        QTest::addColumn<QPointF>("handle");
        // A quarter turn of the pointer about the image centre on screen.
        QTest::newRow("plain view")
            << false << QPointF(180, 100) << QPointF(170, 170) << QPointF(170, 170);
        // In the mirrored row, the handle at canvas (180, 100) is pressed at screen x 220. It must
        // end at canvas (110, 90), which the view shows under the pointer at (290, 90).
        QTest::newRow("mirrored view")
            << true << QPointF(220, 100) << QPointF(290, 90) << QPointF(110, 90);
    }
    void standardRotateFollowsPointer() {
        QFETCH(bool, mirrored);
        QFETCH(QPointF, from);
        QFETCH(QPointF, to);
        QFETCH(QPointF, handle);
        view_->mirrored = mirrored;
        auto e = editor<StandardImgDeformation>(view_.get(), rectParams(100, 100, 180, 160));
        e->press(float(from.x()), float(from.y()));
        // Both rows must hit handle 1, so presses are matched against the handles as the view
        // shows them.
        QCOMPARE(e->pressedIndex(), 1);
        e->move(float(to.x()), float(to.y()));
        COMPARE_POINT(e->points()[1], DPoint(handle.x(), handle.y()));
        // Maps the moved handle back to the screen and checks it lies under the pointer to within
        // 1e-3.
        const QPointF onScreen =
            view_->mapToScreen(float(e->points()[1].x), float(e->points()[1].y));
        QVERIFY(std::fabs(onScreen.x() - to.x()) < 1e-3 && std::fabs(onScreen.y() - to.y()) < 1e-3);
    }

    void collapsingScaleIsRefused() {
        auto e = editor<StandardImgDeformation>(view_.get(), rectParams(100, 100, 180, 160));
        const std::vector<DPoint> initial = e->points();
        // Dragging the corner onto the centre would collapse the image.
        e->press(100, 100);
        e->move(140, 130);
        COMPARE_POINTS(e->points(), initial);
        e->release();
        // A refused move leaves no undo step.
        QVERIFY(e->undoSteps().empty());
    }

    // ---- Free ----

    void freeRightMidpointWidensAlongOwnAxis() {
        auto e = editor<FreeImgDeformation>(view_.get(), rectParams(100, 100, 180, 160, 1));
        // Eight points run clockwise from the top-left, with corners at even indices and edge
        // midpoints at odd ones; each corner has kind 0 and each midpoint has kind 1, 3 or 2.
        QCOMPARE(e->handleKinds(), std::vector<int>({0, 1, 3, 2, 0, 1, 3, 2}));
        // Only the 20-pixel component along the image's horizontal axis counts; the 5-pixel
        // vertical part is dropped, and the left corners stay.
        drag(e.get(), 180, 130, 200, 135);
        const std::vector<DPoint>& p = e->points();
        COMPARE_POINT(p[2], DPoint(200, 100));
        COMPARE_POINT(p[4], DPoint(200, 160));
        COMPARE_POINT(p[0], DPoint(100, 100));
        COMPARE_POINT(p[6], DPoint(100, 160));
        // The midpoints follow at the next render.
        e->mvpMatrix();
        COMPARE_POINT(p[1], DPoint(150, 100));
        COMPARE_POINT(p[3], DPoint(200, 130));
        COMPARE_POINT(p[5], DPoint(150, 160));
        COMPARE_POINT(p[7], DPoint(100, 130));

        // Turned a quarter by the top-right rotate handle, the image's
        // horizontal axis points down; the right midpoint now widens it
        // downwards and the left edge stays.
        auto r = editor<FreeImgDeformation>(view_.get(), rectParams(100, 100, 180, 160, 1));
        // In the free editor the top-right corner is index 2 (kind 3) and rotates the image like
        // the standard rotate handle.
        drag(r.get(), 180, 100, 170, 170);
        r->mvpMatrix();
        COMPARE_POINTS(r->points(), std::vector<DPoint>({{170, 90},
                                                         {170, 130},
                                                         {170, 170},
                                                         {140, 170},
                                                         {110, 170},
                                                         {110, 130},
                                                         {110, 90},
                                                         {140, 90}}));
        // The right midpoint now sits at (140, 170). Of the drag (5, 20), only the 20 along the
        // turned axis counts, moving corners 2 and 4 to y 190.
        drag(r.get(), 140, 170, 145, 190);
        COMPARE_POINT(r->points()[2], DPoint(170, 190));
        COMPARE_POINT(r->points()[4], DPoint(110, 190));
        COMPARE_POINT(r->points()[0], DPoint(170, 90));
        COMPARE_POINT(r->points()[6], DPoint(110, 90));
    }

    void freeCornerScalesWidthAndHeightApart() {
        auto e = editor<FreeImgDeformation>(view_.get(), rectParams(100, 100, 180, 160, 1));
        // A corner moves both coordinates freely: the top-right corner takes only the new top, the
        // bottom-left only the new left, and the bottom-right stays.
        drag(e.get(), 100, 100, 90, 95);
        const std::vector<DPoint>& p = e->points();
        COMPARE_POINT(p[0], DPoint(90, 95));
        COMPARE_POINT(p[2], DPoint(180, 95));
        COMPARE_POINT(p[6], DPoint(90, 160));
        COMPARE_POINT(p[4], DPoint(180, 160));
    }

    // ---- Distortion ----

    void distortionEdgeLocksForTheDrag() {
        auto e = editor<DistortionImgDeformation>(view_.get(), rectParams(100, 100, 180, 160, 2));
        // All eight handles have kind 4.
        QCOMPARE(e->handleKinds(), std::vector<int>(8, 4));
        e->press(140, 100);
        // Mostly sideways: the top edge slides along itself.
        e->move(150, 101);
        // The first move is (10, 1), mostly sideways, so axis 1 locks and both top corners shift
        // by 10 along x.
        QCOMPARE(e->lockedAxis(), 1);
        COMPARE_POINT(e->points()[0], DPoint(110, 100));
        COMPARE_POINT(e->points()[2], DPoint(190, 100));
        // While locked, the 20-pixel vertical part is ignored.
        e->move(150, 121);
        COMPARE_POINT(e->points()[0], DPoint(110, 100));
        COMPARE_POINT(e->points()[2], DPoint(190, 100));
        // The x offset is now 30 from the press, so the corners sit 30 right of where they
        // started.
        e->move(170, 121);
        COMPARE_POINT(e->points()[0], DPoint(130, 100));
        COMPARE_POINT(e->points()[2], DPoint(210, 100));
        e->release();
        // Release clears the lock.
        QCOMPARE(e->lockedAxis(), -1);
        // The next drag decides anew: mostly upwards pushes the edge.
        e->press(140, 100);
        QCOMPARE(e->pressedIndex(), 1);
        // A move of (1, -10) is mostly upwards and locks axis 0: both corners rise by 10, and
        // their x positions from the first drag stay.
        e->move(141, 90);
        QCOMPARE(e->lockedAxis(), 0);
        COMPARE_POINT(e->points()[0], DPoint(130, 90));
        COMPARE_POINT(e->points()[2], DPoint(210, 90));
        e->release();
        // Each of the two drags leaves one undo step.
        QCOMPARE(e->undoSteps().size(), size_t(2));
    }

    void distortionBoundsAreTheCanvas() {
        auto e = editor<DistortionImgDeformation>(view_.get(), rectParams(100, 100, 180, 160, 2));
        // The distortion editor reports the whole canvas as its current bounds, while the initial
        // bounds keep the rectangle.
        QCOMPARE(*e->currentBounds(), IntRect(0, 0, kCanvasW, kCanvasH));
        QCOMPARE(e->initialBounds(), IntRect(100, 100, 180, 160));
    }

    void degenerateCornersAreRefused() {
        auto e = editor<DistortionImgDeformation>(view_.get(), rectParams(100, 100, 180, 160, 2));
        // Builds the matrix once so the accepted perspective can be compared later.
        e->mvpMatrix();
        QVERIFY(e->hasPerspective());
        const std::vector<float> before(e->perspective(), e->perspective() + 9);
        const std::vector<DPoint> initial = e->points();
        // The top-left corner onto the top-right one: no perspective exists.
        e->press(100, 100);
        // With two corners on one spot, the move is refused: points and matrix stay, and the drag
        // has not started.
        e->move(180, 100);
        COMPARE_POINTS(e->points(), initial);
        QVERIFY(!e->dragging());
        e->mvpMatrix();
        QCOMPARE(std::vector<float>(e->perspective(), e->perspective() + 9), before);
        // The last accepted position stays the reference of the next move.
        e->move(103, 104);
        // The accepted move places the corner exactly at the pointer.
        COMPARE_POINT(e->points()[0], DPoint(103, 104));
        e->release();
        // The refused move adds nothing: one undo step, holding the initial points.
        QCOMPARE(e->undoSteps().size(), size_t(1));
        COMPARE_POINTS(e->undoSteps()[0].before, initial);
    }

    void undrawableShapeKeepsLastMatrix() {
        auto e = editor<DistortionImgDeformation>(view_.get(), rectParams(100, 100, 180, 160, 2));
        e->mvpMatrix();
        const std::vector<float> valid(e->perspective(), e->perspective() + 9);
        // A replayed record with all corners on one line.
        std::vector<DPoint> line;
        for (int i = 0; i < 8; ++i) {
            line.push_back(DPoint(100 + 10 * i, 100));
        }
        // All eight points lie on y = 100, so no perspective exists, and rebuilding the matrix
        // keeps the earlier one.
        e->applyPoints(line);
        e->mvpMatrix();
        QCOMPARE(std::vector<float>(e->perspective(), e->perspective() + 9), valid);

        // Never drawable: nothing is drawn at all.
        auto flat = editor<StandardImgDeformation>(view_.get(), rectParams(100, 100, 100, 160));
        const QMatrix4x4 m = flat->mvpMatrix();
        QVERIFY(!flat->hasPerspective());
        QCOMPARE(m * QVector4D(10, 10, 0, 1), QVector4D(0, 0, 0, 0));
    }

    void textureCoordinatesComeFromInitialCorners_data() {
        // Columns: the bitmap size, whether v runs downwards, and the twelve expected u, v values.
        QTest::addColumn<float>("bmW");
        QTest::addColumn<float>("bmH");
        QTest::addColumn<bool>("reverseV");
        QTest::addColumn<QVector<float>>("expected");
        // Vertex order: top-left, bottom-left, top-right, top-right,
        // bottom-left, bottom-right.
        const float t = 1.0f - 100.0f / 300.0f, b = 1.0f - 160.0f / 300.0f;
        // u is x / 400, giving 0.25 and 0.45. With v upwards, v is 1 - y / 300.
        QTest::newRow("canvas-sized bitmap")
            << 400.0f << 300.0f << false
            << QVector<float>{0.25f, t, 0.25f, b, 0.45f, t, 0.45f, t, 0.25f, b, 0.45f, b};
        // A 200 x 100 bitmap centred on the canvas starts at (100, 100).
        QTest::newRow("centred bitmap, v downwards")
            << 200.0f << 100.0f << true << QVector<float>{0.0f, 0.0f, 0.0f, 0.6f, 0.4f, 0.0f,
                                                          0.4f, 0.0f, 0.0f, 0.6f, 0.4f, 0.6f};
    }
    void textureCoordinatesComeFromInitialCorners() {
        QFETCH(float, bmW);
        QFETCH(float, bmH);
        QFETCH(bool, reverseV);
        QFETCH(QVector<float>, expected);
        auto e = editor<DistortionImgDeformation>(
            view_.get(), paramsOf(100, 100, 180, 160, kCanvasW, kCanvasH, bmW, bmH, 2, reverseV));
        const std::vector<float> before = e->texCoords();
        // Six vertices with two texture values each make twelve.
        QCOMPARE(int(before.size()), 12);
        for (int i = 0; i < 12; ++i) {
            QVERIFY2(std::fabs(before[size_t(i)] - expected[i]) < 1e-6,
                     qPrintable(QString::number(i)));
        }
        // The same six vertices with three position values each make 18.
        QCOMPARE(e->vertexFloatCount(), 18);
        // Dragging a corner leaves the texture coordinates unchanged, since they come from the
        // initial corners.
        drag(e.get(), 100, 100, 60, 70);
        e->mvpMatrix();
        QCOMPARE(e->texCoords(), before);
    }

    void cornersRenderRounded() {
        auto e =
            editor<StandardImgDeformation>(view_.get(), rectParams(100.4f, 100.6f, 180.5f, 160.2f));
        e->mvpMatrix();
        const float* m = e->perspective();
        // The corners round to whole pixels: 100.4 to 100, 100.6 to 101, 180.5 to 181 and 160.2 to
        // 160. The matrix carries each canvas corner onto its rounded corner.
        COMPARE_POINT(mapThrough(m, 0, 0), DPoint(100, 101));
        COMPARE_POINT(mapThrough(m, kCanvasW, 0), DPoint(181, 101));
        COMPARE_POINT(mapThrough(m, kCanvasW, kCanvasH), DPoint(181, 160));
        COMPARE_POINT(mapThrough(m, 0, kCanvasH), DPoint(100, 160));
        // The vertices are the canvas corners as x, y, z triples with z 0, in the same six-vertex
        // order as the texture coordinates.
        e->updateVertices();
        QCOMPARE(e->vertices(), std::vector<float>({0, 0, 0, 0, 300, 0, 400, 0, 0, 400, 0, 0, 0,
                                                    300, 0, 400, 300, 0}));
    }

    // ---- Step scripts of every kind ----

    void stepScripts_data() {
        // Columns: the editor type, and the point pairs that a horizontal and a vertical flip
        // exchange for that kind's layout.
        QTest::addColumn<int>("type");
        QTest::addColumn<Pairs>("horizontal");
        QTest::addColumn<Pairs>("vertical");
        QTest::newRow("standard") << 0 << Pairs{{0, 1}, {2, 3}} << Pairs{{0, 3}, {1, 2}};
        QTest::newRow("free") << 1 << Pairs{{0, 2}, {4, 6}} << Pairs{{0, 6}, {2, 4}};
        QTest::newRow("distortion") << 2 << Pairs{{0, 2}, {4, 6}} << Pairs{{0, 6}, {2, 4}};
        // The warp lattice has twelve border points (0 to 11) and four inner points (12 to 15).
        QTest::newRow("warp") << 3 << Pairs{{0, 3},  {1, 2},   {11, 4}, {12, 14},
                                            {10, 5}, {13, 15}, {9, 6},  {8, 7}}
                              << Pairs{{0, 9}, {11, 10}, {1, 8}, {12, 13},
                                       {2, 7}, {14, 15}, {3, 6}, {4, 5}};
    }
    void stepScripts() {
        QFETCH(int, type);
        QFETCH(Pairs, horizontal);
        QFETCH(Pairs, vertical);
        // The rectangle is 120 by 90, so the warp editor gets its 12 by 9 grid of 10-pixel cells.
        auto e = editorOfType(view_.get(), type, rectParams(100, 100, 220, 190, type));
        const std::vector<DPoint> initial = e->points();
        const std::vector<DPoint> moved = shifted(initial, 10, 0);
        const std::vector<DPoint> flippedH = swapped(moved, horizontal);
        const std::vector<DPoint> flippedHV = swapped(flippedH, vertical);

        // The press lands off every handle, so this drag moves the whole image 10 pixels right.
        drag(e.get(), 350, 270, 360, 270);
        COMPARE_POINTS(e->points(), moved);
        e->undo();
        COMPARE_POINTS(e->points(), initial);
        // Undo moves the step onto the redo stack.
        QCOMPARE(e->redoSteps().size(), size_t(1));
        e->redo();
        COMPARE_POINTS(e->points(), moved);

        e->flip(true);
        COMPARE_POINTS(e->points(), flippedH);
        QCOMPARE(e->flipX(), -1);
        // Undoing a flip restores both the points and the flip sign.
        e->undo();
        COMPARE_POINTS(e->points(), moved);
        QCOMPARE(e->flipX(), 1);
        e->redo();
        COMPARE_POINTS(e->points(), flippedH);
        QCOMPARE(e->flipX(), -1);

        e->flip(false);
        COMPARE_POINTS(e->points(), flippedHV);
        QCOMPARE(e->flipY(), -1);

        // Reset restores the initial points and both flip signs and records a step of its own.
        // That makes four undo steps (move, two flips, reset) and clears redo.
        e->resetPoints();
        COMPARE_POINTS(e->points(), initial);
        QCOMPARE(e->flipX(), 1);
        QCOMPARE(e->flipY(), 1);
        QCOMPARE(e->undoSteps().size(), size_t(4));
        QVERIFY(e->redoSteps().empty());
        // Points as they started: a second reset records nothing.
        e->resetPoints();
        QCOMPARE(e->undoSteps().size(), size_t(4));

        // Undoing the reset brings the points back; it is not a flip.
        e->undo();
        COMPARE_POINTS(e->points(), flippedHV);
        QCOMPARE(e->flipX(), 1);
        // A new drag drops the redo step.
        drag(e.get(), 350, 270, 351, 270);
        QVERIFY(e->redoSteps().empty());
        // Flip, undo, drag: redo is no longer possible.
        e->flip(true);
        e->undo();
        QCOMPARE(e->redoSteps().size(), size_t(1));
        drag(e.get(), 350, 270, 351, 270);
        QVERIFY(e->redoSteps().empty());
        // Without steps undo and redo change nothing.
        e->redo();
        const std::vector<DPoint> now = e->points();
        while (!e->undoSteps().empty()) {
            e->undo();
        }
        // One more undo on the empty stack leaves the initial points.
        e->undo();
        COMPARE_POINTS(e->points(), initial);
        // Confirms the steps undone above really changed the points, so the return to the initial
        // points means something.
        QVERIFY(now != initial);
    }

    void resetInMirroredViewFlipsAgain() {
        auto e = editor<StandardImgDeformation>(view_.get(), rectParams(100, 100, 180, 160));
        const std::vector<DPoint> initial = e->points();
        // The points already match their start, so reset records nothing.
        e->resetPoints();
        QVERIFY(e->undoSteps().empty());
        drag(e.get(), 350, 270, 360, 270);
        view_->mirrored = true;
        e->resetPoints();
        // In a mirrored view, reset records two steps after the move: a plain reset and then a
        // horizontal flip.
        QCOMPARE(e->undoSteps().size(), size_t(3));
        QVERIFY(!e->undoSteps()[1].isFlip);
        QVERIFY(e->undoSteps()[2].isFlip && e->undoSteps()[2].flipHorizontal);
        // The points end as the initial ones with their horizontal partners swapped, and flipX is
        // -1.
        COMPARE_POINTS(e->points(), swapped(initial, Pairs{{0, 1}, {2, 3}}));
        QCOMPARE(e->flipX(), -1);
    }

    // ---- Warp ----

    void warpStartsAsIdentity() {
        auto w = editor<AllImgDeformation>(view_.get(), rectParams(100, 100, 220, 190, 3));
        // 120 by 90 pixels at 10 pixels per cell give 12 by 9 cells.
        QCOMPARE(w->cols(), 12);
        QCOMPARE(w->rows(), 9);
        // Each cell is drawn as two triangles, six vertices of three floats each, so 18 floats per
        // cell.
        QCOMPARE(w->vertexFloatCount(), 12 * 9 * 18);
        w->updateVertices();
        for (size_t i = 0; i < w->grid().size(); ++i) {
            // With no moves, every warped crossing equals its grid crossing.
            COMPARE_POINT(w->warpedGrid()[i], w->grid()[i]);
        }
        // The outline runs through the twelve border points and back to point 0.
        QCOMPARE(w->outline(), std::vector<int>({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 0}));
        QCOMPARE(w->handleKinds(), std::vector<int>(16, 4));
    }

    void warpGridFollowsControlPoints() {
        auto w = editor<AllImgDeformation>(view_.get(), rectParams(100, 100, 220, 190, 3));
        // Point 12 (140, 130) moves by (7, 3); border point 4 (220, 130) is
        // pulled out by 30.
        drag(w.get(), 140, 130, 147, 133);
        drag(w.get(), 220, 130, 250, 130);
        w->updateVertices();
        // Every lattice point lies on a grid crossing and maps exactly onto
        // its control point.
        for (size_t i = 0; i < 16; ++i) {
            // Each lattice point's initial position is looked up as a crossing, and its warped
            // crossing must match the control point.
            const DPoint& warped = w->warpedGrid()[gridIndex(*w, w->initialPoints()[i])];
            QCOMPARE(warped.x, w->points()[i].x);
            QCOMPARE(warped.y, w->points()[i].y);
        }
        COMPARE_POINT(w->points()[12], DPoint(147, 133));
        // Near the dragged inner point the image moves most.
        const DPoint nearMove = w->warpedGrid()[gridIndex(*w, DPoint(150, 130))] - DPoint(150, 130);
        const DPoint farMove = w->warpedGrid()[gridIndex(*w, DPoint(200, 180))] - DPoint(200, 180);
        QVERIFY(std::hypot(nearMove.x, nearMove.y) > std::hypot(farMove.x, farMove.y));
        // The bounds cover the edge pulled outwards.
        const IntRect* bounds = w->currentBounds();
        // The outer edge was pulled to x 250, so the current bounds must reach it, while the
        // initial bounds stay the rectangle.
        QVERIFY(bounds->right >= 250);
        QCOMPARE(w->initialBounds(), IntRect(100, 100, 220, 190));
    }

    void warpCellSize() {
        auto w = editor<AllImgDeformation>(view_.get(),
                                           paramsOf(100, 100, 200, 160, 1200, 1000, 1000, 800, 3));
        // The rectangle is 100 by 60; at 25 pixels per cell that makes 4 columns and 3 rows, the
        // third of which would end at 175.
        QCOMPARE(w->cellSize(), 25.0f);
        QCOMPARE(w->cols(), 4);
        QCOMPARE(w->rows(), 3);
        // The last row is clamped onto the bottom edge: 10 pixels high.
        QCOMPARE(w->grid()[size_t(2 * 5)].y, 150.0);
        QCOMPARE(w->grid()[size_t(3 * 5)].y, 160.0);
        QCOMPARE(w->vertexFloatCount(), 4 * 3 * 18);
        // Twelve texture values per cell: six vertices with two each.
        QCOMPARE(int(w->texCoords().size()), 4 * 3 * 12);
    }

    void warpFlipMirrorsLattice() {
        auto w = editor<AllImgDeformation>(view_.get(), rectParams(100, 100, 220, 190, 3));
        w->flip(true);
        for (size_t i = 0; i < 16; ++i) {
            const DPoint& p = w->initialPoints()[i];
            // The centre x is (100 + 220) / 2 = 160, so a horizontal flip sends x to 320 - x.
            COMPARE_POINT(w->points()[i], DPoint(320 - p.x, p.y));
        }
        w->updateVertices();
        const int stride = w->cols() + 1;
        for (int i = 0; i <= w->rows(); ++i) {
            for (int j = 0; j <= w->cols(); ++j) {
                const DPoint& warped = w->warpedGrid()[size_t(i * stride + j)];
                // The crossing in column j must land, within 1e-2, on the unflipped grid's
                // crossing in column cols - j.
                const DPoint& mirror = w->grid()[size_t(i * stride + w->cols() - j)];
                QVERIFY2(nearPoint(warped, mirror, 1e-2), qPrintable(describe(warped)));
            }
        }
    }

    void warpLatticeIsCapped_data() {
        // Columns: the rectangle, one value for both canvas sides, one for both bitmap sides, and
        // the expected grid size.
        QTest::addColumn<float>("left");
        QTest::addColumn<float>("top");
        QTest::addColumn<float>("right");
        QTest::addColumn<float>("bottom");
        QTest::addColumn<float>("canvasW");
        QTest::addColumn<float>("bmW");
        QTest::addColumn<int>("cols");
        QTest::addColumn<int>("rows");
        const float inf = std::numeric_limits<float>::infinity();
        const float nan = std::numeric_limits<float>::quiet_NaN();
        QTest::newRow("rectangle far outside the canvas")
            << -1e9f << -5.0f << 1e9f << 1e30f << 1000.0f << 0.0f << 100 << 100;
        QTest::newRow("huge canvas, tiny bitmap")
            << 0.0f << 0.0f << 1e7f << 1e7f << 1e7f << 10.0f << 256 << 256;
        QTest::newRow("not a number") << nan << nan << nan << nan << 1000.0f << nan << 1 << 1;
        QTest::newRow("infinite canvas")
            << 0.0f << 0.0f << 100.0f << 100.0f << inf << 100.0f << 1 << 1;
    }
    void warpLatticeIsCapped() {
        QFETCH(float, left);
        QFETCH(float, top);
        QFETCH(float, right);
        QFETCH(float, bottom);
        QFETCH(float, canvasW);
        QFETCH(float, bmW);
        QFETCH(int, cols);
        QFETCH(int, rows);
        auto w = editor<AllImgDeformation>(
            view_.get(), paramsOf(left, top, right, bottom, canvasW, canvasW, bmW, bmW, 3));
        QCOMPARE(w->cols(), cols);
        QCOMPARE(w->rows(), rows);
        QCOMPARE(w->vertexFloatCount(), cols * rows * 18);
        // Every control point must lie within the canvas. For an infinite canvas the side is 0, so
        // all points must sit at the origin.
        const double side = std::isfinite(canvasW) ? canvasW : 0.0;
        for (const DPoint& p : w->points()) {
            QVERIFY(p.x >= 0 && p.x <= side && p.y >= 0 && p.y <= side);
        }
    }

    // ---- The controller ----

    void controllerKeepsEachKindsShape() {
        DeformationController c;
        // Nothing is passed for the textures, so the handle radius is 0 and no handle textures
        // exist.
        c.init(view_.get(), nullptr, rectParams(100, 100, 180, 160, 0), false);
        QCOMPARE(c.handleRadius(), 0.0f);
        QVERIFY(c.handleTextures().isEmpty());
        // An off-handle drag of 10 pixels moves the whole standard image.
        c.press(300, 250);
        c.move(310, 250);
        c.release();
        const std::vector<DPoint> moved = c.controlPoints();
        COMPARE_POINT(moved[0], DPoint(110, 100));
        // Switching to type 1 gives a free editor with eight points built from the initial
        // rectangle, and updates the parameters' type.
        c.setType(1);
        QCOMPARE(c.controlPoints().size(), size_t(8));
        COMPARE_POINT(c.controlPoints()[0], DPoint(100, 100));
        QCOMPARE(int(c.params()->type()), 1);
        ImgDeformation* free = c.current();
        c.setType(0);
        // Switching back returns the standard editor with its moved points, so each kind keeps its
        // own editor.
        COMPARE_POINTS(c.controlPoints(), moved);
        QCOMPARE(int(c.params()->type()), 0);
        ImgDeformation* standard = c.current();
        // Selecting the current type again keeps the same editor, and each kind reuses its earlier
        // instance.
        c.setType(0);
        QCOMPARE(c.current(), standard);
        c.setType(1);
        QCOMPARE(c.current(), free);
        // Any other type is the warp.
        c.setType(9);
        QCOMPARE(c.controlPoints().size(), size_t(16));
        c.undoStep();
        c.redoStep();
        // On the fresh warp editor, undo and redo have nothing to do, and reset finds the initial
        // points, so no step is recorded.
        c.resetStep();
        QVERIFY(c.current()->undoSteps().empty());
    }

    void controllerBoundsCoverOldAndNew() {
        DeformationController c;
        c.init(view_.get(), nullptr, rectParams(100, 100, 180, 160, 0), false);
        c.press(300, 250);
        c.move(400, 250);
        c.release();
        // The controller's bounds join the old rectangle (x 100 to 180) and the moved one (x 200
        // to 280).
        QCOMPARE(c.bounds(), IntRect(100, 100, 280, 160));
        QCOMPARE(*c.currentBounds(), IntRect(200, 100, 280, 160));
        c.setType(2);
        // For the distortion kind the bounds are the whole canvas.
        QCOMPARE(c.bounds(), IntRect(0, 0, kCanvasW, kCanvasH));
    }

    void controllerAppliesRecordedPoints() {
        DeformationController c;
        c.init(view_.get(), nullptr, rectParams(100, 100, 180, 160, 0), false);
        DeformationAction action;
        for (int i = 0; i < 3; ++i) {
            MsgPoint* p = action.add_points();
            p->set_x(float(i));
            p->set_y(float(2 * i));
        }
        const std::vector<DPoint> before = c.controlPoints();
        // Three points do not fit the standard editor's four, so the record is ignored.
        c.applyParams(action.points());
        COMPARE_POINTS(c.controlPoints(), before);
        MsgPoint* p = action.add_points();
        p->set_x(7.5f);
        p->set_y(9.25f);
        c.applyParams(action.points());
        // With four points the record is applied in order: point i becomes (i, 2i), and the added
        // point becomes index 3.
        COMPARE_POINT(c.controlPoints()[3], DPoint(7.5, 9.25));
        COMPARE_POINT(c.controlPoints()[1], DPoint(1, 2));
        // The controller's horizontal flip step reaches the current editor.
        c.flipStep(true);
        QCOMPARE(c.current()->flipX(), -1);
    }
};

// Runs the tests with a non-GUI application object; the moc include supplies the meta-object code
// that Q_OBJECT needs for a class defined in this source file.
QTEST_GUILESS_MAIN(TestDeformation)
#include "tst_deformation.moc"
