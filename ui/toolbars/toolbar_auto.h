#pragma once

#include "ui/toolbars/toolbar.h"

class RadioGroup;

// Option bar of the free transform tool: mirrors, deforms, resets, cancels
// or applies the transform the engine started on entering the tool; ending
// it returns to the tool that was current before.
class ToolbarAuto : public Toolbar {
    Q_OBJECT
public:
    explicit ToolbarAuto(QWidget* parent = nullptr);

    void onEnter(Tool::ToolId previous) override;
    void confirm() override;
    void cancel() override;

    RadioGroup* deformationChoice() const { return deformation_; }
    Tool::ToolId returnTool() const { return previous_; }

private:
    void end(bool apply);

    RadioGroup* deformation_;
    Tool::ToolId previous_ = Tool::None;
};
