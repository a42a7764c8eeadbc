/*
 * Builds one picker row: the name, shown as plain text and stretched across the row, and a flat
 * checkable plus button at its right. A user click first emits the picker's oneChecked signal and
 * then records the state with the picker's setChecked. Any toggle of the button, whether from a
 * click or from code, swaps its icon between the two resources and copies the same path into the
 * "iconPath" property.
 */
#include "ui/dialogs/ui_pick_rows.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QVariant>

namespace {
const char kPlus[] = ":/rc/svgs/jiahao.svg";
const char kPlusChecked[] = ":/rc/svgs/jiahao#377BF6.svg";
}  // namespace

UIPickRow::UIPickRow(int id, const QString& name, PickRowOwner* picker, QWidget* parent)
    : QWidget(parent), id_(id), name_(new QLabel(name)), picker_(picker) {
    name_->setTextFormat(Qt::PlainText);
    auto* plus = new QPushButton();
    plus->setObjectName(QStringLiteral("plus"));
    plus->setCheckable(true);
    plus->setFlat(true);
    plus->setIcon(QIcon(QString::fromLatin1(kPlus)));
    plus_ = plus;
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(name_, 1);
    row->addWidget(plus_);

    // clicked fires on user clicks but not on setChecked, so a check state changed from code is
    // not announced to the picker again.
    connect(plus_, &QAbstractButton::clicked, this, [this](bool checked) {
        // With no picker, a click only toggles the button and swaps its icon.
        if (!picker_)
            return;
        Q_EMIT picker_->oneChecked(id_, name_->text(), checked);
        picker_->setChecked(id_, checked);
    });
    connect(plus_, &QAbstractButton::toggled, this, [this](bool checked) {
        plus_->setIcon(QIcon(QString::fromLatin1(checked ? kPlusChecked : kPlus)));
        plus_->setProperty("iconPath", QString::fromLatin1(checked ? kPlusChecked : kPlus));
    });
    // toggled does not fire at construction, so the property is set here to match the unchecked
    // icon.
    plus_->setProperty("iconPath", QString::fromLatin1(kPlus));
}
