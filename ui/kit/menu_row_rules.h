#pragma once

#include <QMargins>
#include <QString>

// The flags of a menu row: kind (low byte) | action mode (second byte) |
// width class (third byte), for example 0x201 (kind 1, key sequence bound) or
// 0x30303. Every menu of the program passes them to UIMenuItem::addItem (the
// menu bar's ZovMenuBar::addItem is the same call).
namespace menu_row {

enum Kind {
    Plain = 0,         // the label alone
    WithShortcut = 1,  // label, key text at the right
    WithNote = 2,      // 45 px label and a grey description
    Checkable = 3,     // check mark, label
    Disabled = 4,      // greyed label
    Submenu = 5,       // label, submenu arrow
    BlueNote = 7,      // label, blue note shown when not empty
    Badge = 8,         // label, badge shown when not empty
};

enum ActionMode {
    ModePlain = 0x100,
    ModeBindsKey = 0x200,   // the second text becomes the action's shortcut
    ModeCheckable = 0x300,  // the action is checkable and drives the check mark
};

struct Flags {
    int kind = 0;        // flags & 0xFF
    int actionMode = 0;  // flags & 0xFF00, kept masked
    int widthClass = 0;  // flags & 0xFF0000, kept masked
};

Flags decode(int flags);

// Whether the row has a layout at all (kinds 0 to 5, 7 and 8).
bool isKnownKind(int kind);
bool bindsKeySequence(const Flags& flags);
bool isCheckable(const Flags& flags);
// Kinds 2, 7 and 8 carry a second label (note or badge).
bool hasSecondLabel(int kind);
// Object name of the second text's label: "shortcuts", "description",
// "description2" or "description3"; empty for kinds that show no second text.
QString secondLabelName(int kind);
// Layout margins of the row (left, top, right, bottom).
QMargins margins(int kind);
// Fixed row size: 224 x 30; width class 0x20000 (the user menu) is 120 wide.
int rowWidth(int widthClass);
constexpr int kRowHeight = 30;

}  // namespace menu_row
