#pragma once

#include <QApplication>
#include <QDir>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "engine/api/engine_runtime.h"
#include "engine/api/work/engine_work.h"
#include "engine/canvas/view/canvas_view.h"
#include "engine/canvas/widget/core_function_widget.h"
#include "engine/canvas/widget/gl_context_guard.h"
#include "engine/history/action_manager.h"
#include "engine/protobuf/BrushModel.pb.h"
#include "engine/render/brush_registry.h"
#include "engine/render/layer.h"
#include "foundation/setting.h"
#include "support/fresh_data_home.h"

// Real works under Xvfb for the dialog tests: the runtime started on the
// test's folders, a round pen, and helpers that show a canvas, paint a
// stroke with the mouse and read the layers back.
namespace work_fixture {

constexpr QRgb kPenColor = 0xFF2040C0u;

inline Brush& pen() {
    static Brush b = [] {
        Brush x;
        x.set_id("round");
        x.set_width(12);
        x.set_smallwidth(12);
        x.set_maxwidth(1000);
        x.set_alpha(1);
        x.set_brushflow(1);
        x.set_smallbrushflow(1);
        x.set_roundness(1);
        x.set_hardness(0.9f);
        x.set_spacing(0.1f);
        x.set_ver(6);
        x.set_color(int(kPenColor));
        return x;
    }();
    return b;
}

inline EngineRuntime* startRuntime(const QTemporaryDir& home) {
    freshDataHome(home);
    Setting::instance()->user.id = 7;
    EngineRuntime* runtime = EngineRuntime::instance();
    runtime->startUp(1.0, home.filePath(QStringLiteral("cache")),
                     home.filePath(QStringLiteral("cache/brushes")),
                     home.filePath(QStringLiteral("icons")));
    BrushRegistry::instance()->setMemberBrush(0, &pen());
    BrushRegistry::instance()->setCurrentBrushColor(int(kPenColor));
    CoreFunctionWidget::setStabilizerLevel(0);
    return runtime;
}

// Shows the canvas and waits until it has loaded.
inline bool show(EngineWork* work) {
    if (!work || !work->canvasWidget()) {
        return false;
    }
    CoreFunctionWidget* c = work->canvasWidget();
    c->resize(320, 320);
    c->show();
    if (!QTest::qWaitForWindowExposed(c)) {
        return false;
    }
    for (int i = 0; i < 300 && !(c->isLoaded() && c->canvasReady()); ++i) {
        QTest::qWait(20);
    }
    return c->isLoaded() && c->canvasReady();
}

inline void mouse(CoreFunctionWidget* c, QEvent::Type type, QPointF canvasPoint) {
    const QPointF p = c->view()->mapToScreen(float(canvasPoint.x()), float(canvasPoint.y()));
    const Qt::MouseButtons held =
        type == QEvent::MouseButtonRelease ? Qt::MouseButtons() : Qt::LeftButton;
    QMouseEvent e(type, p, c->mapToGlobal(p.toPoint()),
                  type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, held, Qt::NoModifier);
    QApplication::sendEvent(c, &e);
}

// A horizontal stroke from x0 to x1 at height y, in canvas pixels.
inline void paintStroke(EngineWork* work, double y, int x0 = 40, int x1 = 200) {
    CoreFunctionWidget* c = work->canvasWidget();
    work->setWorkMode(2, false);
    mouse(c, QEvent::MouseButtonPress, QPointF(x0, y));
    for (int x = x0 + 10; x <= x1; x += 10) {
        mouse(c, QEvent::MouseMove, QPointF(x, y));
    }
    mouse(c, QEvent::MouseButtonRelease, QPointF(x1, y));
}

// The pixels of every layer of member 0, bottom first.
inline QList<QByteArray> layerPixels(EngineWork* work) {
    QList<QByteArray> out;
    CoreFunctionWidget* c = work->canvasWidget();
    GlContextGuard guard(c);
    std::unique_ptr<QList<Layer*>> stack(c->layersOf(0));
    for (Layer* layer : *stack) {
        std::unique_ptr<uchar[]> px(layer->readPixelsIn(nullptr));
        out << QByteArray(reinterpret_cast<const char*>(px.get()),
                          layer->width() * layer->height() * 4);
    }
    return out;
}

inline bool historyWritten(EngineWork* work) {
    ActionManager* history = work->canvasWidget()->history();
    for (int i = 0; i < 300 && history->pendingWrites() > 0; ++i) {
        QTest::qWait(10);
    }
    return history->pendingWrites() == 0;
}

inline void closeAndDelete(EngineWork* work) {
    EngineRuntime* runtime = EngineRuntime::instance();
    if (runtime->currentWork() == work) {
        runtime->setCurrentWork(nullptr);
    }
    work->closeWork();
    runtime->deleteWork(work);
}

}  // namespace work_fixture

// The canvas, the navigator and the brush preview share GL objects, as in
// the program; without the shared contexts a second canvas in one process
// reaches programs of a context that is gone.
#define ZOV_WORK_TEST_MAIN(TestClass)                               \
    int main(int argc, char** argv) {                               \
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts); \
        QApplication app(argc, argv);                               \
        TestClass test;                                             \
        return QTest::qExec(&test, argc, argv);                     \
    }
