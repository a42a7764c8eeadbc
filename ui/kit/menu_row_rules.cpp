/*
 * Splits a menu row's flag word into its three bytes and maps a row kind to its layout facts:
 * which kinds exist, the second label's object name, the margins and the width.
 */
#include "ui/kit/menu_row_rules.h"

namespace menu_row {

Flags decode(int flags) {
    Flags f;
    // For example, decode(0x30303) gives kind 3, actionMode 0x300 and widthClass 0x30000, so
    // isCheckable is true and rowWidth gives 224.
    f.kind = flags & 0xFF;
    f.actionMode = flags & 0xFF00;
    f.widthClass = flags & 0xFF0000;
    return f;
}

bool isKnownKind(int kind) {
    // Kind 6, and any kind above 8, has no layout.
    return (kind >= Plain && kind <= Submenu) || kind == BlueNote || kind == Badge;
}

bool bindsKeySequence(const Flags& flags) {
    return flags.actionMode == ModeBindsKey;
}

bool isCheckable(const Flags& flags) {
    return flags.actionMode == ModeCheckable;
}

bool hasSecondLabel(int kind) {
    return kind == WithNote || kind == BlueNote || kind == Badge;
}

QString secondLabelName(int kind) {
    switch (kind) {
        case WithShortcut:
            return QStringLiteral("shortcuts");
        case WithNote:
            return QStringLiteral("description");
        case BlueNote:
            return QStringLiteral("description2");
        case Badge:
            return QStringLiteral("description3");
        default:
            return QString();
    }
}

QMargins margins(int kind) {
    switch (kind) {
        case WithShortcut:
            return QMargins(18, 0, 18, 0);
        case Checkable:
            return QMargins(4, 0, 0, 0);
        case Submenu:
            return QMargins(18, 0, 16, 0);
        default:
            return QMargins(18, 0, 0, 0);
    }
}

int rowWidth(int widthClass) {
    // Every other class, including 0, gives the standard 224.
    return widthClass == 0x20000 ? 120 : 224;
}

}  // namespace menu_row
