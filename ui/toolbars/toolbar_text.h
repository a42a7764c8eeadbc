#pragma once

#include "ui/toolbars/toolbar_img.h"

// Option bar of the text tool: entering it runs the text dialog, which places
// the typed text as a picture in the engine's transform state; the bar then
// works as the image import bar. A dialog that places nothing returns to the
// previous tool.
class ToolbarText : public ToolbarImg {
    Q_OBJECT
public:
    explicit ToolbarText(QWidget* parent = nullptr);

    void onEnter(Tool::ToolId previous) override;
};
