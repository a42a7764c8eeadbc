/*
 * Builds one foldable brush group: a header row (arrow picture, folder picture, plain-text title)
 * above a content widget whose grid holds the group's brush buttons. A left press on the header
 * only emits headerPressed. Folding happens when setOpen is called, which shows or hides the
 * content and swaps both header pictures. addBrush makes hidden buttons and removeButton deletes
 * them, but only relayout places buttons in the grid and shows them, so callers lay out after
 * adding. The constructor and setChecked each replace the whole style sheet, and the two sheets
 * differ only in the border.
 */
#include "ui/panels/brush/ui_foldable_pen_box.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

#include "ui/kit/image_widget.h"
#include "ui/panels/brush/ui_pen_button.h"

namespace {

// The header reports presses of the left button.
class Header : public QWidget {
public:
    explicit Header(std::function<void()> onPress, QWidget* parent)
        : QWidget(parent), onPress_(std::move(onPress)) {
        // Without WA_StyledBackground a plain QWidget subclass ignores style-sheet backgrounds, so
        // the header could not be styled by its object name.
        setAttribute(Qt::WA_StyledBackground, true);
    }

protected:
    void mousePressEvent(QMouseEvent* event) override {
        // Presses of other buttons are dropped: the event stays accepted, so it does not travel on
        // to the parent.
        if (event->button() == Qt::LeftButton) {
            onPress_();
        }
    }

private:
    std::function<void()> onPress_;
};

QPixmap icon(const char* path) {
    // The icon is rendered at 18 by 18 pixels, the size of the header pictures; the path is read
    // as Latin-1.
    return QIcon(QString::fromLatin1(path)).pixmap(18, 18);
}

}  // namespace

// grid_ is built on content_, which works because content_ is declared before grid_ in the class
// and so is initialized first.
UIFoldablePenBox::UIFoldablePenBox(const QString& id, const QString& name, bool isBuildIn,
                                   bool open, QWidget* parent)
    : QWidget(parent),
      id_(id),
      name_(name),
      isBuildIn_(isBuildIn),
      placeholder_(new QWidget(this)),
      content_(new QWidget(this)),
      grid_(new QGridLayout(content_)) {
    setAttribute(Qt::WA_StyledBackground, true);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // The press is forwarded with this box as its argument, so one slot can serve every box of a
    // list.
    auto* header = new Header([this] { Q_EMIT headerPressed(this); }, this);
    header->setObjectName(QStringLiteral("pen-group-header"));
    header->setFixedHeight(30);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(10, 0, 10, 0);
    row->setSpacing(10);
    // Both pictures start empty; setOpen(open) below gives them their icons.
    arrow_ = new ImageWidget(QString(), header);
    arrow_->setFixedSize(18, 18);
    folder_ = new ImageWidget(QString(), header);
    folder_->setFixedSize(18, 18);
    // Group names come from brush files: never rich text.
    auto* title = new QLabel(header);
    title->setTextFormat(Qt::PlainText);
    title->setText(name);
    title->setObjectName(QStringLiteral("pen-group-name"));
    row->addWidget(arrow_);
    row->addWidget(folder_);
    // Stretch factor 1 gives the title all the leftover width and keeps the two pictures at the
    // left.
    row->addWidget(title, 1);
    column->addWidget(header);

    grid_->setContentsMargins(4, 2, 4, 8);
    grid_->setSpacing(2);
    column->addWidget(content_);
    // The placeholder is 40 px high, like a pen button; it stays hidden until relayout puts it in
    // a cell.
    placeholder_->setFixedSize(80, 40);
    placeholder_->hide();
    setOpen(open);
    setStyleSheet(QStringLiteral(
        "UIFoldablePenBox{   border:none;   background:#E1E1E1;   border-radius:4px;}"));
}

bool UIFoldablePenBox::isOpen() const {
    // isHidden reads only the explicit hide state, so a box whose parent is not yet shown still
    // reports open.
    return !content_->isHidden();
}

void UIFoldablePenBox::setOpen(bool open) {
    content_->setVisible(open);
    arrow_->setIcon(QLatin1String(open ? ":/rc/svgs/jiantou.svg" : ":/rc/svgs/jiantou-r.svg"),
                    false);
    folder_->setIcon(
        QLatin1String(open ? ":/rc/svgs/dakaiwenjianjia.svg" : ":/rc/svgs/guanbiwenjianjia.svg"),
        false);
}

void UIFoldablePenBox::setChecked(bool checked) {
    // An unchanged state returns early, which avoids restyling, since setStyleSheet re-polishes
    // the widget.
    if (checked == checked_) {
        return;
    }
    checked_ = checked;
    setStyleSheet(checked ? QStringLiteral("UIFoldablePenBox{   border:1px solid #377BF6;   "
                                           "background:#E1E1E1;   border-radius:4px;}")
                          : QStringLiteral("UIFoldablePenBox{   border:none;   "
                                           "background:#E1E1E1;   border-radius:4px;}"));
}

UIPenButton* UIFoldablePenBox::buttonOf(const EngineBrush* brush) const {
    for (UIPenButton* b : buttons_) {
        if (b->brush() == brush) {
            return b;
        }
    }
    return nullptr;
}

UIPenButton* UIFoldablePenBox::addBrush(EngineBrush* brush) {
    // The button's parent is content_, which owns it. It stays hidden so it does not appear at an
    // arbitrary spot before relayout gives it a cell.
    auto* button = new UIPenButton(brush, content_);
    button->hide();
    buttons_.append(button);
    return button;
}

bool UIFoldablePenBox::removeButton(UIPenButton* button) {
    grid_->removeWidget(button);
    if (!buttons_.removeOne(button)) {
        return false;
    }
    // The layout is redone before deletion so the rest close the gap: with three buttons, removing
    // the middle one moves the third from row 1, column 0 to row 0, column 1.
    relayout();
    button->hide();
    // deleteLater defers destruction to the event loop, so the pointer stays usable for the rest
    // of the current call chain.
    button->deleteLater();
    return true;
}

void UIFoldablePenBox::relayout() {
    // Every widget leaves the grid first, so re-adding it does not leave stale entries in other
    // cells.
    for (UIPenButton* b : qAsConst(buttons_)) {
        grid_->removeWidget(b);
        b->hide();
    }
    grid_->removeWidget(placeholder_);
    placeholder_->hide();
    const auto put = [this](QWidget* w, int row, int column) {
        grid_->addWidget(w, row, column);
        w->show();
    };
    // No buttons: the placeholder alone at (0,0). One button: the button at (0,0) and the
    // placeholder at (0,1). Five buttons: (0,0), (0,1), (1,0), (1,1), (2,0), and the placeholder
    // stays hidden even with an odd last row.
    if (buttons_.isEmpty()) {
        put(placeholder_, 0, 0);
    } else if (buttons_.size() == 1) {
        put(buttons_[0], 0, 0);
        put(placeholder_, 0, 1);
    } else {
        for (int i = 0; i < buttons_.size(); ++i) {
            put(buttons_[i], i / 2, i % 2);
        }
    }
}
