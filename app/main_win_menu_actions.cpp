/*
 * Serves the menu bar's outside calls by passing each one on: file and tab actions to the work
 * area, canvas queries and flips to its current work, layer commands to the layer panel, dialogs
 * to their own classes, and update queries to the upgrade service. Two local helpers fetch the
 * work area and main window on every call, so nothing is held between calls. Without a current
 * work, the queries answer 0 or false and the canvas flip does nothing.
 */
#include "app/main_win_menu_actions.h"

#include <QCoreApplication>
#include <QStringList>

#include "app/zov_main_win.h"
#include "app/zov_work_area.h"
#include "engine/api/engine_runtime.h"
#include "engine/api/work/engine_work.h"
#include "foundation/shell_registration.h"
#include "online/upgrade.h"
#include "online/zov_api.h"
#include "ui/dialogs/ui_about_dialog.h"
#include "ui/dialogs/ui_feedback_dialog.h"
#include "ui/dialogs/ui_filter_dialog.h"
#include "ui/dialogs/ui_image_dialog.h"
#include "ui/dialogs/ui_setting_dialog.h"
#include "ui/kit/zov_message_box.h"
#include "ui/panels/layers/panel_layer.h"

namespace {

// Looked up on every call rather than cached, so each action reaches whichever work area exists at
// that moment.
ZovWorkArea* area() {
    return ZovWorkArea::instance();
}

QWidget* window() {
    return ZovMainWin::instance();
}

}  // namespace

bool MainWinMenuActions::hasCurrentTab() const {
    return area()->currentTab() != nullptr;
}

void MainWinMenuActions::closeCurrent() {
    area()->closeCurrent();
}

void MainWinMenuActions::open() {
    area()->open();
}

void MainWinMenuActions::openFile(const QString& path) {
    area()->openFile(path);
}

void MainWinMenuActions::recoverDraft(const QString& draftId) {
    // The lookup result is passed on unchecked; a draft id that finds nothing is left for the work
    // area to deal with.
    area()->recoverDraft(EngineRuntime::instance()->findDraft(draftId));
}

void MainWinMenuActions::saveCurrent() {
    area()->saveCurrent();
}

void MainWinMenuActions::saveCurrentAs() {
    area()->saveCurrentAs();
}

void MainWinMenuActions::exportAs(const QString& format) {
    area()->exportAs(format);
}

void MainWinMenuActions::importPicture() {
    area()->import();
}

bool MainWinMenuActions::hasWork() const {
    return static_cast<const ZovWorkArea*>(area())->currentWork() != nullptr;
}

int MainWinMenuActions::picCount() const {
    EngineWork* work = static_cast<const ZovWorkArea*>(area())->currentWork();
    return work ? work->picCount() : 0;
}

int MainWinMenuActions::importImageLimit() const {
    // The leading scope operator picks the free function of that name; unqualified, the call would
    // find this method and recurse without end.
    return ::importImageLimit();
}

bool MainWinMenuActions::isLayerOptLocked() const {
    EngineWork* work = static_cast<const ZovWorkArea*>(area())->currentWork();
    return work && work->isLayerOptLocked();
}

void MainWinMenuActions::flipCanvas(int kind) {
    // Without a current work the flip is skipped, not reported.
    if (EngineWork* work = static_cast<const ZovWorkArea*>(area())->currentWork()) {
        work->flip(kind, true);
    }
}

void MainWinMenuActions::layerCommand(LayerCommand command) {
    PanelLayer* panel = PanelLayer::instance();
    // With no layer panel, every layer command is a silent no-op.
    if (!panel) {
        return;
    }
    // Each of the nine enum values has its own case and there is no default, so a value added to
    // the enum does nothing here until it gets a case.
    switch (command) {
        case LayerCommand::New:
            panel->onCreateNewLayer();
            break;
        case LayerCommand::Duplicate:
            panel->onCopyLayer();
            break;
        case LayerCommand::Delete:
            panel->onDeleteLayer();
            break;
        case LayerCommand::Clear:
            panel->onClearLayer();
            break;
        case LayerCommand::MergeDown:
            panel->onMergeLayer();
            break;
        case LayerCommand::FreeTransform:
            panel->onAutoChange();
            break;
        case LayerCommand::FlipHorizontal:
            panel->onFlipH();
            break;
        case LayerCommand::FlipVertical:
            panel->onFlipV();
            break;
        case LayerCommand::Rename:
            panel->onRenameLayer();
            break;
    }
}

void MainWinMenuActions::newDraft() {
    // The dialog lives on the stack with the main window as parent and is destroyed when this
    // method returns.
    UIImageDialog dialog(window());
    dialog.buildNewDraft();
}

void MainWinMenuActions::imageSize() {
    UIImageDialog dialog(window());
    dialog.buildImageSize();
}

void MainWinMenuActions::canvasSize() {
    UIImageDialog dialog(window());
    dialog.buildCanvasSize();
}

void MainWinMenuActions::filter(int type) {
    // Unlike the image dialogs, this one is given no parent window.
    UIFilterDialog dialog;
    dialog.run(type);
}

void MainWinMenuActions::feedback() {
    UIFeedbackDialog::execDialog(window());
}

void MainWinMenuActions::settings() {
    UISettingDialog::execDialog(window());
}

void MainWinMenuActions::systemInfo() {
    UIAboutDialog::execSystemInfo(window());
}

void MainWinMenuActions::about() {
    UIAboutDialog::execAbout(window());
}

void MainWinMenuActions::checkUpgrade() {
    // With no service address, the user gets the no-service message under the update title and no
    // check is started.
    if (ZovApi::serviceBase().isEmpty()) {
        ZovMessageBox box(ZovApi::noServiceText(), QStringLiteral("检查更新"), false);
        box.exec();
        return;
    }
    Upgrade::instance()->checkUpgrade(true);
}

quint32 MainWinMenuActions::versionCode() const {
    // Converted to the unsigned type that updateVersionCode returns, so the two codes compare on
    // the same type.
    return quint32(Upgrade::instance()->versionCode());
}

quint32 MainWinMenuActions::updateVersionCode() const {
    return Upgrade::instance()->newVersionCode();
}
