// The composite of the layers below the current layer, kept between frames.
//
// Each pass of the region phase draws the background and then every layer
// of the stack, bottom to top, into the member's picture. On the software
// rasterizer every layer draw costs a render pass of its own (a 4000 x 4000
// layer is as large as what it flushes at), so a stroke step on a layer in
// the middle of a deep stack spends most of its time redrawing the layers
// below, which do not change while the painter strokes. The compositor
// therefore copies the picture as it stands just before the local member's
// current layer into a cache texture whenever a pass goes through it, and a
// later pass whose rectangle the cache holds copies it back and starts at
// the current layer. The copies are exact, so the pixels are those of the
// full loop.
//
// The cache is valid for what it was built from: the stack below the current
// layer (layers, their order, visibility, opacity, blend mode, clip groups
// and pixel generation), the background, the onion skin and the pass's
// sampling state. Any difference empties it. Only the layers below are kept:
// the layers above are drawn over the changing current layer with 8-bit
// rounding at every step, which a precomposed copy of them cannot reproduce
// bit for bit.

#include <QOpenGLContext>
#include <cstring>

#include "engine/canvas/compose/compose_call.h"
#include "engine/canvas/compose/layer_compositor.h"
#include "engine/canvas/members/canvas_member_table.h"
#include "engine/canvas/members/member_paint_state.h"
#include "engine/canvas/view/canvas_view.h"
#include "engine/render/layer.h"
#include "engine/render/paint_surface.h"
#include "engine/render/render_texture.h"

namespace {

// At least this many visible layers below the current one before the cache
// pays: with fewer, drawing them costs no more than the copies.
constexpr int kMinLayersBelow = 2;
// The rectangles the cache holds, newest last; older ones are forgotten.
constexpr int kMaxValidRects = 32;

quint64 floatBits(float f) {
    quint32 bits = 0;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

bool contains(const IntRect& outer, const IntRect& inner) {
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

}  // namespace

LayerCompositor::BelowCachePlan LayerCompositor::planBelowCache(ComposeCall& call,
                                                                const QList<Layer*>& stack) {
    BelowCachePlan plan;
    CanvasMemberTable* ctx = call.ctx;
    if (ctx->targetLayer || ctx->renderFrame || call.selection || !call.current ||
        call.key != ctx->localMemberKey) {
        return plan;
    }
    const int index = stack.indexOf(call.current);
    int shown = 0;
    for (int i = 0; i < index && shown < kMinLayersBelow; ++i) {
        shown += stack.at(i)->isVisible() ? 1 : 0;
    }
    if (shown < kMinLayersBelow) {
        return plan;
    }
    std::vector<quint64> sig;
    sig.reserve(8 + 8 * size_t(index));
    sig.push_back(quint64(call.key));
    sig.push_back(quint64(quintptr(call.current)));
    sig.push_back(quint64(call.composite->textureId()));
    sig.push_back((quint64(canvasWidth_) << 32) | quint64(canvasHeight_));
    sig.push_back(quint64((!ctx->inTeamRoom && ctx->bgVisible) ? ctx->bgColor : 0u));
    sig.push_back(quint64(ctx->blendSurface != nullptr) | (quint64(ctx->onionSkinOn) << 1) |
                  (quint64(call.nearest) << 2) | (quint64(call.needAA) << 3) |
                  (quint64(ctx->flipTexCoords != 0) << 4));
    sig.push_back((floatBits(ctx->onionSkinOpacity) << 32) | floatBits(call.scal));
    sig.push_back(quint64(call.blitType));
    for (int i = 0; i < index; ++i) {
        const Layer* layer = stack.at(i);
        const PaintSurface* surface = layer->surface();
        const RenderTexture* texture = surface ? surface->renderTexture() : nullptr;
        sig.push_back(quint64(quintptr(layer)));
        sig.push_back(quint64(texture ? texture->texture() : 0));
        sig.push_back(texture ? texture->generation() : 0);
        sig.push_back((floatBits(layer->opacity()) << 32) | (quint64(layer->isVisible()) << 31) |
                      (quint64(layer->clipMaskType() & 0xFF) << 16) |
                      quint64(layer->blendMode() & 0xFF));
        sig.push_back(quint64(surface ? surface->blendMode() : 0));
    }

    if (!belowCache_) {
        belowCache_ = std::make_unique<BelowCache>();
    }
    BelowCache& cache = *belowCache_;
    if (sig != cache.signature) {
        cache.signature = std::move(sig);
        cache.valid.clear();
    }
    for (const IntRect& r : cache.valid) {
        if (contains(r, call.rect)) {
            copyBelowCache(call, false);
            ++belowCacheHits_;
            plan.firstLayer = index;
            return plan;
        }
    }
    plan.teeAt = index;
    return plan;
}

void LayerCompositor::teeBelowCache(ComposeCall& call) {
    BelowCache& cache = *belowCache_;
    if (!cache.texture || cache.texture->width() != canvasWidth_ ||
        cache.texture->height() != canvasHeight_) {
        cache.texture = std::make_unique<RenderTexture>(canvasWidth_, canvasHeight_);
        cache.valid.clear();
        // The allocation went through the cache's own framebuffer.
        glBindFramebuffer(GL_FRAMEBUFFER, view_->framebuffer());
        attached_ = ~0u;
    }
    copyBelowCache(call, true);
    const IntRect whole(0, 0, canvasWidth_, canvasHeight_);
    if (contains(call.rect, whole)) {
        cache.valid.clear();
    }
    cache.valid.append(call.rect);
    if (cache.valid.size() > kMaxValidRects) {
        cache.valid.removeFirst();
    }
}

void LayerCompositor::copyBelowCache(ComposeCall& call, bool intoCache) {
    BelowCache& cache = *belowCache_;
    if (!cache.readFramebuffer) {
        glGenFramebuffers(1, &cache.readFramebuffer);
    }
    const GLuint picture = call.composite->textureId();
    const GLuint from = intoCache ? picture : cache.texture->texture();
    const GLuint to = intoCache ? cache.texture->texture() : picture;
    // Texture rows run bottom up: the rectangle's bottom edge is row
    // height - bottom.
    const IntRect& r = call.rect;
    const int y = canvasHeight_ - r.bottom;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, cache.readFramebuffer);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, from, 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, to);
    glCopyTexSubImage2D(GL_TEXTURE_2D, 0, r.left, y, r.left, y, r.width(), r.height());
    glBindTexture(GL_TEXTURE_2D, 0);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, view_->framebuffer());
    if (!intoCache) {
        // What the copy wrote is the picture's.
        call.composite->renderTexture()->touch();
    }
}

void LayerCompositor::dropBelowCache() {
    if (!belowCache_) {
        return;
    }
    if (belowCache_->readFramebuffer && QOpenGLContext::currentContext()) {
        glDeleteFramebuffers(1, &belowCache_->readFramebuffer);
    }
    belowCache_.reset();
}
