#pragma once

#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>

#include "ui/toolbars/tool_id.h"

class QPushButton;
class QStackedWidget;
class QWidget;
class RadioGroup;
class Toolbar;
class ToolWorkTarget;

// The process-wide registry of painting tools: the ten tool buttons, one
// option bar per tool in a stack, and the current and previous tool. Only the
// brush's bar is made at once; every other bar is made when it is first
// asked for, or by buildAllToolbars (the program calls it after its first
// frame). Until then an empty place holds its place in the stack. Every
// change of tool goes through switchTool, which asks the current work to
// change its work mode, lets the outgoing and incoming bars react, shows the
// incoming bar, checks its button and emits `switched`.
class Tools : public QObject {
    Q_OBJECT
public:
    // Text of the keys bound to a shortcut id (the shell's shortcut table).
    using KeyTextProvider = std::function<QString(int shortcutId)>;

    Tools();
    ~Tools() override;

    // The program's registry: the first one made (a test's own registry
    // while it lives), else one made now. The bars call back through it.
    static Tools* instance();

    // True when the switch completed; false for the current tool, when the
    // engine refused (the check returns to the current tool's button 50 ms
    // later) or when the incoming bar switched on to another tool itself.
    bool switchTool(Tool::ToolId id);
    bool switchToPrevious();
    // The engine call of the tool on the current work; true without a work.
    bool applyToEngine(Tool::ToolId id);

    Tool::ToolId currentTool() const { return current_; }
    Tool::ToolId previousTool() const { return previous_; }
    const QList<QPushButton*>& buttons() const { return buttons_; }
    QStackedWidget* toolbarStack() const { return stack_; }
    // The tool's bar, made now if it was not yet; null for no tool.
    Toolbar* toolbar(Tool::ToolId id);
    void buildAllToolbars();
    // The picture of the tool's button and bar.
    static QString iconPathOf(Tool::ToolId id);
    RadioGroup* buttonGroup() const { return group_; }

    // Puts a tool's own bar in place of the one the registry holds (which is
    // deleted), at the same place of the stack.
    void replaceToolbar(Tool::ToolId id, Toolbar* bar);

    // Not owned; null: no current work.
    void setWorkTarget(ToolWorkTarget* target) { work_ = target; }
    // Sets every button's tooltip from the provider.
    void setKeyTextProvider(KeyTextProvider provider);

    void confirmCurrent();
    void cancelCurrent();

public Q_SLOTS:
    // Another work became current: tell it the current tool and let the
    // current bar enter again. No signal, no change of the previous tool.
    void setCurrentWorkState();
    void enterTeamMode();
    void enterPersonalMode();
    void onShortcutChanged(int shortcutId);

Q_SIGNALS:
    void switched(Tool::ToolId id);

private:
    void restoreCheck();
    Toolbar* ensureBar(Tool::ToolId id);
    void updateTooltip(QPushButton* button, int shortcutId);

    Tool::ToolId previous_ = Tool::None;
    Tool::ToolId current_ = Tool::None;
    QList<QPushButton*> buttons_;
    QMap<Tool::ToolId, Toolbar*> toolbars_;
    // The empty places of bars not made yet.
    QMap<Tool::ToolId, QWidget*> placeholders_;
    bool teamMode_ = false;
    RadioGroup* group_;
    QStackedWidget* stack_;
    ToolWorkTarget* work_ = nullptr;
    KeyTextProvider keyText_;
    QList<QPointer<QWidget>> owned_;
};
