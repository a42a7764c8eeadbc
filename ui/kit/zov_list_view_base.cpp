/*
 * Keeps every row as data but only as many item widgets as the scroll window needs, between a lead
 * and a trail spacer that stand in for the rows outside it. Moves of the bar along the list's
 * axis, appendRow with relayout, and resizes all run onScroll. onScroll asks
 * list_view_rules::window for the range, keeps items already showing rows in it, takes the rest
 * from the pool or the creator, and parks the leftovers. updateRow and refresh push data into
 * on-screen items only.
 */
#include "ui/kit/zov_list_view_base.h"

#include <QBoxLayout>
#include <QResizeEvent>
#include <QScrollBar>

#include "ui/kit/custom_widget.h"
#include "ui/kit/list_view_rules.h"
#include "ui/kit/zov_list_view_item.h"

namespace {
// The style sheet's scroll bar is this wide; the inner widget leaves room.
constexpr int kScrollBarRoom = 14;
}  // namespace

ZovListViewBase::ZovListViewBase(IZovListViewItemCreator* creator, Qt::Orientation orientation,
                                 QWidget* parent)
    : QScrollArea(parent), creator_(creator), orientation_(orientation) {
    const bool vertical = orientation == Qt::Vertical;
    setHorizontalScrollBarPolicy(vertical ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(vertical ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    setWidgetResizable(true);
    CustomWidget* inner = CustomWidget::create();
    setWidget(inner);
    // The layout order is lead spacer, shown items, trail spacer, then whatever a subclass
    // appends; onScroll's insert index relies on the lead spacer being at index 0.
    layout_ = new QBoxLayout(vertical ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight, inner);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
    top_ = CustomWidget::createNamed(QStringLiteral("zov-lv-top"));
    bottom_ = CustomWidget::createNamed(QStringLiteral("zov-lv-bottom"));
    setSpacerLength(top_, 0);
    setSpacerLength(bottom_, 0);
    layout_->addWidget(top_);
    layout_->addWidget(bottom_);
    connect(ownScrollBar(), &QScrollBar::valueChanged, this, &ZovListViewBase::onScroll);
}

QScrollBar* ZovListViewBase::ownScrollBar() const {
    return orientation_ == Qt::Vertical ? verticalScrollBar() : horizontalScrollBar();
}

int ZovListViewBase::rowSize() const {
    return orientation_ == Qt::Vertical ? creator_->itemHeight() : creator_->itemWidth();
}

void ZovListViewBase::setSpacerLength(CustomWidget* spacer, int length) {
    if (orientation_ == Qt::Vertical) {
        spacer->setFixedHeight(length);
    } else {
        spacer->setFixedWidth(length);
    }
}

void ZovListViewBase::appendRow(const QMap<int, QVariant>& row, bool relayout) {
    rows_.append(row);
    if (relayout) {
        // Relayout at the current scroll value so a new row inside the window gets an item at
        // once; with relayout false, many rows can be appended and laid out once later.
        onScroll(ownScrollBar()->value());
    }
}

void ZovListViewBase::updateRow(int index, const QMap<int, QVariant>& row) {
    if (index < 0 || index >= rows_.size()) {
        return;
    }
    rows_[index] = row;
    if (shown_.isEmpty()) {
        return;
    }
    const int firstRow = shown_.first()->property("row").toInt();
    const int lastRow = shown_.last()->property("row").toInt();
    // Shown items hold consecutive rows starting at firstRow, so the row's item sits at index -
    // firstRow; e.g. with rows 10 to 14 shown, index 12 gives shown_.at(2).
    if (index >= firstRow && index <= lastRow) {
        shown_.at(index - firstRow)->setData(row);
    }
}

void ZovListViewBase::refresh() {
    // Walks a copy of the shown list and hands each on-screen item its stored row again through
    // updateRow.
    const QList<ZovListViewItem*> shown = shown_;
    for (ZovListViewItem* item : shown) {
        const int row = item->property("row").toInt();
        if (row >= 0 && row < rows_.size()) {
            updateRow(row, rows_.at(row));
        }
    }
}

void ZovListViewBase::clear() {
    rows_.clear();
    setSpacerLength(top_, 0);
    setSpacerLength(bottom_, 0);
    for (ZovListViewItem* item : shown_) {
        layout_->removeWidget(item);
        // Shown items are deleted, but items already in the pool stay there for reuse.
        item->deleteLater();
    }
    shown_.clear();
}

void ZovListViewBase::setContentsMargins(int left, int top, int right, int bottom) {
    layout_->setContentsMargins(left, top, right, bottom);
}

void ZovListViewBase::onScroll(int value) {
    const int size = rowSize();
    const QMargins m = layout_->contentsMargins();
    const bool vertical = orientation_ == Qt::Vertical;
    const int margin = vertical ? m.top() : m.left();
    const int extent = vertical ? height() : width();
    const int count = rows_.size();
    // w.first up to w.next (exclusive) are the rows that need items; the spacer lengths cover the
    // rows before and after them.
    const list_view_rules::Window w = list_view_rules::window(value, margin, size, extent, count);
    setSpacerLength(top_, w.leadSpacer);

    QMap<int, ZovListViewItem*> byRow;
    for (ZovListViewItem* item : shown_) {
        layout_->removeWidget(item);
        // Keyed by row, so an item whose row stays in the window keeps its widget and skips
        // setData.
        byRow.insert(item->property("row").toInt(), item);
    }
    shown_.clear();
    for (int row = w.first; row < w.next; ++row) {
        ZovListViewItem* item = byRow.take(row);
        if (!item) {
            // Pool items are reused last-in first-out; only reused or new items get the row
            // property and setData.
            item = pool_.isEmpty() ? creator_->createItem() : pool_.takeLast();
            item->setProperty("row", row);
            item->setData(rows_.at(row));
        }
        shown_.append(item);
        // Right after the top spacer and the items before it.
        layout_->insertWidget(shown_.size(), item);
        item->show();
    }
    for (ZovListViewItem* item : byRow) {
        item->hide();
        item->recycle();
        pool_.append(item);
    }
    setSpacerLength(bottom_, w.trailSpacer);
    // Runs after both spacers are set, so the subclass sees the finished layout for this scroll
    // value.
    afterLayout(value, size, extent);
}

void ZovListViewBase::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    if (orientation_ == Qt::Vertical) {
        // The inner widget is narrowed across the axis; e.g. a 300-pixel-wide vertical list gets a
        // 286-pixel inner widget, so items never run under the scroll bar.
        widget()->setFixedWidth(width() - kScrollBarRoom);
    } else {
        widget()->setFixedHeight(height() - kScrollBarRoom);
    }
    // The window depends on the viewport length, so any resize relayouts when there are rows.
    if (!rows_.isEmpty()) {
        onScroll(ownScrollBar()->value());
    }
}
