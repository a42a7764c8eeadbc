/*
 * Declares the eraser bar, which forwards entry and team-mode changes to its one symmetry bar.
 */
#pragma once

#include "ui/toolbars/toolbar.h"

class ToolbarMirror;

// Option bar of the eraser: the symmetry controls.
class ToolbarEraser : public Toolbar {
    Q_OBJECT
public:
    explicit ToolbarEraser(QWidget* parent = nullptr);

    void onEnter(Tool::ToolId previous) override;
    void enterTeamMode(bool personal) override;
    void enterPersonalMode(bool personal) override;

    ToolbarMirror* mirror() const { return mirror_; }

private:
    ToolbarMirror* mirror_;
};
