/*
 * Builds the shape tool's bar from a three-button kind group and an embedded ToolbarMirror.
 * setShape stores the kind and maps it through bar_rules::shapeWorkMode to a work mode for the
 * current work. onEnter restores a usable kind before passing entry on to the mirror. The team and
 * personal mode hooks only hide or show the mirror.
 */
#include "ui/toolbars/toolbar_shape.h"

#include <QPushButton>

#include "engine/api/work/engine_work.h"
#include "ui/kit/radio_group.h"
#include "ui/toolbars/bar_rules.h"
#include "ui/toolbars/bar_work_link.h"
#include "ui/toolbars/toolbar_mirror.h"

ToolbarShape::ToolbarShape(QWidget* parent)
    : Toolbar(QStringLiteral("形状"), QStringLiteral(":/rc/svgs/juxing.svg"), parent) {
    shapes_ = new RadioGroup(this, true);
    const char* kIcons[] = {"juxing", "yuanxing", "zhixian"};
    for (int i = 0; i < 3; ++i) {
        auto* b = new QPushButton();
        b->setObjectName(QStringLiteral("btn-checkable"));
        b->setFixedSize(30, 26);
        b->setIconSize(QSize(24, 24));
        b->setFocusPolicy(Qt::NoFocus);
        shapes_->addButton(
            b, QString(), QStringLiteral(":/rc/svgs/%1.svg").arg(QLatin1String(kIcons[i])),
            QString(), QStringLiteral(":/rc/svgs/%1#ffffff.svg").arg(QLatin1String(kIcons[i])),
            i == 0);
        if (i > 0) {
            addSpacing(7);
        }
        addWidget(b);
    }
    mirror_ = new ToolbarMirror();
    addWidget(mirror_);
    addStretch();
    connect(shapes_, &RadioGroup::oneChecked, this, &ToolbarShape::setShape);
}

void ToolbarShape::setShape(int kind) {
    // kind_ is stored even when no mode follows, so onEnter can see the cleared choice.
    kind_ = kind;
    const int mode = bar_rules::shapeWorkMode(kind);
    // A negative mode from bar_rules::shapeWorkMode leaves the work's mode as it was.
    if (mode < 0) {
        return;
    }
    if (EngineWork* w = BarWorkLink::instance()->currentWork()) {
        w->setWorkMode(mode, true);
    }
}

void ToolbarShape::onEnter(Tool::ToolId previous) {
    // A choice cleared by clicking the checked button off leaves the tool
    // without a shape; entering it again starts with the first one.
    const int kind = bar_rules::shapeKindOnEnter(kind_);
    // When the kind changes, checking its button is left to the group's oneChecked connection to
    // call setShape. Otherwise the check already stands, so the mode is applied directly.
    if (kind != kind_) {
        shapes_->setCheckedIndex(kind);
    } else {
        setShape(kind);
    }
    mirror_->onEnter(previous);
}

void ToolbarShape::enterTeamMode(bool personal) {
    // Tools passes false here, so team mode always hides the mirror.
    if (!personal) {
        mirror_->hide();
    }
}

void ToolbarShape::enterPersonalMode(bool personal) {
    // Tools passes true here, so personal mode always shows it again.
    if (personal) {
        mirror_->show();
    }
}
