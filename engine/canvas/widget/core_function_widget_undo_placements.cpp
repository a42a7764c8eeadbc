// Undo and redo of placed pictures, deformations and selection moves.
//
// A transform's entry holds the target layer's before-state of the entry's
// rectangle (<n>.dat). The first undo stores the after-states as per-layer
// files: <n>-0_0.dat is the new layer's when the result went into a new
// layer, and the target's own file follows it (index 1), else the target's
// is <n>-0_0.dat. Redo writes them back. The geometry of the records serves
// the replay only.

#include <google/protobuf/any.pb.h>
#include <QDebug>
#include <functional>

#include "engine/canvas/compose/layer_compositor.h"
#include "engine/canvas/widget/core_function_widget.h"
#include "engine/canvas/widget/undo_step.h"
#include "engine/history/action_fragment.h"
#include "engine/history/paint_cache_manager.h"
#include "engine/protobuf/LayerAction.pb.h"
#include "engine/render/layer.h"

namespace {

// Transform kinds that place an image; kind 0 is also a counted picture.
constexpr int kPictureKind = 0;
constexpr int kTextKind = 1;

bool placesImage(int type) {
    return type == kPictureKind || type == kTextKind;
}

CanNotRedoInfos infosOf(const Layer& layer) {
    CanNotRedoInfos infos;
    infos.set_islock(layer.isLock());
    infos.set_islockalpha(layer.isLockAlpha());
    infos.set_visible(layer.isVisible());
    infos.set_name(layer.name());
    return infos;
}

// What the five records say about the layers a step exchanges.
struct TransformLayers {
    std::string layerId;  // the target
    bool newLayer = false;
    std::string newLayerId;
    CanNotRedoInfos infos;  // the new layer's state saved by the first undo
    // The target changed too and has an after-state of its own. Without a
    // new layer it always has; with one only after a cut.
    bool targetChanged = true;
    // Selection moves keep whole layers in their after-state files.
    bool wholeLayers = false;
    // Puts the new layer's state into the record and re-packs it.
    std::function<void(const CanNotRedoInfos&)> saveInfos;
};

// Picture, text, layer and selection placements share these fields.
struct Placement {
    int type = 0;
    float layerOpacity = 1.0f;
    int version = 1;  // only PlacePhotoAction has one; the others count as 1
    DeformationAction deformation;
};

template <typename Msg>
bool unpackPlacement(const google::protobuf::Any& record, Msg* msg, Placement* p,
                     TransformLayers* t) {
    if (!record.UnpackTo(msg)) {
        return false;
    }
    t->layerId = msg->layerid();
    p->type = msg->type();
    p->layerOpacity = msg->layeropacity();
    return true;
}

bool readPlacement(const google::protobuf::Any& record, Placement* p, TransformLayers* t) {
    if (record.Is<PlacePhotoAction>()) {
        PlacePhotoAction msg;
        if (!unpackPlacement(record, &msg, p, t)) {
            return false;
        }
        p->version = msg.version();
        return true;
    }
    if (record.Is<PlacePhotoActionV2>()) {
        PlacePhotoActionV2 msg;
        return unpackPlacement(record, &msg, p, t);
    }
    if (record.Is<DeformationAction>()) {
        DeformationAction& msg = p->deformation;
        if (!unpackPlacement(record, &msg, p, t)) {
            return false;
        }
        // Only a deformation can have put its result into a new layer, and
        // then the target kept its pixels.
        t->newLayer = msg.newlayer();
        t->newLayerId = msg.newlayerid();
        t->infos = msg.cannotredoinfos();
        t->targetChanged = !t->newLayer;
        return true;
    }
    return false;
}

// The pixel exchanges of one step. A missing layer or file skips its part
// and leaves the layer's pixels as they were.
class Exchange {
public:
    Exchange(CoreFunctionWidget& canvas, UndoStep& step) : canvas_(canvas), step_(step) {}

    // Removes the new layer (its pixels become after-state 0) and restores
    // the target's before-state when it changed. Returns the target.
    Layer* undo(const TransformLayers& t) {
        step_.entry->setOldDataFileCount(t.newLayer && t.targetChanged ? 2 : 1);
        if (Layer* added = t.newLayer ? find(t.newLayerId) : nullptr) {
            t.saveInfos(infosOf(*added));
            storeAfter(added, 0, t.wholeLayers);
            canvas_.deleteLayer(step_.key, step_.userId, step_.frameId, nullptr, false, false,
                                added, false, false);
        }
        Layer* target = find(t.layerId);
        makeCurrent(target);
        if (t.targetChanged) {
            restoreBefore(target, t.newLayer ? 1 : 0, t.wholeLayers);
        }
        step_.touch(target);
        return target;
    }

    // Re-creates the new layer above the target with its saved name,
    // visibility and locks and makes it current, and writes the target's
    // after-state back when it changed. Returns the target.
    Layer* redo(const TransformLayers& t) {
        Layer* created = nullptr;
        if (t.newLayer) {
            created = canvas_.insertLayer(step_.key, step_.userId, step_.frameId,
                                          QString::fromStdString(t.newLayerId),
                                          QString::fromStdString(t.layerId), false, false);
        }
        if (created) {
            created->restoreInfos(t.infos);
            restoreAfter(created, 0, t.wholeLayers);
            step_.touch(created);
        }
        Layer* target = find(t.layerId);
        makeCurrent(created ? created : target);
        // The target's file follows the new layer's even when the new layer
        // could not be made again: the two files never stand in for each
        // other.
        if (t.targetChanged) {
            restoreAfter(target, t.newLayer ? 1 : 0, t.wholeLayers);
        }
        step_.touch(target);
        return target;
    }

private:
    Layer* find(const std::string& id) const {
        LayerCompositor* compositor = canvas_.compositor();
        return compositor && !id.empty() ? compositor->findLayer(step_.key, id) : nullptr;
    }

    void makeCurrent(Layer* layer) {
        if (layer && canvas_.compositor()) {
            canvas_.compositor()->setCurrentLayer(step_.key, layer);
        }
    }

    QString afterName(int index) const { return step_.entry->oldDataFileNames().value(index); }

    // Queues the layer's pixels (of the entry's rectangle, or all of them)
    // as after-state file `index`.
    void storeAfter(Layer* layer, int index, bool wholeLayer) {
        const QString name = afterName(index);
        if (!layer || name.isEmpty()) {
            return;
        }
        const IntRect rect = step_.entry->rect();
        canvas_.storeLayerSnapshot(step_.key, step_.entry, name, layer,
                                   wholeLayer ? nullptr : &rect, true);
    }

    // The target's current pixels become after-state file `index`, then the
    // before-state goes back into the entry's rectangle. Without a readable
    // before-state nothing is stored or changed, so a later redo finds the
    // layer as it is.
    void restoreBefore(Layer* target, int index, bool wholeAfter) {
        const IntRect rect = step_.entry->rect();
        if (!target || rect.isEmpty()) {
            return;
        }
        const QString name = step_.entry->dataFileName();
        std::unique_ptr<unsigned char[]> before =
            canvas_.readHistoryFile(name, historyDataBytes(rect.width(), rect.height()));
        if (!before) {
            qWarning() << "history data missing:" << name;
            return;
        }
        storeAfter(target, index, wholeAfter);
        target->writePixelsIn(before.release(), &rect);
    }

    // After-state file `index` back into the entry's rectangle of the layer,
    // or over its whole texture.
    void restoreAfter(Layer* layer, int index, bool wholeLayer) {
        const QString name = afterName(index);
        const IntRect rect = step_.entry->rect();
        if (!layer || name.isEmpty() || (!wholeLayer && rect.isEmpty())) {
            return;
        }
        const quint32 bytes = wholeLayer ? historyDataBytes(layer->width(), layer->height())
                                         : historyDataBytes(rect.width(), rect.height());
        // The read waits for this file's write, should the undo's still be
        // queued.
        std::unique_ptr<unsigned char[]> after = canvas_.readHistoryFile(name, bytes);
        if (!after) {
            qWarning() << "history data missing:" << name;
            return;
        }
        if (wholeLayer) {
            layer->writePixels(after.release());
        } else {
            layer->writePixelsIn(after.release(), &rect);
        }
    }

    CoreFunctionWidget& canvas_;
    UndoStep& step_;
};

}  // namespace

bool CoreFunctionWidget::applyPlacementRecord(UndoStep& step) {
    const google::protobuf::Any& record = *step.record;
    if (!step.entry) {
        return false;
    }
    Exchange exchange(*this, step);
    TransformLayers layers;

    Placement p;
    if (readPlacement(record, &p, &layers)) {
        layers.saveInfos = [&](const CanNotRedoInfos& infos) {
            *p.deformation.mutable_cannotredoinfos() = infos;
            step.repack(p.deformation);
        };
        Layer* target = step.undo ? exchange.undo(layers) : exchange.redo(layers);
        // Placing an image sets the layer's opacity to 1.0 and records the
        // one it had; older records kept the opacity on redo.
        if (target && !layers.newLayer && placesImage(p.type) && (step.undo || p.version >= 1)) {
            target->setOpacity(step.undo ? p.layerOpacity : 1.0f);
        }
        if (p.type == kPictureKind && !step.replaying) {
            changePicCount(!step.undo);
        }
        return true;
    }

    if (record.Is<LayerSelectionMoveV2>()) {
        LayerSelectionMoveV2 msg;
        PlacePhotoActionV3 placement;
        if (record.UnpackTo(&msg) && msg.has_moveparams() &&
            msg.moveparams().Is<PlacePhotoActionV3>()) {
            msg.moveparams().UnpackTo(&placement);
        }
        layers.layerId = placement.layerid();
        layers.newLayer = placement.newlayer();
        layers.newLayerId = placement.newlayerid();
        layers.infos = placement.cannotredoinfos();
        // Move type 0 left the source alone; the others cut from it.
        layers.targetChanged = !layers.newLayer || msg.movetype() != 0;
        layers.wholeLayers = true;
        layers.saveInfos = [&](const CanNotRedoInfos& infos) {
            *placement.mutable_cannotredoinfos() = infos;
            msg.mutable_moveparams()->PackFrom(placement);
            step.repack(msg);
        };
        step.undo ? exchange.undo(layers) : exchange.redo(layers);
        return true;
    }

    if (record.Is<LayerSelectionDeformation>()) {
        LayerSelectionDeformation msg;
        record.UnpackTo(&msg);
        DeformationAction* d = msg.mutable_moveparams();
        layers.layerId = d->layerid();
        layers.newLayer = d->newlayer();
        layers.newLayerId = d->newlayerid();
        layers.infos = d->cannotredoinfos();
        // A copy into a new layer left the source alone; a cut did not.
        layers.targetChanged = !layers.newLayer || !msg.copy();
        layers.saveInfos = [&](const CanNotRedoInfos& infos) {
            *d->mutable_cannotredoinfos() = infos;
            step.repack(msg);
        };
        step.undo ? exchange.undo(layers) : exchange.redo(layers);
        return true;
    }
    return false;
}
