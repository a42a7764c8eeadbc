// Layer snapshots and history support: the history data files an entry
// keeps of the pixels it changes, undo and redo of a layer entry, the
// whole-canvas rebuild of size changes, selection-mode undo and redo, and
// the trimming of the history to its limits.

#include <QDebug>
#include <QDir>
#include <functional>

#include "engine/canvas/compose/layer_compositor.h"
#include "engine/canvas/deform/deformation_controller.h"
#include "engine/canvas/members/canvas_member_table.h"
#include "engine/canvas/notices/toast.h"
#include "engine/canvas/rules/history_rules.h"
#include "engine/canvas/view/canvas_view.h"
#include "engine/canvas/widget/core_function_widget.h"
#include "engine/canvas/widget/gl_context_guard.h"
#include "engine/history/action_fragment.h"
#include "engine/history/action_manager.h"
#include "engine/history/draft_data.h"
#include "engine/history/member_history.h"
#include "engine/history/paint_cache_manager.h"
#include "engine/history/paint_data_helper.h"
#include "engine/protobuf/DrawModel.pb.h"
#include "engine/protobuf/history_entry.h"
#include "engine/render/layer.h"
#include "engine/render/paint_surface.h"

namespace {

// Toast text that prepareUndo shows when the manager reports nothing left to undo.
const char* const kCannotUndo = "无法继续撤销了";
// Toast text that prepareRedo shows when the manager reports nothing left to redo.
const char* const kCannotRedo = "无法继续恢复了";
// Toast text that refuseInOldRoom shows when it refuses an operation.
const char* const kOldRoom = "旧版本创建的房间不支持此操作";
// An undo whose stored pixels are gone stops the history there.
const char* const kHistoryDataLost = "历史数据已丢失，无法继续撤销";

// Byte size of a history file for a rectangle. An empty rectangle gives 0, which every caller here
// treats as nothing to store or read. Any other rectangle is sized by historyDataBytes from its
// width and height.
quint32 rectBytes(const IntRect& rect) {
    if (rect.isEmpty()) {
        return 0;
    }
    return historyDataBytes(rect.width(), rect.height());
}

// True only when the entry carries an action whose unwrapped record type is DrawLine. prepareUndo
// and prepareRedo replay only such entries on the overlay layer; any other entry is only moved
// between the lists.
bool isStroke(const ActionFragment& entry) {
    if (!entry.action()) {
        return false;
    }
    UnwrappedEntry unwrapped;
    unwrapHistoryEntry(*entry.action(), &unwrapped);
    return unwrapped.type == RecordType::DrawLine;
}

}  // namespace

// Counts only the local member's undo list. History held for other member keys, or a missing
// manager, gives false.
bool CoreFunctionWidget::hasHistory() const {
    if (!actionManager_) {
        return false;
    }
    const MemberHistory* local = actionManager_->findUserRecord(localMemberKey_);
    return local && !local->undo.isEmpty();
}

// Every return gives the same path, whether or not a file was queued. A null layer, an empty
// rectangle or a failed pixel read writes nothing. A null `rect` means the whole layer: a 100x50
// layer is sized as IntRect(0, 0, 100, 50).
QString CoreFunctionWidget::storeLayerSnapshot(int key, ActionFragment* entry,
                                               const QString& fileName, Layer* layer,
                                               const IntRect* rect, bool async) {
    const QString path = historyFolder() + QDir::separator() + fileName;
    if (!layer) {
        return path;
    }
    const quint32 bytes =
        rect ? rectBytes(*rect) : rectBytes(IntRect(0, 0, layer->width(), layer->height()));
    if (bytes == 0) {
        return path;
    }
    // The layer's pixels are read with this widget's GL context held by the guard for the rest of
    // the call.
    GlContextGuard guard(this);
    std::unique_ptr<unsigned char[]> pixels(layer->readPixelsIn(rect));
    if (!pixels) {
        return path;
    }
    // Ownership of the pixel buffer moves to the helper. `async` decides whether the write is
    // queued; `entry`, `key` and the manager go with it.
    PaintDataHelper::instance()->saveDataAsync(entry, history(), path, std::move(pixels), bytes,
                                               key, async);
    return path;
}

// Resolves `fileName` inside historyFolder() and asks for exactly `expectedBytes`. Callers treat a
// null result as missing history data.
std::unique_ptr<unsigned char[]> CoreFunctionWidget::readHistoryFile(const QString& fileName,
                                                                     quint32 expectedBytes) {
    return PaintDataHelper::instance()->readDataFile(historyFolder() + QDir::separator() + fileName,
                                                     expectedBytes);
}

// Puts the before-state from dataFileName() back into entry->rect(). The pixels there now are
// first saved to oldDataFileName() so redo can bring them back. An empty rectangle succeeds
// without touching the layer. Null arguments or a missing file give false, with the layer
// unchanged.
bool CoreFunctionWidget::undoEntryOnLayer(int key, ActionFragment* entry, Layer* layer) {
    if (!entry || !layer) {
        return false;
    }
    const IntRect rect = entry->rect();
    const quint32 bytes = rectBytes(rect);
    if (bytes == 0) {
        return true;
    }
    GlContextGuard guard(this);
    // The before-state is read first: without it nothing is changed and no
    // after-state is stored.
    std::unique_ptr<unsigned char[]> before = readHistoryFile(entry->dataFileName(), bytes);
    if (!before) {
        qWarning() << "history data missing:" << entry->dataFileName();
        return false;
    }
    // This must come before the write below, or the after-state would already be overwritten. Its
    // write is queued (async true).
    storeLayerSnapshot(key, entry, entry->oldDataFileName(), layer, &rect, true);
    // release() hands the buffer to the layer, so the unique_ptr no longer frees it.
    layer->writePixelsIn(before.release(), &rect);
    return true;
}

// Reads back the after-state that undoEntryOnLayer stored under oldDataFileName() into the same
// rectangle. No snapshot is taken here, since dataFileName() still holds the before-state for the
// next undo.
bool CoreFunctionWidget::redoEntryOnLayer(ActionFragment* entry, Layer* layer) {
    if (!entry || !layer) {
        return false;
    }
    const IntRect rect = entry->rect();
    const quint32 bytes = rectBytes(rect);
    if (bytes == 0) {
        return true;
    }
    // The after-state may still be queued on the writer: the read waits for
    // that file.
    GlContextGuard guard(this);
    std::unique_ptr<unsigned char[]> after = readHistoryFile(entry->oldDataFileName(), bytes);
    if (!after) {
        qWarning() << "history data missing:" << entry->oldDataFileName();
        return false;
    }
    layer->writePixelsIn(after.release(), &rect);
    return true;
}

// Rebuilds every layer of member `key` at the size the history step needs. `sizes` is read as
// {undo width, undo height, redo width, redo height}. Each old layer is replaced by a fresh one
// filled from that layer's history file; on undo, its present pixels are first saved as the after
// file. Canvas setup, draft size and view updates follow.
void CoreFunctionWidget::restoreLayersFromEntry(int key, ActionFragment* entry, const int sizes[4],
                                                bool undo, int redoRateType, int undoRateType) {
    if (!entry || !compositor_ || !sizes) {
        return;
    }
    GlContextGuard guard(this);
    QList<Layer*>* stack = compositor_->findLayers(key);
    if (!stack) {
        return;
    }
    Layer* current = compositor_->currentLayer(key);
    const int count = stack->size();
    // With sizes {800, 600, 1200, 900}, undo rebuilds at 800x600 and redo at 1200x900.
    const int width = undo ? sizes[0] : sizes[2];
    const int height = undo ? sizes[1] : sizes[3];
    // Sizes come from a record: nothing outside what a texture holds.
    const int limit = maxTextureSize_ > 0 ? maxTextureSize_ : 16384;
    if (width <= 0 || height <= 0 || width > limit || height > limit) {
        qWarning() << "CoreFunctionWidget: a canvas size outside 1 ..." << limit << "was refused";
        return;
    }
    // The after files of an earlier undo are kept (the writer never writes
    // over a file) and so are their rectangles: the layers are the same as
    // then, but their painted areas may have grown since by entries now
    // undone, and a new rectangle would no longer match its file.
    const bool keepAfterFiles = undo && entry->oldDataRects().size() == count;
    // On a first undo, or when the stored rectangle count no longer matches the layer count, the
    // after-file count is reset and the rectangles are recorded afresh below.
    if (undo && !keepAfterFiles) {
        entry->setOldDataFileCount(count);
        entry->clearOldDataRects();
    }
    // A single-layer stack uses the single-file names. Otherwise the name is taken by index, and
    // QList::value gives an empty name past the end of the list.
    auto beforeName = [&](int i) {
        return count == 1 ? entry->dataFileName() : entry->dataFileNames().value(i);
    };
    auto afterName = [&](int i) {
        return count == 1 ? entry->oldDataFileName() : entry->oldDataFileNames().value(i);
    };
    for (int i = 0; i < count; ++i) {
        Layer* old = stack->at(i);
        if (undo) {
            // A layer with no dirty rectangle yields an empty rectangle, and storeLayerSnapshot
            // then writes no file for it.
            IntRect dirty = old->dirtyRect() ? *old->dirtyRect() : IntRect();
            if (keepAfterFiles) {
                dirty = entry->oldDataRects().value(i);
            } else {
                entry->addOldDataRect(dirty);
            }
            // The write is synchronous (async false) because `old` is deleted at the end of this
            // iteration.
            storeLayerSnapshot(key, entry, afterName(i), old, &dirty, false);
        }
        // The replacement keeps the old layer's info and blend mode but starts empty at the new
        // size.
        Layer* replacement = Layer::fromInfo(view_, vao_, *old->info(), vertexPool_);
        replacement->setSize(width, height);
        replacement->setBlendMode(old->blendMode());
        (*stack)[i] = replacement;
        // Undo reads the before files with the entry's dataRects(). Redo reads the after files
        // with the rectangles recorded on the undo.
        const QList<IntRect>& rects = undo ? entry->dataRects() : entry->oldDataRects();
        const IntRect rect = rects.value(i);
        const quint32 bytes = rectBytes(rect);
        if (bytes > 0) {
            std::unique_ptr<unsigned char[]> pixels =
                readHistoryFile(undo ? beforeName(i) : afterName(i), bytes);
            // A missing file leaves that rectangle empty in the new layer; the loop carries on
            // without reporting it.
            if (pixels) {
                replacement->writePixelsIn(pixels.release(), &rect);
                replacement->setDirtyRect(&rect, true);
            }
        }
        // The compositor's current layer is switched before `old` is deleted, so it never keeps a
        // deleted pointer.
        if (old == current) {
            compositor_->setCurrentLayer(key, replacement);
        }
        delete old;
    }
    const int rateType = undo ? undoRateType : redoRateType;
    // The rate type comes from the same direction as the size, e.g. undoRateType with sizes[0..1].
    setupCanvas(width, height, rateType, false);
    if (draftData_) {
        draftData_->setCanvasSize(width, height, width, height, rateType, false);
    }
    updateStatisticsForKind();
    notifyLayerCountChanged(key);
    notifyNavigatorRefresh();
    constrainView(false);
    notifyViewChanged();
    // After a size change, the whole widget area is marked for overlay repair.
    memberTable_->overlayRepairRect = IntRect(0, 0, widgetWidth_, widgetHeight_);
}

// While any history write is pending, the request is dropped with no toast, so no half-written
// file is read.
void CoreFunctionWidget::prepareUndo() {
    ActionManager* manager = history();
    if (!manager->canUndo()) {
        showToast(QString::fromUtf8(kCannotUndo), this);
        return;
    }
    if (manager->pendingWrites() > 0) {
        return;  // no file is read before it is complete
    }
    GlContextGuard guard(this);
    ActionFragment* entry = manager->takeUndo();
    if (entry && isStroke(*entry)) {
        // The stroke is undone on the overlay layer, not on the member's current layer.
        if (!undoEntryOnLayer(localMemberKey_, entry, overlayLayer_)) {
            // The entry stays where it was and the history stops at it.
            manager->takeRedo();
            entry->cannotUndo.store(true, std::memory_order_release);
            showToast(QString::fromUtf8(kHistoryDataLost), this);
            return;
        }
        // Only the entry's rectangle is recomposed.
        composeRegion(&entry->rect(), localMemberKey_);
    }
    requestRedraw();
    notifyNavigatorRefresh();
}

// Mirrors prepareUndo. It refuses with a toast when nothing can be redone, and drops the request
// silently while writes are pending.
void CoreFunctionWidget::prepareRedo() {
    ActionManager* manager = history();
    if (!manager->canRedo()) {
        showToast(QString::fromUtf8(kCannotRedo), this);
        return;
    }
    if (manager->pendingWrites() > 0) {
        return;
    }
    GlContextGuard guard(this);
    ActionFragment* entry = manager->takeRedo();
    if (entry && isStroke(*entry)) {
        redoEntryOnLayer(entry, overlayLayer_);
        composeRegion(&entry->rect(), localMemberKey_);
    }
    requestRedraw();
    notifyNavigatorRefresh();
}

// Refuses only inside a team room whose paint version is 0 or 1. A negative version, or painting
// outside a team room, is allowed.
bool CoreFunctionWidget::refuseInOldRoom() {
    if (inTeamRoom_ && roomPaintVersion_ >= 0 && roomPaintVersion_ <= 1) {
        showToast(QString::fromUtf8(kOldRoom), this);
        return true;
    }
    return false;
}

// Without a member table or a deformation controller, nothing happens, not even a redraw.
void CoreFunctionWidget::undoTransformStep() {
    DeformationController* controller = memberTable_ ? memberTable_->deformation : nullptr;
    if (!controller) {
        return;
    }
    controller->undoStep();
    requestRedraw();
    notifyNavigatorRefresh();
}

void CoreFunctionWidget::redoTransformStep() {
    DeformationController* controller = memberTable_ ? memberTable_->deformation : nullptr;
    if (!controller) {
        return;
    }
    controller->redoStep();
    requestRedraw();
    notifyNavigatorRefresh();
}

// trimHistory decides which entries go. An autosave is posted only when something was trimmed, and
// file removal happens only if files were listed.
void CoreFunctionWidget::freeRedoUndoCache(int key) {
    if (!actionManager_) {
        return;
    }
    DrawData* work = draftData_ ? draftData_->workDrawData() : nullptr;
    historyrules::TrimResult trim = historyrules::trimHistory(
        *actionManager_, key, work, historyCacheBytes(), inTeamRoom_, historyFolder());
    if (!trim.trimmed) {
        return;
    }
    postAutoSave();
    if (trim.filesToRemove.isEmpty()) {
        return;
    }
    // The lambda holds its own copy of the file list, so it stays valid after `trim` goes out of
    // scope. The heap-allocated task is handed to the helper's executeRunnable with the manager.
    auto* task = new std::function<void()>([files = trim.filesToRemove]() {
        for (const QString& file : files) {
            removeCacheFile(file);
        }
    });
    PaintDataHelper::instance()->executeRunnable(actionManager_.get(), task);
}
