// Replay control: the canvas creates and configures its replay manager,
// starts the replay of a draft, forwards speed, pause and resume, and holds
// back the notifications a running replay would flood.

#include "engine/canvas/members/canvas_member_table.h"
#include "engine/canvas/replay/canvas_replay_adapter.h"
#include "engine/canvas/replay/replay_dispatch.h"
#include "engine/canvas/rules/history_rules.h"
#include "engine/canvas/widget/core_function_widget.h"
#include "engine/history/draft_data.h"
#include "engine/history/replay_manager.h"
#include "engine/protobuf/DrawModel.pb.h"
#include "engine/protobuf/ExportDraftInfoModel.pb.h"
#include "engine/render/brush_registry.h"

// Made on first use and kept afterwards, so every manager gets the same adapter.
ReplayCanvas* CoreFunctionWidget::replayCanvas() {
    if (!replayAdapter_) {
        replayAdapter_ = std::make_unique<CanvasReplayAdapter>(this);
    }
    return replayAdapter_.get();
}

void CoreFunctionWidget::createReplayManager(float scale, float drawWidth, float drawHeight,
                                             bool resetBackground, bool live) {
    // The new manager is parented to this widget and replaces the pointer in replayManager_.
    replayManager_ = new ReplayManager(this);
    replayManager_->setCanvas(replayCanvas());
    replayManager_->setMemberMarkers(&memberMarkers_);
    replayManager_->setBrush(BrushRegistry::instance()->outlineBrush());
    replayManager_->setDraftData(draftData_.get());
    replayManager_->setViewWidth(float(widgetWidth_));
    replayManager_->setViewHeight(float(widgetHeight_));
    replayManager_->setDrawWidth(drawWidth);
    replayManager_->setDrawHeight(drawHeight);
    replayManager_->setScale(scale);
    replayManager_->setResetBackground(resetBackground);
    replayManager_->setCursor(0);
    // Every record the manager replays goes to replayDispatch with this widget.
    replayManager_->setDispatcher(
        [this](ReplayManager& manager, const google::protobuf::Any& record) {
            replayDispatch(this, manager, record);
        });
    // Room managers start in live mode, ready for records that keep arriving.
    if (live) {
        replayManager_->enterLiveMode();
    }
}

void CoreFunctionWidget::startDraftReplay() {
    const ExportDraftInfo* info = draftData_ ? draftData_->info() : nullptr;
    float width = 0;
    float height = 0;
    // The initial canvas size wins over the current one. A pair is used only when both sides are
    // positive. With neither pair, the load fails with a message and no manager is made.
    if (info && info->initcanvaswidth() > 0 && info->initcanvasheight() > 0) {
        width = float(info->initcanvaswidth());
        height = float(info->initcanvasheight());
    } else if (info && info->canvaswidth() > 0 && info->canvasheight() > 0) {
        width = float(info->canvaswidth());
        height = float(info->canvasheight());
    } else {
        emit loadDraftFailed(QStringLiteral("草稿数据错误"));
        return;
    }
    const DrawData* saved = draftData_->savedDrawData();
    // Without saved data the maximum canvas size passed is 0.
    const float scale =
        historyrules::replayScale(maxTextureSize_, saved ? saved->maxcanvassize() : 0);
    createReplayManager(scale, width, height, true, false);
    connect(replayManager_, &ReplayManager::onReplayFrame, this,
            &CoreFunctionWidget::replayProcessChanged);
    // On completion the whole canvas is composed and redrawn.
    connect(replayManager_, &ReplayManager::onReplayComplete, this, [this]() {
        emit replayComplete();
        composeRegion(nullptr, -1);
        requestRedraw();
    });
    replayManager_->start(false, true);
}

void CoreFunctionWidget::setReplaySpeed(int speed) {
    if (replayManager_) {
        replayManager_->setSpeed(speed);
    }
}

void CoreFunctionWidget::pauseReplay() {
    if (replayManager_) {
        replayManager_->pause();
    }
}

void CoreFunctionWidget::resumeReplay() {
    if (replayManager_) {
        replayManager_->resume();
    }
}

void CoreFunctionWidget::notifyLayerCountChanged(int key) {
    // Suppressed while a replay plays outside a room, or in a room during team history mode. Live
    // room replay still emits.
    if (replayPlaying() && (!inTeamRoom_ || replayInTeamHistoryMode())) {
        return;
    }
    emit layerCountChanged(key);
}
