#pragma once

#include "app/shortcut_target.h"
#include "engine/canvas/notices/waiting_mask.h"
#include "ui/toolbars/tool_work_target.h"

class FramelessWidget;
class QWidget;

// What the key handler acts on: the main window, the work area, the tool
// registry and the current work.
class MainWinShortcutTarget : public ShortcutTarget {
public:
    explicit MainWinShortcutTarget(QWidget* window) : window_(window) {}

    QWidget* mainWindow() const override { return window_; }
    QWidget* workArea() const override;
    int currentTool() const override;
    bool switchTool(int tool) override;
    void switchToPrevious() override;
    void confirmCurrent() override;
    void cancelCurrent() override;
    void setCurrentWorkState() override;
    bool hasWork() const override;
    void setWorkMode(int mode, bool askFirst) override;
    void resetViewRotation() override;
    void toggleBrushPanelPage() override;

private:
    QWidget* window_;
};

// What the tool registry asks of the work area's current work.
class MainWinToolTarget : public ToolWorkTarget {
public:
    bool hasCurrentWork() override;
    bool setWorkMode(int mode, bool confirmFirst) override;
    bool confirmAbandonOperation() override;
};

// The main window's mask, which the canvas shows ("正在恢复草稿") while it
// rebuilds a draft by replay.
class MainWinWaitingMask : public WaitingMask {
public:
    explicit MainWinWaitingMask(FramelessWidget* window) : window_(window) {}

    void showWaiting(const QString& text) override;
    void hideMask() override;

private:
    FramelessWidget* window_;
};
