#pragma once

#include <QList>
#include <QPointer>
#include <QSet>

#include "ui/kit/zov_list_view_h.h"
#include "ui/kit/zov_list_view_item.h"
#include "ui/panels/animation/frame_strip_rules.h"

class EngineWork;
#include "ui/panels/animation/ui_animation_item.h"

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
    UIAnimationItem* draggedItem() const { return dragged_; }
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
    void setMarks(int index, bool left, bool right);

    EngineWork* work_;
    QSet<int> selection_;
    bool busy_ = false;
    bool dropped_ = false;
    QPointer<UIAnimationItem> dragged_;
    frame_strip_rules::Gap gap_;
};
