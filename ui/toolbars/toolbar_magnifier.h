#pragma once

#include "ui/toolbars/toolbar.h"

class RadioGroup;

// Option bar of the magnifier: zoom in or out on canvas clicks (Alt held
// reverses it), and the three fit commands.
class ToolbarMagnifier : public Toolbar {
    Q_OBJECT
public:
    explicit ToolbarMagnifier(QWidget* parent = nullptr);

    void onEnter(Tool::ToolId previous) override;

    // 0 zoom in, 1 zoom out; selects the zoom mode on the current work.
    void setZoomOut(int direction);
    int zoomDirection() const { return direction_; }
    RadioGroup* directionChoice() const { return choice_; }

private:
    int direction_ = 0;
    RadioGroup* choice_;
};
