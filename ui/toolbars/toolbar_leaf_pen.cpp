/*
 * Builds the leaf pen bar: a two-button radio group for fill and erase, the opacity row bound to
 * the engine runtime's leaf pen opacity, and the symmetry controls. The mode lives in the current
 * work: choosing a button writes it there, and entering the tool reads it back into the group.
 * Team-mode changes hide or show the symmetry bar as in the eraser bar.
 */
#include "ui/toolbars/toolbar_leaf_pen.h"

#include <QPushButton>

#include "engine/api/engine_runtime.h"
#include "engine/api/work/engine_work.h"
#include "ui/kit/radio_group.h"
#include "ui/toolbars/bar_work_link.h"
#include "ui/toolbars/opacity_row.h"
#include "ui/toolbars/toolbar_mirror.h"

ToolbarLeafPen::ToolbarLeafPen(QWidget* parent)
    : Toolbar(QStringLiteral("柳叶笔"), QStringLiteral(":/rc/svgs/liuyebi.svg"), parent) {
    mode_ = new RadioGroup(this, false);
    const char* kTexts[] = {"填充", "擦除"};
    const char* kIcons[] = {"tianjia", "jianqu"};
    // Index 0 is fill and starts checked, index 1 is erase; icon paths are built from the names,
    // so tianjia gives ":/rc/svgs/tianjia.svg" and ":/rc/svgs/tianjia#ffffff.svg".
    for (int i = 0; i < 2; ++i) {
        auto* b = new QPushButton();
        b->setObjectName(QStringLiteral("btn-checkable"));
        b->setFixedSize(80, 26);
        b->setIconSize(QSize(18, 18));
        b->setFocusPolicy(Qt::NoFocus);
        mode_->addButton(
            b, QString::fromUtf8(kTexts[i]),
            QStringLiteral(":/rc/svgs/%1.svg").arg(QLatin1String(kIcons[i])), QString(),
            QStringLiteral(":/rc/svgs/%1#ffffff.svg").arg(QLatin1String(kIcons[i])), i == 0);
        // Spacing goes only between the two buttons, not before the first.
        if (i == 1) {
            addSpacing(7);
        }
        addWidget(b);
    }
    addSpacing(20);
    EngineRuntime* runtime = EngineRuntime::instance();
    // The row adds its own widgets to this bar and is parented to it; both callbacks use the
    // runtime pointer fetched once above.
    opacity_ = new OpacityRow(
        this, [runtime] { return runtime->leafPenOpacity(); },
        [runtime](double v) { runtime->setLeafPenOpacity(v); });
    mirror_ = new ToolbarMirror();
    addWidget(mirror_);
    addStretch();
    connect(mode_, &RadioGroup::oneChecked, this, [](int index) {
        if (EngineWork* w = BarWorkLink::instance()->currentWork()) {
            // Any index other than 0 means subtract, so index 1 erases.
            w->setLeafPenSubtract(index != 0);
        }
    });
}

void ToolbarLeafPen::onEnter(Tool::ToolId previous) {
    // Without an open work the group keeps whatever it showed last.
    if (EngineWork* w = BarWorkLink::instance()->currentWork()) {
        mode_->setCheckedIndex(w->leafPenSubtract() ? 1 : 0);
    }
    mirror_->onEnter(previous);
}

void ToolbarLeafPen::enterTeamMode(bool personal) {
    if (!personal) {
        mirror_->hide();
    }
}

void ToolbarLeafPen::enterPersonalMode(bool personal) {
    if (personal) {
        mirror_->show();
    }
}
