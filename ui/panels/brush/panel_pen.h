#pragma once

#include <QPointer>
#include <QString>
#include <functional>

#include "ui/panels/panel.h"

class CustomMenu;
class EngineBrush;
class Params;
class PenGroupModel;
class QAbstractButton;
class QCheckBox;
class QComboBox;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class RadioGroup;
class UIFoldablePenBoxGroup;
class UIPenButton;
class UIPenShape;
class UISettingItemBox;
class UISettingItemBoxGroup;

// The brush side panel: two page buttons and a menu button, the engine's
// brush preview, and two pages: the brush groups with three quick rows, and
// the settings page with every brush parameter. All rows are bound by name to
// the panel's own parameter bag; choosing a brush copies it into the bag
// (writing nothing back), and a row's change is forwarded to the chosen brush
// and ends with a brush package save request.
class PanelPen : public Panel {
    Q_OBJECT
public:
    // `model` is the brush group list's model (the program's own list when
    // null); `preview` is the engine's brush preview widget (a blank stand-in
    // when null).
    explicit PanelPen(QWidget* parent = nullptr, PenGroupModel* model = nullptr,
                      QWidget* preview = nullptr);

    // The canvas of the current work, which the size shortcut repaints; the
    // shell installs it (the work area lies above the panels).
    void setCurrentCanvas(std::function<QWidget*()> canvas) { currentCanvas_ = std::move(canvas); }

    Params* params() const { return params_; }
    UIFoldablePenBoxGroup* penGroups() const { return penGroups_; }
    QStackedWidget* pages() const { return pages_; }
    RadioGroup* pageGroup() const { return pageGroup_; }
    QPushButton* menuButton() const { return menuButton_; }
    QWidget* preview() const { return preview_; }
    // The settings page, made on first use (its rows and pickers are many
    // widgets the list page does not need); the accessors below make it.
    QWidget* settingPage() const;
    // The settings page's parts.
    QScrollArea* settingScroll() const { return settingPage(), settingScroll_; }
    QPushButton* sectionTab(int index) const { return settingPage(), tabs_[index]; }
    QComboBox* pressureCombo() const { return settingPage(), pressureCombo_; }
    QPushButton* shapeButton() const { return settingPage(), shapeButton_; }
    QPushButton* textureButton() const { return settingPage(), textureButton_; }
    UIPenShape* shapePicker() const { return settingPage(), shapePicker_; }
    UIPenShape* texturePicker() const { return settingPage(), texturePicker_; }
    UISettingItemBox* smallWidthBox() const { return settingPage(), smallWidthBox_; }
    UISettingItemBox* smallWidthPercentBox() const { return settingPage(), smallWidthPercentBox_; }
    UISettingItemBox* smallBrushFlowBox() const { return settingPage(), smallBrushFlowBox_; }
    UISettingItemBox* smallBrushFlowPercentBox() const {
        return settingPage(), smallBrushFlowPercentBox_;
    }

public Q_SLOTS:
    // A negative id means the other page.
    void switchPageTo(int id) override;
    void resetParams(UIPenButton* button);
    void onParamChangedF(const QString& name, double newVal);
    void onIncBrushSize(int step);

private:
    QWidget* createTop();
    QWidget* createPenPage();
    QWidget* createSettingPage();
    // Shows the bag's present values in the rows of a page made after them.
    void syncSettingPage();
    QWidget* createCheckItem(const QString& label, const QString& name);
    QWidget* createSwitchItem(const QString& label, const QString& name);
    void updateMenu();
    // Copies the brush into the bag (null: only the menu follows).
    void loadParams(EngineBrush* brush);
    // The brush when the list shows it, else null; the panel reads the
    // model, so the list's boxes need not exist yet.
    EngineBrush* listed(EngineBrush* brush) const;
    CustomMenu* makeMenu(const QList<QPair<QString, void (UIFoldablePenBoxGroup::*)()>>& rows);
    void requestSave();

    // Settings page handlers.
    void onPressureMode(double value);
    void onPicked(bool shape, const QString& path, bool isBuildIn);
    void onTabClicked(int index);
    void onSettingScrolled(int value);
    void checkTab(int index);

    RadioGroup* pageGroup_ = nullptr;
    QPushButton* menuButton_ = nullptr;
    QStackedWidget* pages_ = nullptr;
    QWidget* settingPage_ = nullptr;
    Params* params_ = nullptr;
    UIFoldablePenBoxGroup* penGroups_ = nullptr;
    bool loading_ = false;
    bool scrollSync_ = true;
    bool syncingWidth_ = false;
    UISettingItemBox* smallWidthBox_ = nullptr;
    UISettingItemBox* smallWidthPercentBox_ = nullptr;
    UISettingItemBox* smallBrushFlowBox_ = nullptr;
    UISettingItemBox* smallBrushFlowPercentBox_ = nullptr;

    PenGroupModel* model_;
    QWidget* preview_;
    std::function<QWidget*()> currentCanvas_;
    CustomMenu* buildInMenu_ = nullptr;
    CustomMenu* settingMenu_ = nullptr;
    CustomMenu* listMenu_ = nullptr;

    QScrollArea* settingScroll_ = nullptr;
    QPushButton* tabs_[3] = {nullptr, nullptr, nullptr};
    // The places the three tabs scroll to: the first section, the pressure
    // method row and the shape section.
    QWidget* anchors_[3] = {nullptr, nullptr, nullptr};
    QComboBox* pressureCombo_ = nullptr;
    QPushButton* shapeButton_ = nullptr;
    QPushButton* textureButton_ = nullptr;
    UIPenShape* shapePicker_ = nullptr;
    UIPenShape* texturePicker_ = nullptr;
};
