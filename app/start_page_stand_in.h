#pragma once

#include "ui/kit/custom_widget.h"

class QVBoxLayout;

// The work area's first page until the start page plugs in
// (ZovWorkArea::setStartPageFactory): "新建", "打开" and the recent list,
// newest first, each entry opening its document or draft.
class StartPageStandIn : public CustomWidget {
    Q_OBJECT
public:
    explicit StartPageStandIn(QWidget* parent = nullptr);

    void refresh();

private:
    QVBoxLayout* recentList_ = nullptr;
};
