/*
 * Builds a picker item from a fixed-size picture and an optional centred caption, and keeps a
 * selection flag in step with the picture's own checked look. A left press on an unselected item
 * selects it through setChecked(), which emits checked(this); a press never unselects.
 */
#include "ui/panels/brush/ui_pen_shape_item.h"

#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

#include "ui/kit/image_widget.h"

UIPenShapeItem::UIPenShapeItem(const QString& path, const QString& label, bool isBuildIn,
                               QWidget* parent)
    : CustomWidget(parent),
      picture_(new ImageWidget(path, nullptr, isBuildIn)),
      isBuildIn_(isBuildIn) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    picture_->setObjectName(QStringLiteral("img"));
    // 2 px of padding inside the frame. The picture leaves presses to the
    // item, which decides what is selected.
    picture_->setPadding(2);
    picture_->setFixedSize(60, 60);
    picture_->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(picture_);
    // Without a label the item is only the picture, with no spacing and no caption widget.
    if (!label.isEmpty()) {
        layout->addSpacing(6);
        auto* name = new QLabel(label);
        name->setObjectName(QStringLiteral("lb-12-4-3"));
        name->setAlignment(Qt::AlignCenter);
        // Plain text, so a label containing markup characters is shown as written.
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
    // Accepted for every button, also when nothing changes, so the press does not travel on to the
    // parent widget.
    event->accept();
}
