/*
 * Maps each tool id to the engine call made when it becomes current, and holds the button order,
 * tooltips, shortcut ids and the rule for which tool is remembered as previous. All lookups are
 * pure: the shortcut table is scanned in either direction, and whether a tool has a button follows
 * from its position in buttonOrder.
 */
#include "ui/toolbars/tool_rules.h"

namespace tool_rules {

// Work modes are not tool ids: Selection (1) sets mode 5, Magnifier (10) sets mode 14.
EngineCall engineCallFor(Tool::ToolId id) {
    const auto mode = [](int m) { return EngineCall{EngineCall::SetWorkMode, m}; };
    const EngineCall confirm{EngineCall::ConfirmAbandon, 0};
    switch (id) {
        case Tool::Hand:
            return mode(1);
        case Tool::Selection:
            return mode(5);
        case Tool::Brush:
            return mode(2);
        case Tool::Bucket:
            return mode(7);
        case Tool::LeafPen:
            return mode(4);
        case Tool::Eyedropper:
            return mode(8);
        case Tool::Eraser:
            return mode(3);
        // Shape, text and id 11 set no work mode; they only ask whether to abandon a running
        // operation.
        case Tool::Shape:
        case Tool::Text:
        case 11:
            return confirm;
        case Tool::RotateCanvas:
            return mode(12);
        case Tool::Magnifier:
            return mode(14);
        case Tool::FreeTransform:
            return mode(6);
        default:
            // 12, image import and anything unknown: nothing to ask.
            return EngineCall{};
    }
}

const QList<Tool::ToolId>& buttonOrder() {
    // Built once on the first call; the returned reference stays valid for the rest of the
    // program.
    static const QList<Tool::ToolId> order = {
        Tool::Brush,        Tool::Eraser,     Tool::LeafPen,       Tool::Selection,
        Tool::Bucket,       Tool::Eyedropper, Tool::Shape,         Tool::Text,
        Tool::RotateCanvas, Tool::Magnifier,  Tool::FreeTransform, Tool::ImportImage};
    return order;
}

int orderIndexOf(Tool::ToolId id) {
    // indexOf gives -1 for ids not in the list, such as Hand (0).
    return buttonOrder().indexOf(id);
}

bool hasButton(Tool::ToolId id) {
    const int i = orderIndexOf(id);
    // Free transform sits at index 10 and image import at 11, both at or past kButtonCount, so
    // they are in the order but have no button.
    return i >= 0 && i < kButtonCount;
}

QString tooltipFormat(Tool::ToolId id) {
    switch (id) {
        case Tool::Selection:
            return QStringLiteral("选区（%1）");
        case Tool::Brush:
            return QStringLiteral("画笔（%1）");
        case Tool::Bucket:
            return QStringLiteral("油漆桶（%1）");
        case Tool::LeafPen:
            return QStringLiteral("柳叶笔（%1）");
        case Tool::Eyedropper:
            return QStringLiteral("吸管（%1）");
        case Tool::Eraser:
            return QStringLiteral("橡皮（%1）");
        case Tool::Shape:
            return QStringLiteral("形状（%1）");
        case Tool::Text:
            return QStringLiteral("文字（%1）");
        case Tool::RotateCanvas:
            return QStringLiteral("旋转画布（%1、Shift+%1），复位（Esc）");
        case Tool::Magnifier:
            return QStringLiteral("放大镜（%1）");
        // Hand, free transform, image import and unknown ids get an empty format.
        default:
            return QString();
    }
}

QString tooltipText(const QString& format, const QString& keyText) {
    // A literal replace, not arg(), so every "%1" gets the same key: with key "R" the rotate
    // format becomes "旋转画布（R、Shift+R），复位（Esc）".
    QString text = format;
    return text.replace(QStringLiteral("%1"), keyText);
}

namespace {
struct ShortcutPair {
    int shortcut;
    Tool::ToolId tool;
};
// Both lookups return the first matching pair; each shortcut and each tool appears once.
constexpr ShortcutPair kShortcuts[] = {
    {250, Tool::Brush},     {251, Tool::Eraser}, {252, Tool::LeafPen},
    {253, Tool::Selection}, {254, Tool::Bucket}, {255, Tool::Eyedropper},
    {256, Tool::Shape},     {257, Tool::Text},   {258, Tool::RotateCanvas},
    {259, Tool::Magnifier},
};
}  // namespace

int shortcutIdOf(Tool::ToolId id) {
    for (const ShortcutPair& p : kShortcuts) {
        if (p.tool == id) {
            return p.shortcut;
        }
    }
    // Tools without a button, such as free transform, have no shortcut id.
    return -1;
}

Tool::ToolId toolOfShortcut(int shortcutId) {
    for (const ShortcutPair& p : kShortcuts) {
        if (p.shortcut == shortcutId) {
            return p.tool;
        }
    }
    return Tool::None;
}

Tool::ToolId previousAfterLeaving(Tool::ToolId oldCurrent, Tool::ToolId oldPrevious) {
    // Brush, then free transform: leaving brush remembers brush; leaving free transform returns
    // oldPrevious, so brush is still remembered afterwards.
    if (oldCurrent == Tool::Text || oldCurrent == Tool::FreeTransform ||
        oldCurrent == Tool::ImportImage) {
        return oldPrevious;
    }
    return oldCurrent;
}

}  // namespace tool_rules
