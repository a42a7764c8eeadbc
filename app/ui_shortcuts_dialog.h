#pragma once

#include <QList>
#include <QMap>
#include <QPointer>
#include <QVector>

#include "app/shortcuts.h"
#include "ui/kit/frameless_dialog.h"

class ImageWidget;

class QLabel;
class QLineEdit;
class CustomWidget;

// "键盘快捷键": every shortcut of the table in six foldable groups, one row per
// shortcut with its name and a read-only key field. Clicking a key field and
// pressing keys records a new combination into a working copy of the table;
// "确定" checks that no two shortcuts share a combination, hands the copy to
// the live table and saves the file "shortcuts"; "恢复默认值" restores the
// defaults at once. Every key press inside the dialog is taken, so Escape and
// Return are recorded like any key instead of closing it.
class UIShortcutsDialog : public FramelessDialog {
    Q_OBJECT
public:
    explicit UIShortcutsDialog(QWidget* parent = nullptr);

    // For tests: the key field of an id (null for an id without a row), the
    // header of a group and the working copy.
    QLineEdit* keyField(int id) const { return rowEdits_.value(id); }
    CustomWidget* groupHeader(int index) const { return headers_.value(index); }
    const Shortcuts& workingCopy() const { return workingCopy_; }
    bool hasChanges() const { return changed_; }

public Q_SLOTS:
    void onOk();
    void onSetDefault();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    CustomWidget* createGroupHeader(int index, const QString& title, bool open);
    CustomWidget* createRow(const QString& name, const QString& keyText, QLineEdit** field);
    void toggleGroup(int index);
    void showRecord(int id);

    bool changed_ = false;
    Shortcuts workingCopy_;
    QVector<QList<QWidget*>> groups_;
    QVector<CustomWidget*> headers_;
    QVector<ImageWidget*> arrows_;
    QMap<int, QLineEdit*> rowEdits_;
    int currentId_ = 0;
    QPointer<QLineEdit> currentEdit_;
};
