/*
 * Each export runs as a GifTask on Qt's global thread pool: it pulls frames from the provider one
 * by one and feeds them to a GifWriter, then reports through the provider's finish() and releases
 * the helper's semaphore. GifHelper keeps the task object and the semaphore that tells when run()
 * has ended. cancelAndWait either takes a task the pool has not started yet or cancels the
 * provider so run() stops at the next frame, then waits on the semaphore.
 */
#include "engine/api/gif_helper.h"

#include <QDebug>
#include <QRunnable>
#include <QSemaphore>
#include <QThreadPool>

#include "engine/api/gif_encoder.h"
#include "engine/api/image_provider.h"

namespace {

class GifTask : public QRunnable {
public:
    GifTask(ImageProvider* provider, const QString& path, QSize size, bool transparent,
            int frameRate, QSemaphore* done)
        : provider_(provider),
          path_(path),
          size_(size),
          transparent_(transparent),
          frameRate_(frameRate),
          done_(done) {
        // The helper's task_ owns this runnable and deletes it in cancelAndWait; if the pool also
        // deleted it after run(), it would be freed twice.
        setAutoDelete(false);
    }

    void run() override {
        const int delay = GifWriter::delayFor(frameRate_);
        GifWriter writer(transparent_ ? GifWriter::Mode::Transparent : GifWriter::Mode::Opaque);
        const bool opened = writer.begin(path_, size_.width(), size_.height(), delay);
        bool ok = opened;
        // The frames are pulled to the end even when the file could not be
        // opened, so the canvas's round of renders completes as usual.
        while (provider_->hasNext()) {
            const uchar* frame = provider_->nextImage();
            if (!frame) {
                ok = false;  // cancelled, or a frame could not be rendered
                break;
            }
            // After the first failed write, ok stays false, so no more frames are encoded, but the
            // loop still drains the provider.
            if (ok && !writer.writeFrame(frame, size_.width(), size_.height(), delay)) {
                ok = false;
            }
        }
        if (ok) {
            ok = writer.end();
        } else {
            writer.abandon();
            if (opened) {
                qWarning().noquote() << "gif: export failed:" << writer.errorString();
            }
        }
        provider_->finish(ok);
        // This is the last thing run() does. cancelAndWait's acquire() returns only after it, so
        // the task is not reset while finish() is still running.
        done_->release();
    }

private:
    ImageProvider* provider_;
    QString path_;
    QSize size_;
    bool transparent_;
    int frameRate_;
    QSemaphore* done_;
};

}  // namespace

GifHelper::GifHelper(ImageProvider* provider, int frameRate)
    : provider_(provider), frameRate_(qMax(1, frameRate)), done_(new QSemaphore(0)) {}

GifHelper::~GifHelper() {
    cancelAndWait();
}

void GifHelper::genGif(const QString& path, QSize size, bool transparent) {
    // A call is ignored while task_ is set. A finished task still counts until cancelAndWait
    // clears it, so each helper runs one export at a time.
    if (task_ || !provider_) {
        return;
    }
    task_ = std::make_unique<GifTask>(provider_.get(), path, size, transparent, frameRate_,
                                      done_.get());
    QThreadPool::globalInstance()->start(task_.get());
}

void GifHelper::cancelAndWait() {
    if (!task_) {
        return;
    }
    // tryTake succeeds only for a task still waiting in the queue. Such a task will never call
    // release(), so waiting on the semaphore would block forever.
    if (QThreadPool::globalInstance()->tryTake(task_.get())) {
        task_.reset();  // never started
        return;
    }
    // cancel() makes nextImage() answer null, so run() leaves its loop and releases. If run() has
    // already finished, its release is waiting and acquire returns at once.
    provider_->cancel();
    done_->acquire();
    task_.reset();
}
