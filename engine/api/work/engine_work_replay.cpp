// Replay controls of a replay work; each does nothing without a replay.

#include "engine/api/work/engine_work.h"
#include "engine/canvas/widget/core_function_widget.h"
#include "team/tandem_helper.h"

// Playing calls resumeReplay, so it continues from where the replay stands instead of starting
// over.
void EngineWork::playReplay() {
    if (canvas_ && canvas_->replayManager()) {
        canvas_->resumeReplay();
    }
}

void EngineWork::pauseReplay() {
    if (canvas_ && canvas_->replayManager()) {
        canvas_->pauseReplay();
    }
}

// The speed is passed on unchecked; the canvas decides what its values mean.
void EngineWork::setReplaySpeed(int speed) {
    if (canvas_ && canvas_->replayManager()) {
        canvas_->setReplaySpeed(speed);
    }
}

// Without a canvas there is no helper, and the caller gets null.
QObject* EngineWork::teamHelper() const {
    return canvas_ ? canvas_->teamHelper() : nullptr;
}

// Without a canvas, every member's layers read as hidden.
bool EngineWork::isMemberLayerVisible(int key) const {
    return canvas_ && canvas_->isMemberLayerVisible(key);
}

void EngineWork::setMemberLayerVisible(int key, bool visible) {
    if (canvas_) {
        canvas_->setLayerVisibleOfMember(key, visible);
    }
}
