// The navigator map and the brush preview under Xvfb: the navigator's drag
// deltas and its grey when no canvas has published a picture; the brush
// preview's sample and the one PNG it writes for two requests.

#include <QApplication>
#include <QFileInfo>
#include <QImage>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include "engine/api/brush_pkg_manager.h"
#include "engine/api/engine_runtime.h"
#include "engine/api/navigator_map.h"
#include "engine/api/preview_brush_widget.h"
#include "engine/canvas/compose/navigator_source.h"
#include "engine/canvas/view/canvas_view.h"
#include "engine/protobuf/BrushModel.pb.h"
#include "engine/render/brush_registry.h"
#include "support/fresh_data_home.h"

namespace {

// Builds the mouse event and delivers it with QApplication::sendEvent, so the widget's handler has
// finished before the next check runs. A move has no button of its own, but its held-buttons mask
// still reports the left button, so a move without a press cannot be refused on the mask alone. A
// release names the left button as released, with no buttons held.
void sendMouse(QWidget* w, QEvent::Type type, QPoint p) {
    QMouseEvent e(
        type, p, w->mapToGlobal(p), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
        type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

}  // namespace

// The QApplication and the engine singletons live for the whole run, and test functions run in
// declaration order. greyWithoutWorkAndDragging therefore sees the navigator before any canvas has
// published tiles, and the registry's member 0 is left cleared for later tests.
class TestNavigatorPreview : public QObject {
    Q_OBJECT
    QTemporaryDir home_;

private Q_SLOTS:
    // home_ must be valid before freshDataHome is given it; the PNG paths written later also live
    // in this directory, which is removed with the test object.
    void initTestCase() {
        QVERIFY(home_.isValid());
        freshDataHome(home_);
    }

    // The cursor moves (+10, +4). Unflipped, both components come back negated as (-10, -4);
    // flipped, only x changes sign, giving (10, -4).
    void dragDelta_data() {
        QTest::addColumn<bool>("flipped");
        QTest::addColumn<QPointF>("delta");
        QTest::newRow("unflipped") << false << QPointF(-10, -4);
        QTest::newRow("flipped") << true << QPointF(10, -4);
    }
    // dragDelta is static, so the mapping is checked without a widget or a GL context.
    void dragDelta() {
        QFETCH(bool, flipped);
        QFETCH(QPointF, delta);
        // 10 pixels right and 4 down.
        QCOMPARE(NavigatorMap::dragDelta(QPoint(20, 30), QPoint(30, 34), flipped), delta);
    }

    // Until a canvas has published navigator tiles, every sampled pixel must be the flat grey
    // (235, 236, 237).
    void greyWithoutWorkAndDragging() {
        QVERIFY(!navigatorSource().tiles);
        NavigatorMap* map = EngineRuntime::instance()->navigatorMap();
        // Repeated calls return the same map, so the widget shown here is the one the runtime
        // keeps.
        QCOMPARE(EngineRuntime::instance()->navigatorMap(), map);
        map->resize(120, 90);
        map->show();
        QVERIFY(QTest::qWaitForWindowExposed(map));
        const QImage frame = map->grabFramebuffer();
        QVERIFY(!frame.isNull());
        // A stride of 7 samples an 18 by 13 grid on a 120 by 90 frame (x = 0..119, y = 0..84),
        // which is enough to catch any drawn content.
        for (int y = 0; y < frame.height(); y += 7) {
            for (int x = 0; x < frame.width(); x += 7) {
                QCOMPARE(frame.pixel(x, y), qRgb(235, 236, 237));
            }
        }

        // A move without a press does not pan; a drag does.
        QSignalSpy changed(map, &NavigatorMap::viewAreaChanged);
        CanvasView* view = sharedCanvasView();
        // Gives the shared canvas view sizes and the navigator geometry, so a drag on the map has
        // a user matrix to move; start keeps that matrix for comparison.
        view->setSizes(400, 300, 200, 150, 0, 0, true);
        view->navigatorGeometry(400, 300, 120, 90);
        const QMatrix4x4 start = view->userMatrix();
        sendMouse(map, QEvent::MouseMove, QPoint(40, 40));
        QCOMPARE(changed.count(), 0);
        QCOMPARE(view->userMatrix(), start);
        // After the press the map reports dragging, and only while it does should a move pan.
        sendMouse(map, QEvent::MouseButtonPress, QPoint(40, 40));
        QVERIFY(map->isDragging());
        // A move of 10 right and 4 down while dragging emits viewAreaChanged exactly once and
        // changes the view's matrix.
        sendMouse(map, QEvent::MouseMove, QPoint(50, 44));
        QCOMPARE(changed.count(), 1);
        QVERIFY(view->userMatrix() != start);
        sendMouse(map, QEvent::MouseButtonRelease, QPoint(50, 44));
        QVERIFY(!map->isDragging());
        // After the release a further move must leave the count at 1.
        sendMouse(map, QEvent::MouseMove, QPoint(60, 50));
        QCOMPARE(changed.count(), 1);
        map->hide();
    }

    // Row one: 300 wide with room for 300 is shrunk to fit 65, so 300 × 65/300 = 65. Row two: a
    // 20-wide brush keeps scale 1. Row three: a maxWidth of 50 below the width also yields 1.
    void sampleGeometry_data() {
        QTest::addColumn<float>("width");
        QTest::addColumn<float>("maxWidth");
        QTest::addColumn<float>("height");
        QTest::addColumn<float>("scale");
        QTest::newRow("thick brush fits") << 300.0f << 300.0f << 100.0f << 65.0f / 300.0f;
        QTest::newRow("thin brush as it is") << 20.0f << 300.0f << 100.0f << 1.0f;
        QTest::newRow("max width limits") << 300.0f << 50.0f << 100.0f << 1.0f;
    }
    void sampleGeometry() {
        QFETCH(float, width);
        QFETCH(float, maxWidth);
        QFETCH(float, height);
        QFETCH(float, scale);
        // QCOMPARE on floats is fuzzy, so 65.0f / 300.0f only has to match to float precision.
        QCOMPARE(PreviewBrushWidget::sampleScale(width, maxWidth, height), scale);
    }

    // With pressure on, the 60 samples ramp up by 4 from 20 (index 0) to 96 (index 19). They hold
    // 100 for indices 20 to 40, then fall by 4 per step: index 59 gives 100 − 4 × 19 = 24. With
    // pressure off every sample is 100.
    void samplePressures() {
        QCOMPARE(PreviewBrushWidget::samplePressure(0, true), 20.0f);
        QCOMPARE(PreviewBrushWidget::samplePressure(19, true), 96.0f);
        QCOMPARE(PreviewBrushWidget::samplePressure(20, true), 100.0f);
        QCOMPARE(PreviewBrushWidget::samplePressure(40, true), 100.0f);
        QCOMPARE(PreviewBrushWidget::samplePressure(41, true), 96.0f);
        QCOMPARE(PreviewBrushWidget::samplePressure(59, true), 24.0f);
        QCOMPARE(PreviewBrushWidget::samplePressure(30, false), 100.0f);
        // In a 200 by 60 area the stroke runs from x = 15 to x = 185 along the middle height, 30.
        // The last y is compared with a tolerance because it is computed, not exact.
        const QPointF first = PreviewBrushWidget::samplePoint(0, 200, 60);
        const QPointF last = PreviewBrushWidget::samplePoint(59, 200, 60);
        QCOMPARE(first, QPointF(15, 30));
        QCOMPARE(last.x(), 185.0);
        QVERIFY(qAbs(last.y() - 30.0) < 1e-9);
    }

    void twoRequestsWriteOnePreview() {
        Brush brush;
        brush.set_id("user-brush");
        brush.set_width(14);
        brush.set_smallwidth(0.3f);
        brush.set_maxwidth(100);
        brush.set_alpha(1);
        brush.set_brushflow(1);
        brush.set_smallbrushflow(1);
        brush.set_roundness(1);
        brush.set_hardness(0.9f);
        brush.set_spacing(0.1f);
        brush.set_ver(6);
        // A non-black colour, so the black-ink check below can tell the preview's ink apart from
        // the brush's own colour.
        brush.set_color(int(0xFF30A050u));
        BrushRegistry* registry = BrushRegistry::instance();
        registry->setCurrentMemberKey(0);
        // The registry keeps a pointer to this local brush, which is why it is reset to nullptr
        // before the function returns.
        registry->setMemberBrush(0, &brush);

        PreviewBrushWidget* preview = EngineRuntime::instance()->previewBrushWidget();
        preview->resize(240, 80);
        preview->show();
        QVERIFY(QTest::qWaitForWindowExposed(preview));
        // QTRY_VERIFY polls until the widget reports built or Qt's default timeout runs out.
        QTRY_VERIFY(preview->isBuilt());

        const QString first = home_.filePath(QStringLiteral("first.png"));
        const QString second = home_.filePath(QStringLiteral("second.png"));
        // Both requests are sent before the event loop runs. The second replaces the first, so one
        // stays pending, only second.png appears, and first.png is never written.
        emit BrushPkgManager::instance()->notifyGenPreview(QStringLiteral("user-brush"), first);
        emit BrushPkgManager::instance()->notifyGenPreview(QStringLiteral("user-brush"), second);
        QCOMPARE(preview->pendingPreviews(), 1);
        QTRY_VERIFY(QFileInfo::exists(second));
        QCOMPARE(preview->pendingPreviews(), 0);
        QVERIFY(!QFileInfo::exists(first));

        // Drawn in black, whatever the brush's own colour; the brush keeps it.
        QImage written(second);
        QVERIFY(!written.isNull());
        // Only pixels above half alpha count as ink, and each must be near black; requiring over
        // 100 of them makes an empty image fail.
        int inked = 0;
        for (int y = 0; y < written.height(); ++y) {
            for (int x = 0; x < written.width(); ++x) {
                const QRgb p = written.pixel(x, y);
                if (qAlpha(p) > 128) {
                    ++inked;
                    QVERIFY(qRed(p) < 40 && qGreen(p) < 40 && qBlue(p) < 40);
                }
            }
        }
        QVERIFY(inked > 100);
        QCOMPARE(brush.width(), 14.0f);
        QCOMPARE(quint32(brush.color()), 0xFF30A050u);
        QVERIFY(!brush.eraser());

        // A request for a brush that is not current waits.
        emit BrushPkgManager::instance()->notifyGenPreview(QStringLiteral("other"),
                                                           home_.filePath(QStringLiteral("o.png")));
        QTest::qWait(100);
        QCOMPARE(preview->pendingPreviews(), 1);
        registry->setMemberBrush(0, nullptr);
        preview->hide();
    }
};

int main(int argc, char** argv) {
    // The canvas, the navigator and the brush preview share GL objects, as
    // in the program.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // AA_ShareOpenGLContexts must be set before the QApplication is constructed, which is why main
    // is written out here instead of using QTEST_MAIN.
    QApplication app(argc, argv);
    TestNavigatorPreview test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_navigator_preview.moc"
