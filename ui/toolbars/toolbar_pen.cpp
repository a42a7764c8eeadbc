#include "ui/toolbars/toolbar_pen.h"

#include <QComboBox>
#include <QListView>

#include "engine/api/work/engine_work.h"
#include "foundation/setting.h"
#include "ui/toolbars/bar_rules.h"
#include "ui/toolbars/toolbar_mirror.h"

ToolbarPen::ToolbarPen(QWidget* parent)
    : Toolbar(QStringLiteral("画笔"), QStringLiteral(":/rc/svgs/huabi.svg"), parent) {
    chooser_ = new QComboBox();
    chooser_->setView(new QListView());
    chooser_->setFixedSize(150, 26);
    chooser_->setFocusPolicy(Qt::NoFocus);
    for (int level = 0; level <= bar_rules::kMaxStabiliser; ++level) {
        chooser_->addItem(bar_rules::stabiliserEntryText(level));
    }
    connect(chooser_, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &ToolbarPen::onDDXZChanged);
    addWidget(chooser_);
    mirror_ = new ToolbarMirror();
    addWidget(mirror_);
    addStretch();

    // A stored level out of range is damage: the chooser shows the nearest
    // level, and that level goes to the engine and back into the settings.
    setting::PenPanel& pen = Setting::instance()->penPanel;
    const int stored = pen.smoothValue;
    const int level = bar_rules::clampStabiliser(stored);
    const bool damaged = level != stored || pen.smoothValueCorrected;
    pen.smoothValueCorrected = false;
    chooser_->setCurrentIndex(level);
    if (damaged && level == 0) {
        // Entry 0 is already shown, so the chooser fired nothing.
        onDDXZChanged(level);
    }
}

void ToolbarPen::onDDXZChanged(int val) {
    EngineWork::setStabilizer(val);
    setting::PenPanel& pen = Setting::instance()->penPanel;
    pen.smoothValue = val;
    pen.save();
}

void ToolbarPen::onEnter(Tool::ToolId previous) {
    mirror_->onEnter(previous);
}

void ToolbarPen::enterTeamMode(bool personal) {
    if (!personal) {
        mirror_->hide();
    }
}

void ToolbarPen::enterPersonalMode(bool personal) {
    if (personal) {
        mirror_->show();
    }
}
