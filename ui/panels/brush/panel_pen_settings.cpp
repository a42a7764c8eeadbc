// The brush panel's settings page: every brush parameter in sections, the
// pressure method, the shape and texture pickers and the three section tabs.

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <cmath>

#include "engine/api/engine_brush.h"
#include "ui/kit/custom_widget.h"
#include "ui/kit/switch_button.h"
#include "ui/panels/brush/decrypt_pen_tex_runnable.h"
#include "ui/panels/brush/panel_pen.h"
#include "ui/panels/brush/pen_group_model.h"
#include "ui/panels/brush/ui_foldable_pen_box_group.h"
#include "ui/panels/brush/ui_pen_button.h"
#include "ui/panels/brush/ui_pen_shape.h"
#include "ui/panels/ui_setting_item_box.h"
#include "ui/panels/ui_setting_item_box_group.h"
#include "ui/panels/ui_slider_item.h"

namespace {

// Suffixes for the slider rows below; in every call here the percent suffix goes with a scale of
// 100 and the degree suffix with a scale of 1.
const QString kPercent = QStringLiteral("%");
const QString kDegree = QStringLiteral("°");

// Wraps a row in a setting box with a corner code; in the calls below 2 goes on a group's first
// box, 4 on its last, 3 on those between and 1 on a group's only box.
UISettingItemBox* boxed(QWidget* content, int corners) {
    auto* box = new UISettingItemBox;
    box->setCorners(corners);
    box->setContent(content);
    return box;
}

// The picker button sits at a fixed place in its 72-high frame, which has no layout; the check
// items placed in the same frame start at x 60, to the right of its 50-wide square.
QPushButton* pickerButton(QWidget* parent) {
    auto* button = new QPushButton(parent);
    button->setGeometry(10, 10, 50, 50);
    button->setIconSize(QSize(48, 48));
    button->setStyleSheet(
        QStringLiteral("background:#FCFCFC;border:1px solid #C0C1C2;border-radius:0px;"));
    return button;
}

}  // namespace

// Binds a check box both ways to the bag entry `name`: a click writes 1 or 0, and a bag change
// sets the box under a signal blocker so the update does not echo back as another write. Any value
// above 0 counts as checked. The "param" property is how syncSettingPage finds the box again.
QWidget* PanelPen::createCheckItem(const QString& label, const QString& name) {
    auto* check = new QCheckBox(label);
    check->setProperty("param", name);
    connect(check, &QCheckBox::stateChanged, this,
            [this, name](int state) { params_->setInt(name, state == Qt::Checked ? 1 : 0); });
    connect(params_, &Params::changedF, this,
            [check, name](const QString& changed, double newVal, double) {
                if (changed == name) {
                    const QSignalBlocker block(check);
                    check->setChecked(newVal > 0);
                }
            });
    return check;
}

// Same two-way binding as createCheckItem, but with a labelled row holding a switch; the row is
// returned, so syncSettingPage finds the switch among the page's children by its "param" property.
QWidget* PanelPen::createSwitchItem(const QString& label, const QString& name) {
    auto* row = new CustomWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(10, 0, 10, 0);
    layout->setSpacing(0);
    auto* text = new QLabel(label);
    text->setObjectName(QStringLiteral("lb-12-4-2"));
    layout->addWidget(text);
    layout->addStretch();
    auto* toggle = new SwitchButton(false);
    toggle->setProperty("param", name);
    layout->addWidget(toggle);
    connect(toggle, &SwitchButton::statusChanged, this,
            [this, name](bool open) { params_->setInt(name, open ? 1 : 0); });
    connect(params_, &Params::changedF, this,
            [toggle, name](const QString& changed, double newVal, double) {
                if (changed == name) {
                    const QSignalBlocker block(toggle);
                    toggle->setOpen(newVal > 0);
                }
            });
    return row;
}

// Builds the whole settings page once, called only from settingPage(). params_ and penGroups_ must
// already be set, since every row connects to the bag and the reset button connects to the group
// list.
QWidget* PanelPen::createSettingPage() {
    auto* page = new CustomWidget;
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 8, 0, 0);
    layout->setSpacing(0);
    auto* line = new CustomWidget;
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background:#E5E5E5;"));
    layout->addWidget(line);

    settingScroll_ = new QScrollArea;
    settingScroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    settingScroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    settingScroll_->setWidgetResizable(true);
    auto* content = new CustomWidget;
    content->setFixedWidth(206);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(10, 8, 0, 8);
    column->setSpacing(12);

    // Makes a numeric row bound to bag entry `name` with fixed bounds; the "param" property lets
    // syncSettingPage match the row to its entry.
    auto slider = [this](const QString& label, const QString& name, float min, float max,
                         float scale, const QString& suffix, bool linear) {
        auto* row = new UISliderItem(label, params_, name);
        row->setRange(min, max, scale, suffix, linear)->addEditor(true, false);
        row->setProperty("param", name);
        return row;
    };
    // A width row takes its bounds from the bag entries minWidth and maxWidth instead of fixed
    // numbers, which is why syncSettingPage passes every entry name to every row.
    auto widthSlider = [this](const QString& label, const QString& name) {
        auto* row = new UISliderItem(label, params_, name);
        row->setRangeParams(QStringLiteral("minWidth"), QStringLiteral("maxWidth"), 1, QString(),
                            false)
            ->addEditor(true, false);
        row->setProperty("param", name);
        return row;
    };
    auto section = [](const QString& title) {
        auto* group = new UISettingItemBoxGroup;
        group->setTitle(title);
        return group;
    };

    // Tip: size, opacity, flow.
    UISettingItemBoxGroup* tip = section(QString());
    tip->addItemBox(boxed(widthSlider(QStringLiteral("画笔大小"), QStringLiteral("penWidth")), 2));
    tip->addItemBox(boxed(
        slider(QStringLiteral("不透明度"), QStringLiteral("alpha"), 0, 1, 100, kPercent, true), 3));
    tip->addItemBox(boxed(
        slider(QStringLiteral("流量"), QStringLiteral("brushFlow"), 0, 1, 100, kPercent, true), 4));
    column->addWidget(tip);
    // Tab 0 scrolls to this group, the first in the column.
    anchors_[0] = tip;

    UISettingItemBoxGroup* spacing = section(QStringLiteral("间距"));
    // The spacing range starts at 0.02, not 0, while its random row starts at 0.
    spacing->addItemBox(boxed(
        slider(QStringLiteral("间距"), QStringLiteral("spacing"), 0.02f, 2.5f, 100, kPercent, true),
        2));
    spacing->addItemBox(boxed(
        slider(QStringLiteral("随机"), QStringLiteral("dynamicSpa"), 0, 2.5f, 100, kPercent, true),
        4));
    column->addWidget(spacing);

    UISettingItemBoxGroup* rotation = section(QStringLiteral("旋转"));
    rotation->addItemBox(boxed(
        slider(QStringLiteral("旋转"), QStringLiteral("rotation"), 0, 360, 1, kDegree, true), 2));
    rotation->addItemBox(boxed(
        slider(QStringLiteral("随机"), QStringLiteral("dynamicrot"), 0, 180, 1, kDegree, true), 3));
    rotation->addItemBox(boxed(
        createCheckItem(QStringLiteral("沿画笔笔迹方向旋转"), QStringLiteral("rotFlowFinger")), 4));
    column->addWidget(rotation);

    UISettingItemBoxGroup* hardness = section(QString());
    hardness->addItemBox(boxed(
        slider(QStringLiteral("硬度"), QStringLiteral("hardness"), 0, 1, 100, kPercent, true), 1));
    column->addWidget(hardness);

    UISettingItemBoxGroup* hollow = section(QString());
    // The only percent-scaled row shown without a suffix.
    hollow->addItemBox(boxed(slider(QStringLiteral("中空度"), QStringLiteral("hollowVal"), 0, 0.5f,
                                    100, QString(), true),
                             2));
    hollow->addItemBox(
        boxed(createCheckItem(QStringLiteral("方形笔触"), QStringLiteral("square")), 4));
    column->addWidget(hollow);

    // Pressure method: percent of the size, or an absolute smallest size.
    auto* method = new CustomWidget;
    auto* methodRow = new QHBoxLayout(method);
    methodRow->setContentsMargins(1, 0, 0, 0);
    methodRow->setSpacing(0);
    auto* methodLabel = new QLabel(QStringLiteral("压感指定方法"));
    methodLabel->setObjectName(QStringLiteral("lb-12-4-2"));
    methodRow->addWidget(methodLabel);
    methodRow->addStretch();
    // Item order matters: onPressureMode selects index 0 for percent mode and 1 for absolute mode.
    pressureCombo_ = new QComboBox;
    pressureCombo_->setFixedSize(90, 25);
    pressureCombo_->setView(new QListView);
    pressureCombo_->addItem(QStringLiteral("百分比"));
    pressureCombo_->addItem(QStringLiteral("绝对值"));
    methodRow->addWidget(pressureCombo_);
    column->addWidget(method);
    anchors_[1] = method;
    // Maps the chosen item by its text; a text matching neither item writes nothing. Writing
    // pressUsePercent fires the bag's change, which reaches onPressureMode through the connection
    // below and swaps the rows.
    connect(pressureCombo_, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            [this](int index) {
                const QString text = pressureCombo_->itemText(index);
                if (text == QStringLiteral("百分比")) {
                    params_->setInt(QStringLiteral("pressUsePercent"), 1);
                } else if (text == QStringLiteral("绝对值")) {
                    params_->setInt(QStringLiteral("pressUsePercent"), 0);
                }
            });

    UISettingItemBoxGroup* sizePressure = section(QString());
    sizePressure->addItemBox(
        boxed(createSwitchItem(QStringLiteral("大小压感"), QStringLiteral("supportPressure")), 2));
    // Both the percent row and the absolute row for the smallest size are added; onPressureMode
    // shows one and hides the other, and both stay visible until it first runs.
    smallWidthPercentBox_ =
        boxed(slider(QStringLiteral("最小直径"), QStringLiteral("smallWidthPercent"), 0, 1, 100,
                     kPercent, true),
              3);
    sizePressure->addItemBox(smallWidthPercentBox_);
    smallWidthBox_ =
        boxed(widthSlider(QStringLiteral("最小直径"), QStringLiteral("smallWidth")), 3);
    sizePressure->addItemBox(smallWidthBox_);
    sizePressure->addItemBox(boxed(
        slider(QStringLiteral("随机"), QStringLiteral("dynamicWidth"), 0, 1, 100, kPercent, true),
        4));
    column->addWidget(sizePressure);

    UISettingItemBoxGroup* flowPressure = section(QStringLiteral("流量压感"));
    smallBrushFlowPercentBox_ =
        boxed(slider(QStringLiteral("最小"), QStringLiteral("smallBrushFlowPercent"), 0, 1, 100,
                     kPercent, true),
              2);
    flowPressure->addItemBox(smallBrushFlowPercentBox_);
    smallBrushFlowBox_ = boxed(
        slider(QStringLiteral("最小"), QStringLiteral("smallBrushFlow"), 0, 1, 100, kPercent, true),
        3);
    flowPressure->addItemBox(smallBrushFlowBox_);
    flowPressure->addItemBox(
        boxed(slider(QStringLiteral("随机"), QStringLiteral("dynamicBrushFlow"), 0, 1, 100,
                     kPercent, true),
              3));
    flowPressure->addItemBox(
        boxed(createCheckItem(QStringLiteral("传递"), QStringLiteral("transmit")), 4));
    column->addWidget(flowPressure);

    // Shape: the switch, then the picker with its three options.
    UISettingItemBoxGroup* shape = section(QString());
    // The group is placed before its boxes are added; anchors_[2] marks where tab 2 scrolls to and
    // where onSettingScrolled switches to tab 2.
    column->addWidget(shape);
    anchors_[2] = shape;
    shape->addItemBox(
        boxed(createSwitchItem(QStringLiteral("形状"), QStringLiteral("useshape")), 2));
    auto* shapeFrame = new CustomWidget;
    shapeFrame->setObjectName(QStringLiteral("pen-item-box-b"));
    shapeFrame->setFixedHeight(72);
    shapeButton_ = pickerButton(shapeFrame);
    // Not a child of its button: the button's own style sheet would reach
    // every widget of the pop-up.
    shapePicker_ = new UIPenShape(true, this);
    // Clicking the button pops up the picker as its menu.
    shapeButton_->setMenu(shapePicker_);
    // createCheckItem returns a widget with no parent, so each check is reparented into the
    // layoutless frame and placed by hand.
    auto place = [shapeFrame](QWidget* w, int x, int y, int width, int height) {
        w->setParent(shapeFrame);
        w->setGeometry(x, y, width, height);
    };
    place(createCheckItem(QStringLiteral("颜色"), QStringLiteral("shapecolor")), 60, 10, 60, 20);
    place(createCheckItem(QStringLiteral("反转"), QStringLiteral("reverseshape")), 130, 10, 60, 20);
    place(createCheckItem(QStringLiteral("RGB值影响透明度"), QStringLiteral("rgbToAlpha")), 60, 40,
          130, 20);
    shape->addWidget(shapeFrame);

    UISettingItemBoxGroup* texture = section(QString());
    column->addWidget(texture);
    texture->addItemBox(
        boxed(createSwitchItem(QStringLiteral("纹理"), QStringLiteral("useTex")), 2));
    auto* textureFrame = new CustomWidget;
    textureFrame->setObjectName(QStringLiteral("pen-item-box"));
    textureFrame->setFixedHeight(72);
    textureButton_ = pickerButton(textureFrame);
    // Parented to the panel like the shape picker, not to its button.
    texturePicker_ = new UIPenShape(false, this);
    textureButton_->setMenu(texturePicker_);
    auto placeTex = [textureFrame](QWidget* w, int x, int y, int width, int height) {
        w->setParent(textureFrame);
        w->setGeometry(x, y, width, height);
    };
    placeTex(createCheckItem(QStringLiteral("偏移"), QStringLiteral("useTexOffset")), 60, 10, 60,
             20);
    placeTex(createCheckItem(QStringLiteral("反转"), QStringLiteral("reverseTex")), 130, 10, 60,
             20);
    texture->addWidget(textureFrame);
    // texScale is the only row made with the last argument false; all other rows pass true.
    texture->addItemBox(boxed(
        slider(QStringLiteral("缩放"), QStringLiteral("texScale"), 0, 10, 100, kPercent, false),
        3));
    texture->addItemBox(boxed(
        slider(QStringLiteral("深度"), QStringLiteral("depth"), 0, 100, 1, QString(), true), 3));
    texture->addItemBox(boxed(
        slider(QStringLiteral("对比度"), QStringLiteral("contrast"), -100, 100, 1, QString(), true),
        4));

    UISettingItemBoxGroup* reset = section(QString());
    auto* resetButton = new QPushButton(QStringLiteral("重置画笔设置"));
    resetButton->setObjectName(QStringLiteral("reset-brush"));
    resetButton->setFixedSize(215, 30);
    // Resetting is handed straight to the group list, which must exist before this page is built.
    connect(resetButton, &QPushButton::clicked, penGroups_, &UIFoldablePenBoxGroup::resetBrush);
    reset->addItemBox(boxed(resetButton, 1));
    column->addWidget(reset);

    settingScroll_->setWidget(content);
    layout->addWidget(settingScroll_, 1);

    auto* tabBar = new CustomWidget;
    tabBar->setObjectName(QStringLiteral("scroll-bottom"));
    auto* tabRow = new QHBoxLayout(tabBar);
    tabRow->setContentsMargins(0, 0, 0, 0);
    tabRow->setSpacing(0);
    // Tab indices match anchors_: 0 the first section, 1 the pressure method row, 2 the shape
    // section; tab 0 starts checked.
    const QString tabNames[3] = {QStringLiteral("笔尖"), QStringLiteral("压感"),
                                 QStringLiteral("形状")};
    for (int i = 0; i < 3; ++i) {
        tabs_[i] = new QPushButton(tabNames[i]);
        tabs_[i]->setCheckable(true);
        tabs_[i]->setChecked(i == 0);
        tabs_[i]->setFixedSize(45, 25);
        tabRow->addWidget(tabs_[i], 0, Qt::AlignVCenter);
        connect(tabs_[i], &QPushButton::clicked, this, [this, i]() { onTabClicked(i); });
    }
    layout->addWidget(tabBar);
    // Scrolling by hand moves the checked tab through onSettingScrolled.
    connect(settingScroll_->verticalScrollBar(), &QScrollBar::valueChanged, this,
            &PanelPen::onSettingScrolled);

    // The bag drives the mode-dependent rows and the two pictures.
    connect(params_, &Params::changedF, this, [this](const QString& name, double newVal, double) {
        if (name == QLatin1String("pressUsePercent")) {
            onPressureMode(newVal);
        }
    });
    connect(params_, &Params::changedS, this,
            [this](const QString& name, const QString& newVal, const QString&) {
                if (name == QLatin1String("maskTexPath")) {
                    showBrushImage(shapeButton_, newVal, true);
                } else if (name == QLatin1String("texPath")) {
                    showBrushImage(textureButton_, newVal, false);
                }
            });
    // A pick in either picker goes to onPicked, with true for the shape picker and false for the
    // texture picker.
    connect(shapePicker_, &UIPenShape::checked, this,
            [this](const QString& path, bool isBuildIn) { onPicked(true, path, isBuildIn); });
    connect(texturePicker_, &UIPenShape::checked, this,
            [this](const QString& path, bool isBuildIn) { onPicked(false, path, isBuildIn); });
    return page;
}

QWidget* PanelPen::settingPage() const {
    if (!settingPage_) {
        // Made on first use, from a const accessor as well: the page is part
        // of what the panel shows, not of its state.
        auto* self = const_cast<PanelPen*>(this);
        // createSettingPage fills the member pointers the accessors return.
        QWidget* page = self->createSettingPage();
        // Index 1 may hold a placeholder page; widget(1) is null when nothing is there yet.
        QWidget* standIn = pages_->widget(1);
        // settingPage_ is set before the insert and the sync, so syncSettingPage can read it and
        // any accessor reached from them returns this page instead of building a second one.
        self->settingPage_ = page;
        // Read before the insert, which puts the new page at index 1 and pushes the placeholder to
        // 2; if the placeholder was shown, the stack is turned back to index 1 below, after the
        // placeholder is removed.
        const bool current = pages_->currentIndex() == 1;
        pages_->insertWidget(1, page);
        if (standIn) {
            pages_->removeWidget(standIn);
            standIn->deleteLater();
        }
        if (current) {
            pages_->setCurrentIndex(1);
        }
        // The bag may already hold a brush loaded before the page existed; the new rows are
        // brought up to its values here.
        self->syncSettingPage();
    }
    return settingPage_;
}

// Pushes the whole bag into the rows of a freshly made page. With no numbers at all, only the two
// picture paths are applied.
void PanelPen::syncSettingPage() {
    const QMap<QString, double>& numbers = params_->numbers();
    if (!numbers.isEmpty()) {
        const QList<UISliderItem*> rows = settingPage_->findChildren<UISliderItem*>();
        // Bounds first, then each row's own value within them.
        for (UISliderItem* row : rows) {
            // Every entry name goes to every row so width rows see minWidth and maxWidth; with 18
            // slider rows and a bag of 40 numbers this is 720 calls.
            for (auto it = numbers.cbegin(); it != numbers.cend(); ++it) {
                row->onParamsChanged(it.key());
            }
        }
        // QMap walks keys in sorted order, so the first pass may reach a row's own entry before
        // its bounds; this pass repeats each row's own entry once every bound has been seen.
        for (UISliderItem* row : rows) {
            const QString name = row->property("param").toString();
            if (numbers.contains(name)) {
                row->onParamsChanged(name);
            }
        }
        // Checks and switches are set under blockers so no write goes back to the bag; any value
        // above 0 means on, and a name missing from the bag leaves its widget as built.
        for (QCheckBox* check : settingPage_->findChildren<QCheckBox*>()) {
            const QString name = check->property("param").toString();
            if (numbers.contains(name)) {
                const QSignalBlocker block(check);
                check->setChecked(numbers.value(name) > 0);
            }
        }
        for (SwitchButton* toggle : settingPage_->findChildren<SwitchButton*>()) {
            const QString name = toggle->property("param").toString();
            if (numbers.contains(name)) {
                const QSignalBlocker block(toggle);
                toggle->setOpen(numbers.value(name) > 0);
            }
        }
        // Without this entry the mode is never applied, and both smallest-size pairs stay visible.
        const QString pressure = QStringLiteral("pressUsePercent");
        if (numbers.contains(pressure)) {
            onPressureMode(numbers.value(pressure));
        }
    }
    // The ok flag tells a missing entry from an empty path; only entries the bag holds repaint a
    // button.
    bool ok = false;
    const QString shape = params_->getString(QStringLiteral("maskTexPath"), &ok);
    if (ok) {
        showBrushImage(shapeButton_, shape, true);
    }
    const QString texture = params_->getString(QStringLiteral("texPath"), &ok);
    if (ok) {
        showBrushImage(textureButton_, texture, false);
    }
}

// A value within 1e-12 of zero means absolute mode: combo index 1, absolute rows shown. Any other
// value, such as 1, 0.5 or -1, is percent mode. The blocker keeps the combo's handler from writing
// pressUsePercent back into the bag.
void PanelPen::onPressureMode(double value) {
    const bool absolute = std::fabs(value) <= 1e-12;
    {
        const QSignalBlocker block(pressureCombo_);
        pressureCombo_->setCurrentIndex(absolute ? 1 : 0);
    }
    smallWidthBox_->setVisible(absolute);
    smallBrushFlowBox_->setVisible(absolute);
    smallWidthPercentBox_->setVisible(!absolute);
    smallBrushFlowPercentBox_->setVisible(!absolute);
}

void PanelPen::onPicked(bool shape, const QString& path, bool isBuildIn) {
    // Nothing changes unless the model's current button holds a brush the list shows.
    EngineBrush* brush = listed(model_->currentButton(false));
    if (!brush) {
        return;
    }
    // The brush returns the path it stored; an empty result means nothing was stored, so the bag
    // and the package are left alone.
    const QString stored =
        shape ? brush->setMaskTexPath(path, isBuildIn) : brush->setTexPath(path, isBuildIn);
    if (stored.isEmpty()) {
        return;
    }
    // Writing the bag fires changedS, which repaints the matching picture button through the
    // connection in createSettingPage.
    params_->setString(shape ? QStringLiteral("maskTexPath") : QStringLiteral("texPath"), stored);
    requestSave();
}

// The tabs are checkable buttons with no group, so this unchecks the other two by hand.
void PanelPen::checkTab(int index) {
    for (int i = 0; i < 3; ++i) {
        tabs_[i]->setChecked(i == index);
    }
}

void PanelPen::onTabClicked(int index) {
    checkTab(index);
    // Blocks onSettingScrolled during the jump, so the tab just clicked stays checked even where
    // the bar clamps at its maximum and its position alone would choose another tab.
    scrollSync_ = false;
    // Anchor y is measured in the scrolled content widget, so it is the bar value that brings the
    // anchor to the top.
    settingScroll_->verticalScrollBar()->setValue(anchors_[index]->y());
    scrollSync_ = true;
}

// Picks the tab from the position: tab 2 once the shape anchor is reached or within 19 of the
// bar's maximum, else tab 1 past the pressure row, else tab 0. With anchors at 0, 250 and 480 and
// a maximum of 600: 250 gives tab 0, 300 gives tab 1, and 585 gives tab 2 because 585 is not below
// 581.
void PanelPen::onSettingScrolled(int value) {
    if (!scrollSync_) {
        return;
    }
    const QScrollBar* bar = settingScroll_->verticalScrollBar();
    if (value < anchors_[2]->y() && value < bar->maximum() - 19) {
        checkTab(value > anchors_[1]->y() ? 1 : 0);
    } else {
        checkTab(2);
    }
}
