#pragma once

#include <QString>

#include "ui/kit/custom_widget.h"

class QLabel;
class QMenu;
class QWidgetAction;

// One entry of the program's drop-down menus, shown through a QWidgetAction:
// a label with a key text, a note, a badge, a check mark or a submenu arrow in
// the program's look, with a blue highlight under the pointer. The flags
// (ui/kit/menu_row_rules.h) choose the layout, what the action does with the
// second text and the row's width.
class UIMenuItem : public CustomWidget {
    Q_OBJECT
public:
    explicit UIMenuItem(QWidget* parent = nullptr);
    ~UIMenuItem() override;

    // Lays the row out for its kind. Call once.
    void setup(const QString& text, const QString& secondText, int flags);
    // The note or badge of kinds 2, 7 and 8; an empty text hides it.
    void setDescription(const QString& text);

    // Adds a row and its action to `menu` and returns the action: mode 0x200
    // binds the second text as the action's key sequence, mode 0x300 makes
    // the action checkable with the row's check mark following it. Callers
    // connect triggered() (or toggled()) themselves.
    static QWidgetAction* addItem(QMenu* menu, const QString& text, const QString& secondText,
                                  int flags);
    // The action of such an entry without its row, not yet in `menu`: the
    // text, and the key sequence or check the flags ask for.
    static QWidgetAction* entryAction(QMenu* menu, const QString& text, const QString& secondText,
                                      int flags);
    // Adds a row with the submenu arrow that opens `submenu`.
    static QWidgetAction* addSubmenu(QMenu* menu, const QString& text, QMenu* submenu);

    // The one row of width class 0 shown highlighted, or null.
    static UIMenuItem* hoveredItem();

    int kind() const { return kind_; }
    int actionMode() const { return actionMode_; }
    int widthClass() const { return widthClass_; }
    bool isHovered() const { return hovered_; }
    QWidgetAction* action() const { return action_; }
    QString text() const;
    // The key text, note or badge label; null for kinds without one.
    QLabel* secondLabel() const { return secondLabel_; }
    // The picture shown by the check mark and the submenu arrow (a resource
    // path, empty for none).
    QString checkIconPath() const { return checkIconPath_; }
    QString arrowIconPath() const { return arrowIconPath_; }

public Q_SLOTS:
    void onChecked(bool checked);

protected:
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void setIcon(QLabel* label, QString* current, const QString& path);
    void unhighlight();

    int kind_ = 0;
    int actionMode_ = 0;
    int widthClass_ = 0;
    bool hovered_ = false;
    QWidgetAction* action_ = nullptr;
    QLabel* checkIcon_ = nullptr;
    QLabel* textLabel_ = nullptr;
    QLabel* secondLabel_ = nullptr;
    QLabel* arrowIcon_ = nullptr;
    QString checkIconPath_;
    QString arrowIconPath_;
};
