#pragma once

#include <QList>
#include <QObject>
#include <QString>

class QAbstractButton;

// An exclusive group of checkable buttons that tells which index became the
// checked one. Unlike QButtonGroup it can uncheck every button (an index
// outside the group), and it announces a change only when the checked index
// really moves, whether by a click or by setCheckedIndex.
class RadioGroup : public QObject {
    Q_OBJECT
public:
    RadioGroup(QObject* parent, bool allowNone);

    // Makes the button checkable and gives it its text and icon; the checked
    // text and icon fall back to the plain ones when empty. The button's index
    // is its position in the group.
    void addButton(QAbstractButton* button, const QString& text, const QString& icon,
                   const QString& checkedText, const QString& checkedIcon, bool checked);

    // Inside the group: checks that button (emitting oneChecked when the index
    // changes). Outside: unchecks every button and keeps the index, silently.
    void setCheckedIndex(int index);
    int checkedIndex() const { return checked_; }
    int count() const { return entries_.size(); }
    QAbstractButton* button(int index) const;

Q_SIGNALS:
    void oneChecked(int idx);

private:
    struct Entry {
        QAbstractButton* button;
        QString text;
        QString icon;
        QString checkedText;
        QString checkedIcon;
    };

    void onClicked(QAbstractButton* button);
    // Puts every button's check state, text and icon in line with checked_.
    void refresh();

    QList<Entry> entries_;
    int checked_ = -1;
    bool allowNone_;
};
