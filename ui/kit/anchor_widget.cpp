/*
 * Builds a 3 x 3 grid of checkable buttons and keeps at most one of them checked. Every click goes
 * through setAnchor, which checks the chosen cell and gives each cell its picture from
 * anchor_rules. The picture's path is also stored as a button property, so cellIcon can read it
 * back.
 */
#include "ui/kit/anchor_widget.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>
#include <QVariant>

#include "ui/kit/anchor_rules.h"

AnchorWidget::AnchorWidget(QWidget* parent) : CustomWidget(parent) {
    setStyleSheet(
        QStringLiteral("QPushButton{   border:none;   background:#F5F5F5;   border-radius:0px;}"
                       "QPushButton:checked{   background:#FFFFFF;}"
                       "AnchorWidget{   background:#C5C6C7;   border-radius:4px;}"));
    // The 1-pixel margin and spacing let the widget's grey background show between the light
    // buttons as grid lines.
    auto* rows = new QVBoxLayout(this);
    rows->setContentsMargins(1, 1, 1, 1);
    rows->setSpacing(1);
    for (int r = 0; r < 3; ++r) {
        auto* row = new QHBoxLayout;
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(1);
        for (int c = 0; c < 3; ++c) {
            auto* button = new QPushButton(this);
            const int index = r * 3 + c;
            button->setObjectName(QStringLiteral("anchor-%1").arg(index));
            button->setCheckable(true);
            button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
            // index is captured by value, so each button reports its own cell 0..8.
            connect(button, &QPushButton::clicked, this, [this, index] { setAnchor(index); });
            row->addWidget(button);
            cells_.append(button);
        }
        rows->addLayout(row);
    }
}

void AnchorWidget::setAnchor(int cell) {
    if (cell == anchor_) {
        // A click on the checked cell unchecked it: check it again.
        if (QPushButton* b = cells_.value(cell)) {
            b->setChecked(true);
        }
        return;
    }
    // A cell outside 0..8 leaves every button unchecked with the empty picture.
    anchor_ = cell;
    for (int i = 0; i < cells_.size(); ++i) {
        cells_[i]->setChecked(i == cell);
        const QString icon = anchor_rules::iconFor(cell, i);
        cells_[i]->setIcon(QIcon(icon));
        cells_[i]->setProperty("iconPath", icon);
    }
}

QString AnchorWidget::cellIcon(int index) const {
    // value() gives null for an index outside the grid, and that case returns an empty string.
    QPushButton* b = cells_.value(index);
    return b ? b->property("iconPath").toString() : QString();
}
