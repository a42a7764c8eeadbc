// The paint bucket on a layer: live fills, and recorded fills replayed with
// the same code. Rectangles and seeds arrive in GL coordinates (rows from
// the bottom), as the layer's read-back and upload take them.

#include <QDebug>
#include <algorithm>
#include <memory>

#include "engine/canvas/members/canvas_member_table.h"
#include "engine/canvas/members/member_paint_state.h"
#include "engine/canvas/widget/core_function_widget.h"
#include "engine/canvas/widget/gl_context_guard.h"
#include "engine/history/action_fragment.h"
#include "engine/history/action_manager.h"
#include "engine/render/flood_fill.h"
#include "engine/render/layer.h"

namespace {

constexpr int kBucketTolerance = 10;

}  // namespace

// Reads the layer's pixels in the rectangle into a CPU buffer, fills them there, optionally
// records the entry, then writes the buffer back and returns the changed area; any refusal or
// failed read returns an empty IntRect and leaves the layer untouched.
IntRect CoreFunctionWidget::floodFill(const google::protobuf::Any* recorded, int key, int userId,
                                      int frameId, Layer* layer, int x, int y, int left, int top,
                                      int right, int bottom, quint32 color, bool sampleAll,
                                      bool record, int version, bool share) {
    if (!layer || canvasWidth_ < 1 || canvasHeight_ < 1) {
        return IntRect();
    }
    // A version of 0 or below ignores the given rectangle and fills over the whole canvas.
    if (version <= 0) {
        left = 0;
        top = 0;
        right = canvasWidth_;
        bottom = canvasHeight_;
    }
    const int w = right - left;
    const int h = bottom - top;
    if (w < 1 || h < 1) {
        return IntRect();
    }
    // Rectangles and seeds may come from records. A seed exactly on the
    // rectangle's far edge (a release on the canvas's edge) is the edge pixel.
    if (left < 0 || top < 0 || right > canvasWidth_ || bottom > canvasHeight_ || x < 0 || y < 0 ||
        x > w || y > h) {
        qWarning() << "CoreFunctionWidget: a fill outside the canvas was refused";
        return IntRect();
    }
    // A seed on the far edge moves onto the last pixel: with w = 100 and x = 100, x becomes 99.
    x = std::min(x, w - 1);
    y = std::min(y, h - 1);
    GlContextGuard guard(this);
    std::unique_ptr<uchar[]> target(layer->readRectInto(left, top, w, h));
    if (!target) {
        return IntRect();
    }
    std::unique_ptr<uchar[]> sample;
    // When sampling all, the seed colour and the spread are read from the member's display layer,
    // but the pixels are still written into the target layer's buffer. If the member has a pending
    // area, a frame is drawn first so that this read sees it.
    if (sampleAll) {
        MemberPaintState* state = memberTable_ ? memberTable_->state(key) : nullptr;
        if (state && state->displayLayer) {
            if (!state->pendingRect.isEmpty()) {
                drawFrame();
            }
            sample.reset(state->displayLayer->readRectInto(left, top, w, h));
        }
    }
    const quint32* s = reinterpret_cast<const quint32*>(sample ? sample.get() : target.get());
    auto* d = reinterpret_cast<quint32*>(target.get());
    // The buffer is row-major, one quint32 per pixel, so the seed is at y * w + x.
    const quint32 seedColor = s[size_t(y) * size_t(w) + size_t(x)];
    // The fill colour is premultiplied by its alpha: 0x80FF0000 gives a = 128 and red 255 * 128 /
    // 255 = 128, so the result is 0x80800000.
    const quint32 a = color >> 24;
    const quint32 fillColor = (a << 24) | (((color >> 16) & 0xFF) * a / 255) << 16 |
                              (((color >> 8) & 0xFF) * a / 255) << 8 | ((color & 0xFF) * a / 255);
    FloodFill fill(seedColor, fillColor, w, h, 0, 0, w, h, version);
    fill.setTolerance(kBucketTolerance);
    const FloodFill::Rect& changed = fill.fill(s, d, x, y, sample != nullptr, w * h);
    // The changed rectangle is relative to the buffer; it is moved by left and by canvasHeight_ -
    // bottom into canvas coordinates.
    const int offsetY = canvasHeight_ - bottom;
    IntRect rect(changed.left + left, changed.top + offsetY, changed.right + left,
                 changed.bottom + offsetY);
    clampToCanvas(rect);

    if (record) {
        ActionFragment* entry = nullptr;
        // A replayed message is stored as it came. A live fill gets a new record, with the seed
        // relative to the rectangle and the rows flipped back through minY.
        if (recorded) {
            entry = history()->addItem(key, draftData_.get(),
                                       const_cast<google::protobuf::Any*>(recorded), &rect, share,
                                       true);
        } else {
            const int minY = canvasHeight_ - rect.bottom;
            entry = history()->recordPaintPot(key, userId, frameId, draftData_.get(), *layer, rect,
                                              float(x - rect.left), float(y - minY), rect.left,
                                              minY, rect.right, canvasHeight_ - rect.top,
                                              int(color), sampleAll, version, share);
        }
        // Written before the upload: the file holds the state before the fill.
        storeLayerSnapshot(key, entry, entry->dataFileName(), layer, &rect, true);
        commitHistoryEntry(entry, share, key, userId);
    }
    // release() hands the buffer to setPixelsIn, so target no longer frees it.
    layer->setPixelsIn(target.release(), left, top, w, h);
    layer->addDirtyRect(&rect, true);
    composeRegion(&rect, key);
    requestRedraw();
    notifyNavigatorRefresh();
    notifyLayerContentChanged(layer);
    return rect;
}
