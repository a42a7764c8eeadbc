/*
 * Keeps the group's buttons in an ordered list of entries, each with its plain and checked texts
 * and icons, plus one checked index that may lie outside the list. Clicks go through onClicked. It
 * finds the clicked button's index and then clears the check (when none is allowed), restores it,
 * or hands the index to setCheckedIndex. That method stores the index and emits oneChecked only on
 * a real move inside the list. refresh then redraws every live button from checked_. A destroyed
 * button leaves its entry in place with a null pointer, so the indexes of later buttons never
 * shift.
 */
#include "ui/kit/radio_group.h"
#include "ui/kit/icon_cache.h"

#include <QAbstractButton>
#include <QIcon>
#include <QSignalBlocker>

RadioGroup::RadioGroup(QObject* parent, bool allowNone) : QObject(parent), allowNone_(allowNone) {}

void RadioGroup::addButton(QAbstractButton* button, const QString& text, const QString& icon,
                           const QString& checkedText, const QString& checkedIcon, bool checked) {
    if (!button) {
        return;
    }
    Entry entry{button, text, icon, checkedText.isEmpty() ? text : checkedText,
                checkedIcon.isEmpty() ? icon : checkedIcon};
    entries_.append(entry);
    button->setCheckable(true);
    // Each checked button moves the check without a signal: adding three buttons with checked set
    // on the first and third leaves checked_ at 2.
    const int index = entries_.size() - 1;
    if (checked) {
        checked_ = index;
    }
    connect(button, &QAbstractButton::clicked, this, [this, button] { onClicked(button); });
    // The entry is nulled, not removed, so indexes stay stable; refresh skips it and button()
    // returns null for it.
    connect(button, &QObject::destroyed, this, [this, button] {
        for (int i = 0; i < entries_.size(); ++i) {
            if (entries_[i].button == button) {
                entries_[i].button = nullptr;
            }
        }
    });
    refresh();
}

QAbstractButton* RadioGroup::button(int index) const {
    return index >= 0 && index < entries_.size() ? entries_[index].button : nullptr;
}

void RadioGroup::setCheckedIndex(int index) {
    if (index < 0 || index >= entries_.size()) {
        checked_ = index;
        refresh();
        return;
    }
    if (index == checked_) {
        refresh();
        return;
    }
    checked_ = index;
    refresh();
    Q_EMIT oneChecked(index);
}

void RadioGroup::onClicked(QAbstractButton* button) {
    int index = -1;
    for (int i = 0; i < entries_.size(); ++i) {
        if (entries_[i].button == button) {
            index = i;
        }
    }
    if (index < 0) {
        return;
    }
    if (index == checked_) {
        if (allowNone_) {
            checked_ = -1;
            refresh();
            Q_EMIT oneChecked(-1);
        } else {
            refresh();  // a click on a checkable button unchecked it: undo that
        }
        return;
    }
    setCheckedIndex(index);
}

void RadioGroup::refresh() {
    for (int i = 0; i < entries_.size(); ++i) {
        const Entry& e = entries_[i];
        if (!e.button) {
            continue;
        }
        const bool on = i == checked_;
        // Blocks the button's signals so that setChecked here sends no toggled signal to outside
        // listeners.
        const QSignalBlocker blocker(e.button);
        e.button->setChecked(on);
        e.button->setText(on ? e.checkedText : e.text);
        const QString& icon = on ? e.checkedIcon : e.icon;
        e.button->setIcon(resourceIcon(icon));
    }
}
