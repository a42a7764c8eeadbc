/*
 * Lays out the crop bar: two pixel boxes joined by a link icon, then reset, cancel and confirm
 * icon buttons. No signal is connected, so the controls only show values set from outside.
 */
#include "ui/toolbars/toolbar_cut.h"

#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

#include "ui/toolbars/transform_controls.h"

namespace {

// A fresh parentless box on each call, 0 to 100000 px with no arrow buttons; the bar's row takes
// it over when added.
QSpinBox* pixelBox() {
    auto* box = new QSpinBox();
    box->setSuffix(QStringLiteral("px"));
    box->setRange(0, 100000);
    box->setFixedSize(76, 26);
    box->setAlignment(Qt::AlignCenter);
    box->setButtonSymbols(QAbstractSpinBox::NoButtons);
    return box;
}

}  // namespace

ToolbarCut::ToolbarCut(QWidget* parent)
    : Toolbar(QStringLiteral("裁剪"), QStringLiteral(":/rc/svgs/caijian.svg"), parent) {
    using namespace transform_controls;
    width_ = pixelBox();
    height_ = pixelBox();
    auto* link = new QLabel();
    link->setFixedSize(24, 24);
    link->setPixmap(QIcon(QStringLiteral(":/rc/svgs/guanlian.svg")).pixmap(24, 24));
    addWidget(width_);
    addSpacing(6);
    addWidget(link);
    addSpacing(6);
    addWidget(height_);
    addSpacing(21);
    // The three buttons are not kept in members, so no other code can reach them.
    addWidget(iconButton(QStringLiteral(":/rc/svgs/chehui.svg")));
    addSpacing(7);
    addWidget(iconButton(QStringLiteral(":/rc/svgs/quxiao.svg")));
    addSpacing(7);
    addWidget(iconButton(QStringLiteral(":/rc/svgs/queding.svg")));
    addStretch();
}
