/*
 * Shows a PenGroupModel as a vertical column of foldable boxes, one per model group, and turns
 * presses on headers and buttons into model calls. build() runs at construction and sets up the
 * layout and the model connections. The boxes themselves are made lazily by buildBoxes(), on the
 * first show, an accessor, or a command that may add or remove groups or brushes, and built_
 * records that step. From then on the model's signals keep boxes_ index-aligned with
 * model_->groups(): boxes are inserted and removed by index, buttons are added to and removed from
 * boxes, and fold and selection are redrawn. The parent-only constructor builds and owns its
 * store, prompts and model.
 */
#include "ui/panels/brush/ui_foldable_pen_box_group.h"

#include <QVBoxLayout>

#include "engine/api/brush_pkg_manager.h"
#include "foundation/setting.h"
#include "ui/panels/brush/pen_group_model.h"
#include "ui/panels/brush/pen_group_prompts.h"
#include "ui/panels/brush/pkg_brush_group_store.h"
#include "ui/panels/brush/ui_foldable_pen_box.h"
#include "ui/panels/brush/ui_pen_button.h"
#include "ui/toolbars/tools.h"

UIFoldablePenBoxGroup::UIFoldablePenBoxGroup(PenGroupModel* model, QWidget* parent)
    : QWidget(parent), model_(model), layout_(new QVBoxLayout(this)) {
    build();
}

// Members are initialized in declaration order, so ownStore_ and ownPrompts_ exist before
// ownModel_ receives their pointers, and model_ is read from ownModel_ after that.
UIFoldablePenBoxGroup::UIFoldablePenBoxGroup(QWidget* parent)
    : QWidget(parent),
      ownStore_(new PkgBrushGroupStore(BrushPkgManager::instance())),
      ownPrompts_(new DialogPenGroupPrompts(this)),
      ownModel_(
          new PenGroupModel(ownStore_.get(), ownPrompts_.get(), &Setting::instance()->penPanel)),
      model_(ownModel_.get()),
      layout_(new QVBoxLayout(this)) {
    build();
}

// The boxes are deleted here because QWidget's own child cleanup runs only in ~QWidget, after the
// unique_ptr members and so the store have been destroyed.
UIFoldablePenBoxGroup::~UIFoldablePenBoxGroup() {
    // The buttons refer to the store's brushes: they go first.
    qDeleteAll(boxes_);
}

void UIFoldablePenBoxGroup::build() {
    setFixedWidth(206);
    layout_->setContentsMargins(10, 8, 0, 8);
    layout_->setSpacing(2);
    // New groups go in before this stretch.
    layout_->addStretch(1);

    connect(model_, &PenGroupModel::selectionChanged, this, &UIFoldablePenBoxGroup::showSelection);
    connect(model_, &PenGroupModel::oneBrushChecked, this, [this](EngineBrush* brush) {
        // buttonOf would itself build the boxes; this guard keeps a check before the build from
        // forcing it.
        if (built_) {
            Q_EMIT oneBrushChecked(buttonOf(brush));
        }
    });
    // Until the boxes are made (boxes_ is empty) the model alone follows
    // these; the boxes are then made from its state.
    connect(model_, &PenGroupModel::foldChanged, this, [this](int index, bool open) {
        // The index checks turn these handlers into no-ops while boxes_ is still empty before
        // buildBoxes.
        if (index >= 0 && index < boxes_.size()) {
            boxes_[index]->setOpen(open);
        }
    });
    connect(model_, &PenGroupModel::groupInserted, this, [this](int index) {
        // Before the build nothing is made; buildBoxes later reads the new group from the model
        // like every other.
        if (!built_) {
            return;
        }
        // Not laid out: a new group shows an empty grid until its first brush.
        UIFoldablePenBox* box = makeBox(index);
        layout_->insertWidget(layout_->count() - 1, box);
        boxes_.insert(index, box);
    });
    connect(model_, &PenGroupModel::groupRemoved, this, [this](int index, const QString&) {
        if (index >= 0 && index < boxes_.size()) {
            // takeAt removes the box from boxes_ at once, so later indices match the model again;
            // the widget itself is freed later in the event loop.
            UIFoldablePenBox* box = boxes_.takeAt(index);
            layout_->removeWidget(box);
            box->hide();
            box->deleteLater();
        }
    });
    connect(model_, &PenGroupModel::brushAdded, this, [this](int index, EngineBrush* brush) {
        if (index >= 0 && index < boxes_.size()) {
            addButton(boxes_[index], brush);
            // relayout is needed because addBrush leaves the button hidden; showSelection then
            // marks it if it holds the checked brush.
            boxes_[index]->relayout();
            showSelection();
        }
    });
    connect(model_, &PenGroupModel::brushRemoved, this, [this](int index, EngineBrush* brush) {
        if (index >= 0 && index < boxes_.size()) {
            boxes_[index]->removeButton(boxes_[index]->buttonOf(brush));
        }
    });

    // Tool switches and brush files opened from outside go straight to the model, so they take
    // effect before any box exists.
    connect(Tools::instance(), &Tools::switched, model_, &PenGroupModel::onToolSwitched);
    connect(&Setting::instance()->runTime, &setting::RunTime::openBruFile, model_,
            &PenGroupModel::importPenFromFile);
    // The window picks its first tool before this list exists: without this
    // the panel would start with no brush checked and its rows at zero.
    const Tool::ToolId current = Tools::instance()->currentTool();
    if (current != Tool::None) {
        model_->onToolSwitched(current);
    }
}

void UIFoldablePenBoxGroup::ensureBuilt() const {
    if (!built_) {
        // const_cast lets const accessors trigger the one-time build.
        const_cast<UIFoldablePenBoxGroup*>(this)->buildBoxes();
    }
}

void UIFoldablePenBoxGroup::buildBoxes() {
    // Set before the loop, so an ensureBuilt reached during building does not start a second
    // build.
    built_ = true;
    // A list already on screen shows its new boxes at once, not a turn later.
    const bool shown = isVisible();
    for (int i = 0; i < model_->groups().size(); ++i) {
        UIFoldablePenBox* box = makeBox(i);
        for (EngineBrush* brush : model_->groups()[i].brushes) {
            addButton(box, brush);
        }
        // count() - 1 is the stretch's position: with three boxes the count is 4 and the new box
        // goes in at 3, just before the stretch.
        layout_->insertWidget(layout_->count() - 1, box);
        boxes_.append(box);
        box->relayout();
        if (shown) {
            box->show();
        }
    }
    // One pass after every button exists marks the checked group and brush.
    showSelection();
}

void UIFoldablePenBoxGroup::showEvent(QShowEvent* event) {
    // The boxes are built before the base handler runs, so they are part of the first frame.
    ensureBuilt();
    QWidget::showEvent(event);
}

UIFoldablePenBox* UIFoldablePenBoxGroup::makeBox(int groupIndex) {
    const PenGroupModel::Group& g = model_->groups()[groupIndex];
    // The fold state is looked up by group id, not by position.
    auto* box = new UIFoldablePenBox(g.id, g.name, g.builtIn, model_->isOpen(g.id), this);
    connect(box, &UIFoldablePenBox::headerPressed, this,
            [this](UIFoldablePenBox* b) { model_->toggleFold(b->id()); });
    return box;
}

UIPenButton* UIFoldablePenBoxGroup::addButton(UIFoldablePenBox* box, EngineBrush* brush) {
    UIPenButton* button = box->addBrush(brush);
    connect(button, &UIPenButton::pressed, this,
            [this](UIPenButton* b) { model_->pressBrush(b->brush()); });
    return button;
}

void UIFoldablePenBoxGroup::showSelection() {
    for (UIFoldablePenBox* box : qAsConst(boxes_)) {
        // Each box and button compares itself with the model's single checked group and brush.
        // Their setChecked return early on unchanged state, so a full pass restyles only what
        // changed.
        box->setChecked(box->id() == model_->checkedGroupId());
        for (UIPenButton* b : box->buttons()) {
            b->setChecked(b->brush() == model_->checkedBrush());
        }
    }
}

UIPenButton* UIFoldablePenBoxGroup::buttonOf(const EngineBrush* brush) const {
    ensureBuilt();
    // Boxes are searched in list order and the first match wins.
    for (UIFoldablePenBox* box : boxes_) {
        if (UIPenButton* b = box->buttonOf(brush)) {
            return b;
        }
    }
    return nullptr;
}

UIFoldablePenBox* UIFoldablePenBoxGroup::boxOf(const QString& groupId) const {
    ensureBuilt();
    for (UIFoldablePenBox* box : boxes_) {
        if (box->id() == groupId) {
            return box;
        }
    }
    return nullptr;
}

UIPenButton* UIFoldablePenBoxGroup::checkedButton() const {
    return buttonOf(model_->checkedBrush());
}

UIPenButton* UIFoldablePenBoxGroup::currentButton(bool select) {
    // select is passed to the model unchanged; this widget only maps the returned brush to its
    // button.
    return buttonOf(model_->currentButton(select));
}

UIFoldablePenBox* UIFoldablePenBoxGroup::currentButtonBox() {
    ensureBuilt();
    const int index = model_->currentButtonBox();
    // The model's index addresses boxes_ directly because both follow group order; any index out
    // of range, -1 included, gives null.
    return index >= 0 && index < boxes_.size() ? boxes_[index] : nullptr;
}

void UIFoldablePenBoxGroup::saveAsDefaultParams() {
    model_->saveAsDefaultParams();
}
void UIFoldablePenBoxGroup::resetBrush() {
    model_->resetBrush();
}
void UIFoldablePenBoxGroup::renameBrush() {
    model_->renameBrush();
}
void UIFoldablePenBoxGroup::addNewPen() {
    // Groups and brushes added or removed from here show as they did with the
    // boxes made from the start.
    ensureBuilt();
    model_->addNewPen();
}
void UIFoldablePenBoxGroup::addNewBox() {
    ensureBuilt();
    model_->addNewBox();
}
void UIFoldablePenBoxGroup::removePen() {
    ensureBuilt();
    model_->removePen();
}
void UIFoldablePenBoxGroup::exportPen() {
    // Export, reset, rename and the other parameter commands skip ensureBuilt because they add or
    // remove no boxes or buttons.
    model_->exportPen();
}
void UIFoldablePenBoxGroup::importPen() {
    ensureBuilt();
    model_->importPen();
}
void UIFoldablePenBoxGroup::importPenFromFile(const QString& path) {
    ensureBuilt();
    model_->importPenFromFile(path);
}
void UIFoldablePenBoxGroup::exportPenSetting() {
    model_->exportPenSetting();
}
void UIFoldablePenBoxGroup::checkBrush() {
    model_->checkBrush();
}
void UIFoldablePenBoxGroup::onCurrentWorkChanged() {
    model_->selectCurrent();
}
void UIFoldablePenBoxGroup::onPrepareToDraw() {
    model_->selectCurrent();
}
