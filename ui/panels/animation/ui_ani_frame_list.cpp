/*
 * Keeps a horizontal strip of rows in step with the work's frame list, and turns clicks, copy,
 * paste, delete and drag-and-drop on its items into calls on the work. Each row stores a frame's
 * id and position plus display flags. The selection is a set of row positions, so it only means
 * something until the rows are rebuilt. The work's gifRefresh signal drives either a full rebuild
 * or an in-place refresh of flags and thumbnails. A drag is followed by frame id from onDragFrame,
 * through the enter and leave marks, to onDragOver, which performs the move.
 */
#include "ui/panels/animation/ui_ani_frame_list.h"

#include <algorithm>

#include "engine/api/work/engine_work.h"
#include "engine/protobuf/DrawModel.pb.h"
#include "ui/panels/animation/ui_animation_item.h"

UIAniFrameList::UIAniFrameList(EngineWork* work, QWidget* parent)
    : ZovListViewH(this, parent), work_(work) {
    if (work_) {
        // With no work the strip is never told to reload and stays empty.
        connect(work_, &EngineWork::gifRefresh, this, &UIAniFrameList::onReloadFrames);
    }
}

ZovListViewItem* UIAniFrameList::createItem() {
    auto* item = new UIAnimationItem(work_, nullptr);
    // Cells are recycled as the strip scrolls, so every handler reached through these signals
    // looks the row up again instead of keeping the item.
    connect(item, &UIAnimationItem::clicked, this, &UIAniFrameList::onItemClicked);
    connect(item, &UIAnimationItem::drag, this, &UIAniFrameList::onDragFrame);
    connect(item, &UIAnimationItem::dragEnter, this, &UIAniFrameList::onDragEnter);
    connect(item, &UIAnimationItem::dragLeave, this, &UIAniFrameList::onDragLeave);
    connect(item, &UIAnimationItem::dropAt, this, &UIAniFrameList::onDropAt);
    connect(item, &UIAnimationItem::dragOver, this, &UIAniFrameList::onDragOver);
    return item;
}

int UIAniFrameList::rowId(int index) const {
    auto& all = const_cast<UIAniFrameList*>(this)->rows();
    // Out-of-range positions give -1; with three rows, rowId(5) is -1.
    return index >= 0 && index < all.size() ? all.at(index).value(IdRole).toInt() : -1;
}

int UIAniFrameList::rowOfId(int id) const {
    // A linear search that gives -1 when the id is no longer in the strip, for example a frame
    // deleted during a drag.
    const auto& all = const_cast<UIAniFrameList*>(this)->rows();
    for (int i = 0; i < all.size(); ++i) {
        if (all.at(i).value(IdRole).toInt() == id) {
            return i;
        }
    }
    return -1;
}

UIAnimationItem* UIAniFrameList::itemAt(int index) const {
    // Only the cells currently shown are searched, so a row scrolled out of view gives null.
    for (ZovListViewItem* item : shownItems()) {
        if (item->property("row").toInt() == index) {
            return static_cast<UIAnimationItem*>(item);
        }
    }
    return nullptr;
}

void UIAniFrameList::rebuildRows() {
    // Old selection positions could point at other frames after the refill, so the selection is
    // rebuilt from scratch: the current frame's row, or nothing when the current id is not among
    // the frames.
    clear();
    QSet<int> selection;
    if (work_ && work_->frames()) {
        const int current = work_->currentFrameId();
        const auto& frames = *work_->frames();
        for (int k = 0; k < frames.size(); ++k) {
            QMap<int, QVariant> row;
            row[IndexRole] = k;
            row[IdRole] = frames.Get(k).id();
            const bool isCurrent = frames.Get(k).id() == current;
            row[CheckedRole] = isCurrent;
            if (isCurrent) {
                selection.insert(k);
            }
            appendRow(row, k == frames.size() - 1);
        }
    }
    selection_ = selection;
}

void UIAniFrameList::selectCurrentRow() {
    if (!work_) {
        return;
    }
    const int current = work_->currentFrameId();
    const auto& all = rows();
    for (int i = 0; i < all.size(); ++i) {
        if (all.at(i).value(IdRole).toInt() == current) {
            selection_.insert(i);
            return;
        }
    }
}

void UIAniFrameList::setBusy(bool busy) {
    // Paste and delete run between setBusy(true) and setBusy(false). Any refresh that arrives in
    // between checks only the current frame, and afterwards the selection is exactly the current
    // row, because it was cleared first.
    busy_ = busy;
    if (busy) {
        selection_.clear();
    } else {
        selectCurrentRow();
    }
}

void UIAniFrameList::refreshRows(bool refreshThumb) {
    const int current = work_ ? work_->currentFrameId() : -1;
    // A click here always leaves the current frame inside the selection.
    // When the frame changes from elsewhere (undo, redo, the preview), the
    // old selection would stay marked beside it and copy or delete would
    // act on frames the painter no longer sees as chosen: the current frame
    // alone becomes the selection.
    const int currentRow = rowOfId(current);
    if (!busy_ && currentRow >= 0 && !selection_.contains(currentRow)) {
        selection_ = {currentRow};
    }
    // The checked rows are gathered by id. While busy the set stays empty, so only the current
    // frame is checked.
    QSet<int> ids;
    if (!busy_) {
        for (int i : selection_) {
            ids.insert(rowId(i));
        }
    }
    auto& all = rows();
    for (auto& row : all) {
        const int id = row.value(IdRole).toInt();
        // Example: current id 7 and selected rows holding ids 3 and 9 check exactly the rows with
        // ids 3, 7 and 9.
        row[CheckedRole] = id == current || ids.contains(id);
    }
    const QList<ZovListViewItem*> shown = shownItems();
    for (ZovListViewItem* item : shown) {
        const int r = item->property("row").toInt();
        // Only cells on screen are pushed. Rows scrolled away pick up the new flags when a cell
        // next shows them.
        if (r < 0 || r >= all.size()) {
            continue;
        }
        QMap<int, QVariant> row = all.at(r);
        row[ThumbRole] = refreshThumb;
        updateRow(r, row);
        // ThumbRole reaches a cell only through this update. Dropping it from the stored row keeps
        // a later scroll from rendering the thumbnail again.
        all[r].remove(ThumbRole);
    }
}

QList<int> UIAniFrameList::selectedFrameIds() const {
    QList<int> indices = selection_.values();
    // Sorting puts the ids in strip order; a selection {4, 1} yields the id of row 1 and then the
    // id of row 4.
    std::sort(indices.begin(), indices.end());
    QList<int> ids;
    for (int i : indices) {
        ids.append(rowId(i));
    }
    return ids;
}

void UIAniFrameList::onReloadFrames(bool reload, bool refreshThumb, bool scrollToCurrSelItem) {
    if (reload) {
        rebuildRows();
    } else {
        refreshRows(refreshThumb);
    }
    if (scrollToCurrSelItem && work_) {
        const int current = work_->currentFrameId();
        const auto& all = rows();
        for (int i = 0; i < all.size(); ++i) {
            if (all.at(i).value(IdRole).toInt() == current) {
                // After rebuildRows the IndexRole of a row equals its position. When the current
                // id is missing, no index is passed on.
                emptyHook(all.at(i).value(IndexRole).toInt());
                break;
            }
        }
    }
}

void UIAniFrameList::onItemClicked(int index, bool shift, bool ctrl) {
    if (index < 0 || index >= rows().size()) {
        return;
    }
    const frame_strip_rules::Click result =
        frame_strip_rules::click(selection_, index, shift, ctrl);
    // The selection is stored before selectFrame, so any refresh the work sends in reply already
    // sees it, with the clicked frame inside it.
    selection_ = result.selection;
    if (work_) {
        work_->selectFrame(rowId(result.current));
    }
}

void UIAniFrameList::onCopyFrames() {
    if (work_) {
        work_->copyFrames(selectedFrameIds());
    }
}

void UIAniFrameList::onPasteFrames() {
    // Frames are pasted after the highest selected row. An empty selection leaves m at 0, and an
    // empty strip stops at the size check.
    int m = 0;
    for (int i : selection_) {
        m = std::max(m, i);
    }
    if (m >= rows().size() || !work_) {
        return;
    }
    const int afterId = rowId(m);
    setBusy(true);
    work_->pasteFrames(afterId);
    setBusy(false);
}

void UIAniFrameList::onDeleteFrames() {
    // The ids are read before setBusy(true), which clears the selection.
    const QList<int> ids = selectedFrameIds();
    setBusy(true);
    if (work_) {
        work_->deleteFrames(ids);
    }
    setBusy(false);
}

void UIAniFrameList::setMarks(int index, bool left, bool right) {
    auto& all = rows();
    // Positions outside the strip are ignored, so a gap at either end can name a row that does not
    // exist.
    if (index < 0 || index >= all.size()) {
        return;
    }
    QMap<int, QVariant> row = all.at(index);
    row[LeftMarkRole] = left;
    row[RightMarkRole] = right;
    updateRow(index, row);
}

void UIAniFrameList::onDragFrame(UIAnimationItem* item) {
    // dropped_ is reset so that a drop from an earlier, cancelled drag is never counted.
    draggedId_ = item ? item->frameId() : -1;
    dropped_ = false;
}

void UIAniFrameList::onDragEnter(UIAnimationItem* item, bool atLeft) {
    // Old marks are cleared first. A cell reports a new enter each time the pointer crosses its
    // middle, and only one gap may be shown at a time.
    onDragLeave(item);
    // Only drags that started in this strip have a dragged frame.
    const int dragged = rowOfId(draggedId_);
    if (dragged < 0 || !item) {
        return;
    }
    gap_ = frame_strip_rules::gapAt(item->index(), atLeft, dragged);
    if (!gap_.valid()) {
        return;
    }
    // The left row gets a blue right edge and the right row a blue left edge, so both sides of the
    // gap light up.
    setMarks(gap_.left, false, true);
    setMarks(gap_.right, true, false);
}

void UIAniFrameList::onDragLeave(UIAnimationItem* item) {
    Q_UNUSED(item);
    setMarks(gap_.left, false, false);
    setMarks(gap_.right, false, false);
    gap_ = frame_strip_rules::Gap();
}

void UIAniFrameList::onDropAt(UIAnimationItem* item, bool atLeft) {
    Q_UNUSED(item);
    Q_UNUSED(atLeft);
    // The drop only marks success. The move waits for onDragOver, which the source cell emits once
    // its drag loop has returned.
    dropped_ = true;
}

void UIAniFrameList::onDragOver(UIAnimationItem* item) {
    Q_UNUSED(item);
    // The gap is saved because onDragLeave resets gap_.
    const frame_strip_rules::Gap gap = gap_;
    onDragLeave(item);
    const bool dropped = dropped_;
    const int dragged = rowOfId(draggedId_);
    // Forget the drag in every case, so that a later drag from elsewhere
    // never finds this one's frame.
    draggedId_ = -1;
    dropped_ = false;
    if (!dropped || dragged < 0) {
        return;
    }
    const int to = frame_strip_rules::dropTarget(gap, dragged, rows().size());
    // A negative target means the drop leaves the order unchanged.
    if (to < 0 || !work_) {
        return;
    }
    work_->moveFrame(dragged, to);
    // Moving shifts row positions, so the rows and the selection are rebuilt.
    rebuildRows();
}
