#pragma once

#include "ui/toolbars/toolbar.h"

class RadioGroup;
class ToolbarMirror;

// Option bar of the shape tool: rectangle, ellipse or straight line, and the
// symmetry controls. The chosen kind is kept across tool changes.
class ToolbarShape : public Toolbar {
    Q_OBJECT
public:
    explicit ToolbarShape(QWidget* parent = nullptr);

    void onEnter(Tool::ToolId previous) override;
    void enterTeamMode(bool personal) override;
    void enterPersonalMode(bool personal) override;

    // Stores the kind and selects its work mode on the current work; -1 (the
    // checked button clicked off) selects nothing.
    void setShape(int kind);
    int shapeKind() const { return kind_; }
    RadioGroup* shapeChoice() const { return shapes_; }
    ToolbarMirror* mirror() const { return mirror_; }

private:
    int kind_ = 0;
    RadioGroup* shapes_;
    ToolbarMirror* mirror_;
};
