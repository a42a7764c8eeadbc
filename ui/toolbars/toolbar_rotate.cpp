/*
 * Builds the rotate-canvas bar: a spin box from -180 to 180 degrees for the current work's
 * rotation, plus a reset button that sets the rotation to 0. Typed values go to the work through
 * onAngleText, and the work's reports come back through onWorkInfo. The applying_ and syncing_
 * flags stop each direction from echoing into the other.
 */
#include "ui/toolbars/toolbar_rotate.h"

#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

#include "engine/api/work/engine_work.h"
#include "ui/kit/ui.h"
#include "ui/toolbars/bar_rules.h"
#include "ui/toolbars/bar_work_link.h"

ToolbarRotate::ToolbarRotate(QWidget* parent)
    : Toolbar(QStringLiteral("旋转画布"), QStringLiteral(":/rc/svgs/xuanzhuan.svg"), parent) {
    auto* label = new QLabel(QStringLiteral("旋转角度："));
    label->setObjectName(QStringLiteral("lb-12-4-6"));
    addWidget(label);
    angle_ = new QSpinBox();
    angle_->setSuffix(QStringLiteral("°"));
    angle_->setRange(-180, 180);
    angle_->setFixedSize(40, 25);
    angle_->setAlignment(Qt::AlignCenter);
    angle_->setButtonSymbols(QAbstractSpinBox::NoButtons);
    addWidget(angle_);
    UI::instance()->disableWheel(angle_);
    addSpacing(7);
    QPushButton* reset = createButton(QStringLiteral("复位视图"), QString());
    reset->setObjectName(QStringLiteral("btn-normal"));
    reset->setFixedSize(74, 26);
    reset->setFocusPolicy(Qt::NoFocus);
    addWidget(reset);
    addStretch();

    // The text overload delivers the value with its "°" suffix, and bar_rules::rotationFromText
    // turns that text into the angle.
    connect(angle_, QOverload<const QString&>::of(&QSpinBox::valueChanged), this,
            &ToolbarRotate::onAngleText);
    connect(BarWorkLink::instance(), &BarWorkLink::currentWorkInfoChanged, this,
            &ToolbarRotate::onWorkInfo);
    // Only the work is reset here; the box follows when the work reports its new angle to
    // onWorkInfo.
    connect(reset, &QPushButton::clicked, this, [] {
        if (EngineWork* w = BarWorkLink::instance()->currentWork()) {
            w->setRotation(0);
        }
    });
}

void ToolbarRotate::onAngleText(const QString& text) {
    // The change came from onWorkInfo's setValue, so it is not sent back to the work.
    if (syncing_) {
        return;
    }
    EngineWork* w = BarWorkLink::instance()->currentWork();
    if (!w) {
        return;
    }
    // If the work reports its angle during setRotation, onWorkInfo sees applying_ and leaves the
    // box as typed.
    applying_ = true;
    w->setRotation(bar_rules::rotationFromText(text));
    applying_ = false;
}

void ToolbarRotate::onWorkInfo(int, int rotateAngle) {
    if (applying_) {
        return;
    }
    // syncing_ makes onAngleText ignore the valueChanged that setValue causes.
    syncing_ = true;
    angle_->setValue(rotateAngle);
    syncing_ = false;
}
