/*
 * Stacks setting boxes vertically under an optional plain-text title. Every method adds to the one
 * layout made in the constructor and returns the group so calls chain, so the order of calls is
 * the order on screen.
 */
#include "ui/panels/ui_setting_item_box_group.h"

#include <QLabel>
#include <QVBoxLayout>

UISettingItemBoxGroup::UISettingItemBoxGroup(QWidget* parent)
    : QWidget(parent), layout_(new QVBoxLayout(this)) {
    setAttribute(Qt::WA_StyledBackground, true);
    // Styles the picture frames of the brush settings by their object names.
    setStyleSheet(QStringLiteral(
        "#pen-item-box{   background:#FCFCFC;}#pen-item-box-b{   background:#FCFCFC;   "
        "border-radius:0px;   border-bottom-left-radius:4px;   border-bottom-right-radius:4px;}"));
    layout_->setContentsMargins(0, 0, 0, 0);
    // One pixel between boxes keeps consecutive boxes visibly apart.
    layout_->setSpacing(1);
}

UISettingItemBoxGroup* UISettingItemBoxGroup::setTitle(const QString& title) {
    if (!title.isEmpty()) {
        auto* label = new QLabel(this);
        // Plain text keeps a title that contains markup from being rendered as rich text.
        label->setTextFormat(Qt::PlainText);
        label->setText(title);
        label->setObjectName(QStringLiteral("lb-12-4-2"));
        label->setContentsMargins(1, 0, 0, 0);
        layout_->addWidget(label);
        // The 10 px gap sits only after a title, between it and the first box.
        layout_->addSpacing(10);
    }
    return this;
}

UISettingItemBoxGroup* UISettingItemBoxGroup::addItemBox(QWidget* box) {
    layout_->addWidget(box);
    return this;
}

UISettingItemBoxGroup* UISettingItemBoxGroup::addWidget(QWidget* widget) {
    layout_->addWidget(widget);
    return this;
}
