#pragma once

#include "app/menu_bar_actions.h"

// The menu bar's reach outside itself in the running program: the work area
// and its current work, the layer panel, and the dialogs that exist. What the
// program does not have (settings, feedback, system information and about
// windows, the online update check) says so plainly.
class MainWinMenuActions : public MenuBarActions {
public:
    bool hasCurrentTab() const override;
    void closeCurrent() override;
    void open() override;
    void openFile(const QString& path) override;
    void recoverDraft(const QString& draftId) override;
    void saveCurrent() override;
    void saveCurrentAs() override;
    void exportAs(const QString& format) override;
    void importPicture() override;

    bool hasWork() const override;
    int picCount() const override;
    int importImageLimit() const override;
    bool isLayerOptLocked() const override;
    void flipCanvas(int kind) override;

    void layerCommand(LayerCommand command) override;

    void newDraft() override;
    void imageSize() override;
    void canvasSize() override;
    void filter(int type) override;
    void feedback() override;
    void settings() override;
    void systemInfo() override;
    void about() override;

    void checkUpgrade() override;
    quint32 versionCode() const override;
    quint32 updateVersionCode() const override;
};
