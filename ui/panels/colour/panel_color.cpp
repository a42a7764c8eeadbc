/*
 * Builds the colour panel from a top bar with two page buttons and a settings menu, a ring page
 * and a swatch page. Every colour source (ring picker, HSV sliders, foreground/background button,
 * swatches, engine picks) ends in applyColor(), which updates the other controls and sets the
 * brush colour. Lasting state sits in the settings' colour-panel object: its changed signal drives
 * onSettingChanged(), which shows or hides parts and adds group widgets on both pages for groups
 * that have none yet, while each group's own changed signal refreshes its widgets. The constructor
 * builds every widget before it first applies a colour and replays the change signals.
 */
#include "ui/panels/colour/panel_color.h"

#include <QAction>
#include <QHBoxLayout>
#include <QIcon>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidgetAction>

#include "engine/api/brush_pkg_manager.h"
#include "engine/api/engine_runtime.h"
#include "foundation/setting.h"
#include "ui/kit/color_picker.h"
#include "ui/kit/custom_menu.h"
#include "ui/kit/custom_widget.h"
#include "ui/kit/fore_back_color_switch_button.h"
#include "ui/kit/radio_group.h"
#include "ui/kit/ui.h"
#include "ui/kit/ui_menu_item.h"
#include "ui/panels/colour/color_panel_rules.h"
#include "ui/panels/colour/ui_foldable_color_group.h"
#include "ui/panels/colour/ui_hsv_sliders.h"

PanelColor::PanelColor(QWidget* parent) : Panel(parent) {
    auto* layout = UI::createVLayoutUniform(0, 0, this);
    layout->addWidget(createTopBar());

    ringPage_ = new CustomWidget(this);
    auto* ring = UI::createVLayoutUniform(0, 0, ringPage_);
    ring->addWidget(createRingArea());
    hsvSliders_ = new UIHsvSliders(this);
    connect(hsvSliders_, &UIHsvSliders::changed, this,
            [this](QColor c) { applyColor(c, false, true, false); });
    ring->addWidget(hsvSliders_);
    separator_ = new CustomWidget(ringPage_);
    separator_->setStyleSheet(QStringLiteral("background:#E5E5E5;"));
    separator_->setFixedHeight(1);
    ring->addWidget(separator_);
    // Spacing 4 between group widgets; the layout has no parent until it is added to the ring
    // page's layout.
    ringGroupLayout_ = UI::createVLayoutUniform(0, 4, nullptr);
    // Created without a parent; adding it to a layout installed on the ring page makes the page
    // its parent.
    ringMemory_ = new UIFoldableColorGroup(settings().historyGroup, color_panel::RingMemory);
    connect(ringMemory_, &UIFoldableColorGroup::cardChecked, this, &PanelColor::onColorCardChecked);
    ringGroupLayout_->addWidget(ringMemory_);
    // Groups are inserted above this stretch, so they stay at the top.
    ringGroupLayout_->addStretch(1);
    ring->addLayout(ringGroupLayout_, 1);
    spacer_ = new CustomWidget(ringPage_);
    spacer_->setFixedHeight(8);
    ring->addWidget(spacer_);
    layout->addWidget(ringPage_, 1);

    palettePage_ = createPalettePage();
    palettePage_->hide();
    layout->addWidget(palettePage_, 1);

    // No flag is set, so the picker, the foreground/background button and the sliders all start
    // from the saved first colour, and the brush gets it too.
    applyColor(settings().color1, false, false, false);

    setting::ColorPanel& s = settings();
    connect(&s, &setting::ColorPanel::changed, this, &PanelColor::onSettingChanged);
    // Emitted by hand right after connecting, so onSettingChanged() runs now and builds the
    // widgets for the saved groups.
    Q_EMIT s.changed();
    // The memory widgets connect refresh() to this signal, so this fills their swatches with the
    // saved colours.
    Q_EMIT s.historyGroup->changed();
    const QList<setting::ColorGroup*> groups = s.groups;
    for (setting::ColorGroup* group : groups) {
        // A further refresh of each group's widgets from the saved colours, and for ring copies a
        // visibility update from the tick.
        Q_EMIT group->changed();
    }

    connect(EngineRuntime::instance(), &EngineRuntime::pickNewColor, this,
            &PanelColor::onPickNewColor);
}

// Static, so the menu rows' lambdas can reach the settings without capturing the panel.
setting::ColorPanel& PanelColor::settings() {
    return Setting::instance()->colorPanel;
}

CustomWidget* PanelColor::createTopBar() {
    auto* bar = new CustomWidget(this);
    auto* layout = UI::createHLayoutUniform(10, 0, bar);
    pageButtons_ = new RadioGroup(this, false);
    auto* left = new QPushButton(bar);
    left->setObjectName(QStringLiteral("btn-page-left"));
    left->setFixedHeight(25);
    auto* right = new QPushButton(bar);
    right->setObjectName(QStringLiteral("btn-page-right"));
    right->setFixedHeight(25);
    // The last argument true starts the left button checked, in step with the ring page being the
    // one shown and the swatch page hidden.
    pageButtons_->addButton(left, QStringLiteral("色环"), QString(), QString(), QString(), true);
    pageButtons_->addButton(right, QStringLiteral("色板"), QString(), QString(), QString(), false);
    layout->addWidget(left);
    layout->addWidget(right);
    layout->addStretch(1);
    auto* menuButton = new QPushButton(bar);
    menuButton->setObjectName(QStringLiteral("btn-menu"));
    menuButton->setFixedSize(25, 25);
    menuButton->setIcon(QIcon(QStringLiteral(":/rc/svgs/gengduo.svg")));
    menuButton->setIconSize(QSize(18, 18));
    settingsMenu_ = createSettingsMenu();
    // The button opens this menu when clicked.
    menuButton->setMenu(settingsMenu_);
    layout->addWidget(menuButton);
    // oneChecked hands the chosen button's id to switchPageTo(), which shows the ring page for 0
    // and the swatch page for 1.
    connect(pageButtons_, &RadioGroup::oneChecked, this, &PanelColor::switchPageTo);
    return bar;
}

CustomMenu* PanelColor::createSettingsMenu() {
    auto* menu = new CustomMenu(3, this);
    // flag points at a bool member of the settings, so one lambda builds both rows; only the text,
    // the starting mark and the member written differ.
    auto row = [this, menu](const QString& text, bool checked, bool setting::ColorPanel::*flag) {
        // A checkable row of the 224-pixel width class; its mark follows it.
        QAction* action = UIMenuItem::addItem(menu, text, QString(), 0x30303);
        action->setChecked(checked);
        // Writes the new state, emits changed so onSettingChanged() shows or hides the affected
        // parts at once, then saves.
        connect(action, &QAction::triggered, this, [flag](bool on) {
            setting::ColorPanel& s = settings();
            s.*flag = on;
            Q_EMIT s.changed();
            s.save();
        });
        return action;
    };
    hsvRow_ = row(QStringLiteral("色环显示HSV滑块"), settings().showHsvSlider,
                  &setting::ColorPanel::showHsvSlider);
    memoryRow_ = row(QStringLiteral("显示记忆色板"), settings().showHistoryColor,
                     &setting::ColorPanel::showHistoryColor);
    return menu;
}

CustomWidget* PanelColor::createRingArea() {
    auto* area = new CustomWidget(this);
    area->setFixedSize(220, 190);
    picker_ = new ColorPicker(area);
    // Centres the 180 px picker in the 220 x 190 area with integer division: 219/2 - 90 = 19 and
    // 189/2 - 90 = 4.
    picker_->setGeometry(219 / 2 - 90, 189 / 2 - 90, 180, 180);
    connect(picker_, &ColorPicker::colorChanged, this,
            [this](QColor c) { applyColor(c, true, false, false); });
    foreBack_ = new ForeBackColorSwitchButton(area);
    foreBack_->setGeometry(168, 0, 40, 40);
    connect(foreBack_, &ForeBackColorSwitchButton::changed, this,
            [this](ForeBackColorSwitchButton::ForeBack, const QColor& c) {
                // Which side changed is ignored; the colour is applied with fromForeBack set, so
                // it is not written back to the button.
                applyColor(c, false, false, true);
            });
    auto* store = new QPushButton(area);
    store->setObjectName(QStringLiteral("btn-tool"));
    store->setIcon(QIcon(QStringLiteral(":/rc/svgs/baocun.svg")));
    store->setIconSize(QSize(18, 18));
    store->setGeometry(183, 159, 26, 26);
    // Stores the picker's current colour into a user group of the user's choice.
    connect(store, &QPushButton::clicked, this, &PanelColor::addCurrentColor);
    return area;
}

CustomWidget* PanelColor::createPalettePage() {
    auto* page = new CustomWidget(this);
    auto* layout = UI::createVLayoutUniform(0, 4, page);
    // The memory colours appear on both pages as two widgets over the one settings group, and both
    // refresh from its changed signal.
    paletteMemory_ = new UIFoldableColorGroup(settings().historyGroup, color_panel::PaletteMemory);
    connect(paletteMemory_, &UIFoldableColorGroup::cardChecked, this,
            &PanelColor::onColorCardChecked);
    layout->addWidget(paletteMemory_);
    paletteGroupLayout_ = UI::createVLayoutUniform(0, 0, nullptr);
    // Stretch first, so widgets that onSettingChanged() inserts at count() - 1 land above it.
    paletteGroupLayout_->addStretch(1);
    layout->addLayout(paletteGroupLayout_, 1);
    layout->addSpacing(4);

    auto* bottom = CustomWidget::createNamed(QStringLiteral("bottom"));
    bottom->setParent(page);
    bottom->setFixedHeight(35);
    auto* bar = UI::createHLayout(0, 1, 10, 0, 10, bottom);
    bar->addStretch(1);
    // Each entry becomes one 25 px tool button wired to its slot; added after the stretch, the
    // buttons sit at the right edge.
    struct Button {
        const char* icon;
        const char* name;
        void (PanelColor::*slot)();
    };
    const Button buttons[] = {
        {":/rc/svgs/baocun.svg", "new-color", &PanelColor::createNewColor},
        {":/rc/svgs/guanbiwenjianjia.svg", "new-group", &PanelColor::createNewColorGroup},
        {":/rc/svgs/shanchu.svg", "remove", &PanelColor::removeColorGroup},
    };
    for (const Button& b : buttons) {
        auto* button = new QPushButton(bottom);
        button->setObjectName(QStringLiteral("btn-tool"));
        // The action name is kept as a dynamic property, not shown as text.
        button->setProperty("action", QLatin1String(b.name));
        button->setFixedSize(25, 25);
        button->setIcon(QIcon(QLatin1String(b.icon)));
        button->setIconSize(QSize(18, 18));
        connect(button, &QPushButton::clicked, this, b.slot);
        bar->addWidget(button);
    }
    layout->addWidget(bottom);
    return page;
}

void PanelColor::switchPageTo(int id) {
    // Any id other than 0 or 1 hides both pages.
    ringPage_->setVisible(id == 0);
    palettePage_->setVisible(id == 1);
}

void PanelColor::applyColor(QColor color, bool fromPicker, bool fromHsvSliders, bool fromForeBack) {
    // White, black and greys arrive at every control with hue 0 rather than -1.
    color = color_panel::withDefinedHue(color);
    if (!fromPicker) {
        picker_->setColor(color);
    }
    if (!fromForeBack) {
        // Only the side currently selected on the button takes the colour; the other side keeps
        // its own.
        foreBack_->setColor(foreBack_->current(), color);
    }
    if (!fromHsvSliders) {
        hsvSliders_->setColor(color);
    }
    // Sent on every call, whichever control the colour came from, as the 32-bit ARGB value from
    // rgba() cast to int.
    BrushPkgManager::instance()->setBrushColor(int(color.rgba()));
}

void PanelColor::onSettingChanged() {
    const setting::ColorPanel& s = settings();
    hsvSliders_->setVisible(s.showHsvSlider);
    ringMemory_->setVisible(s.showHistoryColor);
    // The separator and the bottom spacer follow the memory row's flag, as they only frame it.
    separator_->setVisible(s.showHistoryColor);
    spacer_->setVisible(s.showHistoryColor);
    const QList<setting::ColorGroup*> groups = s.groups;
    for (setting::ColorGroup* group : groups) {
        // True when a widget in the list already shows this settings group, compared by pointer.
        auto shows = [group](const QList<UIFoldableColorGroup*>& list) {
            for (UIFoldableColorGroup* w : list) {
                if (w->group() == group) {
                    return true;
                }
            }
            return false;
        };
        bool created = false;
        if (!shows(ringGroups_)) {
            auto* w = new UIFoldableColorGroup(group, color_panel::RingGroup);
            connect(w, &UIFoldableColorGroup::cardChecked, this, &PanelColor::onColorCardChecked);
            // count() - 1 is the trailing stretch, so the new widget goes below the groups already
            // shown and above the stretch.
            ringGroupLayout_->insertWidget(ringGroupLayout_->count() - 1, w);
            ringGroups_.append(w);
            created = true;
        }
        if (!shows(paletteGroups_)) {
            auto* w = new UIFoldableColorGroup(group, color_panel::PaletteGroup);
            connect(w, &UIFoldableColorGroup::cardChecked, this, &PanelColor::onColorCardChecked);
            paletteGroupLayout_->insertWidget(paletteGroupLayout_->count() - 1, w);
            paletteGroups_.append(w);
            // changed() is emitted once per group that got a widget on either page, so fresh
            // widgets fill their swatches and the ring copy sets its visibility from the tick;
            // groups whose widgets all existed get no emit here.
            Q_EMIT group->changed();
        } else if (created) {
            Q_EMIT group->changed();
        }
    }
}

// Checking any swatch on either page makes its colour current, with every control updated.
void PanelColor::onColorCardChecked(QColor color) {
    applyColor(color, false, false, false);
}

void PanelColor::onPickNewColor(uint rgba) {
    const QColor color = QColor::fromRgba(QRgb(rgba));
    applyColor(color, false, false, false);
    setting::ColorGroup* memory = settings().historyGroup;
    // The pick goes to the front once and the list is trimmed to ten; for example, picking C into
    // [A,B,C] gives [C,A,B].
    memory->colors = color_panel::rememberPick(memory->colors, color);
    // Emitted before saving, so both memory widgets show the new list at once.
    Q_EMIT memory->changed();
    memory->save();
}
