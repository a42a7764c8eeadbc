// Undo and redo of layer, background and canvas records.

#include "engine/canvas/core_function_widget.h"
#include "engine/canvas/undo_step.h"

bool CoreFunctionWidget::applyLayerRecord(UndoStep& step) {
    Q_UNUSED(step);
    return false;
}
