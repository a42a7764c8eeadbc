#pragma once

#include <QJsonObject>

class QJsonValue;
class QKeyEvent;

// One key combination: up to four Qt key codes, 0 for an empty slot. A record
// made from a key event holds the held modifier keys first (Ctrl, Shift, Alt)
// and then the key itself.
struct ShortcutKeys {
    int k1 = 0;
    int k2 = 0;
    int k3 = 0;
    int k4 = 0;

    ShortcutKeys() = default;
    ShortcutKeys(int c1, int c2 = 0, int c3 = 0, int c4 = 0) : k1(c1), k2(c2), k3(c3), k4(c4) {}

    // No key: the shortcut is unassigned.
    bool isEmpty() const { return k1 == 0 && k2 == 0 && k3 == 0 && k4 == 0; }
    // Whether one of the four slots holds `code`.
    bool contains(int code) const { return k1 == code || k2 == code || k3 == code || k4 == code; }

    bool operator==(const ShortcutKeys& o) const {
        return k1 == o.k1 && k2 == o.k2 && k3 == o.k3 && k4 == o.k4;
    }
    bool operator!=(const ShortcutKeys& o) const { return !(*this == o); }
    // Lexicographic over the four codes; orders the records of a conflict check.
    bool operator<(const ShortcutKeys& o) const;

    // The combination a key press stands for. The pressed key counts as held
    // when it is itself Ctrl, Shift or Alt: X11 reports a modifier key's press
    // without its own modifier flag, other platforms with it, and the table's
    // single-modifier keys (Alt, Shift) must match on all of them.
    static ShortcutKeys fromKeyEvent(const QKeyEvent* event, bool ignoreCtrl, bool ignoreShift,
                                     bool ignoreAlt);

    // {"k1", "k2", "k3", "k4"}; a missing or non-integer code reads as 0.
    QJsonObject toJson() const;
    static ShortcutKeys fromJson(const QJsonObject& obj);
    // An integer of a JSON document: 0 unless the value is a number that is a
    // whole int.
    static int readInt(const QJsonValue& value);
};
