/*
 * A horizontal recycling list whose trailing stretch keeps a few items at the left and whose wheel
 * handler turns either wheel axis into sideways scrolling.
 */
#include "ui/kit/zov_list_view_h.h"

#include <QBoxLayout>
#include <QScrollBar>
#include <QWheelEvent>
#include <cstdlib>

ZovListViewH::ZovListViewH(IZovListViewItemCreator* creator, QWidget* parent)
    : ZovListViewBase(creator, Qt::Horizontal, parent) {
    itemLayout()->addStretch();
}

void ZovListViewH::wheelEvent(QWheelEvent* event) {
    const QPoint d = event->angleDelta();
    const int delta = std::abs(d.x()) > std::abs(d.y()) ? d.x() : d.y();
    QScrollBar* bar = horizontalScrollBar();
    // The larger-magnitude axis wins and is scaled by 1.3; e.g. a delta of -120 moves the bar 156
    // forward.
    bar->setValue(int(bar->value() - delta * 1.3));
    event->accept();
}
