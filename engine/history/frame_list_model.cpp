/*
 * Holds one canvas's animation frames in a GifAllFrameData record and edits that record in place.
 * Frames are found by id through indexOf, which scans in list order, and the add, take and setter
 * methods all locate frames this way. The selected-frame id lives in the record itself, so
 * takeFrame and clearFrames move it whenever frames go. A new frame's layer map comes from the
 * caller, from its source frame, or from currentLayersMap, which reads the live layers of
 * memberKey_ through layers_.
 */
#include "engine/history/frame_list_model.h"

#include <algorithm>
#include <cmath>

#include "engine/history/layer_stack_source.h"
#include "engine/protobuf/DrawModel.pb.h"

namespace {

// Whether an opacity counts as full: the relative comparison of floats.
bool isFullOpacity(float opacity) {
    // Tolerance of about one part in 100000: 0.999995 counts as full (0.5 <= 0.999995), 0.9 does
    // not (10000 > 0.9).
    return std::fabs(opacity - 1.0f) * 100000.0f <= std::min(std::fabs(opacity), 1.0f);
}

}  // namespace

FrameListModel::FrameListModel(const LayerStackSource* layers, int memberKey)
    : frameData_(std::make_unique<GifAllFrameData>()), layers_(layers), memberKey_(memberKey) {
    // The rate is set on the empty record at once, so frameRate reads 10 before any data is given.
    frameData_->set_framerate(kDefaultFrameRate);
}

FrameListModel::~FrameListModel() = default;

GifAllFrameData* FrameListModel::setFrameData(GifAllFrameData* data) {
    // Null and the current record both give null back, so the caller never receives the record
    // still in use to dispose of.
    if (!data || data == frameData_.get()) {
        return nullptr;
    }
    GifAllFrameData* previous = frameData_.release();
    frameData_.reset(data);
    return previous;
}

const google::protobuf::RepeatedPtrField<GifFrameData>& FrameListModel::frames() const {
    return frameData_->datas();
}

int FrameListModel::selFrameId() const {
    return frameData_->selframeid();
}

void FrameListModel::setSelFrameId(int id) {
    frameData_->set_selframeid(id);
}

int FrameListModel::frameRate() const {
    return frameData_->framerate();
}

void FrameListModel::setFrameRate(int rate) {
    frameData_->set_framerate(rate);
}

int FrameListModel::indexOf(int id) const {
    const auto& datas = frameData_->datas();
    for (int i = 0; i < datas.size(); ++i) {
        if (datas.Get(i).id() == id) {
            return i;
        }
    }
    return -1;
}

VisLayerMap FrameListModel::currentLayersMap() const {
    VisLayerMap map;
    // Without a layer source every frame added this way gets an empty map.
    if (!layers_) {
        return map;
    }
    for (const LayerInfo* layer : layers_->layerInfos(memberKey_)) {
        // A hidden layer at full opacity needs no entry: that is how a frame
        // shows a layer it does not name.
        if (!layer->visible() && isFullOpacity(layer->opacity())) {
            continue;
        }
        VisLayerInfo& info = map[layer->id()];
        info.set_opacity(layer->opacity());
        info.set_visible(layer->visible());
    }
    return map;
}

AddedFrame FrameListModel::addFrame(int srcFrameId, int newId, const VisLayerMap* visLayers,
                                    bool bgVisible) {
    auto* datas = frameData_->mutable_datas();
    const int src = srcFrameId == -1 ? selFrameId() : srcFrameId;
    int srcIndex = -1;
    // No break: when ids repeat, the last match becomes the source.
    for (int i = 0; i < datas->size(); ++i) {
        if (datas->Get(i).id() == src) {
            srcIndex = i;
        }
    }
    // With no match srcIndex stays -1, so the new frame goes first.
    const int insertAt = srcIndex + 1;
    int id = newId;
    if (id == -1) {
        int largest = 0;
        for (const GifFrameData& frame : *datas) {
            largest = std::max(largest, frame.id());
        }
        // Ids 1, 4 and 2 give 5; an empty list gives 1.
        id = largest + 1;
    }
    auto* frame = datas->Add();
    frame->set_id(id);
    frame->set_bgvisible(bgVisible);
    // A src of 0 or less (for example the selection 0 left by clearFrames) takes the live layers;
    // a positive src that matched no frame leaves the map empty.
    if (visLayers) {
        *frame->mutable_allvislayersinfo() = *visLayers;
    } else if (src <= 0) {
        *frame->mutable_allvislayersinfo() = currentLayersMap();
    } else if (srcIndex >= 0) {
        *frame->mutable_allvislayersinfo() = datas->Get(srcIndex).allvislayersinfo();
    }
    // The frame is added at the end and swapped back to its place: with four frames and insertAt 1
    // it moves from index 4 to 3, 2 and then 1.
    for (int i = datas->size() - 1; i > insertAt; --i) {
        datas->SwapElements(i, i - 1);
    }
    return AddedFrame{id, src, datas->Mutable(insertAt)};
}

QList<AddedFrame> FrameListModel::addFrames(const QList<int>& frameIds, int srcFrameId,
                                            bool bgVisible) {
    // Every map is taken before the first copy is made: a copy may take the
    // id of a listed frame that was deleted since, and must not be copied
    // again in its place.
    QList<VisLayerMap> maps;
    for (int id : frameIds) {
        const int index = indexOf(id);
        if (index >= 0) {
            maps.append(frameData_->datas(index).allvislayersinfo());
        }
    }
    QList<AddedFrame> added;
    // Each copy becomes the source of the next, so the copies keep the listed order right behind
    // the source; ids that match no frame are skipped.
    int src = srcFrameId;
    for (const VisLayerMap& map : maps) {
        const AddedFrame frame = addFrame(src, -1, &map, bgVisible);
        added.append(frame);
        src = frame.id;
    }
    return added;
}

std::unique_ptr<TakenFrame> FrameListModel::takeFrame(int frameId) {
    const int index = indexOf(frameId);
    if (index < 0) {
        return nullptr;
    }
    auto* datas = frameData_->mutable_datas();
    auto taken = std::make_unique<TakenFrame>();
    // The copy is made before the delete, since the removed element is gone afterwards.
    taken->frame = std::make_unique<GifFrameData>(datas->Get(index));
    datas->DeleteSubrange(index, 1);
    // Frames [3, 5, 8]: taking 5 selects 3 with prevFrameId 3; taking 3 selects 5 with prevFrameId
    // 0; taking the only frame selects 0.
    if (index > 0) {
        taken->neighbour = datas->Mutable(index - 1);
        taken->prevFrameId = taken->neighbour->id();
        setSelFrameId(taken->prevFrameId);
    } else if (!datas->empty()) {
        taken->neighbour = datas->Mutable(0);
        setSelFrameId(taken->neighbour->id());
    } else {
        setSelFrameId(0);
    }
    return taken;
}

bool FrameListModel::setFrameVisibility(int frameId, const VisLayerMap& visLayers) {
    const int index = indexOf(frameId);
    if (index < 0) {
        return false;
    }
    *frameData_->mutable_datas(index)->mutable_allvislayersinfo() = visLayers;
    return true;
}

bool FrameListModel::setSelectedFrameBgVisible(bool visible) {
    const int index = indexOf(selFrameId());
    if (index < 0) {
        return false;
    }
    frameData_->mutable_datas(index)->set_bgvisible(visible);
    return true;
}

void FrameListModel::selectCoverFrame() {
    // coverpos is a position, not an id; with no selected frame the -1 from indexOf becomes 0, the
    // first frame.
    frameData_->set_coverpos(std::max(0, indexOf(selFrameId())));
}

bool FrameListModel::hasSelectedFrame() const {
    return indexOf(selFrameId()) >= 0;
}

void FrameListModel::clearFrames() {
    // Selection and playback are reset before the canvas hook runs, which is called only when a
    // table is installed and its kClearedOp entry is set.
    setSelFrameId(0);
    frameData_->clear_datas();
    previewPlaying_ = false;
    if (animationOps_ && (*animationOps_)[kClearedOp]) {
        (*animationOps_)[kClearedOp]();
    }
}
