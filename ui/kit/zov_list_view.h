#pragma once

#include "ui/kit/zov_list_view_base.h"

class QLabel;

// The vertical recycling list (layer list, team rooms): a footer under the
// last row, and loadMore when the user scrolls to within a row of the end.
class ZovListView : public ZovListViewBase {
    Q_OBJECT
public:
    ZovListView(IZovListViewItemCreator* creator, QWidget* parent = nullptr);

    void setBottomText(const QString& text);
    QLabel* footer() const { return footer_; }

Q_SIGNALS:
    void loadMore();

protected:
    void afterLayout(int value, int size, int extent) override;

private:
    QLabel* footer_;
};
