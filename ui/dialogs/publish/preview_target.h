#pragma once

#include <QImage>
#include <QObject>
#include <QPointer>

#include "ui/kit/image_widget.h"

// What the video preview task draws into: it calls setImage by name, queued
// onto the GUI thread, and the cover shows the frame.
class PreviewTarget : public QObject {
    Q_OBJECT
public:
    PreviewTarget(ImageWidget* cover, QObject* parent) : QObject(parent), cover_(cover) {}

    Q_INVOKABLE void setImage(const QImage& image) {
        if (cover_)
            cover_->setImage(image);
    }

private:
    QPointer<ImageWidget> cover_;
};
