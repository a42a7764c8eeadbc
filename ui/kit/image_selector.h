#pragma once

#include "ui/kit/custom_widget.h"

class ImageWidget;
class QPushButton;

// A 50-pixel square that lets the user pick one picture file, shows it, and
// removes it again with its close button.
class ImageSelector : public CustomWidget {
    Q_OBJECT
public:
    explicit ImageSelector(QWidget* parent = nullptr);

    QString imagePath() const { return path_; }
    ImageWidget* image() const { return image_; }
    QPushButton* plusButton() const { return plus_; }
    QPushButton* closeButton() const { return close_; }

public Q_SLOTS:
    void onSelectImg();
    void onClosed();

Q_SIGNALS:
    void imageChanged(const QString& path);

private:
    QPushButton* plus_ = nullptr;
    ImageWidget* image_ = nullptr;
    QPushButton* close_ = nullptr;
    QString path_;
};
