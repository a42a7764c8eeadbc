#pragma once

#include "ui/toolbars/toolbar.h"

class OpacityRow;
class RadioGroup;
class ToolbarMirror;

// Option bar of the leaf pen: fill or erase the drawn outline (kept per
// member of the work), the leaf pen's opacity, and the symmetry controls.
class ToolbarLeafPen : public Toolbar {
    Q_OBJECT
public:
    explicit ToolbarLeafPen(QWidget* parent = nullptr);

    void onEnter(Tool::ToolId previous) override;
    void enterTeamMode(bool personal) override;
    void enterPersonalMode(bool personal) override;

    RadioGroup* modeChoice() const { return mode_; }
    OpacityRow* opacityRow() const { return opacity_; }
    ToolbarMirror* mirror() const { return mirror_; }

private:
    RadioGroup* mode_;
    OpacityRow* opacity_;
    ToolbarMirror* mirror_;
};
