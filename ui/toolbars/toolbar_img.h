#pragma once

#include <functional>

#include "ui/toolbars/toolbar.h"

class RadioGroup;

// Option bar of the image import tool, while the engine holds the imported
// picture in its transform state: mirror, deformation mode, target layer,
// reset, cancel and confirm. Cancel and confirm return to the previous tool.
class ToolbarImg : public Toolbar {
    Q_OBJECT
public:
    explicit ToolbarImg(QWidget* parent = nullptr);

    void onEnter(Tool::ToolId previous) override;
    void confirm() override;
    void cancel() override;

    RadioGroup* placeChoice() const { return place_; }
    RadioGroup* deformationChoice() const { return deformation_; }

protected:
    ToolbarImg(const QString& title, const QString& icon, QWidget* parent);
    void resetChoices();

private:
    RadioGroup* place_;
    RadioGroup* deformation_;
    std::function<void()> refused_;
};
