#pragma once

#include <QList>
#include <QString>

#include "ui/toolbars/tool_id.h"

// The fixed tables of the tool registry, apart from any widget.
namespace tool_rules {

// What the registry asks of the current work when a tool becomes current.
struct EngineCall {
    enum Kind { Nothing, SetWorkMode, ConfirmAbandon };
    Kind kind = Nothing;
    int workMode = 0;  // for SetWorkMode
};
EngineCall engineCallFor(Tool::ToolId id);

// 2, 6, 4, 1, 3, 5, 7, 8, 9, 10, then 13 and 14, which have bars but no
// buttons: the first ten are the buttons' display and radio-group order.
const QList<Tool::ToolId>& buttonOrder();
constexpr int kButtonCount = 10;
// Position in buttonOrder, or -1.
int orderIndexOf(Tool::ToolId id);
bool hasButton(Tool::ToolId id);

// The button's tooltip with "%1" for the key text; empty without a button.
QString tooltipFormat(Tool::ToolId id);
// Every "%1" replaced by the key text.
QString tooltipText(const QString& format, const QString& keyText);
// The shortcut id bound to the tool's button (250 ... 259), or -1.
int shortcutIdOf(Tool::ToolId id);
// The tool of a shortcut id, or Tool::None for any other id.
Tool::ToolId toolOfShortcut(int shortcutId);

// The previous tool after leaving `oldCurrent`: text, free transform and
// image import are never remembered, so returning from them goes back to
// the tool used before them.
Tool::ToolId previousAfterLeaving(Tool::ToolId oldCurrent, Tool::ToolId oldPrevious);

}  // namespace tool_rules
