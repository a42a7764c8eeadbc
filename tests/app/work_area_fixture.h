/*
 * Gives the work-area tests a shared setup. startEngine prepares a fresh data home and starts the
 * engine with the roundBrush brush as member brush 0. canvasReady then polls until the current
 * work's canvas has loaded, and only after that does paintStroke send synthetic mouse events to
 * it. paintStroke waits for the history's pending writes, so a test can read the work's modified
 * flag. BusyTexts runs on its own timer alongside, collecting the texts of waiting dialogs.
 */
#pragma once

// What the work-area and main-window tests share: an engine started on the
// test's folders, a round brush, painting on the current work's canvas with
// the mouse, and a record of the busy boxes' texts.

#include <QApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include "app/zov_work_area.h"
#include "engine/api/engine_runtime.h"
#include "engine/api/work/engine_work.h"
#include "engine/canvas/view/canvas_view.h"
#include "engine/canvas/widget/core_function_widget.h"
#include "engine/history/action_manager.h"
#include "engine/protobuf/BrushModel.pb.h"
#include "engine/render/brush_registry.h"
#include "foundation/setting.h"
#include "support/fresh_data_home.h"
#include "ui/kit/waiting_dialog.h"

namespace workarea_fixture {

// Width and small width are equal, so the stroke thickness is the same whichever of the two
// applies; the colour matches the current brush colour that startEngine sets.
inline Brush roundBrush(float width) {
    Brush b;
    b.set_id("round");
    b.set_width(width);
    b.set_smallwidth(width);
    b.set_maxwidth(1000);
    b.set_alpha(1);
    b.set_brushflow(1);
    b.set_smallbrushflow(1);
    b.set_roundness(1);
    b.set_hardness(0.9f);
    b.set_spacing(0.1f);
    b.set_ver(6);
    b.set_color(int(0xFF2040C0u));
    return b;
}

inline void startEngine(const QTemporaryDir& home, Brush* pen) {
    freshDataHome(home);
    Setting::instance()->user.id = 7;
    EngineRuntime::instance()->startUp(1.0, home.filePath(QStringLiteral("cache")),
                                       home.filePath(QStringLiteral("cache/brushes")),
                                       home.filePath(QStringLiteral("icons")));
    BrushRegistry::instance()->setMemberBrush(0, pen);
    BrushRegistry::instance()->setCurrentBrushColor(int(0xFF2040C0u));
    CoreFunctionWidget::setStabilizerLevel(0);
}

// The current work's canvas has loaded and drawn.
inline bool canvasReady() {
    EngineWork* work = ZovWorkArea::instance()->currentWork();
    if (!work || !work->canvasWidget()) {
        return false;
    }
    CoreFunctionWidget* c = work->canvasWidget();
    // Polls every 20 ms for up to 300 rounds, about six seconds; the final check drops the
    // visibility condition.
    for (int i = 0; i < 300 && !(c->isVisible() && c->isLoaded() && c->canvasReady()); ++i) {
        QTest::qWait(20);
    }
    return c->isLoaded() && c->canvasReady();
}

inline void mouse(CoreFunctionWidget* c, QEvent::Type type, QPointF canvasPoint) {
    const QPointF p = c->view()->mapToScreen(float(canvasPoint.x()), float(canvasPoint.y()));
    // A release reports no buttons held; a move reports no changing button but the left button
    // held, as in a drag.
    const Qt::MouseButtons held =
        type == QEvent::MouseButtonRelease ? Qt::MouseButtons() : Qt::LeftButton;
    QMouseEvent e(type, p, c->mapToGlobal(p.toPoint()),
                  type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, held, Qt::NoModifier);
    QApplication::sendEvent(c, &e);
}

// A horizontal stroke on the current work, its history written.
inline bool paintStroke(double y) {
    EngineWork* work = ZovWorkArea::instance()->currentWork();
    if (!canvasReady()) {
        return false;
    }
    CoreFunctionWidget* c = work->canvasWidget();
    work->setWorkMode(2, false);
    mouse(c, QEvent::MouseButtonPress, QPointF(40, y));
    // Press at x 40, sixteen moves from 50 to 200 in steps of 10, then release at 200.
    for (int x = 50; x <= 200; x += 10) {
        mouse(c, QEvent::MouseMove, QPointF(x, y));
    }
    mouse(c, QEvent::MouseButtonRelease, QPointF(200, y));
    ActionManager* history = c->history();
    // Waits up to 200 rounds of 10 ms so isModified is read only after the history has finished
    // writing.
    for (int i = 0; i < 200 && history->pendingWrites() > 0; ++i) {
        QTest::qWait(10);
    }
    return work->isModified();
}

// Records the text of every busy box while it is open.
class BusyTexts : public QObject {
public:
    BusyTexts() {
        connect(&timer_, &QTimer::timeout, this, [this] {
            // Only a text that differs from the last recorded one is appended, so an open box adds
            // its text once; a text that comes back after another is recorded again.
            if (auto* box = qobject_cast<WaitingDialog*>(QApplication::activeModalWidget())) {
                if (texts.isEmpty() || texts.last() != box->text()) {
                    texts << box->text();
                }
            }
        });
        timer_.start(10);
    }
    QStringList texts;

private:
    QTimer timer_;
};

}  // namespace workarea_fixture
