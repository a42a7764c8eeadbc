// Undo and redo of placed pictures, deformations and selection moves.

#include "engine/canvas/core_function_widget.h"
#include "engine/canvas/undo_step.h"

bool CoreFunctionWidget::applyPlacementRecord(UndoStep& step) {
    Q_UNUSED(step);
    return false;
}
