// Undo and redo of animation-frame records.

#include "engine/canvas/core_function_widget.h"
#include "engine/canvas/undo_step.h"

bool CoreFunctionWidget::applyFrameRecord(UndoStep& step) {
    Q_UNUSED(step);
    return false;
}

void CoreFunctionWidget::setCurrentFrame(int frameId) {
    Q_UNUSED(frameId);
}
