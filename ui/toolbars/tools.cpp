/*
 * Keeps the tool registry: a radio group of tool buttons in tool_rules::buttonOrder, and a stack
 * holding, for each tool, its option bar or an empty placeholder. Only the brush's bar is built up
 * front; ensureBar swaps in the others on first need while keeping their stack positions.
 * switchTool asks the engine through applyToEngine, undoes the change if the engine refuses, tells
 * the leaving and entering bars, shows the entering bar, checks its button and emits switched. The
 * team-mode flag is kept so that bars built later start in the same mode.
 */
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

// The radio group has already moved its check on the click, so the restore runs after this delay
// rather than at once.
constexpr int kRestoreCheckMs = 50;

// Set by the first Tools built or by instance(), and cleared only by that object's destructor.
Tools* s_instance = nullptr;

// A tool's own option bar.
Toolbar* makeBar(Tool::ToolId id) {
    switch (id) {
        case Tool::Brush:
            return new ToolbarPen();
        case Tool::Eraser:
            return new ToolbarEraser();
        case Tool::LeafPen:
            return new ToolbarLeafPen();
        case Tool::Selection:
            return new ToolbarLasso();
        case Tool::Bucket:
            return new ToolbarPaint();
        case Tool::Eyedropper:
            return new Toolbar(QStringLiteral("吸管"), Tools::iconPathOf(Tool::Eyedropper));
        case Tool::Shape:
            return new ToolbarShape();
        case Tool::Text:
            return new ToolbarText();
        case Tool::RotateCanvas:
            return new ToolbarRotate();
        case Tool::Magnifier:
            return new ToolbarMagnifier();
        case Tool::FreeTransform:
            return new ToolbarAuto();
        case Tool::ImportImage:
            return new ToolbarImg();
        default:
            return nullptr;
    }
}

}  // namespace

// group_ has no parent and is deleted in the destructor.
Tools::Tools() : QObject(nullptr), group_(new RadioGroup(nullptr, false)) {
    // The signal's argument is spelt Tool::ToolId; spies and queued
    // connections need the name.
    qRegisterMetaType<Tool::ToolId>("Tool::ToolId");
    // Only the first Tools registers itself, so a later one, such as a test's own, does not
    // replace the instance.
    if (!s_instance) {
        s_instance = this;
    }
    stack_ = new QStackedWidget();
    stack_->setFixedHeight(38);

    // Buttons join the group in buttonOrder order, and the oneChecked handler maps a group index
    // back through that same list.
    for (Tool::ToolId id : tool_rules::buttonOrder()) {
        if (id <= 11) {
            auto* button = new QPushButton();
            // The toolid property is read back by setKeyTextProvider, enterTeamMode and
            // onShortcutChanged.
            button->setProperty("toolid", id);
            button->setProperty("tooltipformat", tool_rules::tooltipFormat(id));
            button->setFixedSize(30, 30);
            button->setIconSize(QSize(24, 24));
            button->setObjectName(QStringLiteral("btn-tool"));
            button->setFocusPolicy(Qt::NoFocus);
            // No key text provider is set yet, so the tooltip is built with empty keys until
            // setKeyTextProvider rebuilds it.
            updateTooltip(button, tool_rules::shortcutIdOf(id));
            buttons_.append(button);
            group_->addButton(button, QString(), iconPathOf(id), QString(), QString(), false);
        }
        // The brush's bar is shown first; the others wait for their use.
        if (id == Tool::Brush) {
            Toolbar* bar = makeBar(id);
            toolbars_.insert(id, bar);
            stack_->addWidget(bar);
        } else {
            auto* place = new QWidget();
            placeholders_.insert(id, place);
            stack_->addWidget(place);
        }
    }
    // owned_ holds QPointers, so the destructor can skip widgets that were already deleted.
    owned_.append(stack_);
    for (QPushButton* button : qAsConst(buttons_)) {
        owned_.append(button);
    }

    connect(group_, &RadioGroup::oneChecked, this, [this](int index) {
        const QList<Tool::ToolId>& order = tool_rules::buttonOrder();
        // An index outside the order, such as -1 for no check, switches nothing.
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
        // Only widgets still alive and still without a parent are deleted here; any widget a
        // window adopted is left to that window.
        if (w && !w->parent()) {
            delete w.data();
        }
    }
    delete group_;
    if (s_instance == this) {
        s_instance = nullptr;
    }
}

// Built lazily on first use; the constructor itself calls switchTool, which is why s_instance is
// set before that call.
Tools* Tools::instance() {
    if (!s_instance) {
        s_instance = new Tools();
    }
    return s_instance;
}

// Selection and FreeTransform return the same path, and unknown ids return an empty string.
QString Tools::iconPathOf(Tool::ToolId id) {
    switch (id) {
        case Tool::Brush:
            return QStringLiteral(":/rc/svgs/huabi.svg");
        case Tool::Eraser:
            return QStringLiteral(":/rc/svgs/xiangpi.svg");
        case Tool::LeafPen:
            return QStringLiteral(":/rc/svgs/liuyebi.svg");
        case Tool::Selection:
            return QStringLiteral(":/rc/svgs/taosuo.svg");
        case Tool::Bucket:
            return QStringLiteral(":/rc/svgs/youqitong.svg");
        case Tool::Eyedropper:
            return QStringLiteral(":/rc/svgs/xiguan.svg");
        case Tool::Shape:
            return QStringLiteral(":/rc/svgs/juxing.svg");
        case Tool::Text:
            return QStringLiteral(":/rc/svgs/wenzi.svg");
        case Tool::RotateCanvas:
            return QStringLiteral(":/rc/svgs/xuanzhuan.svg");
        case Tool::Magnifier:
            return QStringLiteral(":/rc/svgs/fangdajing.svg");
        case Tool::FreeTransform:
            return QStringLiteral(":/rc/svgs/taosuo.svg");
        case Tool::ImportImage:
            return QStringLiteral(":/rc/svgs/ziyou.svg");
        default:
            return QString();
    }
}

Toolbar* Tools::toolbar(Tool::ToolId id) {
    return ensureBar(id);
}

// Forces every tool in the button order to have a real bar, whether or not it has been used.
void Tools::buildAllToolbars() {
    for (Tool::ToolId id : tool_rules::buttonOrder()) {
        ensureBar(id);
    }
}

Toolbar* Tools::ensureBar(Tool::ToolId id) {
    // A built bar is returned as is; without a placeholder (an id outside the order) or without a
    // makeBar case, the result is null.
    if (Toolbar* bar = toolbars_.value(id, nullptr)) {
        return bar;
    }
    QWidget* place = placeholders_.value(id, nullptr);
    if (!place) {
        return nullptr;
    }
    Toolbar* bar = makeBar(id);
    if (!bar) {
        return nullptr;
    }
    placeholders_.remove(id);
    toolbars_.insert(id, bar);
    // In the empty place's stead; the shown bar stays shown.
    stack_->insertWidget(stack_->indexOf(place), bar);
    stack_->removeWidget(place);
    delete place;
    // A bar built during team mode gets the same call that enterTeamMode gave the bars that
    // already existed.
    if (teamMode_) {
        bar->enterTeamMode(false);
    }
    return bar;
}

bool Tools::switchTool(Tool::ToolId id) {
    // Picking the current tool again does nothing and returns false.
    if (id == current_) {
        return false;
    }
    const Tool::ToolId oldCurrent = current_;
    const Tool::ToolId oldPrevious = previous_;
    previous_ = tool_rules::previousAfterLeaving(oldCurrent, oldPrevious);
    current_ = id;

    // If the engine refuses, both ids are restored before any bar hears of the switch.
    if (!applyToEngine(id)) {
        current_ = oldCurrent;
        previous_ = oldPrevious;
        // The radio group already moved the check to the clicked button.
        QTimer::singleShot(kRestoreCheckMs, this, &Tools::restoreCheck);
        return false;
    }

    // ensureBar builds the bar if needed, so this can construct a bar just to call onLeave on it.
    if (Toolbar* leaving = ensureBar(previous_)) {
        leaving->onLeave(id);
    }
    Toolbar* entering = ensureBar(id);
    if (entering) {
        // onEnter may switch tools itself; ToolbarText calls switchToPrevious when its dialog is
        // rejected, and that inner switch has already shown its own bar.
        entering->onEnter(previous_);
        if (current_ != id) {
            // The bar switched on by itself; that switch has done the rest.
            return false;
        }
        stack_->setCurrentWidget(entering);
    }
    // Tools without a button give a negative index and leave the check where it is.
    const int index = tool_rules::orderIndexOf(id);
    if (index >= 0) {
        group_->setCheckedIndex(index);
    }
    // switched is emitted only after a completed switch; refused or redirected switches return
    // false without it.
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
    // With no work target or no current work, every switch is allowed.
    if (!work_ || !work_->hasCurrentWork()) {
        return true;
    }
    const tool_rules::EngineCall call = tool_rules::engineCallFor(id);
    // tool_rules::engineCallFor decides which engine call a tool needs, and that call's bool
    // decides whether the switch goes ahead.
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
    // A null bar, or the bar already registered, changes nothing.
    if (!bar || bar == old) {
        return;
    }
    // The bar or the empty place it stands in.
    QWidget* slot = old ? static_cast<QWidget*>(old) : placeholders_.take(id);
    const int at = slot ? stack_->indexOf(slot) : -1;
    // The new bar takes the old slot's stack index, and stays shown if the old one was shown.
    const bool shown = slot && stack_->currentWidget() == slot;
    toolbars_.insert(id, bar);
    if (at >= 0) {
        stack_->insertWidget(at, bar);
        stack_->removeWidget(slot);
    } else {
        // With neither an old bar nor a placeholder, the new bar is appended to the end of the
        // stack.
        stack_->addWidget(bar);
    }
    if (shown) {
        stack_->setCurrentWidget(bar);
    }
    // The replaced bar or placeholder is deleted, and any pointer to it held elsewhere becomes
    // invalid.
    delete slot;
}

void Tools::setKeyTextProvider(KeyTextProvider provider) {
    // Every button's tooltip is rebuilt at once with the new provider's key text.
    keyText_ = std::move(provider);
    for (QPushButton* button : qAsConst(buttons_)) {
        updateTooltip(button, tool_rules::shortcutIdOf(button->property("toolid").toInt()));
    }
}

void Tools::updateTooltip(QPushButton* button, int shortcutId) {
    const QString format = button->property("tooltipformat").toString();
    // A button without a format keeps its tooltip; without a provider, the keys are empty.
    if (format.isEmpty()) {
        return;
    }
    const QString keys = keyText_ ? keyText_(shortcutId) : QString();
    button->setToolTip(tool_rules::tooltipText(format, keys));
}

void Tools::confirmCurrent() {
    // A tool whose bar is still a placeholder has nothing to confirm or cancel.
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
    // The engine call's result is ignored here; current_ and previous_ stay as they are, and the
    // current bar is entered again with previous_.
    applyToEngine(current_);
    if (Toolbar* bar = toolbars_.value(current_, nullptr)) {
        bar->onEnter(previous_);
    }
}

void Tools::enterTeamMode() {
    teamMode_ = true;
    for (QPushButton* button : qAsConst(buttons_)) {
        // Only the first button for the text tool is hidden.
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
    teamMode_ = false;
    for (QPushButton* button : qAsConst(buttons_)) {
        // Every button is shown again, not only the one team mode hid.
        button->show();
    }
    for (Toolbar* bar : qAsConst(toolbars_)) {
        bar->enterPersonalMode(true);
    }
}

void Tools::onShortcutChanged(int shortcutId) {
    const Tool::ToolId tool = tool_rules::toolOfShortcut(shortcutId);
    // Shortcuts that map to no tool are ignored.
    if (tool == Tool::None) {
        return;
    }
    for (QPushButton* button : qAsConst(buttons_)) {
        // Only the first button for the tool is updated, using the shortcut id that changed.
        if (button->property("toolid").toInt() == tool) {
            updateTooltip(button, shortcutId);
            return;
        }
    }
}
