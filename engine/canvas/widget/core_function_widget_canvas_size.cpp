// Changing the canvas size: the image-size dialog resamples the picture, the
// canvas-size dialog re-places it (crop or extend). Serves the live action
// and the replay; undo and redo restore the layers from the entry's files.

#include <QDebug>
#include <algorithm>
#include <cmath>
#include <memory>

#include "engine/canvas/compose/layer_compositor.h"
#include "engine/canvas/view/canvas_view.h"
#include "engine/canvas/widget/core_function_widget.h"
#include "engine/canvas/widget/gl_context_guard.h"
#include "engine/history/action_fragment.h"
#include "engine/history/action_manager.h"
#include "engine/history/draft_data.h"
#include "engine/protobuf/DrawModel.pb.h"
#include "engine/render/layer.h"
#include "engine/render/paint_surface.h"

namespace {

constexpr int kSelfDefinedRate = 7;

// A rectangle of the old size mapped onto the new one, grown outward to
// whole pixels so that it still covers everything painted.
IntRect scaleRect(const IntRect& r, int oldW, int oldH, int newW, int newH) {
    const double sx = double(newW) / oldW;
    const double sy = double(newH) / oldH;
    IntRect out(int(std::floor(r.left * sx)), int(std::floor(r.top * sy)),
                int(std::ceil(r.right * sx)), int(std::ceil(r.bottom * sy)));
    out.left = std::clamp(out.left, 0, newW);
    out.right = std::clamp(out.right, 0, newW);
    out.top = std::clamp(out.top, 0, newH);
    out.bottom = std::clamp(out.bottom, 0, newH);
    return out;
}

IntRect intersect(const IntRect& a, const IntRect& b) {
    return IntRect(std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                   std::min(a.bottom, b.bottom));
}

}  // namespace

IntRect CoreFunctionWidget::resampledDirtyRect(const IntRect& rect, int oldWidth, int oldHeight,
                                               int newWidth, int newHeight) {
    if (rect.isEmpty() || oldWidth <= 0 || oldHeight <= 0) {
        return IntRect();
    }
    return scaleRect(rect, oldWidth, oldHeight, newWidth, newHeight);
}

bool CoreFunctionWidget::changeCanvasSize(int key, int userId, const CanvasSizeChange& change,
                                          bool record, bool share) {
    Q_UNUSED(share);
    if (!compositor_) {
        return false;
    }
    const int newW = change.newWidth;
    const int newH = change.newHeight;
    const int oldW = canvasWidth_;
    const int oldH = canvasHeight_;
    if (newW == oldW && newH == oldH) {
        return false;
    }
    // Sizes may come from a record: nothing outside what a texture holds.
    const int limit = maxTextureSize_ > 0 ? maxTextureSize_ : 16384;
    if (newW < 1 || newH < 1 || newW > limit || newH > limit || oldW < 1 || oldH < 1) {
        qWarning() << "CoreFunctionWidget: a canvas size outside 1 ..." << limit << "was refused";
        return false;
    }
    GlContextGuard guard(this);
    QList<Layer*>* stack = compositor_->layers(key);
    const int count = stack->size();
    ActionFragment* entry = nullptr;
    if (record) {
        DrawData* work = draftData_ ? draftData_->workDrawData() : nullptr;
        entry = history()->recordCanvasSize(
            draftData_.get(), change.oldWidth, change.oldHeight, newW, newH, change.srcStartX,
            change.srcStartY, change.imgWidth, change.imgHeight, change.dstStartX, change.dstStartY,
            work ? work->canvasratetype() : kSelfDefinedRate, kSelfDefinedRate, change.image,
            false);
        if (count > 1) {
            entry->setDataFileCount(count);
        }
    }
    // The copied region in old-canvas pixels and where it lands.
    const IntRect source(change.srcStartX, change.srcStartY, change.srcStartX + change.imgWidth,
                         change.srcStartY + change.imgHeight);
    const int dx = change.dstStartX - change.srcStartX;
    const int dy = change.dstStartY - change.srcStartY;
    Layer* current = compositor_->currentLayer(key);
    for (int i = 0; i < count; ++i) {
        Layer* old = stack->at(i);
        const IntRect dirty = old->dirtyRect() ? *old->dirtyRect() : IntRect();
        if (entry) {
            const QString name =
                count == 1 ? entry->dataFileName() : entry->dataFileNames().value(i);
            storeLayerSnapshot(key, entry, name, old, &dirty, false);
            entry->addDataRect(dirty);
        }
        Layer* replacement = Layer::fromInfo(view_, vao_, *old->info(), vertexPool_);
        replacement->setSize(newW, newH);
        replacement->setBlendMode(old->blendMode());
        if (change.image) {
            // The whole old layer stretched over the whole new one, each new
            // pixel sampled with the GPU's linear filter.
            replacement->surface()->drawStretched(old->surface()->renderTexture());
            // Enlarging spreads the edges up to a pixel past the mapped
            // rectangle; the painted area must hold them, or a later clear,
            // delete, size change or redo would leave them out of its files.
            IntRect mapped = resampledDirtyRect(dirty, oldW, oldH, newW, newH);
            mapped.unite(replacement->surface()->alphaBounds(true));
            replacement->setDirtyRect(&mapped, true);
        } else {
            IntRect region = source;
            if (!intersect(region, dirty).isEmpty()) {
                region = intersect(region, dirty);
            }
            // Only what lies on the old canvas and lands on the new one.
            region = intersect(intersect(region, IntRect(0, 0, oldW, oldH)),
                               IntRect(-dx, -dy, newW - dx, newH - dy));
            if (!region.isEmpty()) {
                // Rows count from the top here, as in the record and the
                // dirty rectangles (the rectangle forms of the pixel calls
                // turn them into the texture's rows).
                const IntRect placed(region.left + dx, region.top + dy, region.right + dx,
                                     region.bottom + dy);
                if (uchar* px = old->readPixelsIn(&region)) {
                    replacement->writePixelsIn(px, &placed);
                    replacement->setDirtyRect(&placed, true);
                }
            }
        }
        (*stack)[i] = replacement;
        if (old == current) {
            compositor_->setCurrentLayer(key, replacement);
        }
        delete old;
    }
    if (entry) {
        commitHistoryEntry(entry, false, key, userId);
    }
    setupCanvas(newW, newH, kSelfDefinedRate, false);
    if (draftData_) {
        draftData_->setCanvasSize(newW, newH, newW, newH, kSelfDefinedRate, false);
    }
    updateStatisticsForKind();
    notifyLayerCountChanged(key);
    notifyNavigatorRefresh();
    constrainView(false);
    notifyViewChanged();
    markWholeWidgetForRepair();
    return true;
}
