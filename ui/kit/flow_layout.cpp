/*
 * Places items in rows, left to right, starting a new row when the next item would pass the right
 * edge of the area inside the margins. doLayout serves two callers. In measuring mode it only
 * computes the height, for heightForWidth; otherwise it also sets each item's geometry to its size
 * hint, for setGeometry. Items stay in items_ in insertion order, and the destructor deletes any
 * that remain.
 */
#include "ui/kit/flow_layout.h"

#include <QStyle>
#include <QWidget>
#include <algorithm>

FlowLayout::FlowLayout(QWidget* parent, int margin, int hSpacing, int vSpacing)
    : QLayout(parent), hSpace_(hSpacing), vSpace_(vSpacing) {
    // One margin value is used for all four sides, which minimumSize and doLayout rely on.
    setContentsMargins(margin, margin, margin, margin);
}

FlowLayout::FlowLayout(int margin, int hSpacing, int vSpacing)
    : hSpace_(hSpacing), vSpace_(vSpacing) {
    setContentsMargins(margin, margin, margin, margin);
}

FlowLayout::~FlowLayout() {
    // takeAt returns null past the end, which ends the loop once the list is empty.
    while (QLayoutItem* item = takeAt(0)) {
        delete item;
    }
}

void FlowLayout::addItem(QLayoutItem* item) {
    items_.append(item);
}

int FlowLayout::horizontalSpacing() const {
    // A negative setting defers to the parent; smartSpacing may still answer -1, which doLayout
    // then resolves for each item.
    return hSpace_ >= 0 ? hSpace_ : smartSpacing(QStyle::PM_LayoutHorizontalSpacing);
}

int FlowLayout::verticalSpacing() const {
    return vSpace_ >= 0 ? vSpace_ : smartSpacing(QStyle::PM_LayoutVerticalSpacing);
}

int FlowLayout::smartSpacing(QStyle::PixelMetric pm) const {
    // A widget parent answers with its style's metric, and any other parent is taken to be a
    // layout and gives its own spacing; with no parent the answer is -1.
    QObject* parent = this->parent();
    if (!parent) {
        return -1;
    }
    if (parent->isWidgetType()) {
        auto* pw = static_cast<QWidget*>(parent);
        return pw->style()->pixelMetric(pm, nullptr, pw);
    }
    return static_cast<QLayout*>(parent)->spacing();
}

Qt::Orientations FlowLayout::expandingDirections() const {
    return {};
}

int FlowLayout::heightForWidth(int width) const {
    // Measures with a zero-height rectangle, since only the width decides where rows wrap; the
    // result includes both margins.
    return doLayout(QRect(0, 0, width, 0), true);
}

QLayoutItem* FlowLayout::itemAt(int index) const {
    return index >= 0 && index < items_.size() ? items_.at(index) : nullptr;
}

QLayoutItem* FlowLayout::takeAt(int index) {
    return index >= 0 && index < items_.size() ? items_.takeAt(index) : nullptr;
}

QSize FlowLayout::minimumSize() const {
    QSize size;
    for (const QLayoutItem* item : items_) {
        // The largest minimum of any single item, since any one item may end up alone on a row.
        size = size.expandedTo(item->minimumSize());
    }
    const QMargins m = contentsMargins();
    // Twice the (uniform) margin, as the margin is given once for all sides.
    size += QSize(2 * m.left(), 2 * m.top());
    return size;
}

void FlowLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    doLayout(rect, false);
}

int FlowLayout::doLayout(const QRect& rect, bool testOnly) const {
    const QMargins m = contentsMargins();
    const QRect area = rect.adjusted(m.left(), m.top(), -m.right(), -m.bottom());
    int x = area.x();
    int y = area.y();
    int lineHeight = 0;
    for (QLayoutItem* item : items_) {
        const QWidget* wid = item->widget();
        int spaceX = horizontalSpacing();
        // With no explicit or parent spacing, each item uses the style's spacing between two push
        // buttons; an item with no widget keeps -1.
        if (spaceX == -1 && wid) {
            spaceX = wid->style()->layoutSpacing(QSizePolicy::PushButton, QSizePolicy::PushButton,
                                                 Qt::Horizontal);
        }
        int spaceY = verticalSpacing();
        if (spaceY == -1 && wid) {
            spaceY = wid->style()->layoutSpacing(QSizePolicy::PushButton, QSizePolicy::PushButton,
                                                 Qt::Vertical);
        }
        const QSize hint = item->sizeHint();
        int nextX = x + hint.width() + spaceX;
        // Wraps when the item's right edge would pass area.right(). Example: area right 99, x 60,
        // width 50, spacing 6 gives nextX 116 and edge 110, so the item moves to a new row. While
        // lineHeight is 0, as it is before a row's first item, the item stays put even when too
        // wide.
        if (nextX - spaceX > area.right() && lineHeight > 0) {
            x = area.x();
            y = y + lineHeight + spaceY;
            nextX = x + hint.width() + spaceX;
            lineHeight = 0;
        }
        if (!testOnly) {
            item->setGeometry(QRect(QPoint(x, y), hint));
        }
        x = nextX;
        lineHeight = std::max(lineHeight, hint.height());
    }
    // Example: rect y 0, margins 5, two rows of height 20, spacing 4: the second row starts at 29,
    // and the result is 29 + 20 - 0 + 5 = 54.
    return y + lineHeight - rect.y() + m.bottom();
}
