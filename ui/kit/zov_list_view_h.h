#pragma once

#include "ui/kit/zov_list_view_base.h"

// The horizontal recycling list (animation frame strip). A vertical wheel
// scrolls it sideways.
class ZovListViewH : public ZovListViewBase {
    Q_OBJECT
public:
    ZovListViewH(IZovListViewItemCreator* creator, QWidget* parent = nullptr);

protected:
    void wheelEvent(QWheelEvent* event) override;
};
