// Switching tools (with the question whether to abandon a running edit), the
// selection and transform commands of the tool bars, and the tool options.

#include <QDateTime>

#include "engine/api/engine_questions.h"
#include "engine/api/work/engine_work.h"
#include "engine/canvas/widget/core_function_widget.h"
#include "engine/history/action_manager.h"
#include "engine/protobuf/BrushModel.pb.h"
#include "engine/render/brush_registry.h"

namespace {

// Texts of the two dialogs this file shows: the abandon question, the notice that nothing can be
// transformed, and their shared title.
const char kAbandonQuestion[] = "放弃当前操作吗？";
const char kNothingToTransform[] = "没有可变换的图像";
const char kTitle[] = "提示";
// A second question this soon after the last one is not asked (a double
// click or a key repeat).
constexpr qint64 kQuestionGapMs = 100;

}  // namespace

// Uses canvas_ without a check: each caller here has already made sure a canvas exists.
void EngineWork::endSelectionOfMember() {
    canvas_->endSelection(true, true, memberKey());
}

// Returns whether a tool switch may go on. State 1 is ended silently and allowed, and states 2 and
// 3 need the user's consent. Any other state, or no canvas, passes straight through.
bool EngineWork::confirmAbandonOperation() {
    if (!canvas_) {
        return true;
    }
    const int state = canvas_->operationState();
    if (state == 1) {
        endSelectionOfMember();
        return true;
    }
    if (state != 2 && state != 3) {
        return true;
    }
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // A suppressed call leaves lastAbandonQuestion_ alone, so the gap counts from the last
    // question actually asked. If one was asked at 1000 ms, a call at 1080 ms returns false
    // without asking, and one at 1101 ms asks again.
    if (now - lastAbandonQuestion_ <= kQuestionGapMs) {
        return false;
    }
    lastAbandonQuestion_ = now;
    const bool accepted = enginequestions::ask(canvas_, QString::fromUtf8(kAbandonQuestion),
                                               QString::fromUtf8(kTitle), true);
    if (!accepted) {
        return false;
    }
    // On consent, state 3 drops the transform (finishTransform with false, as cancelTransform
    // does) and state 2 ends the selection; a refusal keeps either and returns false.
    if (state == 3) {
        canvas_->finishTransform(false, false);
    } else {
        endSelectionOfMember();
    }
    return true;
}

bool EngineWork::setWorkMode(int tool, bool confirm) {
    if (!canvas_) {
        return false;
    }
    if (confirm && !confirmAbandonOperation()) {
        return false;
    }
    // Every switch first ends any running temporary tool; a tool number outside 1 ... 15 does only
    // this and still returns true.
    CoreFunctionWidget* c = canvas_;
    c->endTemporaryTool(true);
    switch (tool) {
        case 1:
            c->beginTemporaryTool(1);
            break;
        case 2:
        case 3:
            c->endPickColor();
            c->setWorkMode(0);
            break;
        case 4:
            c->endPickColor();
            c->setWorkMode(5);
            break;
        case 5:
            c->beginSelection(memberKey());
            break;
        case 6:
            // When no transform can start, the user is told and false is returned; the temporary
            // tool has already been ended by then.
            if (!c->startTransformSelection()) {
                enginequestions::ask(c, QString::fromUtf8(kNothingToTransform),
                                     QString::fromUtf8(kTitle), false);
                return false;
            }
            break;
        case 7:
            c->endPickColor();
            c->setWorkMode(6);
            break;
        case 8:
            c->beginPickColor();
            c->beginTemporaryTool(3);
            break;
        case 9:
            c->endPickColor();
            c->setWorkMode(2);
            break;
        case 10:
            c->endPickColor();
            c->setWorkMode(1);
            break;
        case 11:
            c->endPickColor();
            c->setWorkMode(3);
            break;
        case 12:
        case 13:
            c->beginTemporaryTool(2);
            c->beginRotateCanvas(tool == 13);
            break;
        case 14:
        case 15:
            c->beginTemporaryTool(4);
            c->updateZoomCursor(tool == 14);
            // The zoom direction is a class-wide flag of CoreFunctionWidget, so it reaches beyond
            // this work's canvas.
            CoreFunctionWidget::setZoomInFlag(tool == 14);
            break;
        default:
            break;
    }
    return true;
}

bool EngineWork::hasSelection() const {
    // A selection exists once a step of it was drawn in the running selection
    // session; the painting history says nothing about that.
    const ActionManager* history = canvas_ ? canvas_->history() : nullptr;
    return history && !history->selectionUndo().isEmpty();
}

void EngineWork::copySelection() {
    // Copy and cut differ only in the selection mode handed to the canvas: 0 here, 1 in
    // cutSelection.
    if (canvas_) {
        canvas_->setSelectionMode(0);
    }
}

void EngineWork::cutSelection() {
    if (canvas_) {
        canvas_->setSelectionMode(1);
    }
}

void EngineWork::clearSelectionContent() {
    if (canvas_) {
        canvas_->resetSelectionLayer();
    }
}

void EngineWork::flipTransform(bool horizontal) {
    if (canvas_) {
        canvas_->flipDeformation(horizontal);
    }
}

void EngineWork::setDeformationMode(int mode) {
    // Modes outside 0 ... 3 are dropped without a word.
    if (canvas_ && mode >= 0 && mode <= 3) {
        canvas_->setDeformationType(mode);
    }
}

void EngineWork::setPlaceOnNewLayer(bool newLayer, const std::function<void()>* refused) {
    if (canvas_) {
        canvas_->setTransformAsNewLayer(newLayer, memberKey(), refused);
    }
}

void EngineWork::resetTransform() {
    if (canvas_) {
        canvas_->deformationSnapshot();
    }
}

void EngineWork::cancelTransform(bool reselect) {
    if (canvas_) {
        canvas_->finishTransform(false, reselect);
    }
}

void EngineWork::applyTransform(bool reselect) {
    if (canvas_) {
        canvas_->finishTransform(true, reselect);
    }
}

void EngineWork::setLeafPenSubtract(bool subtract) {
    // The eraser flag sits on the member's own leaf brush in the shared registry. A member without
    // one is left as it is and reads back as not subtracting.
    if (Brush* leaf = BrushRegistry::instance()->memberLeafBrush(memberKey())) {
        leaf->set_eraser(subtract);
    }
}

bool EngineWork::leafPenSubtract() const {
    const Brush* leaf = BrushRegistry::instance()->memberLeafBrush(memberKey());
    return leaf && leaf->eraser();
}

void EngineWork::setFillSampleAllLayers(bool all) {
    // These three settings are static on CoreFunctionWidget, so they need no canvas and hold for
    // every canvas, not just this work's.
    CoreFunctionWidget::setBucketSampleAllLayers(all);
}

void EngineWork::setStabilizer(int level) {
    CoreFunctionWidget::setStabilizerLevel(level);
}

int EngineWork::stabilizer() {
    return CoreFunctionWidget::stabilizerLevel();
}
