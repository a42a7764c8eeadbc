// Undo and redo of layer, background and canvas records. Every record is
// applied with the canvas's own operations, never recording. A record that
// names a layer the member no longer has leaves that part undone; no layer
// operation is ever called with a missing layer.
//
// Pixels come back from the entry's history data files: undo stores the
// current pixels as the after-state and writes the before-state, redo writes
// the after-state. Structure records re-create deleted layers and keep what
// the painter changed meanwhile (name, visibility, locks) in the record, so
// that the entry, the saved draft and a later replay agree.

#include "engine/canvas/compose/layer_compositor.h"
#include "engine/canvas/widget/core_function_widget.h"
#include "engine/canvas/widget/undo_step.h"
#include "engine/history/action_fragment.h"
#include "engine/history/paint_cache_manager.h"
#include "engine/protobuf/DrawModel.pb.h"
#include "engine/protobuf/LayerAction.pb.h"
#include "engine/protobuf/history_entry.h"
#include "engine/render/layer.h"

namespace {

using Canvas = CoreFunctionWidget;
using ClipInfos = google::protobuf::RepeatedPtrField<ClipMaskAction::ClipMaskLayerInfo>;

ClipMaskInfoList listOf(const ClipInfos& infos) {
    return ClipMaskInfoList(infos.begin(), infos.end());
}

Layer* layerById(Canvas& canvas, const UndoStep& step, const std::string& id) {
    return canvas.compositor() ? canvas.compositor()->findLayer(step.key, id) : nullptr;
}

// The member's layer made current; null (and the current layer left as it
// was) when the member has no such layer.
Layer* makeCurrent(Canvas& canvas, const UndoStep& step, const std::string& id) {
    Layer* layer = layerById(canvas, step, id);
    if (layer) {
        canvas.compositor()->setCurrentLayer(step.key, layer);
    }
    return layer;
}

// The entry's rectangle of the layer back to its state before (undo) or
// after (redo) the operation. The rectangle joins the layer's painted area:
// a cleared layer has forgotten it, and the draft save looks for the mark.
void exchangePixels(Canvas& canvas, UndoStep& step, Layer* layer) {
    if (!layer) {
        return;
    }
    const bool done = step.undo ? canvas.undoEntryOnLayer(step.key, step.entry, layer)
                                : canvas.redoEntryOnLayer(step.entry, layer);
    const IntRect& rect = step.entry->rect();
    if (done && !rect.isEmpty()) {
        layer->addDirtyRect(&rect, true);
    }
    step.touch(layer);
}

// One per-layer history file written into `rect` of the layer.
void fillFromFile(Canvas& canvas, Layer* layer, const QString& fileName, const IntRect& rect) {
    if (!layer || fileName.isEmpty() || rect.isEmpty()) {
        return;
    }
    std::unique_ptr<unsigned char[]> pixels =
        canvas.readHistoryFile(fileName, historyDataBytes(rect.width(), rect.height()));
    if (pixels && layer->writePixelsIn(pixels.release(), &rect)) {
        layer->addDirtyRect(&rect, true);
    }
}

void saveCanNotRedo(CanNotRedoInfos* infos, const Layer& layer) {
    infos->set_islock(layer.isLock());
    infos->set_islockalpha(layer.isLockAlpha());
    infos->set_visible(layer.isVisible());
    infos->set_name(layer.name());
}

void refreshRecordedInfo(LayerInfo* info, const Layer& layer) {
    info->set_name(layer.name());
    info->set_visible(layer.isVisible());
    info->set_islock(layer.isLock());
    info->set_islockalpha(layer.isLockAlpha());
}

// A re-created layer takes the recorded properties; it keeps the id it was
// made with, whatever the recorded copy says.
void giveRecordedInfo(Layer* layer, const LayerInfo& recorded) {
    auto* info = new LayerInfo(recorded);
    info->set_id(layer->id());
    layer->setInfo(info);
    layer->setBlendMode(recorded.blendmodel());
}

// --- Pixel records ----------------------------------------------------------

void applyStroke(Canvas& canvas, UndoStep& step, const DrawLine& line) {
    exchangePixels(canvas, step, makeCurrent(canvas, step, line.layerid()));
    step.recompose = step.entry->rect();
}

void applyFill(Canvas& canvas, UndoStep& step, const PaintPotAction& fill) {
    exchangePixels(canvas, step, layerById(canvas, step, fill.layerid()));
    // Undo recomposes the whole canvas (the step's default), redo only the
    // rectangle the fill changed.
    if (!step.undo) {
        step.recompose = step.entry->rect();
    }
}

void applyClear(Canvas& canvas, UndoStep& step, const ClearLayerAction& clear) {
    if (step.undo) {
        exchangePixels(canvas, step, makeCurrent(canvas, step, clear.layerid()));
    } else if (Layer* layer = layerById(canvas, step, clear.layerid())) {
        canvas.clearLayer(step.key, step.userId, step.frameId, layer, false, false);
    }
}

// --- Layer structure ----------------------------------------------------------

void applyAdd(Canvas& canvas, UndoStep& step, AddLayerAction record) {
    step.recompose = IntRect();
    if (step.undo) {
        if (Layer* layer = layerById(canvas, step, record.layerid())) {
            saveCanNotRedo(record.mutable_cannotredoinfos(), *layer);
            step.repack(record);
            canvas.deleteLayer(step.key, step.userId, step.frameId, nullptr, false, true, layer,
                               false, false);
        }
    } else {
        Layer* layer = canvas.insertLayer(
            step.key, step.userId, step.frameId, QString::fromStdString(record.layerid()),
            QString::fromStdString(record.srclayerid()), false, false);
        // Without saved state (never undone here) the fresh layer stays as made.
        if (layer && record.has_cannotredoinfos()) {
            layer->restoreInfos(record.cannotredoinfos());
        }
    }
    canvas.notifyLayerCountChanged(step.keyArg);
}

void applyCopy(Canvas& canvas, UndoStep& step, CopyLayerAction record) {
    if (step.undo) {
        if (Layer* copy = layerById(canvas, step, record.layerid())) {
            saveCanNotRedo(record.mutable_cannotredoinfos(), *copy);
            step.repack(record);
            const ClipMaskInfoList clips = listOf(record.clipmasklayerinfos());
            canvas.deleteLayer(step.key, step.userId, step.frameId, &clips, false, true, copy,
                               false, false);
        }
        return;
    }
    Layer* source = layerById(canvas, step, record.srclayerid());
    if (!source) {
        return;
    }
    Layer* copy =
        canvas.copyLayer(step.key, step.userId, step.frameId,
                         QString::fromStdString(record.layerid()), source, false, 1, false);
    // Without saved state the copy keeps the source's name and visibility.
    if (copy && record.has_cannotredoinfos()) {
        copy->restoreInfos(record.cannotredoinfos());
    }
}

void applyDelete(Canvas& canvas, UndoStep& step, DeleteLayerAction record) {
    const ClipMaskInfoList clips = listOf(record.clipmasklayerinfos());
    if (!step.undo) {
        if (Layer* layer = layerById(canvas, step, record.layerid())) {
            refreshRecordedInfo(record.mutable_layerinfo(), *layer);
            step.repack(record);
            canvas.deleteLayer(step.key, step.userId, step.frameId, &clips, false, false, layer,
                               false, false);
        }
        return;
    }
    Layer* layer = canvas.insertLayer(step.key, step.userId, step.frameId,
                                      QString::fromStdString(record.layerid()),
                                      QString::fromStdString(record.srclayerid()), false, false);
    if (layer) {
        giveRecordedInfo(layer, record.layerinfo());
        exchangePixels(canvas, step, layer);
    }
    canvas.applyClipChanges(step.key, clips, true, nullptr);
    if (layer) {
        canvas.notifyLayerCountChanged(step.keyArg);
        canvas.notifyLayerContentChanged(layer);
    }
}

// Where a merge can have left pixels in the lower layer: both layers'
// painted areas as the merge stored them.
IntRect mergedArea(const ActionFragment& entry) {
    IntRect area;
    for (const IntRect& r : entry.dataRects()) {
        area.unite(r);
    }
    return area;
}

void applyMerge(Canvas& canvas, UndoStep& step, MergeLayerDownAction record) {
    const ClipMaskInfoList clips = listOf(record.clipmasklayerinfos());
    ActionFragment* entry = step.entry;
    if (!step.undo) {
        // Merged again from both layers: the layers, their clip groups and
        // the lower layer's opacity come out as the merge left them.
        Layer* upper = layerById(canvas, step, record.srclayerid());
        Layer* lower = layerById(canvas, step, record.dstlayerid());
        if (upper) {
            refreshRecordedInfo(record.mutable_layerinfo(), *upper);
            step.repack(record);
        }
        if (!upper || !lower) {
            canvas.applyClipChanges(step.key, clips, false, nullptr);
            return;
        }
        // The blend depends on layer state that may have changed since (the
        // clip group, layer properties that are not undoable): the pixels
        // the merge gave, kept by the undo, replace the blend's. Without them
        // the blend's result stands.
        const IntRect area = mergedArea(*entry);
        std::unique_ptr<unsigned char[]> merged;
        if (!area.isEmpty()) {
            // The read waits for this file's write, should the undo's still
            // be queued.
            merged = canvas.readHistoryFile(entry->oldDataFileName(),
                                            historyDataBytes(area.width(), area.height()));
        }
        canvas.mergeLayerDown(step.key, step.userId, step.frameId, &record, false, upper, lower,
                              record.version(), false, false);
        if (merged) {
            lower->clear(false);
            if (lower->writePixelsIn(merged.release(), &area)) {
                lower->addDirtyRect(&area, true);
            }
        }
        return;
    }
    // The merge stored both layers as they were: -0 the lower, -1 the upper.
    entry->setDataFileCount(2);
    if (Layer* lower = layerById(canvas, step, record.dstlayerid())) {
        // The merged pixels, for the redo (a second undo keeps the first's).
        const IntRect area = mergedArea(*entry);
        if (!area.isEmpty()) {
            canvas.storeLayerSnapshot(step.key, entry, entry->oldDataFileName(), lower, &area,
                                      true);
        }
        lower->clear(true);
        fillFromFile(canvas, lower, entry->dataFileNames().value(0), entry->dataRects().value(0));
        canvas.notifyLayerContentChanged(lower);
        lower->setOpacity(record.dstlayeralpha());
    }
    Layer* upper = canvas.insertLayer(step.key, step.userId, step.frameId,
                                      QString::fromStdString(record.srclayerid()),
                                      QString::fromStdString(record.dstlayerid()), false, false);
    if (upper) {
        giveRecordedInfo(upper, record.layerinfo());
        fillFromFile(canvas, upper, entry->dataFileNames().value(1), entry->dataRects().value(1));
        canvas.compositor()->setCurrentLayer(step.key, upper);
    }
    canvas.applyClipChanges(step.key, clips, true, nullptr);
    if (upper) {
        canvas.notifyLayerCountChanged(step.keyArg);
        canvas.notifyLayerContentChanged(upper);
    }
}

void applyReorder(Canvas& canvas, UndoStep& step, const ReorderLayerAction& record) {
    const ClipMaskInfoList clips = listOf(record.clipmasklayerinfos());
    const int from = step.undo ? record.dstlayerindex() : record.srclayerindex();
    const int to = step.undo ? record.srclayerindex() : record.dstlayerindex();
    canvas.moveLayer(step.key, step.userId, step.frameId, step.record, &clips, step.undo, from, to,
                     true, false, false);
}

// --- Properties and the canvas ---------------------------------------------

void applyCanvasSize(Canvas& canvas, UndoStep& step, const ChangeCanvasSize& record) {
    CanvasSizeChange change;
    Canvas::scaleTransform(&change, record, 1.0f);
    const int sizes[4] = {change.oldWidth, change.oldHeight, change.newWidth, change.newHeight};
    canvas.restoreLayersFromEntry(step.key, step.entry, sizes, step.undo, record.newratetype(),
                                  record.oldratetype());
    // The canvas may have a new size now.
    step.recompose = IntRect(0, 0, canvas.canvasWidth(), canvas.canvasHeight());
}

template <typename Record>
bool unpack(const UndoStep& step, Record* out) {
    return step.record && step.record->UnpackTo(out);
}

}  // namespace

bool CoreFunctionWidget::applyLayerRecord(UndoStep& step) {
    const RecordType type = step.record ? recordTypeOf(*step.record) : RecordType::Unknown;
    switch (type) {
        case RecordType::DrawLine: {
            DrawLine r;
            if (unpack(step, &r)) {
                applyStroke(*this, step, r);
            }
            return true;
        }
        case RecordType::PaintPotAction: {
            PaintPotAction r;
            if (unpack(step, &r)) {
                applyFill(*this, step, r);
            }
            return true;
        }
        case RecordType::FilterAction: {
            FilterAction r;
            if (unpack(step, &r)) {
                exchangePixels(*this, step, layerById(*this, step, r.layerid()));
            }
            return true;
        }
        case RecordType::ClearLayerAction: {
            ClearLayerAction r;
            if (unpack(step, &r)) {
                applyClear(*this, step, r);
            }
            return true;
        }
        case RecordType::AddLayerAction: {
            AddLayerAction r;
            if (unpack(step, &r)) {
                applyAdd(*this, step, r);
            }
            return true;
        }
        case RecordType::CopyLayerAction: {
            CopyLayerAction r;
            if (unpack(step, &r)) {
                applyCopy(*this, step, r);
            }
            return true;
        }
        case RecordType::DeleteLayerAction: {
            DeleteLayerAction r;
            if (unpack(step, &r)) {
                applyDelete(*this, step, r);
            }
            return true;
        }
        case RecordType::MergeLayerDownAction: {
            MergeLayerDownAction r;
            if (unpack(step, &r)) {
                applyMerge(*this, step, r);
            }
            return true;
        }
        case RecordType::ReorderLayerAction: {
            ReorderLayerAction r;
            if (unpack(step, &r)) {
                applyReorder(*this, step, r);
            }
            return true;
        }
        case RecordType::ChangeLayerBlendModelAction: {
            ChangeLayerBlendModelAction r;
            if (unpack(step, &r)) {
                if (Layer* layer = layerById(*this, step, r.layerid())) {
                    layer->setBlendMode(step.undo ? r.srcblendmode() : r.dstblendmode());
                }
            }
            return true;
        }
        case RecordType::ChangeLayerOpacityAction: {
            ChangeLayerOpacityAction r;
            if (unpack(step, &r)) {
                if (Layer* layer = layerById(*this, step, r.layerid())) {
                    layer->setOpacity(step.undo ? r.srcopacity() : r.opacity());
                }
            }
            return true;
        }
        case RecordType::HideShowAction: {
            HideShowAction r;
            if (unpack(step, &r)) {
                if (Layer* layer = layerById(*this, step, r.layerid())) {
                    // isHide is the opposite of the visibility after the change.
                    layer->setVisible(step.undo ? r.ishide() : !r.ishide());
                }
            }
            return true;
        }
        case RecordType::LockLayerAlphaAction: {
            LockLayerAlphaAction r;
            if (unpack(step, &r)) {
                step.recompose = IntRect();
                if (Layer* layer = layerById(*this, step, r.layerid())) {
                    setLayerLockAlpha(step.key, step.userId, step.frameId, layer,
                                      step.undo ? !r.islock() : r.islock(), false, false);
                }
            }
            return true;
        }
        case RecordType::FlipAction: {
            FlipAction r;
            if (unpack(step, &r)) {
                // A flip is its own inverse; an empty id flips every layer.
                flipLayers(step.key, step.userId, step.frameId, false, r.layerid(), false,
                           r.type());
            }
            return true;
        }
        case RecordType::ClipMaskAction: {
            ClipMaskAction r;
            if (unpack(step, &r)) {
                const ClipMaskInfoList clips = listOf(r.clipmasklayerinfos());
                setClipMask(step.key, step.userId, step.frameId, step.record, &clips, step.undo,
                            nullptr, false, false, false);
            }
            return true;
        }
        case RecordType::ChangeBgColorAction: {
            ChangeBgColorAction r;
            if (unpack(step, &r)) {
                setBackgroundColor(step.key, step.userId, step.frameId,
                                   QRgb(quint32(step.undo ? r.oldcolor() : r.newcolor())), false,
                                   false);
            }
            return true;
        }
        case RecordType::ChangeBgVisibleAction: {
            ChangeBgVisibleAction r;
            if (unpack(step, &r)) {
                // isVisible is the visibility after the change.
                setBackgroundHidden(step.key, step.userId, step.frameId,
                                    step.undo ? r.isvisible() : !r.isvisible(), false, false);
            }
            return true;
        }
        case RecordType::ChangeCanvasSize: {
            ChangeCanvasSize r;
            if (unpack(step, &r)) {
                applyCanvasSize(*this, step, r);
            }
            return true;
        }
        default:
            return false;
    }
}
