#pragma once

#include <QColor>
#include <QList>

#include "ui/panels/panel.h"

class ColorPicker;
class CustomMenu;
class CustomWidget;
class ForeBackColorSwitchButton;
class QAction;
class QVBoxLayout;
class RadioGroup;
class UIFoldableColorGroup;
class UIHsvSliders;

namespace setting {
class ColorGroup;
class ColorPanel;
}  // namespace setting

// The colour panel: the ring page (colour ring, foreground and background,
// HSV sliders, memory colours and the ticked colour groups) and the swatch
// page (memory colours and every colour group, with the add and delete
// buttons). Every way of setting the painting colour goes through
// applyColor(); all lasting state lives in the settings' colour-panel group.
class PanelColor : public Panel {
    Q_OBJECT
public:
    explicit PanelColor(QWidget* parent = nullptr);

    // The one entry for a new current colour; a true flag names the control
    // the colour came from, which is not written back.
    void applyColor(QColor color, bool fromPicker, bool fromHsvSliders, bool fromForeBack);
    void addCurrentColor();

    ColorPicker* picker() const { return picker_; }
    ForeBackColorSwitchButton* foreBack() const { return foreBack_; }
    UIHsvSliders* hsvSliders() const { return hsvSliders_; }
    UIFoldableColorGroup* ringMemory() const { return ringMemory_; }
    UIFoldableColorGroup* paletteMemory() const { return paletteMemory_; }
    const QList<UIFoldableColorGroup*>& ringGroups() const { return ringGroups_; }
    const QList<UIFoldableColorGroup*>& paletteGroups() const { return paletteGroups_; }
    CustomWidget* ringPage() const { return ringPage_; }
    CustomWidget* palettePage() const { return palettePage_; }
    RadioGroup* pageButtons() const { return pageButtons_; }
    CustomMenu* settingsMenu() const { return settingsMenu_; }
    QAction* hsvSliderRow() const { return hsvRow_; }
    QAction* memoryRow() const { return memoryRow_; }

public Q_SLOTS:
    void switchPageTo(int id) override;
    void onSettingChanged();
    void onColorCardChecked(QColor color);
    void createNewColor();
    void createNewColorGroup();
    void removeColorGroup();
    void onPickNewColor(uint rgba);

private:
    static setting::ColorPanel& settings();
    CustomWidget* createTopBar();
    CustomWidget* createRingArea();
    CustomWidget* createPalettePage();
    CustomMenu* createSettingsMenu();
    // Runs the new-group dialog first when the user has no group of their
    // own; false when there is still none.
    bool ensureUserGroup();
    void addColorToGroup(int groupIndex, const QColor& color);
    void deleteGroup(setting::ColorGroup* group);
    static void showMessage(const QString& text);

    ColorPicker* picker_ = nullptr;
    ForeBackColorSwitchButton* foreBack_ = nullptr;
    UIHsvSliders* hsvSliders_ = nullptr;
    UIFoldableColorGroup* ringMemory_ = nullptr;
    QList<UIFoldableColorGroup*> ringGroups_;
    QVBoxLayout* ringGroupLayout_ = nullptr;
    QList<UIFoldableColorGroup*> paletteGroups_;
    QVBoxLayout* paletteGroupLayout_ = nullptr;
    CustomWidget* ringPage_ = nullptr;
    CustomWidget* palettePage_ = nullptr;

    UIFoldableColorGroup* paletteMemory_ = nullptr;
    CustomWidget* separator_ = nullptr;
    CustomWidget* spacer_ = nullptr;
    RadioGroup* pageButtons_ = nullptr;
    CustomMenu* settingsMenu_ = nullptr;
    QAction* hsvRow_ = nullptr;
    QAction* memoryRow_ = nullptr;
};
