// The colour panel's colour groups: adding colours, new groups, deleting a
// group or one of its colours.
#include <QPointer>
#include <QVBoxLayout>

#include "foundation/setting.h"
#include "ui/dialogs/ui_color_dialog.h"
#include "ui/kit/color_picker.h"
#include "ui/kit/zov_message_box.h"
#include "ui/panels/colour/color_card.h"
#include "ui/panels/colour/color_panel_rules.h"
#include "ui/panels/colour/panel_color.h"
#include "ui/panels/colour/ui_foldable_color_group.h"

namespace {

// True when the one group is the built-in one, meaning the user has none of their own; with no
// groups at all it is false.
bool onlyBuiltin(const setting::ColorPanel& s) {
    return s.groups.size() == 1 && s.groups.first()->builtin;
}

}  // namespace

// Modal: exec() returns only once the user closes the box.
void PanelColor::showMessage(const QString& text) {
    ZovMessageBox box(text, QStringLiteral("提示"), false);
    box.exec();
}

bool PanelColor::ensureUserGroup() {
    // Checked again after the dialog, because the user may cancel it and leave only the built-in
    // group.
    if (onlyBuiltin(settings())) {
        createNewColorGroup();
    }
    return !onlyBuiltin(settings());
}

void PanelColor::addColorToGroup(int groupIndex, const QColor& color) {
    setting::ColorPanel& s = settings();
    // The chooser offered user groups only; the list is looked at again in
    // case it changed while the dialog was open.
    if (groupIndex < 0 || groupIndex >= s.groups.size() || s.groups.at(groupIndex)->builtin) {
        return;
    }
    setting::ColorGroup* group = s.groups.at(groupIndex);
    // Capped at 40: a group of 40 gains the colour at its end and loses its first.
    group->colors = color_panel::appendCapped(group->colors, color);
    // Refreshes the group's swatches on both pages before the list is written.
    Q_EMIT group->changed();
    group->save();
}

void PanelColor::createNewColor() {
    if (!ensureUserGroup()) {
        return;
    }
    // The dialog starts from the picker's colour and may return a changed colour and the chosen
    // group index through the pointers.
    QColor color = picker_->color();
    int groupIndex = 0;
    UIColorDialog dialog(this);
    if (dialog.execAsNewColor(&color, &groupIndex)) {
        addColorToGroup(groupIndex, color);
    }
}

void PanelColor::addCurrentColor() {
    if (!ensureUserGroup()) {
        return;
    }
    int groupIndex = 0;
    UIColorDialog dialog(this);
    // Here the dialog gets the colour by value and returns only the group index; the picker's
    // colour is read again once it closes.
    if (dialog.execAsAddColor(picker_->color(), &groupIndex)) {
        addColorToGroup(groupIndex, picker_->color());
    }
}

void PanelColor::createNewColorGroup() {
    QString name;
    UIColorDialog dialog(this);
    if (dialog.execAsNewColorGroup(&name)) {
        settings().addColorGroup(name);
    }
}

void PanelColor::deleteGroup(setting::ColorGroup* group) {
    // Walked backwards, so removeAt(i) does not shift entries still to be checked.
    for (QList<UIFoldableColorGroup*>* list : {&ringGroups_, &paletteGroups_}) {
        for (int i = list->size() - 1; i >= 0; --i) {
            UIFoldableColorGroup* w = list->at(i);
            if (w->group() == group) {
                list->removeAt(i);
                ringGroupLayout_->removeWidget(w);
                // Taken out of both layouts, as the widget may sit in either.
                paletteGroupLayout_->removeWidget(w);
                // Its destructor also drops it from the registry.
                delete w;
            }
        }
    }
    setting::ColorPanel& s = settings();
    // The widgets go first, so no widget still holds the group pointer when it is deleted.
    s.groups.removeAll(group);
    delete group;
    // onSettingChanged() then runs over the shorter list and creates nothing, as every remaining
    // group already has widgets.
    Q_EMIT s.changed();
    s.save();
}

void PanelColor::removeColorGroup() {
    // Copy: the reactions below may delete group widgets.
    const QList<UIFoldableColorGroup*> all = UIFoldableColorGroup::registry();
    for (UIFoldableColorGroup* w : all) {
        // Only swatch-page widgets count, so a checked ring-page swatch never leads to a deletion.
        if (w->kind() != color_panel::PaletteMemory && w->kind() != color_panel::PaletteGroup) {
            continue;
        }
        // A selected group is handled before any checked swatch; selecting a group unchecks every
        // non-empty swatch anyway.
        if (w->isSelected()) {
            // The QPointer becomes null if the widget is deleted while the modal question is open.
            QPointer<UIFoldableColorGroup> guard(w);
            setting::ColorGroup* group = w->group();
            UIColorDialog dialog(this);
            const bool confirmed = dialog.execAsDeleteColorGroup(group->name);
            // The group is looked up again: it may have gone while the
            // question was open.
            if (confirmed && guard && settings().groups.contains(group)) {
                deleteGroup(group);
            }
            return;
        }
        // Index of the first checked, non-empty swatch; at -1 the scan moves on to the next
        // widget.
        int j = -1;
        for (int i = 0; i < w->cards().size(); ++i) {
            ColorCard* card = w->cards().at(i);
            // An emptied swatch keeps its mark but holds nothing to delete.
            if (card->isChecked() && !card->isEmpty()) {
                j = i;
                break;
            }
        }
        if (j < 0) {
            continue;
        }
        setting::ColorGroup* group = w->group();
        if (w->kind() == color_panel::PaletteMemory) {
            showMessage(QStringLiteral("记忆色无法删除！"));
        } else if (group->builtin) {
            showMessage(QStringLiteral("内置颜色无法删除！"));
        } else {
            // For count 3 and j 2 the middle swatch is checked first, which makes its colour
            // current, then the third colour goes.
            const color_panel::Removal removal = color_panel::removalOf(group->colors.size(), j);
            if (removal.checkFirst >= 0) {
                w->cards().at(removal.checkFirst)->setChecked(true);
            }
            if (removal.remove) {
                group->colors.removeAt(j);
            }
            Q_EMIT group->changed();
            group->save();
        }
        // Only the first widget with a checked swatch is handled.
        return;
    }
    // Reached when no swatch-page widget is selected or holds a checked swatch.
    showMessage(QStringLiteral("请选择色卡或颜色！"));
}
