// The writers of stroke, layer, background, transform, fill, canvas and
// filter records. Each builds its record, numbers it, packs it and files it.
#include <google/protobuf/any.pb.h>

#include "engine/history/action_fragment.h"
#include "engine/history/action_manager.h"
#include "engine/history/history_record_packing.h"
#include "engine/protobuf/DrawModel.pb.h"
#include "engine/protobuf/LayerAction.pb.h"
#include "engine/render/layer.h"

namespace {

// Transform kinds whose entry keeps the placed picture under its photo id.
constexpr int kPictureTransform = 0;
// Kinds 2 (layer) and 3 (selection) are not listed, so their records get no image path.
constexpr int kTextTransform = 1;

// Appends a copy of each clip-mask entry without clearing the field first. Each caller passes the
// field of a freshly built message.
void copyClipMasks(const ClipMaskInfoList& from,
                   google::protobuf::RepeatedPtrField<ClipMaskAction::ClipMaskLayerInfo>* to) {
    for (const ClipMaskAction::ClipMaskLayerInfo& info : from) {
        *to->Add() = info;
    }
}

}  // namespace

// Shared tail of the writers. Builds the entry with the next counter value, hands it to recordItem
// with the undoable and numbering flags, and returns that same entry.
ActionFragment* ActionManager::file(int key, DraftData* draft, google::protobuf::Any* action,
                                    const IntRect& rect, bool undoable, bool numberIt) {
    // Pre-increment: with counter_ at 5 the entry is numbered 6 and counter_ is left at 6.
    auto* entry = new ActionFragment(rect, ++counter_, action);
    recordItem(key, draft, entry, undoable, numberIt);
    return entry;
}

// With a null rect the entry reuses currentRect_, the last rectangle any writer stored. Two calls
// in a row without a rectangle therefore share the rectangle of the one before.
ActionFragment* ActionManager::addItem(int key, DraftData* draft, google::protobuf::Any* action,
                                       const IntRect* rect, bool numberIt, bool copy) {
    if (rect) {
        currentRect_ = *rect;
    }
    google::protobuf::Any* own = action;
    // With copy the caller keeps its Any and the entry gets a duplicate. Without copy, or with a
    // null action, the pointer passed in is filed as it is.
    if (copy && action) {
        own = new google::protobuf::Any(*action);
    }
    return file(key, draft, own, currentRect_, true, numberIt);
}

// Leaves currentRect_ untouched, unlike addItem. A null rect gives an empty IntRect here, not the
// previous rectangle.
ActionFragment* ActionManager::addPaintAction(int key, int userId, int frameId, DraftData* draft,
                                              const google::protobuf::Message& message,
                                              const IntRect* rect, bool numberIt) {
    return file(key, draft, packAction(message, true, key, userId, frameId),
                rect ? *rect : IntRect(), true, numberIt);
}

// The message is packed without the PaintMsg wrapper and goes to pushLocal instead of recordItem,
// so it carries no key, user or frame. Its rectangle still becomes currentRect_.
ActionFragment* ActionManager::addLocalAction(DraftData* draft,
                                              const google::protobuf::Message& message,
                                              const IntRect& rect) {
    currentRect_ = rect;
    auto* entry = new ActionFragment(currentRect_, ++counter_, packAction(message, false, 0, 0, 0));
    pushLocal(draft, entry, true);
    return entry;
}

// Filed as not undoable with an empty rectangle, so the marker is never itself a step to undo. The
// RedoUndoMsg carries the direction to other members.
ActionFragment* ActionManager::recordUndoRedoMarker(int key, int userId, int frameId,
                                                    DraftData* draft, bool undo, bool numberIt) {
    RedoUndoMsg msg;
    msg.set_undo(undo);
    auto* entry =
        new ActionFragment(IntRect(), ++counter_, packAction(msg, true, key, userId, frameId));
    // 1 marks an undo, 2 a redo.
    entry->undoRedoMarker = undo ? 1 : 2;
    recordItem(key, draft, entry, false, numberIt);
    return entry;
}

// The record holds only the new layer's id and the id it was added beside. The rectangle is empty.
ActionFragment* ActionManager::recordAddLayer(DraftData* draft, const Layer& layer,
                                              const std::string& srcLayerId, int key, int userId,
                                              int frameId, bool numberIt) {
    AddLayerAction msg;
    msg.set_layerid(layer.id());
    msg.set_srclayerid(srcLayerId);
    // A layer added without a neighbour (the first of a work) cannot be undone.
    return file(key, draft, packAction(msg, true, key, userId, frameId), IntRect(),
                !srcLayerId.empty(), numberIt);
}

// Records the copy's id, its source layer and the clip-mask list as given. ver is copied
// unchanged, and the rectangle is empty.
ActionFragment* ActionManager::recordCopyLayer(int key, int userId, int frameId, DraftData* draft,
                                               const Layer& copy, const std::string& srcLayerId,
                                               const ClipMaskInfoList& clipMasks, int ver,
                                               bool numberIt) {
    CopyLayerAction msg;
    msg.set_layerid(copy.id());
    msg.set_srclayerid(srcLayerId);
    copyClipMasks(clipMasks, msg.mutable_clipmasklayerinfos());
    msg.set_ver(ver);
    return file(key, draft, packAction(msg, true, key, userId, frameId), IntRect(), true, numberIt);
}

// Takes the caller's rectangle, as recordClearLayer does, while most layer writers file an empty
// one.
ActionFragment* ActionManager::recordDeleteLayer(int key, int userId, int frameId, DraftData* draft,
                                                 const Layer& layer, const std::string& srcLayerId,
                                                 const ClipMaskInfoList& clipMasks,
                                                 const IntRect& rect, bool numberIt) {
    DeleteLayerAction msg;
    msg.set_layerid(layer.id());
    msg.set_srclayerid(srcLayerId);
    // The layer's info is copied into the record only when the layer has one; otherwise the field
    // stays unset.
    if (layer.info()) {
        *msg.mutable_layerinfo() = *layer.info();
    }
    copyClipMasks(clipMasks, msg.mutable_clipmasklayerinfos());
    return file(key, draft, packAction(msg, true, key, userId, frameId), rect, true, numberIt);
}

// Stores only the two indices and the clip masks, not layer ids. Replaying it depends on the layer
// order being the same as when it was recorded.
ActionFragment* ActionManager::recordReorderLayer(int key, int userId, int frameId,
                                                  DraftData* draft, int srcIndex, int dstIndex,
                                                  const ClipMaskInfoList& clipMasks,
                                                  bool numberIt) {
    ReorderLayerAction msg;
    msg.set_srclayerindex(srcIndex);
    msg.set_dstlayerindex(dstIndex);
    copyClipMasks(clipMasks, msg.mutable_clipmasklayerinfos());
    return file(key, draft, packAction(msg, true, key, userId, frameId), IntRect(), true, numberIt);
}

// Only the layer id and the rectangle are kept.
ActionFragment* ActionManager::recordClearLayer(int key, int userId, int frameId, DraftData* draft,
                                                const Layer& layer, const IntRect& rect,
                                                bool numberIt) {
    ClearLayerAction msg;
    msg.set_layerid(layer.id());
    return file(key, draft, packAction(msg, true, key, userId, frameId), rect, true, numberIt);
}

// params passes to msg through fillDeformationAction's set_allocated, so msg owns it and frees it
// when the function returns.
ActionFragment* ActionManager::recordDeformation(int key, int userId, int frameId, DraftData* draft,
                                                 const Layer& layer, int type,
                                                 const std::vector<DPoint>& points,
                                                 DeformationParams* params, bool newLayer,
                                                 const QString& newLayerId, int version,
                                                 const IntRect& rect, bool numberIt) {
    DeformationAction msg;
    fillDeformationAction(&msg, layer, type, points, params, newLayer, newLayerId, version);
    currentRect_ = rect;
    // The entry is made before its action so that its photoId() exists. The action is attached at
    // setAction below.
    auto* entry = new ActionFragment(currentRect_, ++counter_, nullptr);
    if (type == kPictureTransform || type == kTextTransform) {
        // This must happen before packAction, which builds the Any from msg as it stands at that
        // moment.
        msg.set_imagepath(entry->photoId().toStdString());
    }
    entry->setAction(packAction(msg, true, key, userId, frameId));
    recordItem(key, draft, entry, true, numberIt);
    return entry;
}

// The new opacity is read from the layer and the old one comes from the caller. It must therefore
// be called after the change has been applied; for example 0.5 → 0.8 needs the layer already at
// 0.8.
ActionFragment* ActionManager::recordLayerOpacity(int key, int userId, int frameId,
                                                  DraftData* draft, const Layer& layer,
                                                  float previousOpacity, bool numberIt) {
    ChangeLayerOpacityAction msg;
    msg.set_layerid(layer.id());
    msg.set_opacity(layer.opacity());
    msg.set_srcopacity(previousOpacity);
    return file(key, draft, packAction(msg, true, key, userId, frameId), IntRect(), true, numberIt);
}

// As with opacity, the destination mode is read from the layer, so the layer must already have its
// new mode.
ActionFragment* ActionManager::recordLayerBlendMode(int key, int userId, int frameId,
                                                    DraftData* draft, const Layer& layer,
                                                    int previousMode, bool numberIt) {
    ChangeLayerBlendModelAction msg;
    msg.set_layerid(layer.id());
    msg.set_srcblendmode(previousMode);
    msg.set_dstblendmode(layer.blendMode());
    return file(key, draft, packAction(msg, true, key, userId, frameId), IntRect(), true, numberIt);
}

// ishide comes from the layer's current visibility, so the toggle must already be applied. Hiding
// or showing is filed as not undoable.
ActionFragment* ActionManager::recordHideShow(int key, int userId, int frameId, DraftData* draft,
                                              const Layer& layer, bool numberIt) {
    HideShowAction msg;
    msg.set_layerid(layer.id());
    msg.set_ishide(!layer.isVisible());
    return file(key, draft, packAction(msg, true, key, userId, frameId), IntRect(), false,
                numberIt);
}

// Filed as not undoable, like hide/show and background visibility.
ActionFragment* ActionManager::recordLockLayerAlpha(int key, int userId, int frameId,
                                                    DraftData* draft, const Layer& layer,
                                                    bool isLock, bool numberIt) {
    LockLayerAlphaAction msg;
    msg.set_layerid(layer.id());
    msg.set_islock(isLock);
    return file(key, draft, packAction(msg, true, key, userId, frameId), IntRect(), false,
                numberIt);
}

// Takes the layer by id string rather than by Layer, and the flip type exactly as given.
ActionFragment* ActionManager::recordFlip(int key, int userId, int frameId, DraftData* draft,
                                          const std::string& layerId, int type, bool numberIt) {
    FlipAction msg;
    msg.set_layerid(layerId);
    msg.set_type(type);
    return file(key, draft, packAction(msg, true, key, userId, frameId), IntRect(), true, numberIt);
}

// The upper layer is the source and the lower the destination. The upper's info (when present) and
// the lower's opacity are kept.
ActionFragment* ActionManager::recordMergeLayerDown(int key, int userId, int frameId,
                                                    DraftData* draft, const Layer& upper,
                                                    const Layer& lower, int version,
                                                    bool numberIt) {
    MergeLayerDownAction msg;
    msg.set_srclayerid(upper.id());
    msg.set_dstlayerid(lower.id());
    if (upper.info()) {
        *msg.mutable_layerinfo() = *upper.info();
    }
    msg.set_dstlayeralpha(lower.opacity());
    msg.set_version(version);
    return file(key, draft, packAction(msg, true, key, userId, frameId), IntRect(), true, numberIt);
}

// The record holds only the clip-mask list, with an empty rectangle.
ActionFragment* ActionManager::recordClipMask(int key, int userId, int frameId, DraftData* draft,
                                              const ClipMaskInfoList& clipMasks, bool numberIt) {
    ClipMaskAction msg;
    copyClipMasks(clipMasks, msg.mutable_clipmasklayerinfos());
    return file(key, draft, packAction(msg, true, key, userId, frameId), IntRect(), true, numberIt);
}

// Both colours are stored as passed; the rectangle is empty.
ActionFragment* ActionManager::recordBgColor(int key, int userId, int frameId, DraftData* draft,
                                             int oldColor, int newColor, bool numberIt) {
    ChangeBgColorAction msg;
    msg.set_oldcolor(oldColor);
    msg.set_newcolor(newColor);
    return file(key, draft, packAction(msg, true, key, userId, frameId), IntRect(), true, numberIt);
}

// Filed as not undoable; only the new visibility is stored.
ActionFragment* ActionManager::recordBgVisible(int key, int userId, int frameId, DraftData* draft,
                                               bool isVisible, bool numberIt) {
    ChangeBgVisibleAction msg;
    msg.set_isvisible(isVisible);
    return file(key, draft, packAction(msg, true, key, userId, frameId), IntRect(), false,
                numberIt);
}

// The transform record goes in moveparams, and the actions collected by takeActionsInOrder go in
// allactions. AddAllocated hands each stroke Any to msg, which frees them with itself once packed.
ActionFragment* ActionManager::recordSelectionDeformation(
    int key, int userId, int frameId, DraftData* draft, bool copy, const Layer& layer, int type,
    const std::vector<DPoint>& points, DeformationParams* params, bool newLayer,
    const QString& newLayerId, int version, const IntRect& rect, bool numberIt) {
    LayerSelectionDeformation msg;
    fillDeformationAction(msg.mutable_moveparams(), layer, type, points, params, newLayer,
                          newLayerId, version);
    QList<google::protobuf::Any*> strokes;
    takeActionsInOrder(&strokes);
    for (google::protobuf::Any* stroke : strokes) {
        msg.mutable_allactions()->AddAllocated(stroke);
    }
    msg.set_copy(copy);
    currentRect_ = rect;
    return file(key, draft, packAction(msg, true, key, userId, frameId), currentRect_, true,
                numberIt);
}

ActionFragment* ActionManager::recordPaintPot(int key, int userId, int frameId, DraftData* draft,
                                              const Layer& layer, const IntRect& rect, float x,
                                              float y, int minX, int minY, int maxX, int maxY,
                                              int newColor, bool sampleForAll, int ver,
                                              bool numberIt) {
    PaintPotAction msg;
    msg.set_layerid(layer.id());
    msg.set_x(x);
    msg.set_y(y);
    msg.set_newcolor(newColor);
    msg.set_minx(minX);
    msg.set_miny(minY);
    msg.set_maxx(maxX);
    msg.set_maxy(maxY);
    msg.set_sampleforall(sampleForAll);
    msg.set_ver(ver);
    currentRect_ = rect;
    return file(key, draft, packAction(msg, true, key, userId, frameId), currentRect_, true,
                numberIt);
}

// Packed without the PaintMsg wrapper, with an empty rectangle and without touching currentRect_.
// The rate types are cast to DrawData::CanvasRateType as given.
ActionFragment* ActionManager::recordCanvasSize(DraftData* draft, int oldWidth, int oldHeight,
                                                int newWidth, int newHeight, int srcStartX,
                                                int srcStartY, int imgWidth, int imgHeight,
                                                int dstStartX, int dstStartY, int oldRateType,
                                                int newRateType, bool image, bool numberIt) {
    ChangeCanvasSize msg;
    msg.set_oldwidth(oldWidth);
    msg.set_oldheight(oldHeight);
    msg.set_newwidth(newWidth);
    msg.set_newheight(newHeight);
    msg.set_srcstartx(srcStartX);
    msg.set_srcstarty(srcStartY);
    msg.set_imgwidth(imgWidth);
    msg.set_imgheight(imgHeight);
    msg.set_dststartx(dstStartX);
    msg.set_dststarty(dstStartY);
    msg.set_oldratetype(DrawData::CanvasRateType(oldRateType));
    msg.set_newratetype(DrawData::CanvasRateType(newRateType));
    msg.set_image(image);
    // The canvas size is the local painter's change even in a room.
    return file(localMemberKey_, draft, packAction(msg, false, 0, 0, 0), IntRect(), true, numberIt);
}

// params passes to msg through set_allocated and is freed with it. A null params leaves the record
// without parameters.
ActionFragment* ActionManager::recordFilter(int key, int userId, int frameId, DraftData* draft,
                                            const Layer& layer, int filterType,
                                            google::protobuf::Any* params, bool numberIt) {
    FilterAction msg;
    msg.set_layerid(layer.id());
    msg.set_type(FilterAction::FilterType(filterType));
    if (params) {
        msg.set_allocated_params(params);
    }
    // A filter may change any pixel of the layer: the entry covers it whole.
    currentRect_ = IntRect(0, 0, layer.width(), layer.height());
    return file(key, draft, packAction(msg, true, key, userId, frameId), currentRect_, true,
                numberIt);
}

// Always filed as not undoable and never numbered, since it takes no numberIt. The rectangle is
// empty.
ActionFragment* ActionManager::recordLayerName(int key, int userId, int frameId, DraftData* draft,
                                               const std::string& layerId,
                                               const std::string& name) {
    ModifyLayerNameAct msg;
    msg.set_layerid(layerId);
    msg.set_name(name);
    return file(key, draft, packAction(msg, true, key, userId, frameId), IntRect(), false, false);
}
