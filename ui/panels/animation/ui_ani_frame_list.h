#pragma once

#include <QList>
#include <QSet>

#include "ui/kit/zov_list_view_h.h"
#include "ui/kit/zov_list_view_item.h"
#include "ui/panels/animation/frame_strip_rules.h"

class EngineWork;
class UIAnimationItem;

// The strip of animation frames: one item per frame of the work, in order.
// It keeps no frames of its own: its rows mirror the work's frame list and
// every change goes to the engine, which tells it to re-read through
// EngineWork::gifRefresh. Roles of a row: 256 frame id, 257 frame index, 258
// render the thumbnail again (only during a refill), 259 checked, 260 and 261
// drop mark on the left and right edge.
class UIAniFrameList : public ZovListViewH, public IZovListViewItemCreator {
    Q_OBJECT
public:
    enum Role {
        IdRole = 256,
        IndexRole = 257,
        ThumbRole = 258,
        CheckedRole = 259,
        LeftMarkRole = 260,
        RightMarkRole = 261,
    };

    UIAniFrameList(EngineWork* work, QWidget* parent = nullptr);

    ZovListViewItem* createItem() override;
    int itemWidth() override { return 60; }

    void setBusy(bool busy);
    bool isBusy() const { return busy_; }
    void refreshRows(bool refreshThumb);
    void rebuildRows();
    void selectCurrentRow();
    QList<int> selectedFrameIds() const;
    const QSet<int>& selection() const { return selection_; }
    frame_strip_rules::Gap gap() const { return gap_; }
    // The frame id of the drag in progress, -1 when none.
    int draggedFrameId() const { return draggedId_; }
    // The shown item of a frame index, or null.
    UIAnimationItem* itemAt(int index) const;

public Q_SLOTS:
    void onCopyFrames();
    void onPasteFrames();
    void onDeleteFrames();

private Q_SLOTS:
    void onItemClicked(int index, bool shift, bool ctrl);
    void onReloadFrames(bool reload, bool refreshThumb, bool scrollToCurrSelItem);
    void onDragFrame(UIAnimationItem* item);
    void onDragEnter(UIAnimationItem* item, bool atLeft);
    void onDragLeave(UIAnimationItem* item);
    void onDropAt(UIAnimationItem* item, bool atLeft);
    void onDragOver(UIAnimationItem* item);

private:
    int rowId(int index) const;
    int rowOfId(int id) const;
    void setMarks(int index, bool left, bool right);

    EngineWork* work_;
    QSet<int> selection_;
    bool busy_ = false;
    bool dropped_ = false;
    // The dragged frame by id: items are recycled as the strip scrolls, so
    // the item that started the drag may show another frame by its end.
    int draggedId_ = -1;
    frame_strip_rules::Gap gap_;
};
