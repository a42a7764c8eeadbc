/*
 * Styles the rows of the publish dialog's pick lists. dressRow restyles an existing UIPickRow and
 * places a cover picture and a follow-up label around the row's name label and plus button, then
 * checks the button when the row's id is in the given set. setRowChecked only changes the button's
 * check state.
 */
#include "ui/dialogs/publish/pick_lists.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>

#include "ui/kit/image_widget.h"

namespace pick_lists {

QString searchSheet() {
    return QStringLiteral(
        "QLineEdit{background:#F5F5F5;border:none;border-radius:4px;padding:0px 14px;"
        "font-family:Microsoft YaHei;font-size:13px;font-weight:400;color:#878787;}"
        "#sec-title{font-family:Microsoft YaHei;font-size:13px;font-weight:400;color:#333333;}");
}

void dressRow(UIPickRow* row, const QString& cover, const QString& followText,
              const QSet<int>& checkedIds) {
    row->setAttribute(Qt::WA_StyledBackground);
    row->setFixedSize(450, 30);
    row->setStyleSheet(QStringLiteral(
        "ImageWidget{border:none;border-radius:3px;background:#F5F5F5;}"
        "#name{font-family:Microsoft YaHei;font-size:14px;font-weight:400;color:#212121;}"
        "QPushButton#plus{background:#FFFFFF;border:1px solid #CBCBCB;border-radius:3px;"
        "font-family:SimSun;font-size:12px;font-weight:400;color:#A9A9A9;}"
        "QPushButton#plus:checked{background:#FFFFFF;border:1px solid #377BF5;"
        "border-radius:3px;font-family:SimSun;font-size:12px;color:#377BF5;}"));
    // The row's layout must be a QHBoxLayout holding the name label then the plus button; the
    // insert indexes below count on that order.
    auto* layout = qobject_cast<QHBoxLayout*>(row->layout());
    layout->setContentsMargins(0, 0, 15, 0);
    layout->setSpacing(0);
    QLabel* name = row->nameLabel();
    name->setObjectName(QStringLiteral("name"));
    // Stretch 0 on the name lets the stretch inserted at index 5 take all spare width.
    layout->setStretchFactor(name, 0);
    auto* picture = new ImageWidget(cover, row);
    picture->setFixedSize(30, 30);
    layout->insertWidget(0, picture);
    layout->insertSpacing(1, 10);
    // Now: picture, 10, name, button.
    auto* follow = new QLabel(followText, row);
    // Plain text keeps any markup in followText from being rendered.
    follow->setTextFormat(Qt::PlainText);
    follow->setObjectName(QStringLiteral("lb-14-4-9"));
    layout->insertSpacing(3, 8);
    layout->insertWidget(4, follow);
    // Final order: picture, 10px gap, name, 8px gap, follow label, stretch, button; the stretch
    // pushes the button to the right edge.
    layout->insertStretch(5, 1);
    QAbstractButton* plus = row->plusButton();
    plus->setText(QStringLiteral("加"));
    plus->setFixedSize(40, 20);
    plus->setIconSize(QSize(18, 18));
    // Rows whose id is absent keep the button's existing state; nothing here unchecks it.
    if (checkedIds.contains(row->id()))
        plus->setChecked(true);
}

void setRowChecked(UIPickRow* row, bool checked) {
    // toggled still swaps the icon; only clicks announce a choice.
    row->plusButton()->setChecked(checked);
}

}  // namespace pick_lists
