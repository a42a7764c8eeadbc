#pragma once

#include "ui/toolbars/toolbar.h"

class QSpinBox;

// Option bar of a crop: width and height boxes and the reset, cancel and
// confirm buttons. No tool uses it yet, so its controls have no actions.
class ToolbarCut : public Toolbar {
    Q_OBJECT
public:
    explicit ToolbarCut(QWidget* parent = nullptr);

    QSpinBox* widthBox() const { return width_; }
    QSpinBox* heightBox() const { return height_; }

private:
    QSpinBox* width_;
    QSpinBox* height_;
};
