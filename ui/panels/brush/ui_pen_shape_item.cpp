#include "ui/panels/brush/ui_pen_shape_item.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/panels/brush/decrypt_pen_tex_runnable.h"

UIPenShapeItem::UIPenShapeItem(const QString& path, const QString& label, bool isBuildIn,
                               QWidget* parent)
    : QWidget(parent), picture_(new QPushButton), isBuildIn_(isBuildIn) {
    setAttribute(Qt::WA_StyledBackground);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    picture_->setObjectName(QStringLiteral("img"));
    picture_->setCheckable(true);
    picture_->setFixedSize(60, 60);
    // 2 px of padding inside the frame.
    picture_->setIconSize(QSize(56, 56));
    picture_->setFocusPolicy(Qt::NoFocus);
    // Presses go to the item, which decides what is selected.
    picture_->setAttribute(Qt::WA_TransparentForMouseEvents);
    layout->addWidget(picture_);
    showPenPicture(picture_, path, isBuildIn);
    if (!label.isEmpty()) {
        layout->addSpacing(6);
        auto* name = new QLabel(label);
        name->setObjectName(QStringLiteral("lb-12-4-3"));
        name->setAlignment(Qt::AlignCenter);
        name->setTextFormat(Qt::PlainText);
        layout->addWidget(name);
        layout->addSpacing(10);
    }
}

void UIPenShapeItem::setChecked(bool checked) {
    checked_ = checked;
    picture_->setChecked(checked);
    if (checked) {
        Q_EMIT this->checked(this);
    }
}

void UIPenShapeItem::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && !checked_) {
        setChecked(true);
    }
    event->accept();
}
