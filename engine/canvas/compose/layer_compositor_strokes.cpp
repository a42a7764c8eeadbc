// The compositor's stroke passes: the stroke in progress drawn over its
// layer in one pass, a finished stroke merged into its layer through a
// scratch surface, and the team members' name tags.

#include <QOpenGLContext>
#include <cmath>

#include "engine/canvas/compose/layer_compositor.h"
#include "engine/canvas/compose/member_name_tag.h"
#include "engine/canvas/members/canvas_member_table.h"
#include "engine/canvas/members/member_paint_state.h"
#include "engine/canvas/view/canvas_view.h"
#include "engine/protobuf/BrushModel.pb.h"
#include "engine/render/layer.h"
#include "engine/render/paint_surface.h"
#include "engine/render/programs/blend_program.h"
#include "engine/render/programs/blit_with_canvas_program.h"
#include "engine/render/programs/blit_with_eraser_canvas_program.h"
#include "engine/render/programs/merge_eraser_canvas_program.h"
#include "engine/render/programs/program_cache.h"
#include "engine/render/render_texture.h"
#include "foundation/color_utils.h"

namespace {

// Work modes 4 and 5 count as the leaf pen; for them the brush's shape colour is turned off, both
// when the stroke is drawn over its layer and when it is merged.
bool isLeafPen(int workMode) {
    return workMode == 4 || workMode == 5;
}

}  // namespace

// Draws the layer and the stroke in progress as one quad of six vertices into whatever is
// attached, so the caller binds the framebuffer, attaches the destination and sets the viewport
// first; any null layer, brush or buffer draws nothing.
void LayerCompositor::drawStrokeOverLayer(const Brush* brush, Layer* layer,
                                          PaintSurface* strokeBuffer, PaintSurface* aaBuffer,
                                          float opacity, float brushOpacity, int color, bool eraser,
                                          const float* positions, const float* texCoords,
                                          int blendKind, const void* lockMask, int workMode) {
    if (!layer || !brush || !strokeBuffer || !aaBuffer) {
        return;
    }
    ensureGl();
    // Kind 1 blends with the layer's blend mode; kind 2 uses the blend function for that mode,
    // told whether a clip group's base is given as the lock mask.
    if (blendKind == 1) {
        glEnable(GL_BLEND);
        view_->setBlendKind(layer->blendMode());
    } else if (blendKind == 2) {
        glEnable(GL_BLEND);
        view_->setBlendFunc(layer->blendMode(), lockMask != nullptr);
    } else {
        // Any other kind (0, a group's base going into the scratch) replaces what is there, so the
        // opacity is forced to full and the group applies the base's opacity when it closes.
        glDisable(GL_BLEND);
        opacity = 1.0f;
    }
    const GLuint layerTex = layer->textureId();
    const GLuint strokeTex = strokeBuffer->textureId();
    const GLuint aaTex = aaBuffer->textureId();
    // The three textures are read unfiltered for this draw and set back to linear afterwards,
    // whatever filter they had before.
    view_->setTextureFilter(layerTex, GL_NEAREST);
    view_->setTextureFilter(strokeTex, GL_NEAREST);
    view_->setTextureFilter(aaTex, GL_NEAREST);
    const bool shapeColor = brush->shapecolor() && !isLeafPen(workMode);

    // The eraser program takes no colour, lock alpha, shape or hollow settings; only the colour
    // branch applies them.
    if (eraser) {
        BlitWithEraserCanvasProgram* p = ProgramCache::instance()->blitWithEraserCanvasProgram();
        p->bind(vao_);
        p->setMvpMatrix(view_->projectionMatrix())
            ->setMTex(layerTex)
            ->setMask(strokeTex)
            ->setUseAaTex(true)
            ->setAaTex(aaTex)
            ->setOpacity(opacity)
            ->setBrushOpacity(brushOpacity)
            ->setInPosition(positions, 18)
            ->setInTexcoord(texCoords, 12)
            ->setIsColorMask(false)
            ->setUseClipMask(false);
        glDrawArrays(GL_TRIANGLES, 0, 6);
        p->release();
    } else {
        BlitWithCanvasProgram* p = ProgramCache::instance()->blitWithCanvasProgram();
        p->bind(vao_);
        p->setMvpMatrix(view_->projectionMatrix())
            ->setMTex(layerTex)
            ->setMask(strokeTex)
            ->setUseAaTex(true)
            ->setAaTex(aaTex)
            ->setOpacity(opacity)
            ->setBrushOpacity(brushOpacity)
            ->setColor(toGlColor(quint32(color)))
            ->setInPosition(positions, 18)
            ->setInTexcoord(texCoords, 12)
            ->setIsColorMask(false)
            ->setIsLockAlpha(layer->isLockAlpha())
            ->setShapeColor(shapeColor)
            ->setUseShape(brush->useshape())
            ->setIsHollow(brush->hollowval() > 0)
            ->setUseClipMask(false);
        glDrawArrays(GL_TRIANGLES, 0, 6);
        p->release();
    }
    // Blending is left off for whatever draws next, whichever branch ran.
    glDisable(GL_BLEND);
    view_->setTextureFilter(layerTex, GL_LINEAR);
    view_->setTextureFilter(strokeTex, GL_LINEAR);
    view_->setTextureFilter(aaTex, GL_LINEAR);
}

// Renders the layer with the finished stroke applied into mergeTarget over rect, then copies that
// rectangle back into the layer's own surface; mergeTarget serves as the scratch, so the layer is
// never read and written in the same draw.
void LayerCompositor::mergeStroke(const Brush* brush, Layer* layer, PaintSurface* strokeBuffer,
                                  PaintSurface* aaBuffer, PaintSurface* mergeTarget,
                                  const IntRect* rect, int workMode) {
    if (!layer || !brush || !strokeBuffer || !aaBuffer || !mergeTarget || !rect) {
        return;
    }
    ensureGl();
    // Right and bottom are taken as the quad's edges, as quadRect does for the compositor.
    const QRect q(QPoint(rect->left, rect->top), QPoint(rect->right, rect->bottom));
    float positions[18];
    const float* v = view_->rectVertices(q);
    std::copy(v, v + 18, positions);
    float texCoords[12];
    // Texture coordinates are relative to the layer's size, so the rectangle reads the same texels
    // it writes.
    const float* tc = view_->rectTexCoords(q, float(layer->width()), float(layer->height()));
    std::copy(tc, tc + 12, texCoords);

    // The layer's drawn area grows by the rectangle before the merge, so later compose passes see
    // it as holding content there.
    layer->addDirtyRect(rect, true);

    const GLuint layerTex = layer->textureId();
    const GLuint strokeTex = strokeBuffer->textureId();
    const GLuint aaTex = aaBuffer->textureId();
    mergeTarget->renderTexture()->touch();
    layer->surface()->renderTexture()->touch();
    glBindFramebuffer(GL_FRAMEBUFFER, view_->framebuffer());
    // The target is attached directly instead of through attach, and the default framebuffer is
    // bound again at the end.
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                           mergeTarget->textureId(), 0);
    glViewport(0, 0, canvasWidth_, canvasHeight_);
    view_->setTextureFilter(layerTex, GL_NEAREST);
    view_->setTextureFilter(strokeTex, GL_NEAREST);
    view_->setTextureFilter(aaTex, GL_NEAREST);
    // Blending is off: the shader computes the final texel from the layer, the stroke and its
    // anti-aliasing buffer.
    glDisable(GL_BLEND);

    if (brush->eraser()) {
        MergeEraserCanvasProgram* p = ProgramCache::instance()->mergeEraserCanvasProgram();
        p->bind(vao_);
        p->setMvpMatrix(view_->projectionMatrix())
            ->setMTex(layerTex)
            ->setMask(strokeTex)
            ->setUseAaTex(true)
            ->setAaTex(aaTex)
            ->setBrushOpacity(brush->alpha())
            ->setInPosition(positions, 18)
            ->setInTexcoord(texCoords, 12);
        glDrawArrays(GL_TRIANGLES, 0, 6);
        p->release();
    } else {
        // Blend program 0 with merge type 0, given the brush's colour, shape and lock-alpha
        // settings, combines stroke and layer; the eraser branch passes only the brush's alpha.
        BlendProgram* p = ProgramCache::instance()->blendProgram(0);
        p->bind(vao_);
        p->setMvpMatrix(view_->projectionMatrix())
            ->setSrcLayerTex(layerTex)
            ->setCanvasTex(strokeTex)
            ->setUseAaTex(true)
            ->setAaTex(aaTex)
            ->setBrushOpacity(brush->alpha())
            ->setMergeType(0)
            ->setShapeColor(brush->shapecolor() && !isLeafPen(workMode))
            ->setColor(toGlColor(quint32(brush->color())))
            ->setInPosition(positions, 18)
            ->setInTexcoord(texCoords, 12)
            ->setSrcLockAlpha(layer->isLockAlpha())
            ->setUseShape(brush->useshape())
            ->setIsHollow(brush->hollowval() > 0)
            ->setEraser(false);
        glDrawArrays(GL_TRIANGLES, 0, 6);
        p->release();
    }

    // Detaching before the rebind leaves the view's framebuffer without a texture attached.
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, QOpenGLContext::currentContext()->defaultFramebufferObject());
    view_->setTextureFilter(layerTex, GL_LINEAR);
    view_->setTextureFilter(strokeTex, GL_LINEAR);
    view_->setTextureFilter(aaTex, GL_LINEAR);
    view_->setTextureFilter(mergeTarget->textureId(), GL_NEAREST);

    view_->setTargetSize(float(mergeTarget->width()), float(mergeTarget->height()), true);
    // mergeTarget's dirty area becomes the stroke buffer's, widened by the anti-aliasing buffer's.
    mergeTarget->setDirtyRect(strokeBuffer->dirtyRect(), true);
    mergeTarget->addDirtyRectOf(aaBuffer, true);

    // Copy back over the stroke's rectangle only.
    layer->surface()->blitTextureGeometry(mergeTarget->renderTexture(), 1.0f, false, 0, positions,
                                          texCoords);
    view_->setTextureFilter(mergeTarget->textureId(), GL_LINEAR);
}

// Draws each shown member's name label; with targetTexture -1 it draws into whatever framebuffer
// is bound (the screen, from drawScreen), otherwise into that texture through the view's
// framebuffer, restoring the default framebuffer afterwards.
void LayerCompositor::renderNameTags(int targetTexture, CanvasView* view,
                                     CanvasMemberTable* context, bool forExport) {
    if (!view || !context || context->nameTags.isEmpty()) {
        return;
    }
    ensureGl();
    if (targetTexture != -1) {
        glBindFramebuffer(GL_FRAMEBUFFER, view->framebuffer());
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                               GLuint(targetTexture), 0);
    }
    const float* texCoords = forExport ? view->quadTexCoords() : view->geometryArray6();
    // Degrees to radians; an export draws labels unrotated.
    const float angle = forExport ? 0.0f : view->rotation() * 0.017453292f;
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    QMatrix4x4 projection = view->canvasProjection();
    const float cw = float(canvasWidth_);
    const float ch = float(canvasHeight_);

    for (auto it = context->nameTags.cbegin(); it != context->nameTags.cend(); ++it) {
        MemberNameTag* tag = it.value();
        MemberPaintState* state = context->state(tag->key);
        // A tag is skipped without a label, when not shown, when its member has no paint state or
        // its display layer is hidden, and on screen for the signed-in user's own tag unless the
        // view is separate.
        if (!state || !tag->label || !tag->shown) {
            continue;
        }
        Layer* display = state->displayLayer ? state->displayLayer : context->canvasLayer;
        if (display && !display->isVisible()) {
            continue;
        }
        if (tag->userId == signedInUserId_ && !forExport && !context->separateView) {
            continue;
        }
        const float lw = float(tag->label->width());
        const float lh = float(tag->label->height());
        float ax, ay, x0, y0, x1, y1;
        if (forExport) {
            // A zero-sized canvas would divide by zero in the scaling below.
            if (cw <= 0 || ch <= 0) {
                continue;
            }
            // Export maps canvas to viewport and flips y: canvas 1000×800, viewport 500×400, tag
            // at (200, 100) gives an anchor of (100, 350), with the label extending towards larger
            // y.
            ax = tag->posX * float(context->viewportWidth) / cw;
            ay = (ch - tag->posY) * float(context->viewportHeight) / ch;
            x0 = ax;
            y0 = ay;
            x1 = ax + lw;
            y1 = ay + lh;
        } else {
            // On screen y grows downward, so the label sits above its anchor point, from ay − lh
            // to ay.
            const QPointF p = view->mapToScreen(tag->posX, tag->posY);
            ax = float(p.x());
            ay = float(p.y());
            x0 = ax;
            y0 = ay - lh;
            x1 = ax + lw;
            y1 = ay;
        }
        // Rotates a corner about the anchor by the view's angle, so the label turns with the
        // canvas while staying pinned to its point.
        auto turn = [&](float x, float y, float* ox, float* oy) {
            const float dx = x - ax;
            const float dy = y - ay;
            *ox = ax + dx * c - dy * s;
            *oy = ay + dx * s + dy * c;
        };
        float p[8];
        // Corners go in the order (x0,y0), (x0,y1), (x1,y0), (x1,y1), which is the order
        // quadVerticesFromPoints takes them.
        turn(x0, y0, &p[0], &p[1]);
        turn(x0, y1, &p[2], &p[3]);
        turn(x1, y0, &p[4], &p[5]);
        turn(x1, y1, &p[6], &p[7]);
        float quad[18];
        const float* q =
            view->quadVerticesFromPoints(p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7]);
        std::copy(q, q + 18, quad);
        tag->label->blitTexture(1.0f, false, 0, &projection, quad, false, texCoords, 1, nullptr,
                                false, 0, 1.0f, false, 1.0f, false, false, nullptr);
    }
    if (targetTexture != -1) {
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
        glBindFramebuffer(GL_FRAMEBUFFER,
                          QOpenGLContext::currentContext()->defaultFramebufferObject());
    }
}
