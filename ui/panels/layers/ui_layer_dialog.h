#pragma once

#include "ui/kit/frameless_dialog.h"

// The small modal dialog in which the user edits a layer's name.
class UILayerDialog : public FramelessDialog {
    Q_OBJECT
public:
    explicit UILayerDialog(QWidget* parent = nullptr);

    // Shows `name` for editing and runs the dialog; `name` then holds the
    // edited text (untrimmed) however the dialog closed. True when accepted.
    bool execRename(QString& name);
};
