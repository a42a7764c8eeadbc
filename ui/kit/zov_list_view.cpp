/*
 * Builds the vertical recycling list with a fixed 30-pixel footer label after the base class's
 * bottom spacer. After every relayout it asks list_view_rules::wantsMore whether the view is near
 * enough to the end to emit loadMore.
 */
#include "ui/kit/zov_list_view.h"

#include <QBoxLayout>
#include <QLabel>

#include "ui/kit/list_view_rules.h"

ZovListView::ZovListView(IZovListViewItemCreator* creator, QWidget* parent)
    : ZovListViewBase(creator, Qt::Vertical, parent) {
    footer_ = new QLabel(QStringLiteral("没有更多数据了"));
    footer_->setObjectName(QStringLiteral("lb-14-4-9"));
    footer_->setAlignment(Qt::AlignCenter);
    footer_->setFixedHeight(30);
    // Added after the base class's trail spacer, so the footer stays below the last row; the
    // stretch keeps a short list at the top.
    itemLayout()->addWidget(footer_);
    itemLayout()->addStretch();
}

void ZovListView::setBottomText(const QString& text) {
    footer_->setText(text);
}

void ZovListView::afterLayout(int value, int size, int extent) {
    const QMargins m = itemLayout()->contentsMargins();
    // The layout margins and the row count are passed so the rule can measure the real content
    // length.
    if (list_view_rules::wantsMore(value, m.top(), m.bottom(), size, extent, rows().size())) {
        Q_EMIT loadMore();
    }
}
