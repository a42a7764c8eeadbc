/*
 * Builds, compares and stores a shortcut as four key codes. A key event becomes the held modifiers
 * in a fixed order, Control, Shift then Alt, followed by the main key, with the rest zero-filled.
 * The codes go to and from a JSON object under k1 to k4, and the ordering compares them as a tuple
 * with k1 first.
 */
#include "app/shortcut_keys.h"

#include <QJsonValue>
#include <QKeyEvent>
#include <cmath>
#include <limits>
#include <tuple>

int ShortcutKeys::readInt(const QJsonValue& value) {
    // Checked here rather than by QJsonValue::toInt, which converts any
    // double to int before comparing: out of range that is undefined.
    if (!value.isDouble()) {
        return 0;
    }
    const double d = value.toDouble();
    // NaN fails both comparisons, so it lands here with out-of-range and fractional values; 3.5
    // and 1e20 both read as 0.
    if (!(d >= std::numeric_limits<int>::min() && d <= std::numeric_limits<int>::max()) ||
        d != std::floor(d)) {
        return 0;
    }
    return int(d);
}

bool ShortcutKeys::operator<(const ShortcutKeys& o) const {
    return std::tie(k1, k2, k3, k4) < std::tie(o.k1, o.k2, o.k3, o.k4);
}

ShortcutKeys ShortcutKeys::fromKeyEvent(const QKeyEvent* event, bool ignoreCtrl, bool ignoreShift,
                                        bool ignoreAlt) {
    ShortcutKeys keys;
    int codes[4] = {0, 0, 0, 0};
    int used = 0;
    const int key = event->key();
    Qt::KeyboardModifiers held = event->modifiers();
    // Pressing a modifier on its own still records it, because its own flag is added to the held
    // set here.
    if (key == Qt::Key_Control) {
        held |= Qt::ControlModifier;
    } else if (key == Qt::Key_Shift) {
        held |= Qt::ShiftModifier;
    } else if (key == Qt::Key_Alt) {
        held |= Qt::AltModifier;
    }
    if ((held & Qt::ControlModifier) && !ignoreCtrl) {
        codes[used++] = Qt::Key_Control;
    }
    if ((held & Qt::ShiftModifier) && !ignoreShift) {
        codes[used++] = Qt::Key_Shift;
    }
    if ((held & Qt::AltModifier) && !ignoreAlt) {
        codes[used++] = Qt::Key_Alt;
    }
    // Example: Ctrl+Shift+S gives Control, Shift, S, 0; with ignoreShift it gives Control, S, 0,
    // 0.
    if (key != Qt::Key_Control && key != Qt::Key_Shift && key != Qt::Key_Alt && key != 0) {
        codes[used++] = key;
    }
    keys.k1 = codes[0];
    keys.k2 = codes[1];
    keys.k3 = codes[2];
    keys.k4 = codes[3];
    return keys;
}

QJsonObject ShortcutKeys::toJson() const {
    QJsonObject obj;
    obj.insert(QStringLiteral("k1"), k1);
    obj.insert(QStringLiteral("k2"), k2);
    obj.insert(QStringLiteral("k3"), k3);
    obj.insert(QStringLiteral("k4"), k4);
    return obj;
}

ShortcutKeys ShortcutKeys::fromJson(const QJsonObject& obj) {
    return ShortcutKeys(
        obj.value(QStringLiteral("k1")).toInt(0), obj.value(QStringLiteral("k2")).toInt(0),
        obj.value(QStringLiteral("k3")).toInt(0), obj.value(QStringLiteral("k4")).toInt(0));
}
