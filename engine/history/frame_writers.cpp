// The writers of animation-frame records: packed directly (no member, user
// or frame ids travel with them), undoable, never numbered for the room.
#include <google/protobuf/any.pb.h>

#include "engine/history/action_fragment.h"
#include "engine/history/action_manager.h"
#include "engine/history/history_record_packing.h"
#include "engine/protobuf/DrawModel.pb.h"
#include "engine/protobuf/LayerAction.pb.h"

// Holds only the new frame's id, its source id and the background flag; no layer map is stored.
ActionFragment* ActionManager::recordAddFrame(int key, DraftData* draft, int frameId,
                                              int srcFrameId, bool bgVisible) {
    AddFrameAction msg;
    msg.set_frameid(frameId);
    msg.set_srcframeid(srcFrameId);
    msg.set_bgvisible(bgVisible);
    return file(key, draft, packAction(msg, false, 0, 0, 0), IntRect(), true, false);
}

// Stores the removed frame's full layer map beside its id, source id and background flag, the same
// inputs addFrame takes.
ActionFragment* ActionManager::recordDeleteFrame(int key, DraftData* draft,
                                                 const VisLayerMap& visLayers, int frameId,
                                                 int srcFrameId, bool bgVisible) {
    DeleteFrameAction msg;
    *msg.mutable_vislayersinfo() = visLayers;
    msg.set_frameid(frameId);
    msg.set_srcframeid(srcFrameId);
    msg.set_bgvisible(bgVisible);
    return file(key, draft, packAction(msg, false, 0, 0, 0), IntRect(), true, false);
}

// Each TakenFrameRecord becomes one nested DeleteFrameAction in list order; a record with a null
// map leaves that entry's map empty, and the selected frame id is stored once for the batch.
ActionFragment* ActionManager::recordDeleteFrames(int key, DraftData* draft, int selFrameId,
                                                  const QList<TakenFrameRecord>& frames) {
    DeleteFrameActions msg;
    msg.set_selframeid(selFrameId);
    for (const TakenFrameRecord& taken : frames) {
        DeleteFrameAction* act = msg.add_delframeacts();
        if (taken.visLayersInfo) {
            *act->mutable_vislayersinfo() = *taken.visLayersInfo;
        }
        act->set_frameid(taken.frameId);
        act->set_srcframeid(taken.srcFrameId);
        act->set_bgvisible(taken.bgVisible);
    }
    return file(key, draft, packAction(msg, false, 0, 0, 0), IntRect(), true, false);
}

// Stores list positions, not frame ids.
ActionFragment* ActionManager::recordReorderFrame(int key, DraftData* draft, int srcIndex,
                                                  int dstIndex) {
    ReorderFrameAction msg;
    msg.set_srcindex(srcIndex);
    msg.set_dstindex(dstIndex);
    return file(key, draft, packAction(msg, false, 0, 0, 0), IntRect(), true, false);
}

// One record for a layer across many frames: the layer id, each listed frame id in order, and a
// single visibility flag for all of them.
ActionFragment* ActionManager::recordLayerVisibleInAllFrames(int key, DraftData* draft,
                                                             const std::string& layerId,
                                                             const QList<int>& frameIds,
                                                             bool visible) {
    LayerVisibleInAllFramesAction msg;
    msg.set_layerid(layerId);
    for (int id : frameIds) {
        msg.add_frameids(id);
    }
    msg.set_visible(visible);
    return file(key, draft, packAction(msg, false, 0, 0, 0), IntRect(), true, false);
}

ActionFragment* ActionManager::recordLayerToFrame(int key, DraftData* draft,
                                                  const QList<AddFrameAction*>& frames,
                                                  int srcFrameId) {
    LayerToFrameAction msg;
    msg.set_srcframeid(srcFrameId);
    for (AddFrameAction* frame : frames) {
        if (frame) {
            // AddAllocated makes the message owner of each non-null action, and the local message
            // is destroyed on return, so callers must neither use nor delete those actions
            // afterwards.
            msg.mutable_frames()->AddAllocated(frame);
        }
    }
    return file(key, draft, packAction(msg, false, 0, 0, 0), IntRect(), true, false);
}

// Stores only the ids of the frames to copy, not their maps, plus the source id and background
// flag that addFrames takes.
ActionFragment* ActionManager::recordCopyFrames(int key, DraftData* draft,
                                                const QList<int>& frameIds, int srcFrameId,
                                                bool bgVisible) {
    CopyFramesAction msg;
    for (int id : frameIds) {
        msg.add_frames()->set_frameid(id);
    }
    msg.set_srcframeid(srcFrameId);
    msg.set_bgvisible(bgVisible);
    return file(key, draft, packAction(msg, false, 0, 0, 0), IntRect(), true, false);
}
