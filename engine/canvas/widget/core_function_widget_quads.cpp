// Recorded placements redrawn into a layer: a picture, the selected pixels
// or a whole layer drawn through the four corners of a quad. The replay, the
// room and drafts rebuilt from their actions come here; the live transform
// produces the same pixels.

#include <QDebug>
#include <QImage>
#include <algorithm>
#include <cmath>

#include "engine/canvas/compose/layer_compositor.h"
#include "engine/canvas/members/canvas_member_table.h"
#include "engine/canvas/members/member_paint_state.h"
#include "engine/canvas/widget/core_function_widget.h"
#include "engine/canvas/widget/gl_context_guard.h"
#include "engine/protobuf/LayerAction.pb.h"
#include "engine/render/layer.h"
#include "engine/render/paint_surface.h"
#include "engine/render/render_texture.h"

namespace {

// Each edge is clamped to this bound before it becomes a qint32, so a finite but huge corner still
// converts without overflow and lands on the bound.
constexpr double kEdgeLimit = 1073741824.0;

// The whole pixels the quad touches. False when a corner is no number (the
// corners come from records).
bool quadBounds(const float quad[18], IntRect* out) {
    // The quad holds six vertices of three floats each, two triangles. Starting min and max at
    // vertex 0 is harmless even when it is NaN, because vertex 0 is checked first in the loop.
    double minX = quad[0], maxX = quad[0], minY = quad[1], maxY = quad[1];
    // Vertex v keeps x at v*3 and y at v*3+1; the third float of each vertex is not read here.
    for (int v = 0; v < 6; ++v) {
        const double x = quad[v * 3];
        const double y = quad[v * 3 + 1];
        // One non-finite coordinate rejects the whole quad before any bound is written, so *out is
        // left untouched on false.
        if (!std::isfinite(x) || !std::isfinite(y)) {
            return false;
        }
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
    }
    // Left and top are floored and right and bottom are ceiled, so partly covered pixels count.
    // For example, x from 10.2 to 30.7 passes 10 and 31.
    auto edge = [](double v) { return qint32(std::clamp(v, -kEdgeLimit, kEdgeLimit)); };
    *out = IntRect(edge(std::floor(minX)), edge(std::floor(minY)), edge(std::ceil(maxX)),
                   edge(std::ceil(maxY)));
    return true;
}

// A null quad and a quad with non-finite corners get the same warning and false. *bounds is only
// written when true comes back.
bool quadIsUsable(const float quad[18], IntRect* bounds) {
    if (quad && quadBounds(quad, bounds)) {
        return true;
    }
    qWarning() << "CoreFunctionWidget: a placement with corners that are no numbers was refused";
    return false;
}

}  // namespace

// Picks the layer a placement draws into. With no target it returns null. When the record asks for
// no new layer it returns the target. Otherwise it inserts a layer with the record's id, passing
// the target's id. *created is reset first, so callers can tell afterwards whether the receiver is
// new.
Layer* CoreFunctionWidget::placementReceiver(int key, int userId, int frameId, bool newLayer,
                                             const std::string& newLayerId, Layer* target,
                                             bool share, bool* created) {
    *created = false;
    if (!target) {
        return nullptr;
    }
    if (!newLayer) {
        return target;
    }
    // A record whose new layer cannot be made is dropped: drawing into the
    // target instead would leave pixels there that undo never takes away.
    Layer* layer = insertLayer(key, userId, frameId, QString::fromStdString(newLayerId),
                               QString::fromStdString(target->id()), false, share);
    if (!layer) {
        qWarning() << "CoreFunctionWidget: a placement into a new layer that cannot be made "
                      "was dropped";
        return nullptr;
    }
    *created = true;
    return layer;
}

// The area is clamped to the canvas before it is marked and composed. The redraw and the
// notifications still run when the clamped area is empty.
void CoreFunctionWidget::finishPlacement(int key, Layer* target, Layer* receiver,
                                         const IntRect& rect) {
    IntRect area = rect;
    clampToCanvas(area);
    if (!area.isEmpty()) {
        target->addDirtyRect(&area, true);
        // A placement into the target itself marks and notifies that layer only once.
        if (receiver != target) {
            receiver->addDirtyRect(&area, true);
        }
        composeRegion(&area, key);
    }
    requestRedraw();
    notifyNavigatorRefresh();
    notifyLayerContentChanged(target);
    if (receiver != target) {
        notifyLayerContentChanged(receiver);
    }
}

// Rebuilds the target from aside. aside gets drawSelection with false, where drawSelectionInQuad
// copies with true. The target is then wiped, and aside is blended back onto it through
// mergeSurface_. aside keeps those pixels until the caller clears it.
void CoreFunctionWidget::cutSelection(Layer* target, Layer* mask, PaintSurface* aside) {
    aside->clear(nullptr, true, true);
    aside->drawSelection(target, mask, false);
    target->clear(false);
    target->surface()->blendOnto(aside, mergeSurface_, 1.0f, 1.0f, false, 0);
}

void CoreFunctionWidget::drawPhotoInQuad(int key, int userId, int frameId,
                                         const PlacePhotoActionV3* action, Layer* target,
                                         const QString& photoPath, const float quad[18],
                                         int version, bool share) {
    IntRect area;
    if (!compositor_ || !target || !strokeSurface_ || !mergeSurface_ ||
        !quadIsUsable(quad, &area)) {
        return;
    }
    QImage picture;
    // An empty path skips the read and goes straight to the placeholder.
    if (!photoPath.isEmpty()) {
        picture = readPhotoPicture(photoPath, false);
        if (picture.isNull()) {
            qWarning() << "CoreFunctionWidget: a placed picture that does not decode is shown "
                          "as a placeholder:"
                       << photoPath;
        }
    }
    // Both an empty path and a file that does not decode end here, so a placement always draws a
    // picture.
    if (picture.isNull()) {
        picture = placeholderPicture();
    }
    // The guard lives until the function returns, so it covers the layer insertion in
    // placementReceiver and every surface call below.
    GlContextGuard guard(this);
    bool created = false;
    // A null action means no new layer and an empty layer id.
    Layer* receiver =
        placementReceiver(key, userId, frameId, action && action->newlayer(),
                          action ? action->newlayerid() : std::string(), target, share, &created);
    // Null means no target, or a new layer that could not be made. Nothing has been drawn yet at
    // this point.
    if (!receiver) {
        return;
    }
    {
        // The picture's texture exists only inside this block and is released once it has been
        // drawn into strokeSurface_.
        RenderTexture texture(picture);
        strokeSurface_->clear(nullptr, true, true);
        // Pictures of version 2 on are sampled with their rows the other way.
        strokeSurface_->drawTextureTransformedAt(&texture, quad, 1.0f, true, 0, version > 1);
    }
    // The surface marks only the first and last corner; a turned quad
    // reaches further.
    strokeSurface_->addDirtyRect(&area, true);
    // From version 1 on the target's opacity goes into its pixels (and its
    // alpha lock is not applied); the layer is then shown at 1.0.
    receiver->blendOnto(strokeSurface_, mergeSurface_, 1.0f, version, 0);
    // A created layer is never reset. Without one the receiver is the target, whose opacity was
    // just blended into its pixels.
    if (version > 0 && !created) {
        target->setOpacity(1.0f);
    }
    // The stroke surface is emptied so the next placement or stroke starts from nothing.
    strokeSurface_->clear(nullptr, true, true);
    // Both layer arguments are the receiver. The area is the receiver's dirty rect after the
    // blend, not just the quad's bounds.
    finishPlacement(key, receiver, receiver, *receiver->dirtyRect());
}

void CoreFunctionWidget::drawSelectionInQuad(int key, int userId, int frameId,
                                             const PlacePhotoActionV3* action, Layer* target,
                                             const float quad[18], int moveMode, bool share) {
    IntRect area;
    // Unlike the picture and layer cases, this path also needs scratchSurface_ to hold the copied
    // selection.
    if (!compositor_ || !target || !strokeSurface_ || !scratchSurface_ || !mergeSurface_ ||
        !quadIsUsable(quad, &area)) {
        return;
    }
    // The selection of the member whose record this is (the local member's
    // is the canvas's overlay).
    MemberPaintState* state = memberTable_ ? memberTable_->state(key) : nullptr;
    // The overlay is used when the member has no state or its state has no aux layer.
    Layer* mask = state && state->auxLayer ? state->auxLayer : overlayLayer_;
    if (!mask) {
        return;
    }
    GlContextGuard guard(this);
    bool created = false;
    Layer* receiver =
        placementReceiver(key, userId, frameId, action && action->newlayer(),
                          action ? action->newlayerid() : std::string(), target, share, &created);
    if (!receiver) {
        return;
    }
    // The selected pixels are copied into scratch before any cut, because with moveMode 1 the
    // target loses them on the next line.
    scratchSurface_->clear(nullptr, true, true);
    scratchSurface_->drawSelection(target, mask, true);
    // moveMode 1 moves the selection out of the target. Any other value copies it and leaves the
    // target's pixels as they were.
    if (moveMode == 1) {
        cutSelection(target, mask, strokeSurface_);
    }
    strokeSurface_->clear(nullptr, true, true);
    // The copy is sampled through the quad without the row flip that version-2 pictures use.
    strokeSurface_->drawTextureTransformedAt(scratchSurface_->renderTexture(), quad, 1.0f, true, 0,
                                             false);
    strokeSurface_->addDirtyRect(&area, true);
    // This blends into the receiver's surface with both opacity arguments at 1.0. It does not go
    // through the layer-level blendOnto used for pictures.
    receiver->surface()->blendOnto(strokeSurface_, mergeSurface_, 1.0f, 1.0f, false, 0);
    scratchSurface_->clear(nullptr, true, true);
    strokeSurface_->clear(nullptr, true, true);
    // The selection mask is emptied once its pixels have been placed.
    mask->clear(true);
    // With a cut, the hole left in the target can lie outside the quad, so both dirty rects are
    // joined. When receiver and target are one layer, the union is that layer's rect.
    IntRect affected = *target->dirtyRect();
    affected.unite(*receiver->dirtyRect());
    finishPlacement(key, target, receiver, affected);
}

void CoreFunctionWidget::drawLayerInQuad(int key, int userId, int frameId,
                                         const PlacePhotoActionV3* action, Layer* target,
                                         const float quad[18], bool share) {
    IntRect area;
    if (!compositor_ || !target || !strokeSurface_ || !mergeSurface_ ||
        !quadIsUsable(quad, &area)) {
        return;
    }
    GlContextGuard guard(this);
    bool created = false;
    Layer* receiver =
        placementReceiver(key, userId, frameId, action && action->newlayer(),
                          action ? action->newlayerid() : std::string(), target, share, &created);
    if (!receiver) {
        return;
    }
    strokeSurface_->clear(nullptr, true, true);
    // The target's texture is sampled before the target is cleared on the next lines. In the other
    // order an empty layer would be placed.
    strokeSurface_->drawTextureTransformedAt(target->surface()->renderTexture(), quad, 1.0f, true,
                                             0, false);
    strokeSurface_->addDirtyRect(&area, true);
    target->clear(false);
    // This passes 1 in the place where drawPhotoInQuad passes the record's version.
    receiver->blendOnto(strokeSurface_, mergeSurface_, 1.0f, 1, 0);
    strokeSurface_->clear(nullptr, true, true);
    // When a new layer was made, the cleared target and the receiver both changed, so both areas
    // are recomposed.
    IntRect affected = *target->dirtyRect();
    affected.unite(*receiver->dirtyRect());
    finishPlacement(key, target, receiver, affected);
}
