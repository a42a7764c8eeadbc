/*
 * Plays a video on a pool thread. run() gives the decoder the static onFrame callback, with this
 * task as the user pointer, and then releases done_. Each callback checks widget_ under mutex_,
 * which stop() clears under the same lock, then queues a frame or returns 0.
 */
#include "engine/api/play_video.h"

#include <QImage>
#include <QMetaObject>
#include <QMutexLocker>
#include <QThread>
#include <QThreadPool>

#include "engine/api/ffmpeg_helper.h"

PlayVideo::PlayVideo(const QString& path, int frameRate, QObject* widget)
    : path_(path),
      frameRate_(qMax(1, frameRate)),
      widget_(widget),
      helper_(std::make_unique<FFMpegHelper>()) {
    // The owner deletes the task, not the pool, because the destructor itself waits for the pool
    // to finish with it.
    setAutoDelete(false);
}

PlayVideo::~PlayVideo() {
    stop();
    wait();
}

void PlayVideo::start() {
    if (started_) {
        return;
    }
    started_ = true;
    QThreadPool::globalInstance()->start(this);
}

void PlayVideo::stop() {
    QMutexLocker lock(&mutex_);
    widget_.clear();
}

void PlayVideo::wait() {
    if (!started_ || finished_) {
        return;
    }
    // tryTake removes a task that the pool has not begun. Its run() never releases done_, so
    // acquiring here would block forever.
    if (QThreadPool::globalInstance()->tryTake(this)) {
        finished_ = true;
        return;
    }
    done_.acquire();
    finished_ = true;
}

void PlayVideo::run() {
    helper_->playVideo(path_, &PlayVideo::onFrame, this);
    done_.release();
}

int PlayVideo::onFrame(const unsigned char* data, int width, int height, int format, void* user) {
    auto* self = static_cast<PlayVideo*>(user);
    {
        QMutexLocker lock(&self->mutex_);
        if (!self->widget_) {
            return 0;
        }
        // This QImage constructor only wraps data and does not copy it. copy() makes the queued
        // image own its pixels after the callback returns.
        const QImage frame = QImage(data, width, height, width * 4, QImage::Format(format)).copy();
        QMetaObject::invokeMethod(self->widget_.data(), "setImage", Qt::QueuedConnection,
                                  Q_ARG(QImage, frame));
    }
    // The division is integer: a frameRate of 30 sleeps 33 ms.
    QThread::msleep(ulong(1000 / self->frameRate_));
    return 1;
}
