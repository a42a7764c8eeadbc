#pragma once

#include <QList>
#include <array>
#include <functional>
#include <memory>
#include <string>

#include "engine/history/frame_records.h"

class LayerStackSource;

// The animation frames of one canvas: an ordered list of frames, each saying
// which layers show and at what opacity, plus the selected frame, the cover
// frame and the frame rate. Kept as the GifAllFrameData record that drafts
// store and exports read. Owned by the canvas; GUI thread.
class FrameListModel {
public:
    // Operations the canvas installs; clearFrames calls kClearedOp.
    using AnimationOps = std::array<std::function<void()>, 16>;
    static constexpr int kClearedOp = 9;
    static constexpr int kDefaultFrameRate = 10;

    // `layers` (may be null) supplies the layers of `memberKey` that a
    // frame added without a source shows.
    FrameListModel(const LayerStackSource* layers, int memberKey);
    ~FrameListModel();
    FrameListModel(const FrameListModel&) = delete;
    FrameListModel& operator=(const FrameListModel&) = delete;

    GifAllFrameData* frameData() const { return frameData_.get(); }
    // Takes `data` (null is ignored); the previous record is returned to the
    // caller, who disposes of it.
    GifAllFrameData* setFrameData(GifAllFrameData* data);
    const google::protobuf::RepeatedPtrField<GifFrameData>& frames() const;

    int selFrameId() const;
    void setSelFrameId(int id);
    int frameRate() const;
    void setFrameRate(int rate);
    AnimationOps* callbacks() const { return animationOps_.get(); }
    // Takes ownership; the previous table is destroyed.
    void setCallbacks(AnimationOps* ops) { animationOps_.reset(ops); }
    bool isPreviewPlaying() const { return previewPlaying_; }
    void setPreviewPlaying(bool playing) { previewPlaying_ = playing; }

    // Inserts a frame after the last frame with id `srcFrameId` (-1: the
    // selected frame; none: first). `newId` -1 takes the largest id + 1. The
    // frame's map is `visLayers` when given, else the current layers (no
    // source) or a copy of the source frame's map.
    AddedFrame addFrame(int srcFrameId, int newId, const VisLayerMap* visLayers, bool bgVisible);
    // Copies each listed frame that exists, one after another behind the
    // source position.
    QList<AddedFrame> addFrames(const QList<int>& frameIds, int srcFrameId, bool bgVisible);
    // Removes the frame and selects its neighbour; null when no frame has
    // the id.
    std::unique_ptr<TakenFrame> takeFrame(int frameId);
    bool setFrameVisibility(int frameId, const VisLayerMap& visLayers);
    // The selected frame's background visibility; false when no frame is
    // selected.
    bool setSelectedFrameBgVisible(bool visible);
    void selectCoverFrame();
    bool hasSelectedFrame() const;
    void clearFrames();

    // The index of the first frame with `id`, -1 when none.
    int indexOf(int id) const;

    // The current layers' visibility and opacity as a frame keeps them.
    VisLayerMap currentLayersMap() const;

private:
    std::unique_ptr<GifAllFrameData> frameData_;
    const LayerStackSource* layers_;
    int memberKey_;
    std::unique_ptr<AnimationOps> animationOps_;
    bool previewPlaying_ = false;
};
