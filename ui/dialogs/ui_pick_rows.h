#pragma once

#include <QObject>
#include <QString>
#include <QWidget>

class QAbstractButton;
class QLabel;

// What a pick row needs of the picker that built it (the topic and the
// activity pickers of the publish dialog): the choice signal and the record
// of chosen ids.
class PickRowOwner : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual void setChecked(int id, bool checked) = 0;

Q_SIGNALS:
    void oneChecked(int id, QString name, bool checked);
};

// One row of a picker: the item's name and a checkable plus button. A click
// on the button announces the choice and records it with the picker; any
// change of its check state swaps its icon.
class UIPickRow : public QWidget {
    Q_OBJECT
public:
    UIPickRow(int id, const QString& name, PickRowOwner* picker, QWidget* parent = nullptr);

    int id() const { return id_; }
    QLabel* nameLabel() const { return name_; }
    QAbstractButton* plusButton() const { return plus_; }

private:
    int id_;
    QLabel* name_;
    QAbstractButton* plus_;
    PickRowOwner* picker_;
};

class UIOneTopic : public UIPickRow {
    Q_OBJECT
public:
    using UIPickRow::UIPickRow;
};

class UIOneActivity : public UIPickRow {
    Q_OBJECT
public:
    using UIPickRow::UIPickRow;
};
