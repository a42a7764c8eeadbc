// Plain layers laid in batches: a run of layers that each would be drawn as
// one pass over the picture (outside clip groups, not the current layer,
// no onion skin; normal layers by source-over, blend modes by their shader
// in place) is laid up to thirty-one at a time (as many as the context has
// texture units beside the picture's) by one pass that reads the
// picture once. On the software rasterizer every pass that reads the
// picture's texture waits for the one before it, so a stroke step over fifty
// layers paid fifty waits; the batch gives the same bytes with one pass a
// batch, and no wait at all where it reads by framebuffer fetch.
// Each sequence of modes has a program of its own (see layerbatch.fsh): the
// first use of a sequence compiles it, which the driver's shader cache keeps
// for later sessions.

#include <algorithm>

#include "engine/canvas/compose/compose_call.h"
#include "engine/canvas/compose/layer_compositor.h"
#include "engine/canvas/members/canvas_member_table.h"
#include "engine/canvas/view/canvas_view.h"
#include "engine/render/layer.h"
#include "engine/render/paint_surface.h"
#include "engine/render/programs/layer_batch_program.h"
#include "engine/render/programs/program_cache.h"
#include "engine/render/render_texture.h"
#include "engine/render/texture_barrier.h"

bool LayerCompositor::batchable(ComposeCall& call, const GroupState& group, Layer* layer,
                                int* mode) const {
    CanvasMemberTable* ctx = call.ctx;
    if (!layerBatching_ || !PaintSurface::inPlaceBlendingOn() || group.base ||
        layer->clipMaskType() != 0 || layer == call.current || ctx->targetLayer ||
        ctx->flipTexCoords || call.blitType != 0 || call.needAA || !call.composite) {
        return false;
    }
    const bool onion = ctx->onionSkinOn && !ctx->renderFrame;
    if (onion) {
        return false;
    }
    PaintSurface* surface = layer->surface();
    PaintSurface* dest = call.composite;
    if (!surface || !surface->renderTexture() || surface->width() != canvasWidth_ ||
        surface->height() != canvasHeight_ || dest->width() != canvasWidth_ ||
        dest->height() != canvasHeight_) {
        return false;
    }
    const int m = layer->blendMode();
    int batchMode = m;
    if (!ctx->blendSurface) {
        // Older works blend by fixed function: multiply, screen and linear
        // dodge by their own factors, every other mode as source-over.
        batchMode = m == 1   ? LayerBatchProgram::kFixedMultiply
                    : m == 2 ? LayerBatchProgram::kFixedScreen
                    : m == 3 ? LayerBatchProgram::kFixedLinearDodge
                             : 0;
    } else if (m < 0 || m > 10) {
        return false;  // drawn with the normal shader by a pass of their own
    }
    if (!PaintSurface::canReadOwnPixels()) {
        return false;
    }
    // Both of the layer's own passes multiply its texels by the opacity as
    // given (the copy pass's scale and the blend shader's backdrop factor
    // are 1), so the batch takes it as it is.
    *mode = batchMode;
    return true;
}

void LayerCompositor::queueBatchLayer(ComposeCall& call, Layer* layer, int mode, float opacity,
                                      bool shows) {
    BatchLayer entry;
    entry.layer = layer;
    entry.mode = mode;
    entry.opacity = opacity;
    entry.shows = shows;
    batch_.append(entry);
    if (batch_.size() >= LayerBatchProgram::maxLayers()) {
        flushBatch(call);
    }
}

void LayerCompositor::flushBatch(ComposeCall& call) {
    if (batch_.isEmpty()) {
        return;
    }
    // The program lays the whole sequence, the layers with nothing in the
    // rectangle included; it is worth its pass where two layers or more show
    // there and a blend mode is among them. A run of normal layers alone is
    // laid by its batch too where the whole picture is composed (the first
    // frame of an opened work, a full refresh): one pass in place of one a
    // layer halves the drawing of that frame. A stroke's smaller rectangles
    // keep such runs to their own passes, so no program is built while the
    // button is held.
    int shown = 0;
    bool blends = false;
    int modes[LayerBatchProgram::kMaxLayers] = {};
    const int count = std::min(batch_.size(), int(LayerBatchProgram::kMaxLayers));
    for (int i = 0; i < count; ++i) {
        modes[i] = batch_[i].mode;
        if (batch_[i].shows) {
            ++shown;
            blends = blends || modes[i] != 0;
        }
    }
    LayerBatchProgram* p = nullptr;
    const bool wholePicture = call.rect.left <= 0 && call.rect.top <= 0 &&
                              call.rect.right >= canvasWidth_ && call.rect.bottom >= canvasHeight_;
    if (shown > 1 && (blends || wholePicture)) {
        p = ProgramCache::instance()->layerBatchProgram(modes, count,
                                                        LayerBatchProgram::framebufferFetch());
    }
    if (!p || !p->isLinked()) {
        // Runs of normal layers, single layers, and a batch program the
        // driver refused, take the layers' own passes.
        const QVector<BatchLayer> layers = batch_;
        batch_.clear();
        GroupState outside;
        for (const BatchLayer& entry : layers) {
            if (entry.shows) {
                drawLayerInPass(call, outside, entry.layer, true, entry.opacity);
            }
        }
        return;
    }
    PaintSurface* dest = call.composite;
    const bool fetch = p->fetchesFramebuffer();
    glViewport(0, 0, canvasWidth_, canvasHeight_);
    if (attached_ != dest->textureId()) {
        attach(dest);
    }
    if (!fetch) {
        texture_barrier::issue();
    }
    glDisable(GL_BLEND);
    GLuint textures[LayerBatchProgram::kMaxLayers] = {};
    float opacities[LayerBatchProgram::kMaxLayers] = {};
    for (int i = 0; i < count; ++i) {
        textures[i] = batch_[i].layer->surface()->textureId();
        opacities[i] = batch_[i].opacity;
        view_->setTextureFilter(textures[i], GL_NEAREST);
    }
    p->bind(vao_);
    p->setMvpMatrix(call.targetMatrix)
        ->setInPosition(call.positions, 18)
        ->setInTexcoord(call.texCoords, 12)
        ->setLayers(textures, opacities);
    if (!fetch) {
        // The picture is read where each fragment writes, whole texels only.
        view_->setTextureFilter(dest->textureId(), GL_NEAREST);
        p->setPicture(dest->textureId());
    }
    glDrawArrays(GL_TRIANGLES, 0, 6);
    p->release();
    for (int i = 0; i < count; ++i) {
        view_->setTextureFilter(textures[i], GL_LINEAR);
    }
    if (!fetch) {
        view_->setTextureFilter(dest->textureId(), GL_LINEAR);
    }
    dest->renderTexture()->touch();
    batch_.clear();
}
