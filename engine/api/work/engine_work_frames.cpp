// Animation frames, the onion skin and symmetry.

#include "engine/api/work/engine_work.h"
#include "engine/canvas/widget/core_function_widget.h"
#include "engine/history/frame_list_model.h"
#include "engine/protobuf/DrawModel.pb.h"

int EngineWork::coverPos() const {
    FrameListModel* frames = frameList();
    // 0 when there is no frame list or it has no frame data yet.
    return frames && frames->frameData() ? frames->frameData()->coverpos() : 0;
}

void EngineWork::setOnionSkin(bool on) {
    if (canvas_) {
        canvas_->setOnionSkinEnabled(on);
    }
}

void EngineWork::setOnionSkinOpacity(float opacity) {
    if (canvas_) {
        canvas_->setOnionSkinOpacity(opacity);
    }
}

QImage* EngineWork::frameImage(int index) {
    return canvas_ ? canvas_->frameImage(index) : nullptr;
}

void EngineWork::setAnimationPlayCount(int count) {
    if (canvas_) {
        canvas_->setPreviewLoopCount(count);
    }
}

void EngineWork::copyFrames(const QList<int>& frames) {
    if (canvas_) {
        canvas_->copyFrames(frames);
    }
}

void EngineWork::pasteFrames(int sourceFrame) {
    if (canvas_) {
        // The frames are pasted for the local member, with the flag set to whether the background
        // is currently shown.
        canvas_->pasteFrames(memberKey(), sourceFrame, nullptr, !canvas_->isBackgroundHidden(),
                             true);
    }
}

int EngineWork::mirrorType() const {
    return canvas_ ? canvas_->mirrorType() : 0;
}

int EngineWork::mirrorCount() const {
    return canvas_ ? canvas_->mirrorSectionCount() : 0;
}

bool EngineWork::isMirrorLocked() const {
    return canvas_ && canvas_->isMirrorGuideLocked();
}

void EngineWork::setMirrorAxis(int kind, bool on) {
    if (canvas_) {
        canvas_->setMirrorAxis(kind, on);
    }
}

void EngineWork::setMirrorCount(int count) {
    if (canvas_) {
        canvas_->setMirrorSectionCount(count);
    }
}

void EngineWork::setMirrorEditing(bool on) {
    if (canvas_) {
        canvas_->setMirrorGuideVisible(on);
    }
}

void EngineWork::toggleMirrorLock() {
    if (canvas_) {
        canvas_->toggleMirrorGuideLock();
    }
}

void EngineWork::selectFrame(int id) {
    if (canvas_) {
        canvas_->setCurrentFrame(id);
    }
}

void EngineWork::deleteFrames(const QList<int>& ids) {
    // An empty id list never reaches the canvas.
    if (canvas_ && !ids.isEmpty()) {
        canvas_->deleteFrames(memberKey(), -1, ids, true);
    }
}

void EngineWork::moveFrame(int from, int to) {
    if (canvas_) {
        // Frames are reordered within the local member.
        canvas_->reorderFrame(memberKey(), from, to, false, true);
    }
}

void EngineWork::playAnimation(std::function<void()> finished) {
    if (canvas_) {
        canvas_->startAnimationPreview(std::move(finished));
    }
}

void EngineWork::stopAnimation() {
    // Playback is stopped through the frame list model's flag rather than through the canvas. Per
    // the header, `finished` does not run after a stop.
    if (FrameListModel* frames = frameList()) {
        frames->setPreviewPlaying(false);
    }
}

bool EngineWork::isAnimationPlaying() const {
    FrameListModel* frames = frameList();
    // False when there is no frame list.
    return frames && frames->isPreviewPlaying();
}
