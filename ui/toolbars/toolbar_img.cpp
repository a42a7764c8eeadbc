#include "ui/toolbars/toolbar_img.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVariant>

#include "engine/api/work/engine_work.h"
#include "ui/kit/radio_group.h"
#include "ui/toolbars/bar_work_link.h"
#include "ui/toolbars/tools.h"
#include "ui/toolbars/transform_controls.h"

// Delegates to the protected constructor with this bar's own title and icon.
ToolbarImg::ToolbarImg(QWidget* parent)
    : ToolbarImg(QStringLiteral("导入图片"), QStringLiteral(":/rc/svgs/ziyou.svg"), parent) {}

ToolbarImg::ToolbarImg(const QString& title, const QString& icon, QWidget* parent)
    : Toolbar(title, icon, parent) {
    using namespace transform_controls;
    // The callback given to the place choice puts it back on its first option; it is passed by
    // address, so it is set before the choice is built.
    refused_ = [this] { place_->setCheckedIndex(0); };
    QHBoxLayout* r = row();
    addFlipButtons(r, this);
    // The spacers go into the same row r, so they fall between the groups.
    addSpacing(17);
    deformation_ = addDeformationChoice(r, this);
    addSpacing(17);
    place_ = addPlaceChoice(r, this, &refused_);
    addSpacing(17);
    addWidget(divider());
    addSpacing(17);
    QPushButton* reset = iconButton(QStringLiteral(":/rc/svgs/chehui.svg"));
    QPushButton* quit = iconButton(QStringLiteral(":/rc/svgs/quxiao.svg"));
    QPushButton* apply = iconButton(QStringLiteral(":/rc/svgs/queding.svg"));
    quit->setProperty("action", QStringLiteral("cancel"));
    apply->setProperty("action", QStringLiteral("confirm"));
    addWidget(reset);
    addSpacing(7);
    addWidget(quit);
    addSpacing(7);
    addWidget(apply);
    addStretch();

    connect(reset, &QPushButton::clicked, this, [] {
        if (EngineWork* w = BarWorkLink::instance()->currentWork()) {
            w->resetTransform();
        }
    });
    connect(quit, &QPushButton::clicked, this, &ToolbarImg::cancel);
    connect(apply, &QPushButton::clicked, this, &ToolbarImg::confirm);
}

void ToolbarImg::resetChoices() {
    place_->setCheckedIndex(0);
    deformation_->setCheckedIndex(0);
}

void ToolbarImg::onEnter(Tool::ToolId) {
    // Both choices go back to their first option on every entry.
    resetChoices();
}

void ToolbarImg::cancel() {
    if (EngineWork* w = BarWorkLink::instance()->currentWork()) {
        w->cancelTransform(true);
    }
    // Runs even without an open work, unlike the free transform bar, which stays put then.
    Tools::instance()->switchToPrevious();
}

void ToolbarImg::confirm() {
    if (EngineWork* w = BarWorkLink::instance()->currentWork()) {
        w->applyTransform(true);
    }
    Tools::instance()->switchToPrevious();
}
