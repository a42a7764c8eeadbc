/*
 * Implements the canvas export backend: a PSD is written in one call, while a GIF or a video
 * becomes a job object that keeps its encoder alive for the export. The VideoJob owns its
 * ImageProvider, and the GifJob hands its provider to its GifHelper. The provider drives the
 * frames: it asks the canvas for each frame, the canvas answers when the image is ready, and the
 * provider's finishAll reaches the canvas's finish slot for that format. Destroying a job first
 * cuts every connection from the provider and then cancels the encoder and waits for it.
 */
#include "engine/api/canvas_exports.h"

#include <QObject>

#include "engine/api/ffmpeg_helper.h"
#include "engine/api/gif_helper.h"
#include "engine/api/image_provider.h"
#include "engine/api/psd_writer.h"
#include "engine/canvas/widget/core_function_widget.h"

namespace {

// Every connection between the provider and the canvas is queued: the
// provider's signals come from the encoder's thread, and the canvas never
// blocks on the encoder.
void wire(ImageProvider* provider, CoreFunctionWidget* canvas,
          void (CoreFunctionWidget::*done)(bool)) {
    // The canvas reports that a frame is ready, and the provider then moves on to the next one.
    QObject::connect(canvas, &CoreFunctionWidget::notifyImageReady, provider,
                     &ImageProvider::notifyProcessNextImage, Qt::QueuedConnection);
    QObject::connect(provider, &ImageProvider::getNextImage, canvas,
                     &CoreFunctionWidget::onExportFrameRequested, Qt::QueuedConnection);
    // `done` is the format's own finish slot, so GIF and video share one wiring but end in
    // different slots.
    QObject::connect(provider, &ImageProvider::finishAll, canvas, done, Qt::QueuedConnection);
}

class GifJob : public CanvasExportJob {
public:
    GifJob(ImageProvider* provider, int frameRate) : helper_(provider, frameRate) {}
    ~GifJob() override {
        // Nothing more reaches the canvas, then the task ends and is joined.
        QObject::disconnect(helper_.provider(), nullptr, nullptr, nullptr);
        helper_.cancelAndWait();
    }
    int frameCount() const override { return helper_.provider()->frameCount(); }
    GifHelper& helper() { return helper_; }

private:
    GifHelper helper_;
};

// Unlike GifJob, this job owns the provider; the encoder helper is built with the job and only
// started later by startVideo.
class VideoJob : public CanvasExportJob {
public:
    explicit VideoJob(ImageProvider* provider) : provider_(provider) {}
    ~VideoJob() override {
        // Disconnecting before cancel means nothing the provider emits while stopping reaches the
        // canvas.
        QObject::disconnect(provider_.get(), nullptr, nullptr, nullptr);
        provider_->cancel();
        helper_.reset();  // waits for the encoder thread
    }
    int frameCount() const override { return provider_->frameCount(); }
    ImageProvider* provider() const { return provider_.get(); }
    FFMpegHelper* helper() const { return helper_.get(); }

private:
    std::unique_ptr<ImageProvider> provider_;
    // Made with the job, so helper() is never null until the destructor resets it.
    std::unique_ptr<FFMpegHelper> helper_ = std::make_unique<FFMpegHelper>();
};

}  // namespace

bool CanvasExports::writePsd(const QString& path, DraftData* draft, LayerCompositor* compositor,
                             const QImage* merged, PaintSurface* scratch, QString* error) {
    // The leading :: selects the free PSD writer function; an unqualified call would find this
    // member of the same name and recurse.
    return ::writePsd(path, draft, compositor, merged, scratch, error);
}

std::unique_ptr<CanvasExportJob> CanvasExports::startGif(CoreFunctionWidget* canvas,
                                                         const QString& path, QSize size,
                                                         bool transparent, int frameRate,
                                                         int frames) {
    auto* provider = new ImageProvider(frames, false, false, true);
    auto job = std::make_unique<GifJob>(provider, frameRate);
    // Wired before the encoder starts, so its first frame request finds the canvas connected
    // instead of being emitted to nobody.
    wire(provider, canvas, &CoreFunctionWidget::onGifExportFinished);
    job->helper().genGif(path, size, transparent);
    return job;
}

std::unique_ptr<CanvasExportJob> CanvasExports::startVideo(CoreFunctionWidget* canvas,
                                                           const QString& path, QSize size,
                                                           int frameRate, int frames,
                                                           bool publish) {
    auto* provider = new ImageProvider(frames, publish, false, false);
    auto job = std::make_unique<VideoJob>(provider);
    wire(provider, canvas, &CoreFunctionWidget::onVideoExportFinished);
    // The helper gets the provider as its frame source, but the job keeps ownership of it.
    job->helper()->startEncode(path, size.width(), size.height(), frameRate, provider);
    return job;
}

void installCanvasExports() {
    // A function-local static is made on the first call and lives until exit, so the pointer the
    // canvas keeps stays valid; a repeated call installs the same object again.
    static CanvasExports exports;
    CoreFunctionWidget::setExportBackend(&exports);
}
