/*
 * Builds the brush panel: a page switcher and menu button on top, a brush preview strip, and a
 * stacked area with the brush list page and the settings page. Edits flow from the slider rows
 * into the shared Params object, whose changedF signal reaches onParamChangedF. That method writes
 * the value to the brush chosen in the list and asks the store to save. Choosing a brush in the
 * model flows the other way through loadParams, which sets loading_ so that filling the rows
 * writes nothing back. updateMenu picks the menu button's menu from three menus built on first
 * use.
 */
#include "ui/panels/brush/panel_pen.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QWidgetAction>
#include <algorithm>

#include "engine/api/engine_brush.h"
#include "engine/api/engine_runtime.h"
#include "foundation/setting.h"
#include "ui/kit/custom_menu.h"
#include "ui/kit/custom_widget.h"
#include "ui/kit/radio_group.h"
#include "ui/kit/ui_menu_item.h"
#include "ui/panels/brush/brush_group_store.h"
#include "ui/panels/brush/pen_group_model.h"
#include "ui/panels/brush/pen_panel_rules.h"
#include "ui/panels/brush/ui_foldable_pen_box_group.h"
#include "ui/panels/brush/ui_pen_button.h"
#include "ui/panels/ui_setting_item_box.h"
#include "ui/panels/ui_slider_item.h"

namespace {

const QString kWidth = QStringLiteral("width");
const QString kPenWidth = QStringLiteral("penWidth");

QPushButton* toolButton(const QString& icon) {
    auto* button = new QPushButton;
    button->setObjectName(QStringLiteral("btn-tool"));
    button->setFixedSize(25, 25);
    button->setIconSize(QSize(18, 18));
    button->setIcon(QIcon(icon));
    return button;
}

}  // namespace

PanelPen::PanelPen(QWidget* parent, PenGroupModel* model, QWidget* preview)
    : Panel(parent), model_(model), preview_(preview) {
    params_ = new Params(this);
    // Only the parameter name and the new value are passed on; the old value is dropped.
    connect(params_, &Params::changedF, this,
            [this](const QString& name, double newVal, double) { onParamChangedF(name, newVal); });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(createTop());

    if (!preview_) {
        // The engine's brush preview is not reachable from here yet: a blank
        // strip of its size holds its place.
        preview_ = new CustomWidget;
        preview_->setObjectName(QStringLiteral("brush-preview"));
    }
    preview_->setFixedHeight(55);
    // The engine's repaint requests go to whatever preview is in place, passed in or blank.
    connect(EngineRuntime::instance(), &EngineRuntime::previewRepaintRequested, preview_,
            [this]() { preview_->update(); });
    auto* previewRow = new QHBoxLayout;
    previewRow->setContentsMargins(10, 0, 10, 0);
    previewRow->setSpacing(0);
    previewRow->addWidget(preview_, 1);
    layout->addLayout(previewRow);

    pages_ = new QStackedWidget;
    // Page 0 is the brush list and page 1 the settings page. createPenPage also sets model_ when
    // none was given, before the constructor reads it below.
    pages_->addWidget(createPenPage());
    // A stand-in holds the settings page's place until it is first shown.
    pages_->addWidget(new CustomWidget);
    layout->addWidget(pages_, 1);

    // Besides showing the list page, this installs the first menu.
    switchPageTo(0);
    connect(&Setting::instance()->runTime, &setting::RunTime::incBrushSize, this,
            &PanelPen::onIncBrushSize);
    // The list checks the current tool's brush while it is built, before the
    // rows exist: they show that brush from the start, not zeros.
    if (EngineBrush* checked = listed(model_->checkedBrush())) {
        loadParams(checked);
    }
}

QWidget* PanelPen::createTop() {
    auto* top = new CustomWidget;
    auto* row = new QHBoxLayout(top);
    row->setContentsMargins(10, 10, 10, 10);
    row->setSpacing(0);
    pageGroup_ = new RadioGroup(this, false);
    auto* left = new QPushButton;
    left->setObjectName(QStringLiteral("btn-page-left"));
    left->setFixedHeight(25);
    pageGroup_->addButton(left, QStringLiteral("画笔"), QString(), QString(), QString(), true);
    auto* right = new QPushButton;
    right->setObjectName(QStringLiteral("btn-page-right"));
    right->setFixedHeight(25);
    pageGroup_->addButton(right, QStringLiteral("画笔设置"), QString(), QString(), QString(),
                          false);
    row->addWidget(left);
    row->addWidget(right);
    row->addStretch();
    menuButton_ = new QPushButton;
    menuButton_->setObjectName(QStringLiteral("btn-menu"));
    menuButton_->setIcon(QIcon(QStringLiteral(":/rc/svgs/gengduo.svg")));
    menuButton_->setFixedSize(25, 25);
    menuButton_->setIconSize(QSize(18, 18));
    row->addWidget(menuButton_);
    // The page switcher's id goes straight to switchPageTo.
    connect(pageGroup_, &RadioGroup::oneChecked, this, &PanelPen::switchPageTo);
    return top;
}

QWidget* PanelPen::createPenPage() {
    auto* page = new CustomWidget;
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* quick = new QVBoxLayout;
    quick->setContentsMargins(10, 4, 10, 4);
    quick->setSpacing(0);
    auto addQuick = [&](UISliderItem* item) {
        item->addEditor(false, true)->setMargins(0, 0, 0, 0);
        auto* box = new UISettingItemBox;
        box->setCorners(0);
        box->setContent(item);
        quick->addWidget(box);
    };
    auto* size = new UISliderItem(QStringLiteral("画笔大小"), params_, kWidth);
    size->setRangeParams(QStringLiteral("minWidth"), QStringLiteral("maxWidth"), 1, QString(),
                         false);
    addQuick(size);
    auto* alpha = new UISliderItem(QStringLiteral("不透明度"), params_, QStringLiteral("alpha"));
    alpha->setRange(0, 1, 100, QStringLiteral("%"), true);
    addQuick(alpha);
    auto* flow = new UISliderItem(QStringLiteral("流量"), params_, QStringLiteral("brushFlow"));
    flow->setRange(0, 1, 100, QStringLiteral("%"), true);
    addQuick(flow);
    // Rows are found by the parameter they edit.
    size->setProperty("param", kWidth);
    alpha->setProperty("param", QStringLiteral("alpha"));
    flow->setProperty("param", QStringLiteral("brushFlow"));
    layout->addLayout(quick);

    auto* line = new CustomWidget;
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background:#E5E5E5;"));
    layout->addWidget(line);

    auto* scroll = new QScrollArea;
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setWidgetResizable(true);
    scroll->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Without a model, the group makes its own and the panel adopts it, so model_ is non-null from
    // here on.
    penGroups_ = model_ ? new UIFoldablePenBoxGroup(model_) : new UIFoldablePenBoxGroup;
    if (!model_) {
        model_ = penGroups_->model();
    }
    connect(model_, &PenGroupModel::oneBrushChecked, this,
            [this](EngineBrush* brush) { loadParams(listed(brush)); });
    scroll->setWidget(penGroups_);
    layout->addWidget(scroll, 1);

    auto* bottom = new CustomWidget;
    bottom->setObjectName(QStringLiteral("bottom"));
    bottom->setFixedHeight(35);
    auto* row = new QHBoxLayout(bottom);
    row->setContentsMargins(10, 1, 10, 0);
    row->setSpacing(10);
    row->addStretch();
    QPushButton* add = toolButton(QStringLiteral(":/rc/svgs/baocun.svg"));
    QPushButton* addGroup = toolButton(QStringLiteral(":/rc/svgs/guanbiwenjianjia.svg"));
    QPushButton* remove = toolButton(QStringLiteral(":/rc/svgs/shanchu.svg"));
    add->setToolTip(QStringLiteral("新建画笔"));
    addGroup->setToolTip(QStringLiteral("新建画笔组"));
    remove->setToolTip(QStringLiteral("删除画笔"));
    connect(add, &QPushButton::clicked, penGroups_, &UIFoldablePenBoxGroup::addNewPen);
    connect(addGroup, &QPushButton::clicked, penGroups_, &UIFoldablePenBoxGroup::addNewBox);
    connect(remove, &QPushButton::clicked, penGroups_, &UIFoldablePenBoxGroup::removePen);
    row->addWidget(add);
    row->addWidget(addGroup);
    row->addWidget(remove);
    layout->addWidget(bottom);
    return page;
}

void PanelPen::switchPageTo(int id) {
    if (id < 0) {
        // A negative id flips the page, for example from 0 to 1.
        id = pages_->currentIndex() == 0 ? 1 : 0;
    }
    if (id == 1) {
        // settingPage runs each time page 1 is chosen, before it becomes current.
        settingPage();
    }
    pages_->setCurrentIndex(id);
    pageGroup_->setCheckedIndex(id);
    // The menu depends on the page, so it is picked again.
    updateMenu();
}

void PanelPen::resetParams(UIPenButton* button) {
    loadParams(button ? button->brush() : nullptr);
}

void PanelPen::loadParams(EngineBrush* brush) {
    if (brush) {
        // While loading_ is set, onParamChangedF writes nothing to the brush and requests no save;
        // it only repaints the preview.
        loading_ = true;
        params_->assign(*brush);
        loading_ = false;
    }
    updateMenu();
}

EngineBrush* PanelPen::listed(EngineBrush* brush) const {
    // A brush not found in any group, such as one just removed, counts as none.
    return brush && model_->groupOfBrush(brush) >= 0 ? brush : nullptr;
}

void PanelPen::requestSave() {
    model_->store()->requestSave();
}

void PanelPen::onParamChangedF(const QString& name, double newVal) {
    EngineBrush* brush = (!loading_ && penGroups_) ? listed(model_->currentButton(true)) : nullptr;
    if (brush) {
        double value = newVal;
        // When the size slider moves and pressure is not given in percent, the size is held at 1
        // or more and smallWidth is rescaled with it; a slider value of 0.4 becomes 1.0. The
        // rescale is skipped while syncingWidth_ is set.
        if (name == kWidth && brush->getInt(QStringLiteral("pressUsePercent")) == 0 &&
            !syncingWidth_) {
            value = std::max(value, 1.0);
            const std::optional<double> small = pen_panel_rules::rescaleSmallWidth(
                value, brush->getNumber(kWidth), brush->getNumber(QStringLiteral("minWidth")),
                brush->getNumber(QStringLiteral("smallWidth")),
                brush->getNumber(QStringLiteral("maxWidth")));
            if (small) {
                params_->setNumber(QStringLiteral("smallWidth"), *small);
            }
        }
        if (name == kWidth) {
            // width and penWidth mirror each other. The fuzzyEqual checks end the mirroring: when
            // the change comes back, the other key already holds the value and is not set again.
            if (!pen_panel_rules::fuzzyEqual(params_->getNumber(kPenWidth), value)) {
                params_->setNumber(kPenWidth, value);
            }
        } else if (name == kPenWidth) {
            if (!pen_panel_rules::fuzzyEqual(params_->getNumber(kWidth), value)) {
                // A size set on the settings page leaves the small width alone.
                syncingWidth_ = true;
                params_->setNumber(kWidth, value);
                syncingWidth_ = false;
            }
        }
        // The brush receives the possibly clamped value, not necessarily the slider's.
        brush->setNumber(name, value);
        requestSave();
    }
    // The preview repaints even when no brush was written.
    preview_->update();
}

void PanelPen::onIncBrushSize(int step) {
    // The shortcut does nothing without a listed, checked brush.
    if (!penGroups_ || !listed(model_->checkedBrush())) {
        return;
    }
    // The size is compared as a float, so tiny double differences do not count as a move.
    const float before = float(params_->getNumber(kWidth));
    const double after =
        pen_panel_rules::stepBrushSize(before, step, params_->getNumber(QStringLiteral("minWidth")),
                                       params_->getNumber(QStringLiteral("maxWidth")));
    // The new size goes through params_, like a slider edit, so the brush is written through the
    // same path.
    params_->setNumber(kWidth, after);
    // The canvas is repainted only when the size really changed and a canvas getter has been set.
    if (pen_panel_rules::sizeMoved(before, float(after)) && currentCanvas_) {
        if (QWidget* canvas = currentCanvas_()) {
            canvas->update();
        }
    }
}

CustomMenu* PanelPen::makeMenu(
    const QList<QPair<QString, void (UIFoldablePenBoxGroup::*)()>>& rows) {
    auto* menu = new CustomMenu(3, this);
    menu->setMinimumWidth(224);
    for (const auto& row : rows) {
        // An empty label adds a separator; its member pointer is never used.
        if (row.first.isEmpty()) {
            menu->addSeparator();
            continue;
        }
        // A plain row of the 224-pixel width class.
        QAction* action = UIMenuItem::addItem(menu, row.first, QString(), 0x30000);
        // Each row calls its member of the brush list, which exists before the first call to
        // updateMenu.
        connect(action, &QAction::triggered, penGroups_, row.second);
    }
    return menu;
}

void PanelPen::updateMenu() {
    using G = UIFoldablePenBoxGroup;
    // The built-in menu applies on both pages, so a built-in brush never offers rename, delete or
    // save-as-default.
    EngineBrush* checked = listed(model_->checkedBrush());
    CustomMenu* menu = nullptr;
    if (checked && checked->isBuildIn()) {
        if (!buildInMenu_) {
            buildInMenu_ = makeMenu({{QStringLiteral("重置画笔"), &G::resetBrush},
                                     {QStringLiteral("新建画笔"), &G::addNewPen},
                                     {QStringLiteral("新建画笔组"), &G::addNewBox},
                                     {QStringLiteral("导出选中的画笔"), &G::exportPen},
                                     {QStringLiteral("导入画笔"), &G::importPen}});
        }
        menu = buildInMenu_;
    } else if (pages_->currentIndex() == 1) {
        if (!settingMenu_) {
            settingMenu_ = makeMenu({{QStringLiteral("存为初始参数"), &G::saveAsDefaultParams},
                                     {QStringLiteral("重置画笔"), &G::resetBrush},
                                     {QStringLiteral("更改画笔名称"), &G::renameBrush},
                                     {QString(), nullptr},
                                     {QStringLiteral("新建画笔"), &G::addNewPen},
                                     {QStringLiteral("新建画笔组"), &G::addNewBox},
                                     {QStringLiteral("删除画笔"), &G::removePen},
                                     {QStringLiteral("导出画笔"), &G::exportPen},
                                     {QStringLiteral("导入画笔"), &G::importPen}});
        }
        menu = settingMenu_;
    } else {
        if (!listMenu_) {
            listMenu_ = makeMenu({{QStringLiteral("新建画笔"), &G::addNewPen},
                                  {QStringLiteral("新建画笔组"), &G::addNewBox},
                                  {QStringLiteral("删除选中的画笔"), &G::removePen},
                                  {QStringLiteral("导出选中的画笔"), &G::exportPen},
                                  {QStringLiteral("导入画笔"), &G::importPen}});
        }
        menu = listMenu_;
    }
    // The three menus are kept and reused; this only changes which one the button opens.
    menuButton_->setMenu(menu);
}
