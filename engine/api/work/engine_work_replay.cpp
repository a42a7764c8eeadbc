// Replay controls of a replay work; each does nothing without a replay.

#include "engine/api/work/engine_work.h"
#include "engine/canvas/widget/core_function_widget.h"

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

void EngineWork::setReplaySpeed(int speed) {
    if (canvas_ && canvas_->replayManager()) {
        canvas_->setReplaySpeed(speed);
    }
}
