/*
 * Builds the selection bar as two pages in one row, only one of them shown: a selection page with
 * copy, cut and clear, and a transform page with flips, deformation, target layer, reset, cancel
 * and apply. Copy or cut switches to the transform page and starts the engine's transform of the
 * selection; cancel or apply, from a button or from the registry, ends it and goes back to the
 * selection page. The current tool is never switched here.
 */
#include "ui/toolbars/toolbar_lasso.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVariant>

#include "engine/api/work/engine_work.h"
#include "ui/kit/custom_widget.h"
#include "ui/kit/radio_group.h"
#include "ui/toolbars/bar_work_link.h"
#include "ui/toolbars/transform_controls.h"

namespace {

// Fetched anew at each use, so no pointer to a closed work is kept.
EngineWork* work() {
    return BarWorkLink::instance()->currentWork();
}

// Hands the new page's margin-free row back through row, so the caller fills it next.
CustomWidget* makePage(QHBoxLayout** row) {
    auto* page = new CustomWidget();
    *row = new QHBoxLayout(page);
    (*row)->setContentsMargins(0, 0, 0, 0);
    (*row)->setSpacing(0);
    return page;
}

}  // namespace

ToolbarLasso::ToolbarLasso(QWidget* parent)
    : Toolbar(QStringLiteral("选区"), QStringLiteral(":/rc/svgs/taosuo.svg"), parent) {
    using namespace transform_controls;
    refused_ = [this] { place_->setCheckedIndex(0); };

    // One variable serves both pages: first the selection page's row, then the transform page's.
    QHBoxLayout* row = nullptr;
    selectionPage_ = makePage(&row);
    QPushButton* copyButton =
        createButton(QStringLiteral("复制"), QStringLiteral(":/rc/svgs/fuzhi.svg"));
    QPushButton* cutButton =
        createButton(QStringLiteral("剪切"), QStringLiteral(":/rc/svgs/jianqie.svg"));
    // Only the two text buttons get the 80 x 26 style; clear is an icon button.
    for (QPushButton* b : {copyButton, cutButton}) {
        b->setObjectName(QStringLiteral("btn-normal"));
        b->setFixedSize(80, 26);
        b->setFocusPolicy(Qt::NoFocus);
    }
    copyButton->setProperty("action", QStringLiteral("copy"));
    cutButton->setProperty("action", QStringLiteral("cut"));
    QPushButton* clearButton = iconButton(QStringLiteral(":/rc/svgs/chehui.svg"));
    row->addWidget(copyButton);
    row->addSpacing(7);
    row->addWidget(cutButton);
    row->addSpacing(17);
    row->addWidget(divider());
    row->addSpacing(17);
    row->addWidget(clearButton);

    transformPage_ = makePage(&row);
    addFlipButtons(row, this);
    row->addSpacing(17);
    deformation_ = addDeformationChoice(row, this);
    row->addSpacing(17);
    place_ = addPlaceChoice(row, this, &refused_);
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

    addWidget(selectionPage_);
    addWidget(transformPage_);
    addStretch();
    // The bar starts on the selection page.
    transformPage_->hide();

    connect(copyButton, &QPushButton::clicked, this, &ToolbarLasso::copy);
    connect(cutButton, &QPushButton::clicked, this, &ToolbarLasso::cut);
    connect(clearButton, &QPushButton::clicked, this, &ToolbarLasso::clear);
    connect(reset, &QPushButton::clicked, this, [] {
        if (EngineWork* w = work()) {
            w->resetTransform();
        }
    });
    connect(quit, &QPushButton::clicked, this, [this] { endTransform(false); });
    connect(apply, &QPushButton::clicked, this, [this] { endTransform(true); });
}

bool ToolbarLasso::transformPageShown() const {
    // isHidden looks only at the page's own hide, so the answer holds while the whole bar is
    // hidden too.
    return !transformPage_->isHidden();
}

void ToolbarLasso::copy() {
    startTransform(false);
}

void ToolbarLasso::cut() {
    startTransform(true);
}

void ToolbarLasso::startTransform(bool cut) {
    EngineWork* w = work();
    // Without a work or a selection the pages stay as they are and the engine is not called.
    if (!w || !w->hasSelection()) {
        return;
    }
    // The pages switch before the engine is asked to copy or cut.
    selectionPage_->hide();
    transformPage_->show();
    if (cut) {
        w->cutSelection();
    } else {
        w->copySelection();
    }
    // Only a running transform takes these choices; sent before it starts
    // they would be lost.
    resetChoices();
}

void ToolbarLasso::clear() {
    if (EngineWork* w = work()) {
        w->clearSelectionContent();
    }
}

void ToolbarLasso::showSelectionPage() {
    transformPage_->hide();
    selectionPage_->show();
}

void ToolbarLasso::endTransform(bool apply) {
    // The page goes back first, even with no open work, so the bar never stays on the transform
    // page.
    showSelectionPage();
    if (EngineWork* w = work()) {
        if (apply) {
            w->applyTransform(true);
        } else {
            w->cancelTransform(true);
        }
    }
}

void ToolbarLasso::resetChoices() {
    place_->setCheckedIndex(0);
    deformation_->setCheckedIndex(0);
}

void ToolbarLasso::onEnter(Tool::ToolId) {
    // Every entry starts on the selection page with both choices on their first option.
    showSelectionPage();
    resetChoices();
}

void ToolbarLasso::confirm() {
    // On the selection page confirm does nothing.
    if (transformPageShown()) {
        endTransform(true);
    }
}

void ToolbarLasso::cancel() {
    if (transformPageShown()) {
        endTransform(false);
    } else {
        // On the selection page cancel does what the clear button does.
        clear();
    }
}
