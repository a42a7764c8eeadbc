#pragma once

#include "ui/toolbars/toolbar.h"

class QSpinBox;

// Option bar of the rotate-canvas tool: the view angle of the current work,
// typed or followed, and a reset of the angle.
class ToolbarRotate : public Toolbar {
    Q_OBJECT
public:
    explicit ToolbarRotate(QWidget* parent = nullptr);

    QSpinBox* angleBox() const { return angle_; }

private:
    void onAngleText(const QString& text);
    void onWorkInfo(int zoomValue, int rotateAngle);

    QSpinBox* angle_;
    // Break the loop between the box and the work's angle report.
    bool applying_ = false;
    bool syncing_ = false;
};
