/*
 * Wraps one symmetry bar in the eraser bar, passes tool entry on to it, and hides or shows it as a
 * team room starts or ends.
 */
#include "ui/toolbars/toolbar_eraser.h"

#include "ui/toolbars/toolbar_mirror.h"

ToolbarEraser::ToolbarEraser(QWidget* parent)
    : Toolbar(QStringLiteral("橡皮"), QStringLiteral(":/rc/svgs/xiangpi.svg"), parent) {
    mirror_ = new ToolbarMirror();
    addWidget(mirror_);
    addStretch();
}

void ToolbarEraser::onEnter(Tool::ToolId previous) {
    mirror_->onEnter(previous);
}

void ToolbarEraser::enterTeamMode(bool personal) {
    // Hidden only for a non-personal team room; enterPersonalMode shows it again only when
    // personal is true.
    if (!personal) {
        mirror_->hide();
    }
}

void ToolbarEraser::enterPersonalMode(bool personal) {
    if (personal) {
        mirror_->show();
    }
}
