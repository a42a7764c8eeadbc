// Exports of the canvas: the PSD document, the GIF and video exports with
// the frames they pull, and the publish files. The encoders run on their own
// threads and pull every frame through a provider; the frames are rendered
// here, on the GUI thread, into one reused pair of layers and one buffer.

#include <QDebug>
#include <QImage>
#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/canvas/members/canvas_member_table.h"
#include "engine/canvas/notices/toast.h"
#include "engine/canvas/rules/export_rules.h"
#include "engine/canvas/view/canvas_view.h"
#include "engine/canvas/widget/core_function_widget.h"
#include "engine/canvas/widget/export_backend.h"
#include "engine/canvas/widget/gl_context_guard.h"
#include "engine/history/draft_data.h"
#include "engine/history/frame_list_model.h"
#include "engine/protobuf/DrawModel.pb.h"
#include "engine/render/layer.h"
#include "foundation/file_utils.h"

namespace {

// One backend shared by every widget, set through `setExportBackend`. While it is null, every
// export below refuses to start.
CanvasExportBackend* g_exportBackend = nullptr;

// These are the success and failure toasts of the GIF and video exports.
const char kGifDone[] = "GIF生成成功";
const char kGifFailed[] = "GIF生成失败";
const char kVideoDone[] = "视频生成成功";
const char kVideoFailed[] = "视频生成失败";

// This is the limit passed to `renderCanvasImageLimited` for the still cover image.
constexpr qint64 kCoverBudget = 25000000;

}  // namespace

void CoreFunctionWidget::setExportBackend(CanvasExportBackend* backend) {
    // Only the pointer is stored; nothing here ever deletes the backend.
    g_exportBackend = backend;
}

CanvasExportBackend* CoreFunctionWidget::exportBackend() {
    return g_exportBackend;
}

bool CoreFunctionWidget::exportPsd(const QString& path, QString* error) {
    // This reports a failure: it logs the message, copies it into `error` when one is given, and
    // returns false, so every early exit reads the same.
    auto fail = [&](const QString& message) {
        qWarning().noquote() << "psd export:" << message;
        if (error) {
            *error = message;
        }
        return false;
    };
    if (!g_exportBackend) {
        return fail(QStringLiteral("导出组件不可用"));
    }
    // The composite covers the whole canvas at full size, as the layers do.
    std::unique_ptr<QImage> image = renderCanvasImage(1.0f, true, nullptr);
    if (!image || image->isNull()) {
        return fail(QStringLiteral("无法生成合成图像"));
    }
    GlContextGuard guard(this);
    return g_exportBackend->writePsd(path, draftData_.get(), compositor_.get(), image.get(),
                                     scratchSurface_, error);
}

QSize CoreFunctionWidget::exportFrameSize(bool gif) const {
    return exportrules::exportFrameSize(canvasWidth_, canvasHeight_, gif);
}

// The export is refused with the failure toast if another export is running, there is no backend,
// there are no frames, or the frame size is empty. Once started, the backend pulls each frame
// through `onExportFrameRequested`; a null job also shows the failure toast.
void CoreFunctionWidget::exportGifTask(const QString& path) {
    const QSize size = exportFrameSize(true);
    const int frames = frameList_ ? frameList_->frames().size() : 0;
    if (exportRunning() || !g_exportBackend || frames == 0 || size.isEmpty()) {
        qWarning() << "gif export refused: running" << exportRunning() << "frames" << frames
                   << "size" << size;
        showToast(QString::fromUtf8(kGifFailed), this);
        return;
    }
    gifJob_ = g_exportBackend->startGif(this, path, size, isBackgroundHidden(),
                                        frameList_->frameRate(), frames);
    if (!gifJob_) {
        showToast(QString::fromUtf8(kGifFailed), this);
    }
}

void CoreFunctionWidget::onGifExportFinished(bool success) {
    // `cancelExports` has already dropped the job, so the late answer shows no toast and releases
    // nothing.
    if (!gifJob_) {
        return;  // a cancelled export's late answer
    }
    // The shared frame layers and buffer are freed before the job is dropped; the next export
    // recreates them at its own size.
    releaseExportFrames();
    gifJob_.reset();
    showToast(QString::fromUtf8(success ? kGifDone : kGifFailed), this);
}

void CoreFunctionWidget::exportVideo(PublishParams* params, const QString& path, bool publish) {
    const QSize size = exportFrameSize(false);
    const int frames = frameList_ ? frameList_->frames().size() : 0;
    if (exportRunning() || !g_exportBackend || frames == 0 || size.isEmpty()) {
        qWarning() << "video export refused: running" << exportRunning() << "frames" << frames
                   << "size" << size;
        showToast(QString::fromUtf8(kVideoFailed), this);
        return;
    }
    // These are kept for `onVideoExportFinished`, which runs after the job ends and needs the
    // publish flag, the path and the size used at the start.
    videoParams_ = params;
    videoPath_ = path;
    videoPublish_ = publish;
    videoSize_ = size;
    videoJob_ =
        g_exportBackend->startVideo(this, path, size, frameList_->frameRate(), frames, publish);
    if (!videoJob_) {
        showToast(QString::fromUtf8(kVideoFailed), this);
    }
}

void CoreFunctionWidget::onVideoExportFinished(bool success) {
    if (!videoJob_) {
        return;
    }
    // The publish package is prepared only for a successful publishing export that still has its
    // parameters. It uses the job's frame count and the size recorded when the export started.
    if (success && videoPublish_ && videoParams_) {
        if (preparePublishPackage(*videoParams_, videoPath_, videoJob_->frameCount(),
                                  videoSize_.width(), videoSize_.height())) {
            Q_EMIT notifyPublishWork(videoParams_);
        }
    }
    releaseExportFrames();
    videoJob_.reset();
    // The parameters are cleared so that a later export cannot reuse them.
    videoParams_ = nullptr;
    showToast(QString::fromUtf8(success ? kVideoDone : kVideoFailed), this);
}

// This drops both jobs so that their late finish answers return early. The frame layers and buffer
// stay until the next `releaseExportFrames`.
void CoreFunctionWidget::cancelExports() {
    gifJob_.reset();
    videoJob_.reset();
    videoParams_ = nullptr;
}

void CoreFunctionWidget::releaseExportFrames() {
    // When nothing is allocated, the function returns without taking the guard.
    if (!exportFrames_[0] && !exportFrames_[1] && !exportBuffer_) {
        return;
    }
    GlContextGuard guard(this);
    for (Layer*& layer : exportFrames_) {
        delete layer;
        layer = nullptr;
    }
    exportBuffer_.reset();
}

void CoreFunctionWidget::onExportFrameRequested(int index, bool publish, bool /*drawWaterMark*/,
                                                bool isGif) {
    // A request that arrives after the export ended or was cancelled gets no answer.
    if (!exportRunning()) {
        return;
    }
    // The emitted pointer is `exportBuffer_` or null. The same buffer is handed out for each
    // frame, and the next render overwrites it.
    Q_EMIT notifyImageReady(renderFrameImage(index, publish, isGif));
}

uchar* CoreFunctionWidget::renderFrameImage(int index, bool publish, bool isGif) {
    if (!frameList_ || !view_ || !compositor_ || frameList_->frames().empty()) {
        return nullptr;
    }
    GlContextGuard guard(this);
    // The layers are made on the first frame at that frame's export size. Later frames reuse them,
    // so the size stays fixed until they are released.
    if (!exportFrames_[0]) {
        const QSize size = exportFrameSize(isGif);
        if (size.isEmpty()) {
            return nullptr;
        }
        for (Layer*& layer : exportFrames_) {
            layer = Layer::create(view_, vao_, vertexPool_);
            layer->setSize(size.width(), size.height());
        }
    }
    Layer* target = exportFrames_[0];
    const int width = target->width();
    const int height = target->height();
    const auto& frames = frameList_->frames();
    const int last = frames.size() - 1;
    CanvasMemberTable* table = memberTable_.get();
    const GifFrameData* shown = table->renderFrame;
    // The index is clamped: with 10 frames, 12 gives frame 9 and -1 gives frame 0. The shown frame
    // and the off-screen flag are restored after the compose, so the canvas keeps showing its own
    // frame.
    table->renderFrame = &frames.Get(std::clamp(index, 0, last));
    table->offscreenFrame = true;
    composeFrame(width, height, target);
    table->offscreenFrame = false;
    table->renderFrame = shown;
    // The compose changed the view's target size, so it is set back to the widget's size.
    view_->setTargetSize(float(widgetWidth_), float(widgetHeight_), false);

    const size_t bytes = size_t(width) * size_t(height) * 4;
    if (!exportBuffer_) {
        // The buffer is allocated once per export, sized by the first frame; 640 × 480 gives
        // 1,228,800 bytes. Later frames have the same size because the layers do.
        exportBuffer_.reset(new uchar[bytes]);
    }
    if (!target->readPixelsIntoBuffer(exportBuffer_.get())) {
        return nullptr;
    }
    // GL rows come bottom first; the encoders take the top row first.
    const size_t stride = size_t(width) * 4;
    std::vector<uchar> row(stride);
    // Rows are swapped pairwise until the two indices meet. With a height of 5, rows (0,4) and
    // (1,3) are swapped and row 2 stays in place.
    for (int top = 0, bottom = height - 1; top < bottom; ++top, --bottom) {
        uchar* a = exportBuffer_.get() + size_t(top) * stride;
        uchar* b = exportBuffer_.get() + size_t(bottom) * stride;
        std::memcpy(row.data(), a, stride);
        std::memcpy(a, b, stride);
        std::memcpy(b, row.data(), stride);
    }
    int coverPos = frameList_->frameData() ? frameList_->frameData()->coverpos() : 0;
    // An out-of-range cover position falls back to the first frame; for example, 15 with 10 frames
    // becomes 0.
    if (coverPos < 0 || coverPos > last) {
        coverPos = 0;
    }
    // The cover is saved from the already flipped buffer. A failed save is only logged, and the
    // frame is still returned.
    if (publish && index == coverPos) {
        const QString cover = publishCoverPath();
        ensureFile(cover, true);
        const QImage image(exportBuffer_.get(), width, height, width * 4, QImage::Format_RGBA8888);
        if (!image.save(cover, "JPG")) {
            qWarning() << "publish cover not written:" << cover;
        }
    }
    return exportBuffer_.get();
}

void CoreFunctionWidget::exportCoverImage(const QString& targetPath, const QString& saveKey,
                                          int type) {
    // Type 2 publishes a video through `exportVideo`, type 1 publishes the still cover image, and
    // any other type does nothing.
    if (type == 2) {
        publishParams_.sourcePath = publishVideoPath();
        exportVideo(&publishParams_, publishParams_.sourcePath, true);
        return;
    }
    if (type != 1) {
        return;
    }
    std::unique_ptr<QImage> image = renderCanvasImageLimited(kCoverBudget, false, true);
    if (!image || image->isNull()) {
        return;
    }
    const int width = image->width();
    const int height = image->height();
    if (!image->save(publishCoverPath())) {
        qWarning() << "publish cover not written:" << publishCoverPath();
        return;
    }
    // The image is released before the draft save, so it is not held during that work.
    image.reset();
    // `targetPath` is the work's document (empty: the work has none, and the
    // save stays in the draft folder; never a document beside the program).
    if (hasUnsavedChanges() && !saveDraft(targetPath, saveKey)) {
        return;
    }
    // A still cover has no source file and no frames; only its size is passed.
    if (preparePublishPackage(publishParams_, QString(), 0, width, height)) {
        Q_EMIT notifyPublishWork(&publishParams_);
    }
}
