#pragma once

#include "ui/toolbars/toolbar.h"

class OpacityRow;
class RadioGroup;

// Option bar of the paint bucket: which layers the fill samples, and the
// fill's opacity (both process-wide engine values).
class ToolbarPaint : public Toolbar {
    Q_OBJECT
public:
    explicit ToolbarPaint(QWidget* parent = nullptr);

    RadioGroup* samplingChoice() const { return sampling_; }
    OpacityRow* opacityRow() const { return opacity_; }

private:
    RadioGroup* sampling_;
    OpacityRow* opacity_;
};
