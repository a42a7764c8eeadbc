/*
 * Builds the free transform bar inside one container widget: flip buttons, deformation choice, a
 * divider and reset, cancel and apply buttons. Cancel and apply, from a button or from the
 * registry, both go through end, which asks the current work to cancel or apply the transform and
 * then switches back to the tool remembered in onEnter.
 */
#include "ui/toolbars/toolbar_auto.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVariant>

#include "engine/api/work/engine_work.h"
#include "ui/kit/custom_widget.h"
#include "ui/kit/radio_group.h"
#include "ui/toolbars/bar_work_link.h"
#include "ui/toolbars/tools.h"
#include "ui/toolbars/transform_controls.h"

ToolbarAuto::ToolbarAuto(QWidget* parent)
    : Toolbar(QStringLiteral("自由变换"), QStringLiteral(":/rc/svgs/taosuo.svg"), parent) {
    using namespace transform_controls;
    auto* box = new CustomWidget();
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    addFlipButtons(row, this);
    row->addSpacing(17);
    deformation_ = addDeformationChoice(row, this);
    row->addSpacing(17);
    row->addWidget(divider());
    row->addSpacing(17);
    QPushButton* reset = iconButton(QStringLiteral(":/rc/svgs/chehui.svg"));
    QPushButton* quit = iconButton(QStringLiteral(":/rc/svgs/quxiao.svg"));
    QPushButton* apply = iconButton(QStringLiteral(":/rc/svgs/queding.svg"));
    quit->setProperty("action", QStringLiteral("cancel"));
    apply->setProperty("action", QStringLiteral("confirm"));
    row->addWidget(reset);
    row->addSpacing(7);
    row->addWidget(quit);
    row->addSpacing(7);
    row->addWidget(apply);
    addWidget(box);
    addStretch();

    // Reset touches only the engine's transform; the tool and the choices stay as they are.
    connect(reset, &QPushButton::clicked, this, [] {
        if (EngineWork* w = BarWorkLink::instance()->currentWork()) {
            w->resetTransform();
        }
    });
    connect(quit, &QPushButton::clicked, this, [this] { end(false); });
    connect(apply, &QPushButton::clicked, this, [this] { end(true); });
}

void ToolbarAuto::onEnter(Tool::ToolId previous) {
    // Remembered for end; the deformation choice starts from its first option on every entry.
    previous_ = previous;
    deformation_->setCheckedIndex(0);
}

void ToolbarAuto::confirm() {
    end(true);
}

void ToolbarAuto::cancel() {
    end(false);
}

void ToolbarAuto::end(bool apply) {
    EngineWork* w = BarWorkLink::instance()->currentWork();
    // With no open work nothing happens, not even the switch back, so the tool stays current.
    if (!w) {
        return;
    }
    if (apply) {
        // Both calls pass false, where the selection and import bars pass true.
        w->applyTransform(false);
    } else {
        w->cancelTransform(false);
    }
    // When the bar was entered with no previous tool, the transform ends but this tool stays
    // current.
    if (previous_ != Tool::None) {
        Tools::instance()->switchTool(previous_);
    }
}
