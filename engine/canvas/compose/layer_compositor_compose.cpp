// Composing the layer stacks: the region phase rebuilds every member's out
// of date rectangles from the background and the member's stack (opacity,
// blend modes, clip groups, the onion skin and the stroke, transform or
// filter preview in progress), merges the members of a team room and
// refreshes the tile cache; the screen phase draws the picture into the
// bound framebuffer, scissored to the changed area while painting, then the
// name tags, the transform handles and the symmetry guide.
//
// All passes of the region phase draw through the view's one framebuffer,
// re-attaching textures; it is bound once per compose.

#include <QOpenGLContext>
#include <algorithm>

#include "engine/canvas/compose/compose_call.h"
#include "engine/canvas/compose/layer_compositor.h"
#include "engine/canvas/compose/tiled_texture.h"
#include "engine/canvas/deform/deformation_controller.h"
#include "engine/canvas/deform/mirror_controller.h"
#include "engine/canvas/members/canvas_member_table.h"
#include "engine/canvas/members/member_paint_state.h"
#include "engine/canvas/rules/frame_rules.h"
#include "engine/canvas/view/canvas_view.h"
#include "engine/protobuf/BrushModel.pb.h"
#include "engine/protobuf/DrawModel.pb.h"
#include "engine/render/brush_registry.h"
#include "engine/render/layer.h"
#include "engine/render/paint_surface.h"
#include "engine/render/programs/bg_shader.h"
#include "engine/render/programs/color_program.h"
#include "engine/render/programs/program_cache.h"
#include "engine/render/render_texture.h"
#include "foundation/color_utils.h"

namespace {

QRect quadRect(const IntRect& r) {
    // CanvasView takes QRect's right and bottom as the quad's edges.
    return QRect(QPoint(r.left, r.top), QPoint(r.right, r.bottom));
}

// A layer's visibility and opacity, from the animation frame being rendered
// when there is one (a layer the frame does not list is hidden).
void layerLook(const GifFrameData* frame, const Layer* layer, bool* visible, float* opacity) {
    if (!frame) {
        *visible = layer->isVisible();
        *opacity = layer->opacity();
        return;
    }
    const auto& map = frame->allvislayersinfo();
    const auto it = map.find(layer->id());
    if (it == map.end()) {
        *visible = false;
        *opacity = 1.0f;
        return;
    }
    *visible = it->second.visible();
    *opacity = it->second.opacity();
}

}  // namespace

BrushRegistry* LayerCompositor::brushRegistry() const {
    return brushes_ ? brushes_ : BrushRegistry::instance();
}

void LayerCompositor::ensureGl() {
    if (!glReady_ && QOpenGLContext::currentContext()) {
        initializeOpenGLFunctions();
        glReady_ = true;
    }
}

void LayerCompositor::attach(PaintSurface* dest) {
    const GLuint texture = dest ? dest->textureId() : 0;
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    attached_ = texture;
}

GLenum LayerCompositor::compose(CanvasMemberTable* ctx) {
    ensureGl();
    if (!glReady_ || !ctx) {
        return GL_NO_ERROR;
    }
    // What was pending before this call is not ours to report.
    for (int i = 0; i < 8 && glGetError() != GL_NO_ERROR; ++i) {
    }

    ComposeCall call;
    call.ctx = ctx;
    call.target = ctx->targetLayer ? ctx->targetLayer : ctx->canvasLayer;
    if (!call.target || canvasWidth_ <= 0 || canvasHeight_ <= 0) {
        return glGetError();
    }
    call.scal = float(call.target->width()) / float(canvasWidth_);
    call.targetMatrix = ctx->targetLayer
                            ? view_->targetProjection(call.target->width(), call.target->height())
                            : view_->projectionMatrix();
    call.nearest = ctx->targetIsCanvasSize;
    call.needAA = ctx->offscreenFrame;
    call.blitType = ctx->exportBlitType;

    composeTransformPreview(ctx);

    composedRects_.clear();
    for (auto it = layerStacks_.cbegin(); it != layerStacks_.cend(); ++it) {
        composeMember(call, it.key(), ctx->state(it.key()));
    }

    // Finishing the regions.
    firstComposedRect_ = composedRects_.isEmpty() ? IntRect() : composedRects_.first();
    if (!ctx->targetLayer && ctx->tileCache) {
        composedPointers_.clear();
        for (IntRect& r : composedRects_) {
            composedPointers_.append(&r);
        }
        ctx->tileCache->markDirty(composedPointers_);
    }
    if (ctx->inTeamRoom && !composedRects_.isEmpty()) {
        mergeTeamMembers(call);
    }
    if (attached_ != 0) {
        attach(nullptr);
    }
    composedRects_.clear();
    QOpenGLContext* context = QOpenGLContext::currentContext();
    glBindFramebuffer(GL_FRAMEBUFFER, context->defaultFramebufferObject());
    // The tiles are brought up to date where they are drawn (below at small
    // zooms, and by the navigator): a frame that shows the composed picture
    // itself copies nothing into them.
    if (ctx->targetLayer) {
        return glGetError();
    }
    drawScreen(call);
    return glGetError();
}

void LayerCompositor::composeTransformPreview(CanvasMemberTable* ctx) {
    if (ctx->operationState != 5 || !ctx->deformation) {
        return;
    }
    MemberPaintState* local = ctx->state(ctx->localMemberKey);
    if (!local || !local->strokeBuffer) {
        return;
    }
    PaintSurface* buffer = local->strokeBuffer;
    RenderTexture* source = ctx->transformTexture;
    if (!source && ctx->transformLayer) {
        source = ctx->transformLayer->surface()->renderTexture();
    }
    if (source) {
        ctx->deformation->renderImage(buffer->width(), buffer->height(), buffer->renderTexture(),
                                      source);
    }
    const IntRect* now = ctx->deformation->currentBounds();
    local->pendingRect.unite(ctx->transformBounds);
    if (now) {
        local->pendingRect.unite(*now);
        ctx->transformBounds = *now;
    }
    buffer->setDirtyRect(&local->pendingRect, true);
}

void LayerCompositor::composeMember(ComposeCall& call, int key, MemberPaintState* state) {
    CanvasMemberTable* ctx = call.ctx;
    if (!state) {
        return;
    }
    Layer* display = state->displayLayer ? state->displayLayer : ctx->canvasLayer;
    if (ctx->inTeamRoom && display && !display->isVisible()) {
        return;
    }
    IntRect passes[1 + MemberPaintState::kSectionCount];
    int count = 0;
    if (ctx->targetLayer) {
        // An image made off screen (a frame thumbnail, an export) draws the
        // whole canvas into its own target; what is waiting for the screen
        // stays marked, or the canvas would keep showing the old state.
        passes[count++] = IntRect(0, 0, canvasWidth_, canvasHeight_);
    } else {
        passes[count++] = state->pendingRect;
        state->pendingRect.setEmpty();
        for (IntRect& r : state->sectionRects) {
            passes[count++] = r;
            r.setEmpty();
        }
    }
    const IntRect whole(0, 0, canvasWidth_, canvasHeight_);
    for (int i = 0; i < count; ++i) {
        IntRect r = passes[i];
        if (!r.overlaps(whole)) {
            continue;
        }
        framerules::clampToCanvas(r, canvasWidth_, canvasHeight_);
        if (r.isEmpty()) {
            continue;
        }
        composePass(call, key, state, r);
    }
}

void LayerCompositor::composePass(ComposeCall& call, int key, MemberPaintState* state,
                                  const IntRect& rect) {
    CanvasMemberTable* ctx = call.ctx;
    Layer* display = state->displayLayer ? state->displayLayer : ctx->canvasLayer;
    if (!display) {
        return;
    }
    call.composite = display == ctx->canvasLayer ? call.target->surface() : display->surface();
    call.state = state;
    call.key = key;
    call.rect = rect;
    call.selection = state->inSelection;
    call.mode = call.selection ? state->alternateMode : state->workMode;
    call.brush = brushRegistry()->brushOf(key, call.selection, call.mode);
    call.current = currentLayer(key);
    call.stroking = state->replayStrokeActive || state->operationState == 1;
    call.transformPreview = ctx->operationState == 5 && key == ctx->localMemberKey;
    // The filter preview stands in the stroke buffer; the canvas hides the
    // layer itself meanwhile (strokeVisible).
    call.filterPreview = ctx->operationState == 6 && key == ctx->localMemberKey;
    call.strokeAlpha =
        key == ctx->localMemberKey ? ctx->strokeOpacity : (call.brush ? call.brush->alpha() : 1.0f);
    call.lastStroking = call.stroking;

    // Geometry.
    const int tw = call.target->width();
    const int th = call.target->height();
    const QRect q = quadRect(rect);
    if (ctx->targetLayer) {
        const float* whole = view_->rectVerticesIn(QRect(QPoint(0, 0), QPoint(tw, th)), 0);
        std::copy(whole, whole + 18, call.positions);
        const float* canvas = view_->rectVerticesIn(q, 1);
        std::copy(canvas, canvas + 18, call.canvasPositions);
    } else {
        const float* v = view_->rectVertices(q);
        std::copy(v, v + 18, call.positions);
        std::copy(v, v + 18, call.canvasPositions);
    }
    const QRect texRect = ctx->flipTexCoords
                              ? QRect(QPoint(rect.left, rect.bottom), QPoint(rect.right, rect.top))
                              : q;
    const float* tc =
        view_->rectTexCoords(texRect, float(ctx->canvasWidth), float(ctx->canvasHeight));
    std::copy(tc, tc + 12, call.texCoords);

    passGeometry_.canvasMatrix = view_->projectionMatrix();
    passGeometry_.canvasPositions = call.canvasPositions;
    passGeometry_.targetMatrix = call.targetMatrix;
    passGeometry_.targetPositions = call.positions;
    passGeometry_.canvasWidth = ctx->canvasWidth;
    passGeometry_.canvasHeight = ctx->canvasHeight;
    passGeometry_.targetWidth = tw;
    passGeometry_.targetHeight = th;

    const QList<Layer*>* stack = findLayers(key);
    const quint32 bg = (!ctx->inTeamRoom && ctx->bgVisible) ? ctx->bgColor : 0u;
    if (keepsPictureBlank(call, stack, bg)) {
        composedRects_.append(rect);
        return;
    }

    if (ctx->targetLayer) {
        glViewport(0, 0, tw, th);
    } else {
        glViewport(0, 0, canvasWidth_, canvasHeight_);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, view_->framebuffer());
    attach(call.composite);
    glDisable(GL_BLEND);

    // Where the layer loop starts: at the current layer when the picture
    // kept below it holds the rectangle (copied in already), else with the
    // background, which replaces the rectangle.
    const BelowCachePlan plan = stack ? planBelowCache(call, *stack) : BelowCachePlan();
    if (plan.firstLayer == 0) {
        ColorProgram* color = ProgramCache::instance()->colorProgram();
        color->bind(vao_);
        color->setMvpMatrix(call.targetMatrix)
            ->setVColor(toGlColor(bg))
            ->setInPosition(call.positions, 18);
        glDrawArrays(GL_TRIANGLES, 0, 6);
        color->release();
    }

    // The layer loop.
    GroupState group;
    if (stack) {
        for (int i = plan.firstLayer; i < stack->size(); ++i) {
            Layer* layer = stack->at(i);
            if (i == plan.teeAt && !group.base) {
                flushBatch(call);
                teeBelowCache(call);
            }
            bool visible = false;
            float opacity = 1.0f;
            layerLook(ctx->renderFrame, layer, &visible, &opacity);
            int mode = 0;
            if (batchable(call, group, layer, &mode)) {
                // A hidden or empty layer adds nothing anywhere. One with
                // nothing in the rectangle adds nothing here, yet keeps its
                // place in the batch (laying its clear texels changes no
                // byte), so that a batch is the same sequence of modes
                // whatever the rectangle: a new sequence is a shader to
                // compile, which must not fall in the middle of a stroke.
                if (visible && !layer->dirtyRect()->isEmpty()) {
                    queueBatchLayer(call, layer, mode, opacity,
                                    layer->dirtyRect()->overlaps(call.rect));
                }
                continue;
            }
            flushBatch(call);
            drawLayerInPass(call, group, layer, visible, opacity);
        }
        flushBatch(call);
    }
    if (group.scratchUsed && ctx->sharedSurface) {
        // The clear works on what is attached: the scratch, not the picture
        // just composed.
        attach(ctx->sharedSurface);
        ctx->sharedSurface->clear(nullptr, false, true);
    }

    // The lasso or selection stroke on top of the member's picture.
    if ((key == ctx->localMemberKey || ctx->separateView) && call.brush && call.selection &&
        state->auxLayer && state->strokeBuffer && state->secondBuffer) {
        glViewport(0, 0, call.composite->width(), call.composite->height());
        attach(call.composite);
        drawStrokeOverLayer(call.brush, state->auxLayer, state->strokeBuffer, state->secondBuffer,
                            state->auxLayer->opacity(), call.brush->alpha(), call.brush->color(),
                            call.brush->eraser(), call.positions, call.texCoords, 1, nullptr,
                            call.mode);
    }
    composedRects_.append(rect);
}

bool LayerCompositor::keepsPictureBlank(ComposeCall& call, const QList<Layer*>* stack, quint32 bg) {
    // Only the canvas's own picture on screen, while nothing is in progress
    // over the layers (a stroke, a preview, a selection).
    CanvasMemberTable* ctx = call.ctx;
    if (ctx->targetLayer || ctx->inTeamRoom || call.composite != call.target->surface() ||
        call.selection || call.stroking || call.transformPreview || call.filterPreview) {
        return false;
    }
    RenderTexture* picture = call.composite->renderTexture();
    if (!picture || picture->isAllocated()) {
        return false;
    }
    // A layer outside any clip group with nothing drawn is skipped by the
    // layer loop; with every layer so, the pass draws the background alone.
    if (stack) {
        for (Layer* layer : *stack) {
            if (layer->clipMaskType() != 0 || !layer->dirtyRect()->isEmpty()) {
                return false;
            }
        }
    }
    const float* color = toGlColor(bg);
    const IntRect whole(0, 0, canvasWidth_, canvasHeight_);
    const IntRect& r = call.rect;
    const bool coversWhole =
        r.left <= 0 && r.top <= 0 && r.right >= whole.right && r.bottom >= whole.bottom;
    if (coversWhole) {
        picture->setBlankColor(color);
        return true;
    }
    // Part of a picture that is one colour: unchanged when that colour is
    // the background's.
    return std::equal(color, color + 4, picture->blankColor());
}

void LayerCompositor::blitInto(ComposeCall& call, PaintSurface* source, PaintSurface* dest,
                               float opacity, int kind, const void* mask, float opacityScale) {
    if (!source || !dest) {
        return;
    }
    glViewport(0, 0, dest->width(), dest->height());
    if (attached_ != dest->textureId()) {
        attach(dest);
    }
    // A canvas-sized surface drawn into the canvas-sized picture puts every
    // texel centre on a pixel centre, where linear filtering weighs one texel
    // alone: nearest sampling reads the same bytes for much less work on the
    // software rasterizer, where this draw runs once per layer per frame.
    const bool oneToOne = wholeTexelSampling_ && !call.ctx->targetLayer &&
                          source->width() == canvasWidth_ && source->height() == canvasHeight_ &&
                          dest->width() == canvasWidth_ && dest->height() == canvasHeight_;
    source->blitTexture(opacity, false, call.blitType, &call.targetMatrix, call.positions,
                        call.nearest || oneToOne, call.texCoords, kind, mask, false, 0,
                        opacityScale, call.needAA, call.scal, false, false, nullptr);
}

void LayerCompositor::shaderBlendInto(ComposeCall& call, PaintSurface* source, PaintSurface* dest,
                                      float opacity, int kind, bool lock) {
    if (!source || !dest) {
        return;
    }
    if (attached_ != dest->textureId()) {
        attach(dest);
    }
    dest->composeDeformedLayer(source, call.ctx->blendSurface, call.blitType, opacity,
                               passGeometry_, call.texCoords, 1.0f, lock, source->blendMode(),
                               call.needAA, call.scal);
    attached_ = dest->textureId();
    (void)kind;
}

void LayerCompositor::drawStrokeBufferOver(ComposeCall& call, GroupState& group, bool layerIsBase,
                                           int kind, const void* mask) {
    PaintSurface* buffer = call.state->strokeBuffer;
    if (!buffer || !buffer->renderTexture() || !buffer->dirtyRect()->overlaps(call.rect)) {
        // An empty buffer adds nothing.
        return;
    }
    PaintSurface* dest = group.base ? call.ctx->sharedSurface : call.composite;
    // Over a group base the buffer is drawn as kind 1 (the base itself was
    // copied as kind 0), so that is the kind that decides the shader.
    const int drawKind = layerIsBase ? 1 : kind;
    const bool shader = call.ctx->blendSurface && buffer->blendMode() != 0 && drawKind != 0;
    if (layerIsBase) {
        // The base went into the group's scratch at full strength and the
        // group is drawn at the base's opacity when it closes: the buffer
        // that stands in for the base takes that opacity there, not here.
        if (shader) {
            shaderBlendInto(call, buffer, dest, 1.0f, 1, false);
        } else {
            blitInto(call, buffer, dest, 1.0f, 1, nullptr, 1.0f);
        }
    } else if (shader) {
        shaderBlendInto(call, buffer, dest, call.strokeAlpha, kind, kind == 2);
    } else {
        blitInto(call, buffer, dest, call.strokeAlpha, kind, mask, 1.0f);
    }
}

void LayerCompositor::drawLayerInPass(ComposeCall& call, GroupState& group, Layer* layer,
                                      bool visible, float opacity) {
    CanvasMemberTable* ctx = call.ctx;
    const int clip = layer->clipMaskType();
    int kind = 1;
    bool closes = false;
    bool toScratch = false;
    if (clip == 3) {
        group.base = layer;
        group.baseVisible = visible;
        group.baseOpacity = opacity;
        kind = 0;
        toScratch = true;
    } else if (clip == 1) {
        kind = 2;
        toScratch = true;
        closes = true;
    } else if (clip == 2) {
        kind = 2;
        toScratch = true;
    }

    const void* mask = nullptr;
    if (group.base) {
        if (!visible) {
            if (closes) {
                closeGroup(call, group);
            }
            return;
        }
        if (!group.baseVisible) {
            if (closes) {
                group.base = nullptr;
            }
            return;
        }
        mask = group.base;
    } else {
        if (toScratch) {
            // A middle or top layer outside any group never shows.
            return;
        }
        if (!visible) {
            return;
        }
        IntRect bounds = *layer->dirtyRect();
        const bool isCurrent = layer == call.current && !call.selection;
        if (isCurrent &&
            ((call.stroking && call.brush) || call.transformPreview || call.filterPreview) &&
            call.state->strokeBuffer && call.state->secondBuffer) {
            bounds.unite(*call.state->strokeBuffer->dirtyRect());
            bounds.unite(*call.state->secondBuffer->dirtyRect());
        }
        if (!bounds.overlaps(call.rect)) {
            return;
        }
    }

    PaintSurface* dest = toScratch ? ctx->sharedSurface : call.composite;
    if (!dest) {
        return;
    }
    PaintSurface* surface = layer->surface();
    const bool shader = ctx->blendSurface && layer->blendMode() != 0 && kind != 0;
    const bool isBase = clip == 3;

    if (layer == call.current && !call.selection) {
        MemberPaintState* state = call.state;
        if (call.stroking) {
            if (call.brush && state->strokeBuffer && state->secondBuffer) {
                if (shader) {
                    if (attached_ != dest->textureId()) {
                        attach(dest);
                    }
                    dest->composeLayer(call.mode, state->secondBuffer, state->strokeBuffer, surface,
                                       ctx->blendSurface, call.brush, passGeometry_, call.texCoords,
                                       call.brush->alpha(), opacity, 1.0f, layer->isLockAlpha(),
                                       kind == 2, layer->blendMode(), quint32(call.brush->color()));
                    attached_ = dest->textureId();
                } else {
                    glViewport(0, 0, dest->width(), dest->height());
                    if (attached_ != dest->textureId()) {
                        attach(dest);
                    }
                    drawStrokeOverLayer(call.brush, layer, state->strokeBuffer, state->secondBuffer,
                                        opacity, call.brush->alpha(), call.brush->color(),
                                        call.brush->eraser(), call.positions, call.texCoords, kind,
                                        mask, call.mode);
                }
            }
        } else if (call.transformPreview) {
            if (state->transformKind == 3 && state->selectionKind == 1 && state->auxSurface) {
                blitInto(call, state->auxSurface, dest, opacity, kind, mask, 1.0f);
            } else if (state->strokeVisible) {
                if (shader) {
                    shaderBlendInto(call, surface, dest, opacity, kind, kind == 2);
                } else {
                    blitInto(call, surface, dest, opacity, kind, mask, 1.0f);
                }
            }
            PaintSurface* buffer = state->strokeBuffer;
            if (!ctx->transformAsNewLayer) {
                drawStrokeBufferOver(call, group, isBase, kind, mask);
            } else if (clip == 1 && buffer) {
                closeGroup(call, group);
                blitInto(call, buffer, call.composite, call.strokeAlpha, 1, nullptr, 1.0f);
                return;
            } else if (buffer) {
                if (ctx->blendSurface && buffer->blendMode() != 0) {
                    shaderBlendInto(call, buffer, dest, call.strokeAlpha, 2, true);
                } else {
                    blitInto(call, buffer, dest, call.strokeAlpha, 2, mask, 1.0f);
                }
            }
        } else {
            if (state->strokeVisible) {
                if (shader) {
                    shaderBlendInto(call, surface, dest, opacity, kind, kind == 2);
                } else {
                    blitInto(call, surface, dest, opacity, kind, mask, 1.0f);
                }
            }
            drawStrokeBufferOver(call, group, isBase, kind, mask);
        }
    } else {
        const bool onion =
            ctx->onionSkinOn && layer != call.current && !ctx->targetLayer && !ctx->renderFrame;
        const float f = onion ? ctx->onionSkinOpacity : 1.0f;
        if (shader) {
            shaderBlendInto(call, surface, dest, opacity * f, kind, kind == 2);
        } else {
            blitInto(call, surface, dest, opacity, kind, mask, f);
        }
    }
    if (closes) {
        closeGroup(call, group);
    }
}

void LayerCompositor::closeGroup(ComposeCall& call, GroupState& group) {
    if (!group.base) {
        return;
    }
    PaintSurface* scratch = call.ctx->sharedSurface;
    if (group.baseVisible && scratch) {
        const int mode = group.base->blendMode();
        const int saved = scratch->blendMode();
        scratch->setBlendMode(mode);
        if (call.ctx->blendSurface && mode != 0) {
            shaderBlendInto(call, scratch, call.composite, group.baseOpacity, 1, false);
        } else {
            blitInto(call, scratch, call.composite, group.baseOpacity, 1, nullptr, 1.0f);
        }
        scratch->setBlendMode(saved);
        group.scratchUsed = true;
    }
    group.base = nullptr;
}

void LayerCompositor::mergeTeamMembers(ComposeCall& call) {
    CanvasMemberTable* ctx = call.ctx;
    if (framerules::mergeIntoUnion(composedRects_, &teamUnionRect_)) {
        composedRects_.clear();
        composedRects_.append(teamUnionRect_);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, view_->framebuffer());
    const quint32 bg = ctx->bgVisible ? ctx->bgColor : 0u;
    for (const IntRect& rect : composedRects_) {
        if (rect.isEmpty()) {
            continue;
        }
        const float* v = view_->rectVertices(quadRect(rect));
        std::copy(v, v + 18, call.positions);
        const float* tc =
            view_->rectTexCoords(quadRect(rect), float(ctx->canvasWidth), float(ctx->canvasHeight));
        std::copy(tc, tc + 12, call.texCoords);
        glViewport(0, 0, call.target->width(), call.target->height());
        attach(call.target->surface());
        glDisable(GL_BLEND);
        ColorProgram* color = ProgramCache::instance()->colorProgram();
        color->bind(vao_);
        color->setMvpMatrix(call.targetMatrix)
            ->setVColor(toGlColor(bg))
            ->setInPosition(call.positions, 18);
        glDrawArrays(GL_TRIANGLES, 0, 6);
        color->release();
        for (auto it = ctx->states.cbegin(); it != ctx->states.cend(); ++it) {
            Layer* display = it.value()->displayLayer;
            if (display && display != call.target && display->isVisible()) {
                blitInto(call, display->surface(), call.target->surface(), 1.0f, 1, nullptr, 1.0f);
            }
        }
    }
}

void LayerCompositor::drawScreen(ComposeCall& call) {
    CanvasMemberTable* ctx = call.ctx;
    const float* texCoords = view_->mirrored ? view_->geometryArray5() : view_->geometryArray4();
    const float* positions = view_->geometryArray2();
    QMatrix4x4 mvp = view_->canvasMvp();
    glViewport(0, 0, ctx->viewportWidth, ctx->viewportHeight);

    const bool guideOn = ctx->mirror && ctx->mirror->active();
    bool scissor = false;
    if (!ctx->inTeamRoom && !guideOn &&
        (call.lastStroking || ctx->operationState == 4 ||
         (ctx->operationState == 0 && !ctx->overlayRepairRect.isEmpty()))) {
        const IntRect& r = firstComposedRect_;
        const QPointF corners[4] = {
            view_->mapToScreen(r.left, r.top), view_->mapToScreen(r.right, r.top),
            view_->mapToScreen(r.left, r.bottom), view_->mapToScreen(r.right, r.bottom)};
        const framerules::ScissorBox box =
            framerules::scissorBox(corners, ctx->viewportWidth, ctx->viewportHeight,
                                   ctx->overlayRepairRect, ctx->devicePixelRatio);
        ctx->overlayRepairRect.setEmpty();
        glScissor(box.x, box.y, box.width, box.height);
        glEnable(GL_SCISSOR_TEST);
        scissor = true;
    }

    glViewport(0, 0, ctx->targetWidth, ctx->targetHeight);
    glClearColor(backgroundColor_[0], backgroundColor_[1], backgroundColor_[2],
                 backgroundColor_[3]);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);

    BgShader* bg = ProgramCache::instance()->bgShader();
    bg->bind(vao_);
    bg->setMvpMatrix(mvp)
        ->setColor(toGlColor(ctx->bgColor))
        ->setBgVisible(false)
        ->setInPosition(positions, 18)
        ->setUnitSize(20.0f);
    glDrawArrays(GL_TRIANGLES, 0, 6);
    bg->release();

    const float zoom = view_->zoom();
    if (zoom > 0.5f || !ctx->tileCache) {
        call.target->surface()->blitTexture(1.0f, false, 0, &mvp, positions, false, texCoords, 1,
                                            nullptr, false, ctx->bgColor, 1.0f, true, zoom, true,
                                            true, backgroundColor_);
    } else {
        ctx->tileCache->updateTiles(view_, call.target->surface()->renderTexture(), vao_);
        glViewport(0, 0, ctx->viewportWidth, ctx->viewportHeight);
        glEnable(GL_BLEND);
        glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        ctx->tileCache->draw(view_, false, view_->mirrored, vao_, zoom);
    }
    if (scissor) {
        glDisable(GL_SCISSOR_TEST);
    }

    renderNameTags(-1, view_, ctx, false);
    if (ctx->operationState == 5 && ctx->deformation) {
        ctx->deformation->drawMesh();
    }
    if (ctx->mirror) {
        ctx->mirror->draw(vao_);
    }
}
