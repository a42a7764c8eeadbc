#include "ui/toolbars/tools.h"

#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>

#include "foundation/setting.h"
#include "ui/kit/radio_group.h"
#include "ui/toolbars/tool_rules.h"
#include "ui/toolbars/tool_work_target.h"
#include "ui/toolbars/toolbar.h"
#include "ui/toolbars/toolbar_auto.h"
#include "ui/toolbars/toolbar_eraser.h"
#include "ui/toolbars/toolbar_img.h"
#include "ui/toolbars/toolbar_lasso.h"
#include "ui/toolbars/toolbar_leaf_pen.h"
#include "ui/toolbars/toolbar_magnifier.h"
#include "ui/toolbars/toolbar_paint.h"
#include "ui/toolbars/toolbar_pen.h"
#include "ui/toolbars/toolbar_rotate.h"
#include "ui/toolbars/toolbar_shape.h"
#include "ui/toolbars/toolbar_text.h"

namespace {

constexpr int kRestoreCheckMs = 50;

Tools* s_instance = nullptr;

// Every tool's own option bar; the brush bar is made before the eraser bar.
QMap<Tool::ToolId, Toolbar*> makeBars() {
    QMap<Tool::ToolId, Toolbar*> bars;
    bars.insert(Tool::Brush, new ToolbarPen());
    bars.insert(Tool::Eraser, new ToolbarEraser());
    bars.insert(Tool::LeafPen, new ToolbarLeafPen());
    bars.insert(Tool::Selection, new ToolbarLasso());
    bars.insert(Tool::Bucket, new ToolbarPaint());
    bars.insert(Tool::Eyedropper,
                new Toolbar(QStringLiteral("吸管"), QStringLiteral(":/rc/svgs/xiguan.svg")));
    bars.insert(Tool::Shape, new ToolbarShape());
    bars.insert(Tool::Text, new ToolbarText());
    bars.insert(Tool::RotateCanvas, new ToolbarRotate());
    bars.insert(Tool::Magnifier, new ToolbarMagnifier());
    bars.insert(Tool::FreeTransform, new ToolbarAuto());
    bars.insert(Tool::ImportImage, new ToolbarImg());
    return bars;
}

}  // namespace

Tools::Tools() : QObject(nullptr), group_(new RadioGroup(nullptr, false)) {
    // The signal's argument is spelt Tool::ToolId; spies and queued
    // connections need the name.
    qRegisterMetaType<Tool::ToolId>("Tool::ToolId");
    if (!s_instance) {
        s_instance = this;
    }
    toolbars_ = makeBars();

    stack_ = new QStackedWidget();
    stack_->setFixedHeight(38);

    for (Tool::ToolId id : tool_rules::buttonOrder()) {
        if (id <= 11) {
            auto* button = new QPushButton();
            button->setProperty("toolid", id);
            button->setProperty("tooltipformat", tool_rules::tooltipFormat(id));
            button->setFixedSize(30, 30);
            button->setIconSize(QSize(24, 24));
            button->setObjectName(QStringLiteral("btn-tool"));
            button->setFocusPolicy(Qt::NoFocus);
            updateTooltip(button, tool_rules::shortcutIdOf(id));
            buttons_.append(button);
            group_->addButton(button, QString(), toolbars_.value(id)->iconPath(), QString(),
                              QString(), false);
        }
        stack_->addWidget(toolbars_.value(id));
    }
    owned_.append(stack_);
    for (QPushButton* button : qAsConst(buttons_)) {
        owned_.append(button);
    }

    connect(group_, &RadioGroup::oneChecked, this, [this](int index) {
        const QList<Tool::ToolId>& order = tool_rules::buttonOrder();
        if (index >= 0 && index < order.size()) {
            switchTool(order[index]);
        }
    });
    setting::Team* team = &Setting::instance()->team;
    connect(team, &setting::Team::enterTeamMode, this, &Tools::enterTeamMode);
    connect(team, &setting::Team::enterPersonalMode, this, &Tools::enterPersonalMode);

    // The program starts with the brush.
    switchTool(Tool::Brush);
}

Tools::~Tools() {
    // The program's registry is never destroyed; a test's own registry takes
    // its widgets with it unless a window took them over.
    for (const QPointer<QWidget>& w : qAsConst(owned_)) {
        if (w && !w->parent()) {
            delete w.data();
        }
    }
    delete group_;
    if (s_instance == this) {
        s_instance = nullptr;
    }
}

Tools* Tools::instance() {
    if (!s_instance) {
        s_instance = new Tools();
    }
    return s_instance;
}

bool Tools::switchTool(Tool::ToolId id) {
    if (id == current_) {
        return false;
    }
    const Tool::ToolId oldCurrent = current_;
    const Tool::ToolId oldPrevious = previous_;
    previous_ = tool_rules::previousAfterLeaving(oldCurrent, oldPrevious);
    current_ = id;

    if (!applyToEngine(id)) {
        current_ = oldCurrent;
        previous_ = oldPrevious;
        // The radio group already moved the check to the clicked button.
        QTimer::singleShot(kRestoreCheckMs, this, &Tools::restoreCheck);
        return false;
    }

    if (Toolbar* leaving = toolbars_.value(previous_, nullptr)) {
        leaving->onLeave(id);
    }
    Toolbar* entering = toolbars_.value(id, nullptr);
    if (entering) {
        entering->onEnter(previous_);
        if (current_ != id) {
            // The bar switched on by itself; that switch has done the rest.
            return false;
        }
        stack_->setCurrentWidget(entering);
    }
    const int index = tool_rules::orderIndexOf(id);
    if (index >= 0) {
        group_->setCheckedIndex(index);
    }
    Q_EMIT switched(id);
    return true;
}

bool Tools::switchToPrevious() {
    return switchTool(previous_);
}

void Tools::restoreCheck() {
    const int index = tool_rules::orderIndexOf(current_);
    if (index >= 0) {
        group_->setCheckedIndex(index);
    }
}

bool Tools::applyToEngine(Tool::ToolId id) {
    if (!work_ || !work_->hasCurrentWork()) {
        return true;
    }
    const tool_rules::EngineCall call = tool_rules::engineCallFor(id);
    switch (call.kind) {
        case tool_rules::EngineCall::SetWorkMode:
            return work_->setWorkMode(call.workMode, true);
        case tool_rules::EngineCall::ConfirmAbandon:
            return work_->confirmAbandonOperation();
        case tool_rules::EngineCall::Nothing:
            break;
    }
    return true;
}

void Tools::replaceToolbar(Tool::ToolId id, Toolbar* bar) {
    Toolbar* old = toolbars_.value(id, nullptr);
    if (!bar || bar == old) {
        return;
    }
    const int at = old ? stack_->indexOf(old) : -1;
    const bool shown = old && stack_->currentWidget() == old;
    toolbars_.insert(id, bar);
    if (at >= 0) {
        stack_->insertWidget(at, bar);
        stack_->removeWidget(old);
    } else {
        stack_->addWidget(bar);
    }
    if (shown) {
        stack_->setCurrentWidget(bar);
    }
    delete old;
}

void Tools::setKeyTextProvider(KeyTextProvider provider) {
    keyText_ = std::move(provider);
    for (QPushButton* button : qAsConst(buttons_)) {
        updateTooltip(button, tool_rules::shortcutIdOf(button->property("toolid").toInt()));
    }
}

void Tools::updateTooltip(QPushButton* button, int shortcutId) {
    const QString format = button->property("tooltipformat").toString();
    if (format.isEmpty()) {
        return;
    }
    const QString keys = keyText_ ? keyText_(shortcutId) : QString();
    button->setToolTip(tool_rules::tooltipText(format, keys));
}

void Tools::confirmCurrent() {
    if (Toolbar* bar = toolbars_.value(current_, nullptr)) {
        bar->confirm();
    }
}

void Tools::cancelCurrent() {
    if (Toolbar* bar = toolbars_.value(current_, nullptr)) {
        bar->cancel();
    }
}

void Tools::setCurrentWorkState() {
    applyToEngine(current_);
    if (Toolbar* bar = toolbars_.value(current_, nullptr)) {
        bar->onEnter(previous_);
    }
}

void Tools::enterTeamMode() {
    for (QPushButton* button : qAsConst(buttons_)) {
        if (button->property("toolid").toInt() == Tool::Text) {
            button->hide();
            break;
        }
    }
    for (Toolbar* bar : qAsConst(toolbars_)) {
        bar->enterTeamMode(false);
    }
}

void Tools::enterPersonalMode() {
    for (QPushButton* button : qAsConst(buttons_)) {
        button->show();
    }
    for (Toolbar* bar : qAsConst(toolbars_)) {
        bar->enterPersonalMode(true);
    }
}

void Tools::onShortcutChanged(int shortcutId) {
    const Tool::ToolId tool = tool_rules::toolOfShortcut(shortcutId);
    if (tool == Tool::None) {
        return;
    }
    for (QPushButton* button : qAsConst(buttons_)) {
        if (button->property("toolid").toInt() == tool) {
            updateTooltip(button, shortcutId);
            return;
        }
    }
}
