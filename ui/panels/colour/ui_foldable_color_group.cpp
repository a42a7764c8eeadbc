/*
 * Shows one settings colour group as a header and a grid of swatches, in one of four kinds that
 * set the grid shape, the header parts and how visibility follows the settings. Every live widget
 * sits in a static registry, because selection spans the panel: checking a swatch unchecks
 * swatches in all widgets and clears every group selection, and selecting a group unchecks every
 * swatch. The group's changed signal drives refresh(), which sizes the grid to the colour count
 * and repaints each swatch, putting the remembered mark back without announcing it.
 */
#include "ui/panels/colour/ui_foldable_color_group.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QVBoxLayout>

#include "foundation/setting.h"
#include "ui/kit/image_widget.h"
#include "ui/kit/ui.h"
#include "ui/panels/colour/color_card.h"

namespace {

// A function-local static built on first use; the constructor adds each widget and the destructor
// removes it.
QList<UIFoldableColorGroup*>& liveGroups() {
    static QList<UIFoldableColorGroup*> groups;
    return groups;
}

QString arrowPath(bool open) {
    return open ? QStringLiteral(":/rc/svgs/jiantou.svg")
                : QStringLiteral(":/rc/svgs/jiantou-r.svg");
}

}  // namespace

const QList<UIFoldableColorGroup*>& UIFoldableColorGroup::registry() {
    return liveGroups();
}

UIFoldableColorGroup::UIFoldableColorGroup(setting::ColorGroup* group, int kind, QWidget* parent)
    : CustomWidget(parent), kind_(kind), group_(group), shape_(color_panel::gridOf(kind)) {
    liveGroups().append(this);

    auto* layout = UI::createVLayout(6, 3, 6, 3, 0, this);
    header_ = new CustomWidget(this);
    header_->setFixedHeight(24);
    auto* headerLayout = UI::createHLayout(4, 0, 4, 0, 0, header_);
    // Only swatch-page groups get the arrow and fold on a header press; selectable_ is set only
    // here, false for a built-in group.
    if (kind_ == Kind::PaletteGroup) {
        arrow_ = new ImageWidget(arrowPath(true), header_, false);
        arrow_->setObjectName(QStringLiteral("fold-arrow"));
        arrow_->setFixedSize(18, 18);
        headerLayout->addWidget(arrow_);
        headerLayout->addSpacing(4);
        selectable_ = !group_->builtin;
        connect(header_, &CustomWidget::mousePressed, this, &UIFoldableColorGroup::toggleFold);
    }
    // Group names are the user's text: never read as markup.
    name_ = new QLabel(group_->name, header_);
    name_->setTextFormat(Qt::PlainText);
    headerLayout->addWidget(name_);
    // Ring memory follows the showHistoryColor setting on each change; a ring group shows only
    // while its group is ticked on the swatch page.
    if (kind_ == Kind::RingMemory) {
        connect(group_, &setting::ColorGroup::changed, this,
                [this] { setVisible(Setting::instance()->colorPanel.showHistoryColor); });
    } else if (kind_ == Kind::RingGroup) {
        connect(group_, &setting::ColorGroup::changed, this,
                [this] { setVisible(group_->isChecked); });
    } else if (kind_ == Kind::PaletteGroup) {
        checkBox_ = new QCheckBox(header_);
        checkBox_->setChecked(group_->isChecked);
        headerLayout->addStretch(1);
        headerLayout->addWidget(checkBox_, 0, Qt::AlignRight);
        // Any state other than unchecked counts as ticked; the change is announced, so the ring
        // copy shows or hides, then saved.
        connect(checkBox_, &QCheckBox::stateChanged, this, [this](int state) {
            group_->isChecked = state != Qt::Unchecked;
            Q_EMIT group_->changed();
            group_->save();
        });
    }
    layout->addWidget(header_, 0, Qt::AlignTop);

    container_ = new CustomWidget(this);
    grid_ = new QGridLayout(container_);
    grid_->setContentsMargins(0, 0, 0, 0);
    grid_->setSpacing(shape_.spacing);
    layout->addWidget(container_, 0, Qt::AlignHCenter);

    // Connected after the kind-specific reactions, so on changed those run first and refresh()
    // last. The grid stays empty until the first changed signal.
    connect(group_, &setting::ColorGroup::changed, this, &UIFoldableColorGroup::refresh);
    setSelected(false);
}

UIFoldableColorGroup::~UIFoldableColorGroup() {
    liveGroups().removeAll(this);
}

void UIFoldableColorGroup::setSelected(bool selected) {
    // A widget that cannot be selected always gets the plain style and leaves selected_ as it was.
    if (selectable_) {
        selected_ = selected;
        if (selected) {
            setStyleSheet(QStringLiteral(
                "UIFoldableColorGroup{   border:1px solid #377BF6;   border-radius:4px;   "
                "margin-left:3px;   margin-right:3px;}"));
            // Clears every swatch mark in every widget, this one included, and each remembered
            // index; setChecked(false) emits nothing, so the current colour stays.
            for (UIFoldableColorGroup* g : liveGroups()) {
                g->checkedIndex_ = -1;
                for (ColorCard* card : g->cards_) {
                    if (!card->isEmpty() && card->isChecked()) {
                        card->setChecked(false);
                    }
                }
            }
            return;
        }
    }
    setStyleSheet(QStringLiteral(
        "UIFoldableColorGroup{   border:none;   margin-left:3px;   margin-right:3px;}"));
}

void UIFoldableColorGroup::toggleFold() {
    // Whether it was hidden by a fold, not whether it is on screen now.
    const bool open = container_->isHidden();
    container_->setVisible(open);
    // arrow_ exists here, as toggleFold is connected only for swatch-page groups, the ones that
    // create it.
    arrow_->setIcon(arrowPath(open), false);
    // Copy: a reaction may create or delete widgets.
    const QList<UIFoldableColorGroup*> all = liveGroups();
    for (UIFoldableColorGroup* g : all) {
        // The pressed header's group becomes the only selected one, so a fold press also selects.
        g->setSelected(g == this);
    }
}

// Walks every widget so that at most one swatch is checked across the panel and no group stays
// selected.
void UIFoldableColorGroup::onCardChecked(ColorCard* card) {
    const QList<UIFoldableColorGroup*> all = liveGroups();
    for (UIFoldableColorGroup* g : all) {
        g->setSelected(false);
        g->checkedIndex_ = -1;
        for (int i = 0; i < g->cards_.size(); ++i) {
            ColorCard* c = g->cards_.at(i);
            const bool isCard = c == card;
            // Only swatches whose mark differs are touched, so the pressed swatch, already
            // checked, does not emit again; empty swatches are skipped.
            if (!c->isEmpty() && c->isChecked() != isCard) {
                c->setChecked(isCard);
            }
            if (isCard) {
                // Remembered in the widget that holds the swatch, so refresh() can mark it again
                // after the colours change.
                g->checkedIndex_ = i;
            }
        }
    }
    // Sent after all marks are settled; the panel makes this colour current.
    Q_EMIT cardChecked(card->color());
}

void UIFoldableColorGroup::onCardUncheckedByPress(ColorCard* card) {
    // Forget the choice, so that a later refresh of the group (after an
    // eyedropper pick, say) does not check the swatch again and make its
    // colour current over the newer one.
    if (checkedIndex_ >= 0 && checkedIndex_ < cards_.size() && cards_.at(checkedIndex_) == card) {
        checkedIndex_ = -1;
    }
}

void UIFoldableColorGroup::resizeCards() {
    // A ring group of 8 columns with 9 colours needs 9/8+1 = 2 rows, so 16 swatches, the last 7
    // empty.
    const int rows = color_panel::rowsFor(group_->colors.size(), shape_);
    const int wanted = rows * shape_.columns;
    // New swatches start without a parent; adding them to the grid makes the container their
    // parent.
    while (cards_.size() < wanted) {
        auto* card = new ColorCard();
        card->setFixedSize(shape_.swatchSize, shape_.swatchSize);
        connect(card, &ColorCard::checked, this, &UIFoldableColorGroup::onCardChecked);
        connect(card, &ColorCard::uncheckedByPress, this,
                &UIFoldableColorGroup::onCardUncheckedByPress);
        cards_.append(card);
    }
    while (cards_.size() > wanted) {
        ColorCard* card = cards_.takeLast();
        grid_->removeWidget(card);
        delete card;
    }
    // Every swatch is removed and re-added at row index/columns and column index%columns; swatch
    // 10 with 8 columns goes to row 1, column 2.
    for (int r = 0; r < rows; ++r) {
        for (int k = 0; k < shape_.columns; ++k) {
            ColorCard* card = cards_.at(r * shape_.columns + k);
            grid_->removeWidget(card);
            grid_->addWidget(card, r, k);
        }
    }
    update();
}

void UIFoldableColorGroup::refresh() {
    // The header name is read again on each change.
    name_->setText(group_->name);
    resizeCards();
    const QList<QColor>& colors = group_->colors;
    for (int i = 0; i < cards_.size(); ++i) {
        ColorCard* card = cards_.at(i);
        if (i < colors.size()) {
            card->setColor(colors.at(i));
            // showChecked() only sets the mark, so a refresh never emits checked() and never makes
            // a colour current again.
            card->showChecked(i == checkedIndex_);
        } else {
            // Past the colours the swatch goes empty, and setEmpty() keeps its check flag.
            card->setEmpty();
        }
    }
    update();
}
