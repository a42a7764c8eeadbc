#include "engine/api/image_provider.h"

#include <QMutexLocker>

ImageProvider::ImageProvider(int frames, bool publish, bool drawWaterMark, bool isGif,
                             QObject* parent)
    : QObject(parent),
      frameCount_(qMax(0, frames) + (isGif || frames <= 0 ? 0 : 1)),
      publish_(publish),
      drawWaterMark_(drawWaterMark),
      isGif_(isGif) {}

ImageProvider::~ImageProvider() = default;

bool ImageProvider::hasNext() {
    QMutexLocker lock(&mutex_);
    return !cancelled_ && index_ < frameCount_;
}

unsigned char* ImageProvider::nextImage() {
    QMutexLocker lock(&mutex_);
    if (cancelled_) {
        return nullptr;
    }
    delivered_ = nullptr;
    waiting_ = true;
    // Emitted with the mutex held: the answering slot needs it, so it can
    // only store the frame once this thread waits, and no wake-up is lost.
    Q_EMIT getNextImage(index_, publish_, drawWaterMark_, isGif_);
    while (!delivered_ && !cancelled_) {
        ready_.wait(&mutex_);
    }
    waiting_ = false;
    if (cancelled_) {
        return nullptr;
    }
    ++index_;
    return delivered_;
}

int ImageProvider::currentIndex() {
    QMutexLocker lock(&mutex_);
    return index_;
}

void ImageProvider::finish(bool success) {
    Q_EMIT finishAll(success);
}

void ImageProvider::cancel() {
    QMutexLocker lock(&mutex_);
    cancelled_ = true;
    ready_.wakeAll();
}

bool ImageProvider::isCancelled() const {
    QMutexLocker lock(&mutex_);
    return cancelled_;
}

void ImageProvider::notifyProcessNextImage(uchar* img) {
    QMutexLocker lock(&mutex_);
    if (!waiting_) {
        return;  // an answer nobody waits for (a cancelled export)
    }
    if (img) {
        delivered_ = img;
    } else {
        cancelled_ = true;  // the frame could not be rendered: the export fails
    }
    ready_.wakeAll();
}
