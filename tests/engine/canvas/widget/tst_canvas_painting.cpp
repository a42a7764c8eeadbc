// Painting on a blank draft under Xvfb with synthesised mouse and tablet
// events: a brush stroke, a rectangle, an ellipse, a leaf-pen figure and a
// bucket fill, each read back from the widget's framebuffer; the gesture
// rules (one stroke per pen press, a second device starts nothing, mouse
// pressures, the stabiliser's wait, no rectangle without movement), the
// barrel eyedropper, the 15° snap, the symmetry buttons, a draft larger
// than the texture limit failing to load, and an empty canvas's frames
// drawn without the storage of its composed picture.

#include <QApplication>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QSurfaceFormat>
#include <QTabletEvent>
#include <QTemporaryDir>
#include <QtTest>
#include <cmath>
#include <memory>

#include "engine/canvas/canvas_fixture.h"
#include "engine/canvas/compose/tile_texture.h"
#include "engine/canvas/compose/tiled_texture.h"
#include "engine/canvas/members/canvas_member_table.h"
#include "engine/canvas/members/member_paint_state.h"
#include "engine/canvas/view/canvas_view.h"
#include "engine/canvas/widget/core_function_widget.h"
#include "engine/history/action_fragment.h"
#include "engine/history/action_manager.h"
#include "engine/history/draft_data.h"
#include "engine/history/member_history.h"
#include "engine/protobuf/BrushModel.pb.h"
#include "engine/protobuf/DrawModel.pb.h"
#include "engine/protobuf/ExportDraftInfoModel.pb.h"
#include "engine/protobuf/LayerAction.pb.h"
#include "engine/render/brush_registry.h"
#include "engine/render/layer.h"
#include "engine/render/paint_surface.h"
#include "engine/render/render_texture.h"
#include "support/fresh_data_home.h"

namespace {

// The stroke the canvas committed last: the record of the newest entry of the
// local painter's history (the stroke in progress is emptied at commit).
DrawLine committedLine(CoreFunctionWidget* canvas) {
    // Returns an empty DrawLine when there is no history, no record for user 0, an empty undo
    // stack, an entry without an action, or an action that does not unpack to a PaintMsg. Callers
    // then see zero points rather than a failure here.
    DrawLine line;
    MemberHistory* local = canvas->history() ? canvas->history()->findUserRecord(0) : nullptr;
    if (local && !local->undo.isEmpty() && local->undo.last()->action()) {
        PaintMsg msg;
        // Two levels of packing: the history entry holds a PaintMsg, and the PaintMsg's own msg
        // holds the DrawLine. If either unpack fails, the default line is returned.
        if (local->undo.last()->action()->UnpackTo(&msg)) {
            msg.msg().UnpackTo(&line);
        }
    }
    return line;
}

// Opaque ARGB with red 224, green 16 and blue 16. These channels sit well inside the isPen
// thresholds below, so a probe on the stroke's body passes.
constexpr QRgb kPenColor = 0xFFE01010u;

// A loose colour class rather than an exact match. kPenColor (224, 16, 16) passes, and the blue
// fill 0xFF1030D0 (red 16) fails. A half blend with white, about (240, 135, 135), also fails on
// green, so probes must sit on a stroke's body, not its edge.
bool isPen(QRgb c) {
    return qRed(c) > 170 && qGreen(c) < 90 && qBlue(c) < 90;
}

// Background test: every channel above 245. Any pixel of the red pen fails on green (16).
bool isWhite(QRgb c) {
    return qRed(c) > 245 && qGreen(c) > 245 && qBlue(c) > 245;
}

}  // namespace

// Each test slot builds its own canvas widget and drives it with events sent synchronously, then
// reads pixels back with grabFramebuffer. State shared across slots lives in the brush registry
// (set once in initTestCase) and in the static widget settings (reset by init before every slot).
class TestCanvasPainting : public QObject {
    Q_OBJECT

private:
    // Every draft folder of the run is made under this temporary directory, and initTestCase fails
    // if it could not be created.
    QTemporaryDir home_;
    // Registered by address as member 0's brush in initTestCase. As a member of the test object,
    // it outlives every canvas the slots make.
    Brush pen_ = testRoundBrush(8, kPenColor);

    // Returns null, never a half-ready widget, if the window is not exposed or the draft is not
    // loaded within about 2 s (100 polls of 20 ms). Every caller QVERIFYs the result.
    std::unique_ptr<CoreFunctionWidget> makeCanvas(ImageDraftParams params) {
        auto canvas = std::make_unique<CoreFunctionWidget>(params);
        // Keeps the unique_ptr as the only owner, even when the widget closes itself, as in the
        // over-size draft test.
        canvas->setAttribute(Qt::WA_DeleteOnClose, false);
        // The first resize is what sets up a blank draft, so it comes before show and before the
        // load is awaited.
        canvas->resize(240, 180);
        canvas->show();
        if (!QTest::qWaitForWindowExposed(canvas.get())) {
            return nullptr;
        }
        // qWait runs the event loop, so the load can proceed between the checks.
        for (int i = 0; i < 100 && !canvas->isLoaded(); ++i) {
            QTest::qWait(20);
        }
        return canvas->isLoaded() ? std::move(canvas) : nullptr;
    }

    // A 200 × 150 draft at 300 ppi. The work mode is set only once loading succeeded, because
    // setting it on a null pointer would crash before the caller's QVERIFY.
    std::unique_ptr<CoreFunctionWidget> blankCanvas(int mode) {
        auto canvas = makeCanvas(ImageDraftParams(200, 150, 300, home_.filePath("new")));
        if (canvas) {
            canvas->setWorkMode(mode);
        }
        return canvas;
    }

    // The widget point over a canvas point.
    static QPointF at(CoreFunctionWidget* c, double x, double y) {
        // Goes through the view's current mapping, so tests stay in canvas coordinates whatever
        // zoom or rotation the view has.
        return c->view()->mapToScreen(float(x), float(y));
    }

    // Builds the event as a real device would: moves carry NoButton but keep the button in the
    // held set, and releases hold nothing. sendEvent delivers it at once, so the widget's state
    // can be checked on the next line.
    static void mouse(CoreFunctionWidget* c, QEvent::Type type, QPointF p,
                      Qt::MouseButton button = Qt::LeftButton) {
        const Qt::MouseButtons held =
            type == QEvent::MouseButtonRelease ? Qt::MouseButtons() : Qt::MouseButtons(button);
        QMouseEvent e(type, p, c->mapToGlobal(p.toPoint()),
                      type == QEvent::MouseMove ? Qt::NoButton : button, held, Qt::NoModifier);
        QApplication::sendEvent(c, &e);
    }

    // Pressure is Qt's 0..1 value. The tests below show the widget storing it times 100 (0.5
    // becomes 50). Tilt, tangential pressure, rotation and z are zero, and the unique id is 1.
    static bool tablet(CoreFunctionWidget* c, QEvent::Type type, QPointF p, double pressure,
                       Qt::MouseButton button = Qt::LeftButton) {
        const Qt::MouseButtons held =
            type == QEvent::TabletRelease ? Qt::MouseButtons() : Qt::MouseButtons(button);
        QTabletEvent e(type, p, c->mapToGlobal(p.toPoint()), QTabletEvent::Stylus,
                       QTabletEvent::Pen, qreal(pressure), 0, 0, 0, 0, 0, Qt::NoModifier, 1,
                       type == QEvent::TabletMove ? Qt::NoButton : button, held);
        // A QEvent starts accepted, so it is cleared first. The returned flag then reports only
        // whether the widget accepted it.
        e.ignore();
        QApplication::sendEvent(c, &e);
        return e.isAccepted();
    }

    // A mouse drag through canvas points.
    static void drag(CoreFunctionWidget* c, const QVector<QPointF>& canvasPoints,
                     Qt::MouseButton button = Qt::LeftButton) {
        mouse(c, QEvent::MouseButtonPress, at(c, canvasPoints[0].x(), canvasPoints[0].y()), button);
        for (int i = 1; i < canvasPoints.size(); ++i) {
            mouse(c, QEvent::MouseMove, at(c, canvasPoints[i].x(), canvasPoints[i].y()), button);
        }
        const QPointF last = canvasPoints.last();
        mouse(c, QEvent::MouseButtonRelease, at(c, last.x(), last.y()), button);
    }

    static QRgb frameAt(CoreFunctionWidget* c, const QImage& frame, double x, double y) {
        // The framebuffer image is in device pixels while at() gives logical widget pixels. For
        // example, at ratio 2 the point (60.4, 30.7) reads pixel (120, 61) after truncation.
        const QPointF p = at(c, x, y) * c->devicePixelRatioF();
        return frame.pixel(int(p.x()), int(p.y()));
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(home_.isValid());
        freshDataHome(home_);
        // All three brushes get kPenColor, so whichever one a mode uses, its marks pass isPen.
        BrushRegistry* registry = BrushRegistry::instance();
        registry->setMemberBrush(0, &pen_);
        registry->setMemberLeafBrush(0, new Brush(testRoundBrush(3, kPenColor)));
        *registry->outlineBrush() = testRoundBrush(3, kPenColor);
        // Spacing 0 is set on the outline brush after it is copied in, so it overrides whatever
        // testRoundBrush gave.
        registry->outlineBrush()->set_spacing(0);
    }

    void init() {
        // These settings are static and outlive a widget. A slot that turns on pen-near or the
        // stabiliser would otherwise change every later slot.
        CoreFunctionWidget::setPenNear(false);
        CoreFunctionWidget::setStabilizerLevel(0);
        // The bucket and eyedropper tests change the current colour, so every slot starts again
        // from the pen colour.
        BrushRegistry::instance()->setCurrentBrushColor(int(kPenColor));
    }

    void blankDraftIsSetUpOnTheFirstResize() {
        auto canvas = blankCanvas(0);
        QVERIFY(canvas);
        QVERIFY(canvas->canvasReady());
        QCOMPARE(canvas->canvasWidth(), 200);
        QCOMPARE(canvas->canvasHeight(), 150);
        // On this draft the frame spans the whole canvas width (200).
        QCOMPARE(canvas->frameWidth(), 200);  // self-defined rate type: the whole canvas
        QVERIFY(canvas->draftData());
        QVERIFY(canvas->currentLayerOf(0));
        QVERIFY(canvas->isNeverSaved());
        QVERIFY(canvas->mayDiscardDraftOnClose());
        QCOMPARE(canvas->ppi(), 300);
        QCOMPARE(CoreFunctionWidget::layerLimit(), 100000);
        // A resize to the same size loads nothing again.
        DraftData* draft = canvas->draftData();
        // Same size as in makeCanvas. The draft pointer must stay the same object, proving nothing
        // was built again.
        canvas->resize(240, 180);
        QTest::qWait(20);
        QCOMPARE(canvas->draftData(), draft);
    }

    // An empty canvas is one colour throughout: its frames are drawn without
    // the storage of the composed picture and of its tiles, with the pixels
    // they give once made, and the first stroke paints over them as ever.
    void blankCanvasShowsWithoutPictureStorage_data() {
        // Each row runs the slot below with one combination: background shown or hidden, and the
        // brush outline drawn or not.
        QTest::addColumn<bool>("outline");
        QTest::addColumn<bool>("hiddenBackground");
        QTest::newRow("background") << false << false;
        QTest::newRow("background, brush outline") << true << false;
        QTest::newRow("hidden background") << false << true;
    }

    void blankCanvasShowsWithoutPictureStorage() {
        QFETCH(bool, outline);
        QFETCH(bool, hiddenBackground);
        // Large enough that the window shows it below half zoom, from the tiles.
        auto canvas = makeCanvas(ImageDraftParams(1200, 1600, 300, home_.filePath("blank")));
        QVERIFY(canvas);
        CoreFunctionWidget* c = canvas.get();
        c->setWorkMode(0);
        QVERIFY(c->view()->zoom() <= 0.5f);
        // Set before the first composed frame, so the blank colour checked below already reflects
        // it.
        c->draftData()->workDrawData()->set_bgishide(hiddenBackground);
        c->setPointerPosition(120, 90, outline);
        c->refreshAll();
        // Taken while no picture storage exists. It is the reference for the frame composed after
        // storage is made.
        const QImage blank = c->grabFramebuffer();

        CanvasMemberTable* table = c->memberTable();
        RenderTexture* picture = table->canvasLayer->surface()->renderTexture();
        QVERIFY(!picture->isAllocated());
        // The background's colour, or transparent where it is hidden.
        QCOMPARE(picture->blankColor()[3], hiddenBackground ? 0.0f : 1.0f);
        for (const TileTexture* tile : table->tileCache->tiles()) {
            QVERIFY(!tile->texture()->isAllocated());
        }

        // Made, and composed the ordinary way: the same frame.
        c->prepareCanvasStorage();
        QVERIFY(picture->isAllocated());
        for (const TileTexture* tile : table->tileCache->tiles()) {
            QVERIFY(tile->texture()->isAllocated());
            QVERIFY(!tile->dirty());
        }
        c->refreshAll();
        const QImage made = c->grabFramebuffer();
        // A pixel-exact comparison, which also covers the outline drawn at (120, 90) in that row.
        QCOMPARE(made, blank);
        // Only a shown background is known to be white. A hidden one is not probed.
        if (!hiddenBackground) {
            QVERIFY(isWhite(frameAt(c, blank, 100, 100)));
        }

        // A horizontal stroke at y = 800 from x 500 to 700, in canvas coordinates.
        drag(c, {{500, 800}, {550, 800}, {600, 800}, {650, 800}, {700, 800}});
        QCOMPARE(c->submittedStrokes(), 1);
        // The stroke is in the layer, and on screen (much reduced).
        QVERIFY(c->currentLayerOf(0)->dirtyRect()->overlaps(IntRect(590, 790, 610, 810)));
        QVERIFY(c->grabFramebuffer() != blank);
    }

    void brushStrokeByMouse() {
        auto canvas = blankCanvas(0);
        QVERIFY(canvas);
        CoreFunctionWidget* c = canvas.get();
        QVector<QPointF> path;
        // Thirteen points from x 30 to 150 in steps of 10, along y = 75.
        for (int i = 0; i <= 12; ++i) {
            path << QPointF(30 + 10 * i, 75);
        }
        mouse(c, QEvent::MouseButtonPress, at(c, path[0].x(), path[0].y()));
        for (int i = 1; i < path.size(); ++i) {
            mouse(c, QEvent::MouseMove, at(c, path[i].x(), path[i].y()));
        }
        // While the stroke runs it shows from the stroke buffer.
        QImage during = c->grabFramebuffer();
        QVERIFY(isPen(frameAt(c, during, 80, 75)));
        mouse(c, QEvent::MouseButtonRelease, at(c, path.last().x(), path.last().y()));
        QCOMPARE(c->submittedStrokes(), 1);
        QCOMPARE(c->activeOperation(), 0);
        // Merged into the layer: it stays after the stroke buffer is cleared.
        const QImage frame = c->grabFramebuffer();
        // x 80 was drawn during the stroke and x 140 after it. Both must survive the merge into
        // the layer.
        QVERIFY(isPen(frameAt(c, frame, 80, 75)));
        QVERIFY(isPen(frameAt(c, frame, 140, 75)));
        // 35 px above the stroke, far beyond the brush's reach, so still background.
        QVERIFY(isWhite(frameAt(c, frame, 80, 40)));
        QVERIFY(isWhite(frameAt(c, frame, 20, 120)));
    }

    // Moves only add samples; the dabs of all moves since the last frame are
    // drawn when the next frame is composed, and the rest at the release.
    void movesDrawTheirDabsAtTheNextFrame() {
        auto canvas = blankCanvas(0);
        QVERIFY(canvas);
        CoreFunctionWidget* c = canvas.get();
        mouse(c, QEvent::MouseButtonPress, at(c, 30, 100));
        for (int x = 40; x <= 90; x += 10) {
            mouse(c, QEvent::MouseMove, at(c, x, 100));
        }
        // Six moves, and still nothing drawn: moves only add samples.
        QVERIFY(c->strokeRect().isEmpty());
        const QImage during = c->grabFramebuffer();
        const IntRect drawn = c->strokeRect();
        QVERIFY(!drawn.isEmpty());
        QVERIFY(isPen(frameAt(c, during, 60, 100)));
        // The moves reached only x 90, so x 140 is still blank in this frame.
        QVERIFY(isWhite(frameAt(c, during, 140, 100)));
        for (int x = 100; x <= 150; x += 10) {
            mouse(c, QEvent::MouseMove, at(c, x, 100));
        }
        // No frame was composed during these six moves, so the drawn area is exactly what the grab
        // left.
        QVERIFY(c->strokeRect() == drawn);  // no frame since: nothing new drawn
        mouse(c, QEvent::MouseButtonRelease, at(c, 150, 100));
        // The release draws the remaining samples, out to x 150, so the right edge grows past the
        // grabbed one.
        QVERIFY(c->strokeRect().right > drawn.right);
        QCOMPARE(c->submittedStrokes(), 1);
        const QImage frame = c->grabFramebuffer();
        QVERIFY(isPen(frameAt(c, frame, 60, 100)));
        QVERIFY(isPen(frameAt(c, frame, 130, 100)));
    }

    void mousePressures() {
        auto canvas = blankCanvas(0);
        QVERIFY(canvas);
        drag(canvas.get(), {{40, 40}, {50, 45}, {60, 50}, {70, 55}, {80, 60}});
        const DrawLine line = committedLine(canvas.get());
        // The press, four moves and the release.
        QCOMPARE(line.points_size(), 6);
        // A mouse has no pressure, so the widget assigns one: 20 at the press, 50 at the first
        // move, 100 from then on, and 20 again at the release.
        QCOMPARE(line.points(0).pressure(), 20.0f);
        QCOMPARE(line.points(1).pressure(), 50.0f);
        QCOMPARE(line.points(2).pressure(), 100.0f);
        QCOMPARE(line.points(4).pressure(), 100.0f);
        QCOMPARE(line.points(5).pressure(), 20.0f);
        // Here ver() equals 6, the same as the point count.
        QCOMPARE(line.ver(), 6);
        // 40 is the canvas x given to at(). Matching it within 0.6 shows the points are kept in
        // canvas coordinates, not widget ones.
        QCOMPARE(std::abs(line.points(0).x() - 40.0f) < 0.6f, true);
    }

    void tabletStrokeAndOnePerPress() {
        auto canvas = blankCanvas(0);
        QVERIFY(canvas);
        CoreFunctionWidget* c = canvas.get();
        // A static setting; init turns it off again before the next slot.
        CoreFunctionWidget::setPenNear(true);
        QVERIFY(tablet(c, QEvent::TabletPress, at(c, 40, 100), 0.5));
        QCOMPARE(c->pointerSource(), 2);
        // The system's mouse press made from the pen is dropped.
        mouse(c, QEvent::MouseButtonPress, at(c, 40, 100));
        for (int i = 1; i <= 10; ++i) {
            // Ten moves from x 52 to 160 in steps of 12, at pressure 0.8.
            QVERIFY(tablet(c, QEvent::TabletMove, at(c, 40 + 12 * i, 100), 0.8));
        }
        QVERIFY(tablet(c, QEvent::TabletRelease, at(c, 160, 100), 0.3));
        mouse(c, QEvent::MouseButtonRelease, at(c, 160, 100));
        // The pen's own release ends the stroke. The mouse press and release sent alongside add no
        // second stroke.
        QCOMPARE(c->submittedStrokes(), 1);
        const DrawLine line = committedLine(c);
        // Tablet pressures are stored times 100: 0.5 becomes 50 and 0.8 becomes 80.
        QCOMPARE(line.points(0).pressure(), 50.0f);
        QCOMPARE(line.points(1).pressure(), 80.0f);
        QCOMPARE(c->pointerSource(), 0);
        const QImage frame = c->grabFramebuffer();
        QVERIFY(isPen(frameAt(c, frame, 100, 100)));
    }

    void secondDeviceStartsNoGesture() {
        auto canvas = blankCanvas(0);
        QVERIFY(canvas);
        CoreFunctionWidget* c = canvas.get();
        // The right button starts the barrel pick, not a stroke, and sets the source to 1.
        mouse(c, QEvent::MouseButtonPress, at(c, 50, 50), Qt::RightButton);
        QCOMPARE(c->pointerSource(), 1);
        QVERIFY(c->barrelPickActive());
        // The pen is pressed while the right mouse button is held.
        QVERIFY(!tablet(c, QEvent::TabletPress, at(c, 60, 60), 0.5));
        QVERIFY(!tablet(c, QEvent::TabletRelease, at(c, 60, 60), 0.5));
        QCOMPARE(c->pointerSource(), 1);
        mouse(c, QEvent::MouseButtonRelease, at(c, 50, 50), Qt::RightButton);
        QCOMPARE(c->pointerSource(), 0);
        QVERIFY(!c->barrelPickActive());
        QCOMPARE(c->submittedStrokes(), 0);
    }

    void stabiliserWaitsForItsPoints() {
        auto canvas = blankCanvas(0);
        QVERIFY(canvas);
        CoreFunctionWidget* c = canvas.get();
        // Level 3 holds back the rendering of points. Here, after a press and two moves, nothing
        // is drawn yet.
        CoreFunctionWidget::setStabilizerLevel(3);
        mouse(c, QEvent::MouseButtonPress, at(c, 30, 30));
        mouse(c, QEvent::MouseMove, at(c, 40, 32));
        mouse(c, QEvent::MouseMove, at(c, 50, 36));
        QCOMPARE(c->rawLine().points_size(), 3);
        QVERIFY(c->strokeRect().isEmpty());  // nothing rendered yet
        mouse(c, QEvent::MouseButtonRelease, at(c, 60, 40));
        QVERIFY(!c->strokeRect().isEmpty());  // the release renders every point
        QCOMPARE(c->submittedStrokes(), 1);
        const QImage frame = c->grabFramebuffer();
        QVERIFY(isPen(
            frameAt(c, frame, committedLine(c).points(1).x(), committedLine(c).points(1).y())));
    }

    void rectangleAndEllipse_data() {
        QTest::addColumn<int>("mode");
        QTest::newRow("rectangle") << 2;
        QTest::newRow("ellipse") << 3;
    }
    // The drag spans the box 40..160 × 30..120, with centre (100, 75). It is an outline, so the
    // centre stays white in both modes.
    void rectangleAndEllipse() {
        QFETCH(int, mode);
        auto canvas = blankCanvas(mode);
        QVERIFY(canvas);
        CoreFunctionWidget* c = canvas.get();
        drag(c, {{40, 30}, {100, 80}, {160, 120}});
        QCOMPARE(c->submittedStrokes(), 1);
        const QImage frame = c->grabFramebuffer();
        QVERIFY(isWhite(frameAt(c, frame, 100, 75)));  // hollow
        if (mode == 2) {
            QVERIFY(isPen(frameAt(c, frame, 100, 30)));   // top edge
            QVERIFY(isPen(frameAt(c, frame, 40, 75)));    // left edge
            QVERIFY(isPen(frameAt(c, frame, 160, 120)));  // corner
        } else {
            // The ellipse's leftmost point is at x 40 and y 75, that is (30 + 120) / 2. Its lowest
            // point is at x 100, that is (40 + 160) / 2, and y 120.
            QVERIFY(isPen(frameAt(c, frame, 40, 75)));    // leftmost point
            QVERIFY(isPen(frameAt(c, frame, 100, 120)));  // lowest point
            // (42, 32) is inside the box but outside the ellipse.
            QVERIFY(isWhite(frameAt(c, frame, 42, 32)));  // the box corner stays clear
        }
    }

    void noRectangleWithoutMovement() {
        auto canvas = blankCanvas(2);
        QVERIFY(canvas);
        CoreFunctionWidget* c = canvas.get();
        // Press and release at the same point: the shape is zero-sized, so nothing is submitted or
        // drawn.
        mouse(c, QEvent::MouseButtonPress, at(c, 50, 50));
        mouse(c, QEvent::MouseButtonRelease, at(c, 50, 50));
        QCOMPARE(c->submittedStrokes(), 0);
        QVERIFY(c->strokeRect().isEmpty());
        const QImage frame = c->grabFramebuffer();
        QVERIFY(isWhite(frameAt(c, frame, 50, 50)));
    }

    void leafPenFillsItsFigure() {
        auto canvas = blankCanvas(5);
        QVERIFY(canvas);
        CoreFunctionWidget* c = canvas.get();
        QVector<QPointF> figure;
        // 37 points on a circle of radius 40 around (100, 75). Point 36 is at angle 2π, back on
        // point 0, which closes the figure.
        for (int i = 0; i <= 36; ++i) {
            const double t = i * 2 * M_PI / 36;
            figure << QPointF(100 + 40 * std::cos(t), 75 + 40 * std::sin(t));
        }
        drag(c, figure);
        QCOMPARE(c->submittedStrokes(), 1);
        const QImage frame = c->grabFramebuffer();
        QVERIFY(isPen(frameAt(c, frame, 100, 75)));  // filled inside
        // (80, 90) is 25 px from the centre, since √(20² + 15²) = 25, so it lies inside.
        QVERIFY(isPen(frameAt(c, frame, 80, 90)));
        // (100, 125) is 50 px from the centre and (30, 75) is 70 px from it, both outside the
        // radius of 40.
        QVERIFY(isWhite(frameAt(c, frame, 100, 125)));  // outside
        QVERIFY(isWhite(frameAt(c, frame, 30, 75)));
    }

    void bucketFill() {
        auto canvas = blankCanvas(0);
        QVERIFY(canvas);
        CoreFunctionWidget* c = canvas.get();
        // A closed ring, then a fill inside it in blue.
        QVector<QPointF> ring;
        // A 49-point ring of radius 40, drawn with the mode 0 brush, so its edge closes the region
        // around (100, 75).
        for (int i = 0; i <= 48; ++i) {
            const double t = i * 2 * M_PI / 48;
            ring << QPointF(100 + 40 * std::cos(t), 75 + 40 * std::sin(t));
        }
        drag(c, ring);
        c->setWorkMode(6);
        // Channels red 16, green 48 and blue 208. This passes the blue > 180, red < 60 check below
        // and fails isPen.
        BrushRegistry::instance()->setCurrentBrushColor(int(0xFF1030D0u));
        // Released too far from the press: nothing.
        mouse(c, QEvent::MouseButtonPress, at(c, 100, 75));
        // The release lands 30 px from the press, and the fill is not made.
        mouse(c, QEvent::MouseMove, at(c, 130, 75));
        mouse(c, QEvent::MouseButtonRelease, at(c, 130, 75));
        QImage frame = c->grabFramebuffer();
        QVERIFY(isWhite(frameAt(c, frame, 100, 75)));
        mouse(c, QEvent::MouseButtonPress, at(c, 100, 75));
        mouse(c, QEvent::MouseButtonRelease, at(c, 100, 75));
        frame = c->grabFramebuffer();
        const QRgb inside = frameAt(c, frame, 100, 75);
        // The message prints the read pixel in hex when the check fails.
        QVERIFY2(qBlue(inside) > 180 && qRed(inside) < 60, qPrintable(QString::number(inside, 16)));
        // (20, 20) is about 97 px from the ring's centre, so the fill must not reach it.
        QVERIFY(isWhite(frameAt(c, frame, 20, 20)));  // outside the ring
        // (60, 75) is the ring's leftmost point and must keep the pen colour after the fill.
        QVERIFY(isPen(frameAt(c, frame, 60, 75)));    // the ring itself
    }

    void barrelEyedropperPicksOnRelease() {
        auto canvas = blankCanvas(0);
        QVERIFY(canvas);
        CoreFunctionWidget* c = canvas.get();
        // A horizontal line at y = 60 from x 20 to 180; (100, 60) lies on it.
        drag(c, {{20, 60}, {60, 60}, {100, 60}, {140, 60}, {180, 60}});
        // Green fails isPen, so the later isPen checks show the colour came from the canvas.
        BrushRegistry::instance()->setCurrentBrushColor(int(0xFF00FF00u));
        QSignalSpy picked(c, &CoreFunctionWidget::pickColorComplete);
        QVERIFY(tablet(c, QEvent::TabletPress, at(c, 100, 60), 0.5, Qt::RightButton));
        QVERIFY(c->barrelPickActive());
        QCOMPARE(c->submittedStrokes(), 1);  // the press paints nothing
        tablet(c, QEvent::TabletMove, at(c, 100, 60), 0.5, Qt::RightButton);
        // The pick reads the colour during a composed frame, so a grab must come before the
        // release.
        c->grabFramebuffer();  // a frame draws the loupe and reads the colour
        QVERIFY(c->colorPicked());
        // Picked but not yet reported: the signal waits for the release.
        QCOMPARE(picked.count(), 0);
        QVERIFY(tablet(c, QEvent::TabletRelease, at(c, 100, 60), 0.5, Qt::RightButton));
        QCOMPARE(picked.count(), 1);
        QVERIFY(isPen(QRgb(picked.first().first().toInt())));
        QVERIFY(isPen(QRgb(BrushRegistry::instance()->currentBrushColor())));
        QVERIFY(!c->barrelPickActive());
        QCOMPARE(c->submittedStrokes(), 1);
        // Puts pen_, the brush registered for member 0, back to the pen colour, whatever the pick
        // and the green set above left in it.
        pen_.set_color(int(kPenColor));
        // Outside the canvas the workspace grey is read.
        QCOMPARE(c->colorUnderPointer(-50, -50), CoreFunctionWidget::kWorkspaceColor);
    }

    void rotationSnapsTo15Degrees() {
        auto canvas = blankCanvas(0);
        QVERIFY(canvas);
        CoreFunctionWidget* c = canvas.get();
        c->beginTemporaryTool(2);
        c->beginRotateCanvas(true);
        // Points on a circle of radius 60 around the widget's centre. Angles are in degrees and
        // grow clockwise on screen, since widget y points down.
        const QPointF centre(c->width() / 2.0, c->height() / 2.0);
        auto onCircle = [&](double degrees) {
            const double r = degrees * M_PI / 180;
            return centre + QPointF(60 * std::cos(r), 60 * std::sin(r));
        };
        mouse(c, QEvent::MouseButtonPress, onCircle(0));
        mouse(c, QEvent::MouseMove, onCircle(6));
        mouse(c, QEvent::MouseMove, onCircle(12));
        // After moves to 6° and 12°, the rotation still rounds to 0.
        QCOMPARE(std::round(c->view()->rotation()), 0.0);
        mouse(c, QEvent::MouseMove, onCircle(17));
        // At 17° it is 15 in size. The sign is not checked, because it depends on the view's
        // direction convention.
        QCOMPARE(std::round(std::abs(c->view()->rotation())), 15.0);
        mouse(c, QEvent::MouseButtonRelease, onCircle(17));
        c->endTemporaryTool(true);
        QCOMPARE(c->holdTool(), 0);
        QCOMPARE(c->submittedStrokes(), 0);
    }

    void symmetryButtons() {
        auto canvas = blankCanvas(0);
        QVERIFY(canvas);
        CoreFunctionWidget* c = canvas.get();
        // The values act as flags: axis 1 alone gives 1, axis 2 alone gives 2, and both give 3.
        QCOMPARE(c->mirrorType(), 2);  // the guide starts on the vertical axis
        c->setMirrorAxis(2, false);
        QCOMPARE(c->mirrorType(), 0);
        c->setMirrorAxis(1, true);
        QCOMPARE(c->mirrorType(), 1);
        c->setMirrorAxis(2, true);
        QCOMPARE(c->mirrorType(), 3);
        c->setMirrorAxis(1, false);
        QCOMPARE(c->mirrorType(), 2);
        c->setMirrorGuideVisible(false);
        // Hiding the guide keeps its type.
        QCOMPARE(c->mirrorType(), 2);  // hidden, kept
        c->setMirrorAxis(2, false);
        QCOMPARE(c->mirrorType(), 0);
        c->setMirrorAxis(4, true);
        c->setMirrorSectionCount(6);
        QCOMPARE(c->mirrorSectionCount(), 6);
        QVERIFY(!c->isMirrorGuideLocked());
        c->toggleMirrorGuideLock();
        QVERIFY(c->isMirrorGuideLocked());
        // Unchanged, still recomposed in whole.
        c->grabFramebuffer();
        // The same count as before, yet the whole 200 × 150 canvas is marked for recomposing after
        // the grab cleared it.
        c->setMirrorSectionCount(6);
        QCOMPARE(c->memberTable()->state(0)->pendingRect, IntRect(0, 0, 200, 150));
    }

    void draftBeyondTheTextureLimitFails() {
        std::unique_ptr<DraftData> draft = DraftData::create(nullptr, QStringLiteral("big"));
        const QString folder = home_.filePath("big");
        QVERIFY(QDir().mkpath(folder));
        draft->setDataPath(folder);
        // The width is far beyond any texture size, while the height stays small.
        draft->info()->set_canvaswidth(70000);
        draft->info()->set_canvasheight(100);
        QVERIFY(draft->saveInfo());
        auto canvas =
            std::make_unique<CoreFunctionWidget>(ImageDraftParams(folder, draft.release(), false));
        canvas->setAttribute(Qt::WA_DeleteOnClose, false);
        QSignalSpy failed(canvas.get(), &CoreFunctionWidget::loadDraftFailed);
        canvas->resize(240, 180);
        canvas->show();
        // QTRY_COMPARE keeps the event loop running until the signal arrives or the default
        // timeout ends.
        QTRY_COMPARE(failed.count(), 1);
        // The exact message text carried by the signal.
        QCOMPARE(failed.first().first().toString(), QStringLiteral("您的设备不支持此分辨率草稿"));
        QVERIFY(canvas->draftLoadFailed());
        QVERIFY(!canvas->mayDiscardDraftOnClose());
        QVERIFY(!canvas->inputBlocked());
        // The receiver closes the work; its folder stays, also through the
        // closing of its draft.
        QTRY_VERIFY(!canvas->isVisible());
        QVERIFY(QFileInfo::exists(draftInfoPath(folder)));
        canvas->closeDraft();
        QVERIFY(QFileInfo::exists(draftInfoPath(folder)));
    }

    void storedDraftLoadsAtItsSize() {
        std::unique_ptr<DraftData> draft = DraftData::create(nullptr, QStringLiteral("small"));
        const QString folder = home_.filePath("small");
        QVERIFY(QDir().mkpath(folder));
        draft->setDataPath(folder);
        draft->info()->set_canvaswidth(300);
        draft->info()->set_canvasheight(200);
        // With rate type 2 the frame is 150 × 200: the 3:4 shape fitted to the height of 200 gives
        // 200 × 3 / 4 = 150.
        draft->info()->set_ratetype(2);
        QVERIFY(draft->saveInfo());
        auto canvas = makeCanvas(ImageDraftParams(folder, draft.release(), false));
        QVERIFY(canvas);
        QCOMPARE(canvas->canvasWidth(), 300);
        QCOMPARE(canvas->canvasHeight(), 200);
        QCOMPARE(canvas->frameWidth(), 150);  // 3:4 inside 300 x 200
        QCOMPARE(canvas->frameHeight(), 200);
        QVERIFY(!canvas->isNeverSaved());  // not made in this run
        QVERIFY(!canvas->mayDiscardDraftOnClose());
        QVERIFY(!canvas->draftLoadFailed());
    }
};

// A main of its own, because the default surface format and the shared-context attribute must be
// set before QApplication is constructed.
int main(int argc, char** argv) {
    // As the program sets it up: desktop GL 3.0 compatibility, one share group.
    QSurfaceFormat format;
    format.setVersion(3, 0);
    format.setProfile(QSurfaceFormat::CompatibilityProfile);
    format.setOption(QSurfaceFormat::DeprecatedFunctions);
    format.setAlphaBufferSize(8);
    // Interval 0 means buffer swaps do not wait for vertical sync, so grabs and frames return
    // without that delay.
    format.setSwapInterval(0);
    QSurfaceFormat::setDefaultFormat(format);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    TestCanvasPainting test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_canvas_painting.moc"
