/*
 * Builds menu rows as widgets placed in a menu through QWidgetAction. addItem and addSubmenu make
 * a parentless row, lay it out with setup from the decoded flags, and attach it as the action's
 * default widget. The row keeps its kind, action mode and width class. Enter and leave events
 * switch its style sheet and swap the dark and white icons, and for checkable actions the check
 * mark follows toggled() through onChecked. A file-wide pointer tracks the one highlighted row of
 * width class 0, so entering such a row clears the previous one even when that row got no leave
 * event.
 */
#include "ui/kit/ui_menu_item.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QWidgetAction>

#include "ui/kit/item_styles.h"
#include "ui/kit/menu_row_rules.h"

namespace {

// Check-mark pictures: the dark one on a normal row, the white one on the hover highlight.
const char kCheckDark[] = ":/rc/svgs/xuanzhong.svg";
const char kCheckWhite[] = ":/rc/svgs/xuanzhong#ffffff.svg";
// Submenu arrow pictures, dark and white in the same way.
const char kArrow[] = ":/rc/svgs/jiantou-r.svg";
const char kArrowWhite[] = ":/rc/svgs/jiantou-r#ffffff.svg";
// Side of the check and arrow labels and of the pixmaps drawn into them.
constexpr int kIconSize = 20;

// Only rows of width class 0 take part; the highlight of a row whose submenu
// was open must go when the pointer reaches another row without a leave event.
QPointer<UIMenuItem> s_hoveredItem;

QLabel* plainLabel(const QString& text, const QString& objectName) {
    auto* label = new QLabel(text);
    label->setObjectName(objectName);
    // Rows show file names and other outside text: never rich text.
    label->setTextFormat(Qt::PlainText);
    return label;
}

QLabel* iconLabel() {
    auto* label = new QLabel;
    label->setFixedSize(kIconSize, kIconSize);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

}  // namespace

// Starts as a plain row of width class 0; setup later sets the width for the row's own class.
UIMenuItem::UIMenuItem(QWidget* parent) : CustomWidget(parent) {
    setStyleSheet(menuItemStyleNormal);
    setFixedWidth(menu_row::rowWidth(0));
    setFixedHeight(menu_row::kRowHeight);
    setLayoutDirection(Qt::LeftToRight);
}

// Drops the shared highlight pointer when it names this row, so hoveredItem() stops returning the
// row as soon as its destruction starts.
UIMenuItem::~UIMenuItem() {
    if (s_hoveredItem == this) {
        s_hoveredItem = nullptr;
    }
}

UIMenuItem* UIMenuItem::hoveredItem() {
    return s_hoveredItem;
}

void UIMenuItem::setup(const QString& text, const QString& secondText, int flags) {
    // The width is set even for an unknown kind. Such a row then gets no layout and no labels, so
    // text() returns an empty string.
    const menu_row::Flags f = menu_row::decode(flags);
    kind_ = f.kind;
    actionMode_ = f.actionMode;
    widthClass_ = f.widthClass;
    setFixedWidth(menu_row::rowWidth(widthClass_));
    if (!menu_row::isKnownKind(kind_)) {
        return;
    }

    auto* row = new QHBoxLayout(this);
    row->setSpacing(0);
    row->setContentsMargins(menu_row::margins(kind_));
    // A disabled row's label gets a different object name from the labels of every other kind.
    textLabel_ = plainLabel(text, kind_ == menu_row::Disabled ? QStringLiteral("text-disable")
                                                              : QStringLiteral("text"));
    textLabel_->setFixedHeight(20);
    const QString secondName = menu_row::secondLabelName(kind_);

    switch (kind_) {
        // The key text label is not kept in secondLabel_, so setDescription does nothing for this
        // kind and secondLabel() returns null.
        case menu_row::WithShortcut:
            row->addWidget(textLabel_);
            row->addStretch();
            row->addWidget(plainLabel(secondText, secondName));
            break;
        case menu_row::WithNote:
            // A fixed 45-pixel text column makes the notes of every row of this kind start at the
            // same place.
            textLabel_->setFixedWidth(45);
            secondLabel_ = plainLabel(secondText, secondName);
            row->addWidget(textLabel_);
            row->addWidget(secondLabel_);
            row->addStretch();
            break;
        case menu_row::Checkable:
            // The check label starts empty; onChecked fills it once the action is checked.
            checkIcon_ = iconLabel();
            row->addWidget(checkIcon_);
            row->addSpacing(6);
            row->addWidget(textLabel_);
            row->addStretch();
            break;
        case menu_row::Submenu:
            arrowIcon_ = iconLabel();
            // The arrow starts dark; enterEvent turns it white and unhighlight turns it dark
            // again.
            setIcon(arrowIcon_, &arrowIconPath_, QLatin1String(kArrow));
            row->addWidget(textLabel_);
            row->addStretch();
            row->addWidget(arrowIcon_);
            break;
        case menu_row::BlueNote:
        case menu_row::Badge:
            secondLabel_ = plainLabel(secondText, secondName);
            secondLabel_->setAlignment(Qt::AlignCenter);
            if (kind_ == menu_row::Badge) {
                // Badges get a fixed 70 x 15 box; blue notes take the size of their text.
                secondLabel_->setFixedSize(70, 15);
            }
            // Shown only while it has something to say.
            secondLabel_->setVisible(!secondText.isEmpty());
            row->addWidget(textLabel_);
            row->addSpacing(4);
            row->addWidget(secondLabel_);
            row->addStretch();
            break;
        default:  // plain and disabled rows
            row->addWidget(textLabel_);
            row->addStretch();
            break;
    }
}

QString UIMenuItem::text() const {
    return textLabel_ ? textLabel_->text() : QString();
}

void UIMenuItem::setDescription(const QString& text) {
    if (!secondLabel_) {
        return;
    }
    secondLabel_->setText(text);
    secondLabel_->setVisible(!text.isEmpty());
}

// Records the path as well as showing it, so checkIconPath() and arrowIconPath() tell which
// picture is up; an empty path clears the pixmap.
void UIMenuItem::setIcon(QLabel* label, QString* current, const QString& path) {
    *current = path;
    label->setPixmap(path.isEmpty() ? QPixmap() : QIcon(path).pixmap(kIconSize, kIconSize));
}

void UIMenuItem::onChecked(bool checked) {
    if (!checkIcon_) {
        return;
    }
    QString path;
    // An unchecked row shows no mark at all. A checked row shows the white mark while hovered_ is
    // set and the dark one otherwise.
    if (checked) {
        path = QLatin1String(hovered_ ? kCheckWhite : kCheckDark);
    }
    setIcon(checkIcon_, &checkIconPath_, path);
}

// Undoes enterEvent's highlight. It is called from leaveEvent, and also from another row's
// enterEvent when this row got no leave event.
void UIMenuItem::unhighlight() {
    hovered_ = false;
    // Disabled rows never take the hover style, so they keep the one they have.
    if (kind_ != menu_row::Disabled) {
        setStyleSheet(menuItemStyleNormal);
    }
    if (arrowIcon_) {
        setIcon(arrowIcon_, &arrowIconPath_, QLatin1String(kArrow));
    }
    // With hovered_ now false, this brings a checked mark back to the dark picture.
    if (actionMode_ == menu_row::ModeCheckable && action_) {
        onChecked(action_->isChecked());
    }
}

void UIMenuItem::enterEvent(QEvent* event) {
    // hovered_ must be set before onChecked runs, or the mark would stay dark.
    hovered_ = true;
    if (actionMode_ == menu_row::ModeCheckable && action_) {
        onChecked(action_->isChecked());
    }
    if (kind_ != menu_row::Disabled) {
        setStyleSheet(menuItemStyleHover);
    }
    if (arrowIcon_) {
        setIcon(arrowIcon_, &arrowIconPath_, QLatin1String(kArrowWhite));
    }
    // Only rows of width class 0 take part in the shared highlight; other rows rely on their own
    // leave events alone.
    if (widthClass_ == 0) {
        if (s_hoveredItem && s_hoveredItem != this) {
            s_hoveredItem->unhighlight();
        }
        s_hoveredItem = this;
    }
    CustomWidget::enterEvent(event);
}

void UIMenuItem::leaveEvent(QEvent* event) {
    unhighlight();
    // Another row may already have claimed the pointer in its enterEvent; in that case the pointer
    // is left alone.
    if (widthClass_ == 0 && s_hoveredItem == this) {
        s_hoveredItem = nullptr;
    }
    CustomWidget::leaveEvent(event);
}

QWidgetAction* UIMenuItem::addItem(QMenu* menu, const QString& text, const QString& secondText,
                                   int flags) {
    // Made without a parent: the action takes its default widget out of any
    // parent and the menu puts it back, and each move restyles the whole row.
    auto* row = new UIMenuItem(nullptr);
    row->setup(text, secondText, flags);
    // The row and the action are built from the same flags. If the flags make the action checkable
    // without the Checkable kind, checkIcon_ stays null and onChecked does nothing.
    QWidgetAction* action = entryAction(menu, text, secondText, flags);
    row->action_ = action;
    action->setDefaultWidget(row);
    // Only checkable actions drive the check mark; the connection is dropped when either the
    // action or the row is destroyed.
    if (action->isCheckable()) {
        QObject::connect(action, &QAction::toggled, row, &UIMenuItem::onChecked);
    }
    menu->addAction(action);
    return action;
}

QWidgetAction* UIMenuItem::entryAction(QMenu* menu, const QString& text, const QString& secondText,
                                       int flags) {
    // The menu is the action's parent, and the action takes ownership of the default widget set on
    // it.
    auto* action = new QWidgetAction(menu);
    // The action's text names the entry for accessibility and for tests.
    action->setText(text);
    const menu_row::Flags f = menu_row::decode(flags);
    // A key-binding mode takes precedence: such an action is never made checkable, even if the
    // flags would ask for it.
    if (menu_row::bindsKeySequence(f)) {
        action->setShortcut(QKeySequence(secondText, QKeySequence::NativeText));
    } else if (menu_row::isCheckable(f)) {
        action->setCheckable(true);
    }
    return action;
}

QWidgetAction* UIMenuItem::addSubmenu(QMenu* menu, const QString& text, QMenu* submenu) {
    auto* row = new UIMenuItem(nullptr);
    // action_ is never set for submenu rows, so action() returns null for them and no check
    // handling applies.
    row->setup(text, QString(), menu_row::Submenu | menu_row::ModePlain);
    row->setAttribute(Qt::WA_MouseTracking, true);
    auto* action = new QWidgetAction(menu);
    action->setDefaultWidget(row);
    action->setText(text);
    // Attaching the submenu to the action is what makes the menu open it from this row.
    action->setMenu(submenu);
    menu->addAction(action);
    return action;
}
