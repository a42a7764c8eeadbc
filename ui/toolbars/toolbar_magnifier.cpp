/*
 * Builds the magnifier's option bar: a two-button zoom direction group and three fit buttons that
 * reset the current work's view. The chosen direction is kept in direction_ and turned into a work
 * mode through bar_rules::zoomWorkMode. The reverseMagnifier setting signal checks the reversed
 * direction's button instead of writing to the work directly. Each click looks up the current work
 * at that moment, so with no work open nothing reaches the engine.
 */
#include "ui/toolbars/toolbar_magnifier.h"

#include <QPushButton>

#include "engine/api/work/engine_work.h"
#include "foundation/setting.h"
#include "ui/kit/radio_group.h"
#include "ui/toolbars/bar_rules.h"
#include "ui/toolbars/bar_work_link.h"

ToolbarMagnifier::ToolbarMagnifier(QWidget* parent)
    : Toolbar(QStringLiteral("放大镜"), QStringLiteral(":/rc/svgs/fangdajing.svg"), parent) {
    choice_ = new RadioGroup(this, false);
    const char* kIcons[] = {"fangda", "suoxiao"};
    for (int i = 0; i < 2; ++i) {
        auto* b = new QPushButton();
        b->setObjectName(QStringLiteral("btn-checkable"));
        b->setFixedSize(30, 26);
        b->setIconSize(QSize(24, 24));
        b->setFocusPolicy(Qt::NoFocus);
        // The first button starts checked, which matches the default direction_ of 0; the checked
        // icon path is the plain one with "#ffffff" before the extension.
        choice_->addButton(
            b, QString(), QStringLiteral(":/rc/svgs/%1.svg").arg(QLatin1String(kIcons[i])),
            QString(), QStringLiteral(":/rc/svgs/%1#ffffff.svg").arg(QLatin1String(kIcons[i])),
            i == 0);
        if (i > 0) {
            addSpacing(7);
        }
        addWidget(b);
    }
    addSpacing(24);
    const char* kFits[] = {"100%显示", "适合屏幕", "填充屏幕"};
    for (int i = 0; i < 3; ++i) {
        QPushButton* b = createButton(QString::fromUtf8(kFits[i]), QString());
        b->setObjectName(QStringLiteral("btn-normal"));
        b->setFixedSize(84, 26);
        b->setFocusPolicy(Qt::NoFocus);
        if (i > 0) {
            addSpacing(7);
        }
        addWidget(b);
        // The three buttons pass modes 1, 2 and 3 in order; for example, the third button calls
        // resetView(3).
        const int mode = i + 1;
        // The mode is captured by value, and the work is looked up on each click, so the button
        // acts on whichever work is current then.
        connect(b, &QPushButton::clicked, this, [mode] {
            if (EngineWork* w = BarWorkLink::instance()->currentWork()) {
                w->resetView(mode);
            }
        });
    }
    addStretch();
    connect(choice_, &RadioGroup::oneChecked, this, &ToolbarMagnifier::setZoomOut);
    // Only the radio group's check is moved here; direction_ and the work change only through the
    // group's oneChecked connection to setZoomOut.
    connect(&Setting::instance()->runTime, &setting::RunTime::reverseMagnifier, this,
            [this] { choice_->setCheckedIndex(bar_rules::reversedZoomDirection(direction_)); });
}

void ToolbarMagnifier::setZoomOut(int direction) {
    // The direction is stored even when no work is open, so onEnter can apply it later.
    direction_ = direction;
    if (EngineWork* w = BarWorkLink::instance()->currentWork()) {
        w->setWorkMode(bar_rules::zoomWorkMode(direction), true);
    }
}

// Reapplies the stored direction on entry, because the work's mode may have been set by another
// tool in the meantime.
void ToolbarMagnifier::onEnter(Tool::ToolId) {
    setZoomOut(direction_);
}
