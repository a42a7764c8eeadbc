#pragma once

#include <functional>

#include "ui/toolbars/toolbar.h"

class CustomWidget;
class RadioGroup;

// Option bar of the selection tool. The selection page copies, cuts or drops
// the selection; copying or cutting starts the transform of the selected
// pixels, and the transform page then mirrors, deforms, chooses the target
// layer, resets, cancels or applies it.
class ToolbarLasso : public Toolbar {
    Q_OBJECT
public:
    explicit ToolbarLasso(QWidget* parent = nullptr);

    void onEnter(Tool::ToolId previous) override;
    void confirm() override;
    void cancel() override;

    bool transformPageShown() const;
    CustomWidget* selectionPage() const { return selectionPage_; }
    CustomWidget* transformPage() const { return transformPage_; }
    RadioGroup* placeChoice() const { return place_; }
    RadioGroup* deformationChoice() const { return deformation_; }

    void copy();
    void cut();
    void clear();

private:
    void startTransform(bool cut);
    void showSelectionPage();
    void endTransform(bool apply);
    void resetChoices();

    CustomWidget* selectionPage_;
    CustomWidget* transformPage_;
    RadioGroup* place_;
    RadioGroup* deformation_;
    std::function<void()> refused_;
};
