/*
 * A fixed 50-pixel square that switches between two states: a plus button while no picture is
 * chosen, and the chosen picture with a close button over its top right corner. A click on the
 * widget or on the plus button opens the file chooser, and the close button returns to the plus
 * state. Both changes emit imageChanged, with the path or with an empty string.
 */
#include "ui/kit/image_selector.h"

#include <QIcon>
#include <QPushButton>

#include "ui/kit/file_chooser.h"
#include "ui/kit/image_widget.h"

ImageSelector::ImageSelector(QWidget* parent) : CustomWidget(parent) {
    setFixedSize(50, 50);
    plus_ = new QPushButton(QIcon(QStringLiteral(":/rc/svgs/jiahao.svg")), QString(), this);
    plus_->setObjectName(QStringLiteral("plus"));
    plus_->setIconSize(QSize(20, 20));
    plus_->setGeometry(15, 15, 20, 20);
    image_ = new ImageWidget(QString(), this, false);
    image_->setObjectName(QStringLiteral("img"));
    image_->setGeometry(1, 1, 48, 48);
    image_->hide();
    close_ = new QPushButton(QIcon(QStringLiteral(":/rc/svgs/close#ffffff.svg")), QString(), this);
    close_->setObjectName(QStringLiteral("close"));
    close_->setIconSize(QSize(18, 18));
    close_->setGeometry(30, 0, 20, 20);
    close_->hide();
    connect(this, &CustomWidget::mousePressed, this, &ImageSelector::onSelectImg);
    connect(plus_, &QPushButton::clicked, this, &ImageSelector::onSelectImg);
    connect(close_, &QPushButton::clicked, this, &ImageSelector::onClosed);
}

void ImageSelector::onSelectImg() {
    // Once a picture is chosen, clicks do nothing until it is closed.
    if (!path_.isEmpty()) {
        return;
    }
    const QString path = FileChooser::instance()->openFileName(
        nullptr, QStringLiteral("反馈图片"), QString(), QStringLiteral("图片(*.jpg;*.jpeg;*.png)"));
    // A cancelled chooser leaves the state as it was.
    if (path.isEmpty()) {
        return;
    }
    image_->setIcon(path, false);
    path_ = path;
    image_->show();
    close_->show();
    // The close button at (30,0) overlaps the picture at (1,1) 48x48, so it is kept on top.
    close_->raise();
    plus_->hide();
    Q_EMIT imageChanged(path_);
}

void ImageSelector::onClosed() {
    image_->hide();
    path_.clear();
    close_->hide();
    plus_->show();
    Q_EMIT imageChanged(QString());
}
