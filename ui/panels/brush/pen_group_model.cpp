/*
 * Keeps the brush panel's picture of the brush groups in step with a BrushGroupStore. load copies
 * the store's groups into groups_ and finds the brush tool and eraser brushes from the store's
 * remembered ids. At most one thing is selected, either a brush (checkedBrush_) or a group
 * (checkedGroup_). Presses go through checkButton and checkGroup to onOneBrushChecked and
 * onOneBoxChecked, which emit selectionChanged. checkBrush switches every brush between eraser and
 * brush use, settles the current brush through fallback and hands it to the store. Menu commands
 * ask through PenGroupPrompts, change the store first, then change groups_ to match, emit the
 * matching signal and request a save.
 */
#include "ui/panels/brush/pen_group_model.h"

#include "foundation/setting_pen_panel.h"
#include "ui/panels/brush/brush_group_store.h"
#include "ui/panels/brush/pen_group_prompts.h"

namespace {

// Notices shared by several commands; the ".bru" filter serves both the export chooser and the
// import chooser.
const QString kNoBrush = QStringLiteral("未选中画笔！");
const QString kNoUserGroup = QStringLiteral("请先创建画笔组！");
const QString kBruFilter = QStringLiteral("画笔文件(*.bru)");

}  // namespace

PenGroupModel::PenGroupModel(BrushGroupStore* store, PenGroupPrompts* prompts,
                             setting::PenPanel* penPanel, QObject* parent)
    : QObject(parent), store_(store), prompts_(prompts), penPanel_(penPanel) {
    // groups_ is filled only here, and after that it changes only through this class's own
    // commands.
    load();
}

void PenGroupModel::load() {
    for (const BrushGroup& g : store_->groups()) {
        // On a fresh installation the first group is open.
        if (penPanel_->openedGroupIds.isEmpty()) {
            penPanel_->openedGroupIds.insert(g.id);
        }
        // The copies hold the store's brush pointers; the model does not own them.
        groups_.append(Group{g.id, g.name, g.builtIn, g.brushes});
    }
    // A brush is remembered only when the store's id for it equals the saved id; with no match the
    // pointer stays null and fallback picks a brush later.
    const QString lastBrush = store_->lastBrushId();
    const QString lastEraser = store_->lastEraserId();
    for (const Group& g : qAsConst(groups_)) {
        for (EngineBrush* b : g.brushes) {
            const QString id = store_->brushId(b);
            if (id == lastBrush) {
                brushButton_ = b;
            }
            if (id == lastEraser) {
                eraserButton_ = b;
            }
            if (brushButton_ && eraserButton_) {
                break;
            }
        }
    }
}

// Linear search by id. It returns -1 when the id is absent, which callers use to notice a group
// that went away while a dialog was open.
int PenGroupModel::groupIndex(const QString& id) const {
    for (int i = 0; i < groups_.size(); ++i) {
        if (groups_[i].id == id) {
            return i;
        }
    }
    return -1;
}

int PenGroupModel::groupOfBrush(const EngineBrush* brush) const {
    if (!brush) {
        return -1;
    }
    for (int i = 0; i < groups_.size(); ++i) {
        // QList<EngineBrush*>::contains needs a non-const pointer, hence the cast; the brush is
        // only compared, not changed.
        if (groups_[i].brushes.contains(const_cast<EngineBrush*>(brush))) {
            return i;
        }
    }
    return -1;
}

bool PenGroupModel::isOpen(const QString& groupId) const {
    // The open state lives in the settings object rather than in the model; toggleFold saves it
    // after each change.
    return penPanel_->openedGroupIds.contains(groupId);
}

// ---- Current brush and selection ----

EngineBrush* PenGroupModel::fallback(EngineBrush* first, EngineBrush* second) {
    // Tries in order: first, second, the first brush of the checked group, the first brush of any
    // group in list order, else null. Example: with nothing remembered, group B checked but empty,
    // and group A holding brushes, the result is A's first brush.
    if (first) {
        return first;
    }
    if (second) {
        return second;
    }
    const int checked = groupIndex(checkedGroup_);
    if (checked >= 0 && !groups_[checked].brushes.isEmpty()) {
        return groups_[checked].brushes.first();
    }
    for (const Group& g : qAsConst(groups_)) {
        if (!g.brushes.isEmpty()) {
            return g.brushes.first();
        }
    }
    return nullptr;
}

EngineBrush* PenGroupModel::currentBrushButton(bool select) {
    EngineBrush* b = fallback(brushButton_, eraserButton_);
    if (b) {
        // The result is stored, so the next call returns it directly from the first argument of
        // fallback.
        brushButton_ = b;
        if (select) {
            checkButton(b);
        }
    }
    return b;
}

EngineBrush* PenGroupModel::currentEraserButton(bool select) {
    EngineBrush* b = fallback(eraserButton_, brushButton_);
    if (b) {
        // Same as the brush tool's version, with the two remembered brushes swapped in the
        // fallback order.
        eraserButton_ = b;
        if (select) {
            checkButton(b);
        }
    }
    return b;
}

EngineBrush* PenGroupModel::currentButton(bool select) {
    // brushMode_, set by onToolSwitched, picks which remembered brush counts as current.
    return brushMode_ ? currentBrushButton(select) : currentEraserButton(select);
}

int PenGroupModel::currentButtonBox() {
    // Passing true selects the brush as a side effect, which can make it the engine's brush
    // through onOneBrushChecked.
    return groupOfBrush(currentButton(true));
}

void PenGroupModel::checkButton(EngineBrush* brush) {
    // An already checked brush is skipped, so repeated presses do not run checkBrush again.
    if (brush && brush != checkedBrush_) {
        onOneBrushChecked(brush);
    }
}

void PenGroupModel::checkGroup(const QString& groupId) {
    // An empty id is ignored, so this never clears a selection.
    if (!groupId.isEmpty() && groupId != checkedGroup_) {
        onOneBoxChecked(groupId);
    }
}

void PenGroupModel::onOneBrushChecked(EngineBrush* brush) {
    // Selecting a brush clears any group selection and rebinds the active tool's brush, so a press
    // changes what the brush tool or the eraser paints with.
    checkedGroup_.clear();
    checkedBrush_ = brush;
    (brushMode_ ? brushButton_ : eraserButton_) = brush;
    Q_EMIT selectionChanged();
    // Selected from inside checkBrush: that call makes it the engine's brush.
    if (!inCheckBrush_) {
        checkBrush();
    }
}

void PenGroupModel::onOneBoxChecked(const QString& groupId) {
    // Selecting a group drops the brush selection but leaves the brush tool and eraser brushes as
    // they were.
    checkedGroup_ = groupId;
    checkedBrush_ = nullptr;
    Q_EMIT selectionChanged();
}

void PenGroupModel::pressBrush(EngineBrush* brush) {
    checkButton(brush);
}

void PenGroupModel::pressGroup(const QString& groupId) {
    checkGroup(groupId);
}

void PenGroupModel::toggleFold(const QString& groupId) {
    // Unknown ids do nothing. Otherwise the header is selected first, then the open set is flipped
    // and saved at once, and foldChanged carries the list index.
    const int index = groupIndex(groupId);
    if (index < 0) {
        return;
    }
    checkGroup(groupId);
    const bool open = !isOpen(groupId);
    if (open) {
        penPanel_->openedGroupIds.insert(groupId);
    } else {
        penPanel_->openedGroupIds.remove(groupId);
    }
    penPanel_->save();
    Q_EMIT foldChanged(index, open);
}

void PenGroupModel::onToolSwitched(int toolId) {
    // Any tool id other than 6 counts as the brush tool; checkBrush then applies the matching
    // brush.
    brushMode_ = toolId != 6;
    checkBrush();
}

void PenGroupModel::selectCurrent() {
    // If the current brush is not already checked, selecting it runs checkBrush through
    // onOneBrushChecked; if it is, nothing more happens.
    currentButton(true);
}

void PenGroupModel::checkBrush() {
    // The flag covers only the currentButton call below and is cleared before any return, so later
    // presses reach checkBrush again.
    inCheckBrush_ = true;
    for (const Group& g : qAsConst(groups_)) {
        for (EngineBrush* b : g.brushes) {
            // Every brush in every group is switched, not only the current one, so any brush
            // selected later is already in the right mode.
            b->useEraser(!brushMode_);
        }
    }
    EngineBrush* b = currentButton(true);
    inCheckBrush_ = false;
    if (!b) {
        return;
    }
    // The store is told first and listeners afterwards, so oneBrushChecked handlers see the brush
    // the store has just taken up.
    store_->checkBrush(b);
    Q_EMIT oneBrushChecked(b);
}

// ---- Commands ----

void PenGroupModel::saveAsDefaultParams() {
    // Acts on the checked brush only; with a group or nothing checked, a notice is shown.
    if (!checkedBrush_) {
        prompts_->notice(kNoBrush);
        return;
    }
    checkedBrush_->saveAsDefault();
    store_->requestSave();
}

void PenGroupModel::resetBrush() {
    EngineBrush* b = checkedBrush_;
    if (!b) {
        prompts_->notice(kNoBrush);
        return;
    }
    b->resetToDefault();
    // Emitted again so the panel reloads the parameters that were just reset.
    Q_EMIT oneBrushChecked(b);
    store_->requestSave();
    prompts_->notice(QStringLiteral("重置成功！"));
}

void PenGroupModel::renameBrush() {
    if (!checkedBrush_) {
        prompts_->notice(kNoBrush);
        return;
    }
    // The QPointer becomes null if the brush is deleted while the rename dialog is open, and the
    // group check drops a brush that left the list.
    QPointer<EngineBrush> brush(checkedBrush_);
    QString name = brush->getString(QStringLiteral("name"));
    if (!prompts_->askRename(name) || !brush || groupOfBrush(brush) < 0) {
        return;
    }
    // Taken as typed: not trimmed, possibly empty.
    brush->rename(name);
    store_->requestSave();
}

void PenGroupModel::addNewPen() {
    QList<QPair<QString, QString>> userGroups;
    for (const Group& g : qAsConst(groups_)) {
        if (!g.builtIn) {
            userGroups.append({g.name, g.id});
        }
    }
    // Only user groups can receive a new brush; with none, the user is told to create one first.
    if (userGroups.isEmpty()) {
        prompts_->notice(kNoUserGroup);
        return;
    }
    // Resolved without selecting, only to suggest a name: the current brush's name with a suffix,
    // or empty.
    EngineBrush* current = currentButton(false);
    QString name =
        current ? current->getString(QStringLiteral("name")) + QStringLiteral("-复制") : QString();
    QString groupId;
    bool useCurrent = true;
    if (!prompts_->askAddBrush(name, userGroups, groupId, useCurrent)) {
        return;
    }
    // Copying needs a checked brush, not just a current one, and the dialog may have turned
    // useCurrent on.
    if (useCurrent && !checkedBrush_) {
        prompts_->notice(QStringLiteral("请先选中画笔！"));
        return;
    }
    // The chosen id is looked up again, since the list can change while the modal dialog runs.
    const int index = groupIndex(groupId);
    if (index < 0) {
        return;
    }
    EngineBrush* brush = store_->addBrush(name, groupId, useCurrent ? checkedBrush_ : nullptr);
    if (!brush) {
        return;
    }
    // The list changes only after the store succeeds; the new brush is then selected, which also
    // makes it the engine's brush.
    groups_[index].brushes.append(brush);
    Q_EMIT brushAdded(index, brush);
    checkButton(brush);
    store_->requestSave();
}

void PenGroupModel::addNewBox() {
    QString name = QStringLiteral("新建画笔组");
    if (!prompts_->askNewGroupName(name)) {
        return;
    }
    // Surrounding spaces are dropped, and a blank name cancels without a notice.
    name = name.trimmed();
    if (name.isEmpty()) {
        return;
    }
    BrushGroup created;
    if (!store_->addBrushGroup(name, &created)) {
        return;
    }
    // A new group starts open, and the open set is saved before the list hears of the group.
    penPanel_->openedGroupIds.insert(created.id);
    penPanel_->save();
    groups_.append(Group{created.id, created.name, false, {}});
    Q_EMIT groupInserted(groups_.size() - 1);
    checkGroup(created.id);
    store_->requestSave();
}

void PenGroupModel::removePen() {
    // A group whose id matches checkedGroup_ is deleted; otherwise the group that holds
    // checkedBrush_ loses that brush.
    for (int k = 0; k < groups_.size(); ++k) {
        if (groups_[k].id == checkedGroup_) {
            const QString id = groups_[k].id;
            if (groups_[k].builtIn) {
                prompts_->notice(QStringLiteral("内置画笔组不可删除！"));
                return;
            }
            if (!prompts_->question(QStringLiteral("确定要删除选中画笔组吗？"), false)) {
                return;
            }
            k = groupIndex(id);  // the list may have changed under the question
            // checkedGroup_ must still name this group; otherwise the selection moved during the
            // question.
            if (k < 0 || checkedGroup_ != id) {
                return;
            }
            if (!store_->removeBrushGroup(id)) {
                prompts_->notice(QStringLiteral("删除画笔组失败！"));
                return;
            }
            // Taken out of the list only after the store removed it. Remembered brushes inside it
            // are cleared, so fallback cannot return a deleted pointer.
            const Group gone = groups_.takeAt(k);
            EngineBrush* current = brushMode_ ? brushButton_ : eraserButton_;
            // hadCurrent is worked out before the remembered pointers are cleared.
            const bool hadCurrent = current && gone.brushes.contains(current);
            if (gone.brushes.contains(brushButton_)) {
                brushButton_ = nullptr;
            }
            if (gone.brushes.contains(eraserButton_)) {
                eraserButton_ = nullptr;
            }
            // Cleared so nothing refers to the removed id, even when no group is left to select.
            checkedGroup_.clear();
            Q_EMIT groupRemoved(k, id);
            // Selection moves to the group now at the same index, or else to the one before it.
            // Example: removing index 2 of three groups leaves two, so index 1 is selected.
            if (k < groups_.size()) {
                checkGroup(groups_[k].id);
            } else if (k > 0) {
                checkGroup(groups_[k - 1].id);
            } else {
                // With no group left, listeners are only told that the selection is gone.
                Q_EMIT selectionChanged();
            }
            // The engine must not keep painting with a brush that is gone.
            if (hadCurrent) {
                checkBrush();
            }
            store_->requestSave();
            return;
        }

        // Groups that do not hold the checked brush are skipped.
        const int i = groups_[k].brushes.indexOf(checkedBrush_);
        if (i < 0 || !checkedBrush_) {
            continue;
        }
        QPointer<EngineBrush> brush(checkedBrush_);
        // Built-in brushes are refused before any question is asked.
        if (brush->isBuildIn()) {
            prompts_->notice(QStringLiteral("内置画笔不可删除！"));
            return;
        }
        if (!prompts_->question(QStringLiteral("确定要删除选中画笔吗？"), false)) {
            return;
        }
        // After the modal question, the brush must still exist and still be the checked one.
        if (!brush || brush != checkedBrush_) {
            return;
        }
        // Group and position are looked up again, since the list may have changed meanwhile.
        k = groupOfBrush(brush);
        const int at = k < 0 ? -1 : groups_[k].brushes.indexOf(brush);
        if (at < 0) {
            return;
        }
        EngineBrush* gone = brush;
        // Compared with the active tool's brush before the removal clears it.
        const bool wasCurrent = gone == (brushMode_ ? brushButton_ : eraserButton_);
        if (!store_->removeBrush(gone)) {
            prompts_->notice(QStringLiteral("删除画笔失败！"));
            return;
        }
        groups_[k].brushes.removeAt(at);
        if (brushButton_ == gone) {
            brushButton_ = nullptr;
        }
        if (eraserButton_ == gone) {
            eraserButton_ = nullptr;
        }
        // Cleared before brushRemoved, so listeners never see the removed brush as checked.
        checkedBrush_ = nullptr;
        Q_EMIT brushRemoved(k, gone);
        const QList<EngineBrush*>& rest = groups_[k].brushes;
        if (rest.isEmpty()) {
            // Both remembered brushes are dropped and the emptied group is selected, so the
            // fallback in checkBrush looks in the other groups.
            brushButton_ = nullptr;
            eraserButton_ = nullptr;
            checkGroup(groups_[k].id);
            // The engine must not keep painting with a brush that is gone: a
            // remaining brush becomes current.
            if (wasCurrent) {
                checkBrush();
            }
        } else {
            // The neighbour takes the selection, which also makes it the active tool's brush: the
            // brush now at the same position, or the previous one when the last was removed.
            // Example: removing index 2 of three leaves two, so index 1 is selected.
            checkButton(rest[at < rest.size() ? at : at - 1]);
        }
        store_->requestSave();
        return;
    }
}

void PenGroupModel::exportPen() {
    // QPointers, so that brushes deleted while the file chooser is open drop out before the
    // export.
    QList<QPointer<EngineBrush>> brushes;
    // A checked group exports all its brushes; otherwise the current brush alone is exported, and
    // it also gets selected.
    const int checked = groupIndex(checkedGroup_);
    if (checked >= 0) {
        for (EngineBrush* b : groups_[checked].brushes) {
            brushes.append(b);
        }
    } else if (EngineBrush* b = currentButton(true)) {
        brushes.append(b);
    }
    if (brushes.isEmpty()) {
        prompts_->notice(QStringLiteral("未选中画笔或画笔组！"));
        return;
    }
    const QString path = prompts_->saveFilePath(QStringLiteral("导出画笔（*.bru）"), kBruFilter);
    if (path.isEmpty()) {
        return;
    }
    // Only brushes that still exist and still belong to a group are passed to the store.
    QList<EngineBrush*> alive;
    for (const QPointer<EngineBrush>& b : qAsConst(brushes)) {
        if (b && groupOfBrush(b) >= 0) {
            alive.append(b);
        }
    }
    // A painter who saved nothing must not believe the brushes are saved.
    if (alive.isEmpty() || !store_->exportBrushes(alive, path)) {
        prompts_->notice(QStringLiteral("导出画笔失败！"));
    }
}

int PenGroupModel::importTarget() {
    // The checked group if there is one, else the group of the current brush (which selects it);
    // -1 when there is neither.
    const int checked = groupIndex(checkedGroup_);
    return checked >= 0 ? checked : currentButtonBox();
}

void PenGroupModel::importInto(int groupIndex, const QString& path) {
    if (groupIndex < 0) {
        return;
    }
    // The index becomes an id before the store call and is looked up again afterwards, so the
    // brushes land in the right list even if the order changed.
    const QString id = groups_[groupIndex].id;
    const QList<EngineBrush*> added = store_->importBrushes(path, id);
    // this-> is needed because the parameter named groupIndex hides the member function.
    const int index = this->groupIndex(id);
    if (index < 0) {
        return;
    }
    // Each imported brush is announced on its own, and none of them is selected.
    for (EngineBrush* brush : added) {
        groups_[index].brushes.append(brush);
        Q_EMIT brushAdded(index, brush);
    }
    store_->requestSave();
}

void PenGroupModel::importPen() {
    const int target = importTarget();
    if (target < 0) {
        prompts_->notice(kNoUserGroup);
        return;
    }
    // Only the id is kept across the file dialog; importInto turns it back into an index.
    const QString id = groups_[target].id;
    const QString path = prompts_->openFilePath(QStringLiteral("导入画笔（*.bru）"), kBruFilter);
    if (path.isEmpty()) {
        return;
    }
    importInto(groupIndex(id), path);
}

void PenGroupModel::importPenFromFile(const QString& path) {
    const int target = importTarget();
    if (target < 0) {
        prompts_->notice(kNoUserGroup);
        return;
    }
    const QString id = groups_[target].id;
    // The file is already given, so the user only confirms the target group, which is named in the
    // question.
    if (!prompts_->question(QStringLiteral("导入画笔到画笔组《%1》?").arg(groups_[target].name),
                            true)) {
        return;
    }
    importInto(groupIndex(id), path);
}

void PenGroupModel::exportPenSetting() {
    // Passed straight to the store, and its result is not reported to the user.
    store_->exportBrushSettings();
}
