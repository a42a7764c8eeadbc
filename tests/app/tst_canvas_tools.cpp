// The canvas as a painter meets it in the main window, with the program's own
// brushes (nothing set up by hand): what a mouse stroke paints or erases
// against the brush outline.

#include <QPushButton>
#include <QtTest>
#include <algorithm>
#include <memory>

#include "app/zov_main_win.h"
#include "app/zov_tab.h"
#include "app/zov_work_area.h"
#include "engine/api/engine_runtime.h"
#include "engine/api/params.h"
#include "engine/api/work/engine_work.h"
#include "engine/canvas/view/canvas_view.h"
#include "engine/canvas/widget/core_function_widget.h"
#include "engine/history/action_manager.h"
#include "foundation/setting.h"
#include "support/fresh_data_home.h"
#include "ui/panels/brush/panel_pen.h"
#include "ui/toolbars/tools.h"

namespace {

ZovWorkArea* area() {
    return ZovWorkArea::instance();
}

CoreFunctionWidget* canvas() {
    EngineWork* work = area()->currentWork();
    return work ? work->canvasWidget() : nullptr;
}

bool canvasReady() {
    CoreFunctionWidget* c = canvas();
    if (!c) {
        return false;
    }
    for (int i = 0; i < 300 && !(c->isVisible() && c->isLoaded() && c->canvasReady()); ++i) {
        QTest::qWait(20);
    }
    return c->isLoaded() && c->canvasReady();
}

// A mouse event at a canvas point, sent to the canvas as the window sends it.
void mouse(QEvent::Type type, QPointF canvasPoint, Qt::MouseButtons held = Qt::LeftButton) {
    CoreFunctionWidget* c = canvas();
    const QPointF p = c->view()->mapToScreen(float(canvasPoint.x()), float(canvasPoint.y()));
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(type, p, c->mapToGlobal(p.toPoint()), button, held, Qt::NoModifier);
    QApplication::sendEvent(c, &e);
}

// A horizontal drag from x0 to x1 at y, one move every 4 canvas pixels.
void drag(double y, double x0, double x1) {
    mouse(QEvent::MouseButtonPress, QPointF(x0, y));
    for (double x = x0 + 4; x <= x1; x += 4) {
        mouse(QEvent::MouseMove, QPointF(x, y));
    }
    mouse(QEvent::MouseButtonRelease, QPointF(x1, y), Qt::NoButton);
    ActionManager* history = canvas()->history();
    for (int i = 0; i < 200 && history->pendingWrites() > 0; ++i) {
        QTest::qWait(10);
    }
}

// The tool's button in the tool column, clicked.
bool chooseTool(Tool::ToolId id) {
    for (QPushButton* b : Tools::instance()->buttons()) {
        if (b->property("toolid").toInt() == id) {
            QTest::mouseClick(b, Qt::LeftButton);
        }
    }
    return QTest::qWaitFor([id] { return Tools::instance()->currentTool() == id; });
}

// Length of the run of rows through (x, y) whose value `f` is at least half
// of the largest value within `reach` rows of y in that column.
template <typename F>
int runAt(const QImage& image, int x, int y, int reach, F f) {
    int peak = 0;
    for (int r = std::max(0, y - reach); r <= std::min(image.height() - 1, y + reach); ++r) {
        peak = std::max(peak, f(image.pixel(x, r)));
    }
    if (peak == 0) {
        return 0;
    }
    int top = y;
    while (top > 0 && 2 * f(image.pixel(x, top - 1)) >= peak) {
        --top;
    }
    int bottom = y;
    while (bottom < image.height() - 1 && 2 * f(image.pixel(x, bottom + 1)) >= peak) {
        ++bottom;
    }
    return 2 * f(image.pixel(x, y)) >= peak ? bottom - top + 1 : 0;
}

}  // namespace

class TestCanvasTools : public QObject {
    Q_OBJECT

    QTemporaryDir home_;
    ZovMainWin* window_ = nullptr;

    // The brush outline's diameter in canvas pixels, measured on the screen:
    // the extent of the ring around the pointer at (x, y), which stands out
    // from the picture inside it (dark over light, light over dark).
    int outlineDiameter(double x, double y, int size) {
        CoreFunctionWidget* c = canvas();
        QEvent enter(QEvent::Enter);
        QApplication::sendEvent(c, &enter);
        mouse(QEvent::MouseMove, QPointF(x, y), Qt::NoButton);
        const QPointF at = c->view()->mapToScreen(float(x), float(y));
        const float zoom = c->view()->zoom();
        int best = 0;
        for (int i = 0; i < 50 && best == 0; ++i) {
            QTest::qWait(40);
            const QImage shot = c->grabFramebuffer();
            const qreal dpr = c->devicePixelRatioF();
            const int cy = int(at.y() * dpr);
            const int cx = int(at.x() * dpr);
            // The pointer's cross marks the centre; the picture is read beside it.
            const int cross = int(6 * dpr);
            const int inside = qGray(shot.pixel(cx + cross, cy + cross));
            const int reach = int((size + 10) * zoom * dpr);
            int left = -1;
            int right = -1;
            for (int px = std::max(0, cx - reach); px < std::min(shot.width(), cx + reach); ++px) {
                if (std::abs(px - cx) < cross) {
                    continue;
                }
                if (std::abs(qGray(shot.pixel(px, cy)) - inside) > 100) {
                    left = left < 0 ? px : left;
                    right = px;
                }
            }
            if (left >= 0 && right > left) {
                best = qRound((right - left + 1) / dpr / zoom);
            }
        }
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(c, &leave);
        return best;
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(home_.isValid());
        freshDataHome(home_);
        Setting::instance()->user.id = 7;
        EngineRuntime::instance()->startUp(1.0, home_.filePath(QStringLiteral("cache")),
                                           home_.filePath(QStringLiteral("cache/brushes")),
                                           home_.filePath(QStringLiteral("icons")));
        CoreFunctionWidget::setStabilizerLevel(0);
        window_ = new ZovMainWin;
        window_->resize(1400, 900);
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_));
    }

    void cleanup() {
        while (ZovTab* tab = area()->currentTab()) {
            if (EngineWork* work = area()->currentWork()) {
                work->closeWork();
            }
            tab->closeTab();
        }
    }

    void cleanupTestCase() { delete window_; }

    // A mouse stroke with the program's brush, or its eraser through a
    // filled layer, is as wide as the outline the pointer shows, at every
    // size the painter sets in the brush panel.
    void mouseStrokeIsAsWideAsTheOutline_data() {
        QTest::addColumn<int>("tool");
        QTest::addColumn<int>("size");
        QTest::newRow("brush 8") << int(Tool::Brush) << 8;
        QTest::newRow("brush 40") << int(Tool::Brush) << 40;
        QTest::newRow("eraser 30") << int(Tool::Eraser) << 30;
    }
    void mouseStrokeIsAsWideAsTheOutline() {
        QFETCH(int, tool);
        QFETCH(int, size);
        area()->newWork(QStringLiteral("t"), 400, 300, 300);
        QTRY_VERIFY_WITH_TIMEOUT(canvasReady(), 30000);
        const bool erasing = tool == Tool::Eraser;
        if (erasing) {
            // A layer full of paint to erase from: the bucket fills it.
            QVERIFY(chooseTool(Tool::Bucket));
            mouse(QEvent::MouseButtonPress, QPointF(200, 150));
            mouse(QEvent::MouseButtonRelease, QPointF(200, 150), Qt::NoButton);
        }
        QVERIFY(chooseTool(tool));
        window_->penPanel()->params()->setNumber(QStringLiteral("width"), size);

        // Up to 8 screen pixels the pointer shows a cross, not the circle.
        if (size > 8) {
            const int outline = outlineDiameter(200, 80, size);
            QVERIFY2(
                std::abs(outline - size) <= 2,
                qPrintable(QStringLiteral("outline %1 px for size %2").arg(outline).arg(size)));
        }

        drag(150, 60, 340);
        std::unique_ptr<QImage> picture = canvas()->renderCanvasImage(1.0f, true, nullptr);
        QVERIFY(picture);
        const QImage image = picture->convertToFormat(QImage::Format_ARGB32);
        // The brush darkens the white background; the eraser lets it through
        // the darker fill.
        auto paint = [](QRgb p) { return 255 - qGray(p); };
        auto hole = [](QRgb p) { return qGray(p); };
        // Columns in the middle of the stroke, where the mouse's pressure is full.
        for (int x : {180, 200, 220}) {
            const int width =
                erasing ? runAt(image, x, 150, size, hole) : runAt(image, x, 150, size, paint);
            QVERIFY2(std::abs(width - size) <= 1,
                     qPrintable(QStringLiteral("%1 px %2 at x %3 with size %4")
                                    .arg(width)
                                    .arg(erasing ? "erased" : "painted")
                                    .arg(x)
                                    .arg(size)));
        }
    }
};

QTEST_MAIN(TestCanvasTools)
#include "tst_canvas_tools.moc"
