#pragma once

#include <QMap>
#include <QPointer>

#include "ui/panels/panel.h"

class CustomWidget;
class EngineWork;
class PanelLayerImpl;
class QPushButton;
class QStackedWidget;

// The layer side panel: one layer panel per open work in a stack, the one
// of the current work on show, and a bottom row of five layer commands. Its
// nine command slots are the one entry of layer commands (bottom row, the
// window menu); each goes to the current work's panel. The shell tells it
// which work is current and which closes; it is enabled only while neither
// the current work's canvas holds its layer-operation lock nor an animation
// preview plays.
class PanelLayer : public Panel {
    Q_OBJECT
public:
    explicit PanelLayer(QWidget* parent = nullptr);
    ~PanelLayer() override;

    // The process-wide layer panel the shell made (null before).
    static PanelLayer* instance();

    QStackedWidget* stack() const { return stack_; }
    CustomWidget* bottomBar() const { return bottomBar_; }
    PanelLayerImpl* panelOf(EngineWork* work) const { return panels_.value(work, nullptr); }
    PanelLayerImpl* currentPanel() const;
    EngineWork* currentWork() const;
    int panelCount() const { return panels_.size(); }

public Q_SLOTS:
    // The shell's current work changed (null: none). A work seen for the
    // first time gets its panel, the room variant when `team`.
    void onCurrentWorkChanged(EngineWork* work, bool team = false);
    // Before the work closes: its panel goes at once.
    void onPrepareCloseWork(EngineWork* work);
    void onAnimationPlaying(bool playing);

    void onCreateNewLayer();
    void onCopyLayer();
    void onDeleteLayer();
    void onClearLayer();
    void onMergeLayer();
    void onAutoChange();
    void onFlipH();
    void onFlipV();
    void onRenameLayer();

private:
    void buildBottomBar();
    void onWorkLock(bool lock);
    void applyEnabled();
    void removePanel(EngineWork* work);

    QStackedWidget* stack_ = nullptr;
    CustomWidget* bottomBar_ = nullptr;
    QMap<EngineWork*, PanelLayerImpl*> panels_;
    QPointer<EngineWork> current_;
    bool animationPlaying_ = false;
};
