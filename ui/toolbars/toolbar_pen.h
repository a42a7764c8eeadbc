#pragma once

#include "ui/toolbars/toolbar.h"

class QComboBox;
class ToolbarMirror;

// Option bar of the brush: the stroke stabiliser chooser and the symmetry
// controls. The stabiliser level is one process-wide engine value, kept in
// the settings across runs.
class ToolbarPen : public Toolbar {
    Q_OBJECT
public:
    explicit ToolbarPen(QWidget* parent = nullptr);

    void onEnter(Tool::ToolId previous) override;
    void enterTeamMode(bool personal) override;
    void enterPersonalMode(bool personal) override;

    QComboBox* stabiliserChooser() const { return chooser_; }
    ToolbarMirror* mirror() const { return mirror_; }

public Q_SLOTS:
    // Applies the level to the engine and stores it.
    void onDDXZChanged(int val);

private:
    QComboBox* chooser_;
    ToolbarMirror* mirror_;
};
