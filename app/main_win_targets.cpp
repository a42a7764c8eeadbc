/*
 * Adapts the main window's singletons to three interfaces: the shortcut handler's target, the tool
 * registry's work target and the canvas's waiting mask. The two target classes look up the work
 * area and tool registry on every call and guard each work action on the current work, which may
 * be absent. The mask forwards to the frameless main window it was given.
 */
#include "app/main_win_targets.h"

#include "app/zov_main_win.h"
#include "app/zov_work_area.h"
#include "engine/api/work/engine_work.h"
#include "ui/kit/frameless_widget.h"
#include "ui/panels/brush/panel_pen.h"
#include "ui/toolbars/tools.h"

QWidget* MainWinShortcutTarget::workArea() const {
    return ZovWorkArea::instance();
}

int MainWinShortcutTarget::currentTool() const {
    return Tools::instance()->currentTool();
}

bool MainWinShortcutTarget::switchTool(int tool) {
    return Tools::instance()->switchTool(tool);
}

void MainWinShortcutTarget::switchToPrevious() {
    Tools::instance()->switchToPrevious();
}

void MainWinShortcutTarget::confirmCurrent() {
    Tools::instance()->confirmCurrent();
}

void MainWinShortcutTarget::cancelCurrent() {
    Tools::instance()->cancelCurrent();
}

void MainWinShortcutTarget::setCurrentWorkState() {
    Tools::instance()->setCurrentWorkState();
}

bool MainWinShortcutTarget::hasWork() const {
    return ZovWorkArea::instance()->currentWork() != nullptr;
}

void MainWinShortcutTarget::setWorkMode(int mode, bool askFirst) {
    if (EngineWork* work = ZovWorkArea::instance()->currentWork()) {
        work->setWorkMode(mode, askFirst);
    }
}

void MainWinShortcutTarget::resetViewRotation() {
    if (EngineWork* work = ZovWorkArea::instance()->currentWork()) {
        work->setRotation(0);
    }
}

void MainWinShortcutTarget::toggleBrushPanelPage() {
    // qobject_cast gives null when the stored window is not the main window class, and the toggle
    // then does nothing.
    auto* window = qobject_cast<ZovMainWin*>(window_);
    if (PanelPen* panel = window ? window->penPanel() : nullptr) {
        panel->switchPageTo(-1);  // the other page
    }
}

bool MainWinToolTarget::hasCurrentWork() {
    return ZovWorkArea::instance()->currentWork() != nullptr;
}

bool MainWinToolTarget::setWorkMode(int mode, bool confirmFirst) {
    EngineWork* work = ZovWorkArea::instance()->currentWork();
    // Without a work, the mode change counts as accepted because there is nothing to confirm.
    return work ? work->setWorkMode(mode, confirmFirst) : true;
}

bool MainWinToolTarget::confirmAbandonOperation() {
    EngineWork* work = ZovWorkArea::instance()->currentWork();
    // Likewise true without a work, so callers go on as if the user agreed.
    return work ? work->confirmAbandonOperation() : true;
}

void MainWinWaitingMask::showWaiting(const QString& text) {
    window_->showWaiting(text);
}

void MainWinWaitingMask::hideMask() {
    window_->hideMask();
}
