// The animation preview on the canvas, and frame thumbnails. The preview
// steps through a copy of the frames with single-shot timers; while it plays
// the compositor draws the shown frame's visibility instead of the layers'
// own, and the selection walks with it.

#include <QImage>
#include <QTimer>

#include "engine/canvas/members/canvas_member_table.h"
#include "engine/canvas/rules/export_rules.h"
#include "engine/canvas/view/canvas_view.h"
#include "engine/canvas/widget/core_function_widget.h"
#include "engine/canvas/widget/gl_context_guard.h"
#include "engine/history/frame_list_model.h"
#include "engine/protobuf/DrawModel.pb.h"
#include "engine/render/layer.h"
#include "foundation/screen_dpi.h"

void CoreFunctionWidget::setPreviewLoopCount(int n) {
    if (n > 0) {
        previewLoopCount_ = n;
    }
}

void CoreFunctionWidget::startAnimationPreview(std::function<void()> finished) {
    if (!frameList_ || !frameList_->frameData() || frameList_->isPreviewPlaying() ||
        frameList_->frames().empty()) {
        return;  // the new callback is dropped; a playing preview keeps its own
    }
    if (previewFrames_) {
        // Stopped, but its last timer has not fired yet: finish it now; that
        // timer then belongs to an older preview and does nothing.
        finishAnimationPreview();
    }
    ++previewGeneration_;
    previewFinished_ = std::move(finished);
    // The preview plays a copy: the frames shown stay valid whatever the
    // list does meanwhile.
    previewFrames_ = std::make_shared<GifAllFrameData>(*frameList_->frameData());
    frameList_->setPreviewPlaying(true);
    previewStartFrameId_ = frameList_->selFrameId();
    const int start = frameList_->indexOf(previewStartFrameId_);
    const int count = previewFrames_->datas_size();
    previewNextIndex_ = start < 0 ? 0 : start;
    previewIntervalMs_ = exportrules::previewInterval(frameList_->frameRate());
    // Started on the last frame, the pass that begins with it does not count.
    previewPasses_ = start == count - 1 ? -1 : 0;
    scheduleNextPreviewFrame();
}

void CoreFunctionWidget::scheduleNextPreviewFrame() {
    if (!previewFrames_ || previewFrames_->datas_size() == 0) {
        return;
    }
    const int count = previewFrames_->datas_size();
    int index = previewNextIndex_;
    if (index < count) {
        previewNextIndex_ = index + 1;
    } else {
        index = 0;
        previewNextIndex_ = 1;
    }
    const GifFrameData& frame = previewFrames_->datas(index);
    memberTable_->renderFrame = &frame;
    frameList_->setSelFrameId(frame.id());
    Q_EMIT notifyGifMakeViewDataSetChanged(false, false, false);
    composeRegion(nullptr, -1);
    requestRedraw();
    if (previewNextIndex_ >= count) {
        ++previewPasses_;
    }
    const quint64 generation = previewGeneration_;
    QTimer::singleShot(previewIntervalMs_,
                       previewIntervalMs_ >= 2000 ? Qt::CoarseTimer : Qt::PreciseTimer, this,
                       [this, generation] {
                           if (generation == previewGeneration_) {
                               previewNextFrame();
                           }
                       });
}

void CoreFunctionWidget::previewNextFrame() {
    if (!frameList_ || !previewFrames_) {
        return;
    }
    if (previewPasses_ >= previewLoopCount_) {
        frameList_->setPreviewPlaying(false);
        if (previewFinished_) {
            previewFinished_();
        }
    }
    if (frameList_->isPreviewPlaying()) {
        scheduleNextPreviewFrame();
        return;
    }
    finishAnimationPreview();
}

void CoreFunctionWidget::finishAnimationPreview() {
    const int shown = frameList_->selFrameId();
    memberTable_->renderFrame = nullptr;
    previewFinished_ = nullptr;
    previewFrames_.reset();
    if (shown != previewStartFrameId_) {
        // The layers take the settings of the frame the preview stopped on.
        setCurrentFrame(shown);
    }
    composeRegion(nullptr, -1);
    requestRedraw();
}

QImage* CoreFunctionWidget::frameImage(int index) {
    if (!frameList_ || !view_ || !compositor_) {
        return nullptr;
    }
    GlContextGuard guard(this);
    const QSize size = exportrules::thumbnailSize(canvasWidth_, canvasHeight_, int(ptToPx(50.0)));
    if (!frameImageLayer_ || frameImageLayer_->width() != size.width() ||
        frameImageLayer_->height() != size.height()) {
        delete frameImageLayer_;
        frameImageLayer_ = Layer::create(view_, vao_, vertexPool_);
        frameImageLayer_->setSize(size.width(), size.height());
    }
    const auto& frames = frameList_->frames();
    if (index < 0 || index >= frames.size()) {
        return nullptr;
    }
    CanvasMemberTable* table = memberTable_.get();
    const GifFrameData* shown = table->renderFrame;
    table->renderFrame = &frames.Get(index);
    table->offscreenFrame = true;
    composeFrame(size.width(), size.height(), frameImageLayer_);
    table->offscreenFrame = false;
    table->renderFrame = shown;
    view_->setTargetSize(float(widgetWidth_), float(widgetHeight_), false);
    return frameImageLayer_->toImage(size.width(), size.height(), false);
}
