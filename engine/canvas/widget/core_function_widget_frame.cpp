// Frame composition: operations mark what changed and ask for a redraw;
// paintGL fills the composition context, lets the compositor recompose the
// marked areas and draw the picture, then draws the overlays that follow the
// pointer (brush outline, shape preview). With partial update the previous
// frame stays in the framebuffer, so only marked areas are redrawn.

#include <QGuiApplication>
#include <QWindow>
#include <algorithm>
#include <cmath>

#include "engine/canvas/compose/layer_compositor.h"
#include "engine/canvas/compose/tiled_texture.h"
#include "engine/canvas/deform/mirror_controller.h"
#include "engine/canvas/members/canvas_member_table.h"
#include "engine/canvas/members/member_paint_state.h"
#include "engine/canvas/view/canvas_view.h"
#include "engine/canvas/widget/core_function_widget.h"
#include "engine/canvas/widget/gl_context_guard.h"
#include "engine/history/draft_data.h"
#include "engine/protobuf/BrushModel.pb.h"
#include "engine/protobuf/DrawModel.pb.h"
#include "engine/render/layer.h"
#include "engine/render/paint_surface.h"
#include "engine/render/programs/brush_circle_program.h"
#include "engine/render/programs/brush_cross_program.h"
#include "engine/render/programs/color_program.h"
#include "engine/render/programs/program_cache.h"
#include "engine/render/render_texture.h"
#include "engine/render/stroke_sampler.h"
#include "foundation/color_utils.h"

// Marks areas for recomposition per member and turns the widget's state into a frame.
// composeRegion and its callers only mark rectangles pending in each member's paint state.
// drawFrame converts the widget size to device pixels for composeFrame, which copies the per-frame
// values (background, pixel ratio, target, stroke opacity and visibility) into the shared member
// table before the compositor composes. The brush outline reports its screen area through
// overlayRect, and the next frame moves that area into overlayRepairRect.
void CoreFunctionWidget::composeRegion(const IntRect* rect, int key) {
    // A null rect means the whole canvas; an empty rect, including one from a zero-sized canvas,
    // marks nothing.
    const IntRect r = rect ? *rect : IntRect(0, 0, canvasWidth_, canvasHeight_);
    if (r.isEmpty()) {
        return;
    }
    // Key -1 marks every member; a key without a paint state marks nothing.
    if (key == -1) {
        for (MemberPaintState* state : memberTable_->states) {
            state->markPending(r);
        }
    } else if (MemberPaintState* state = memberTable_->state(key)) {
        state->markPending(r);
    }
}

void CoreFunctionWidget::refreshAll() {
    composeRegion(nullptr, -1);
    requestRedraw();
}

void CoreFunctionWidget::refreshRegion(const IntRect* rect, int key) {
    composeRegion(rect, key);
    requestRedraw();
}

// Asks the mirror controller for the rectangle's mirrored copies. A single copy goes through
// composeRegion, while several are merged straight into the dirty list of a key that has a paint
// state. When accumulated is given, it grows to cover every copy, and the union so far is added to
// the stroke surface's dirty area.
void CoreFunctionWidget::composeMirroredRegion(int key, const MirrorInfo* mirror,
                                               const IntRect* rect, IntRect* accumulated) {
    MirrorController* controller = memberTable_->mirror;
    if (!controller || !rect) {
        return;
    }
    const QList<IntRect>* rects =
        controller->mirrorRects(rect, canvasWidth_, canvasHeight_, mirror);
    if (!rects || rects->isEmpty()) {
        return;
    }
    if (rects->size() == 1) {
        composeRegion(&rects->first(), key);
    } else if (MemberPaintState* state = memberTable_->state(key)) {
        state->mergeDirtyRects(*rects);
    }
    if (accumulated) {
        for (const IntRect& r : *rects) {
            accumulated->unite(r);
        }
        if (strokeSurface_) {
            strokeSurface_->addDirtyRect(accumulated, true);
        }
    }
}

void CoreFunctionWidget::prepareCanvasStorage() {
    CanvasMemberTable* ctx = memberTable_.get();
    const Layer* picture = ctx->canvasLayer;
    RenderTexture* texture =
        picture && picture->surface() ? picture->surface()->renderTexture() : nullptr;
    // Tiles are refreshed only once the canvas is ready and a view, a GL context and a canvas
    // texture all exist.
    if (!canvasReady_ || !view_ || !context() || !texture) {
        return;
    }
    GlContextGuard guard(this);
    texture->texture();
    // The tiles are what the screen shows at half zoom and below (the
    // navigator brings them up to date itself when it draws).
    if (ctx->tileCache && view_->zoom() <= 0.5f) {
        ctx->tileCache->updateTiles(view_, texture, vao_);
    }
}

// Returns the texture the outline shaders sample as the picture under the brush. An allocated
// picture, or a layer without a render texture, gives the layer's own texture id. An unallocated
// picture has only a blank colour, so a cached 1×1 texture of that colour is used, rebuilt when
// any of its four components differs.
GLuint CoreFunctionWidget::overlaySourceTexture(Layer* canvasLayer) {
    const RenderTexture* picture =
        canvasLayer->surface() ? canvasLayer->surface()->renderTexture() : nullptr;
    if (!picture || picture->isAllocated()) {
        return canvasLayer->textureId();
    }
    const float* color = picture->blankColor();
    if (!blankPicture_ || !std::equal(color, color + 4, blankPicture_->blankColor())) {
        blankPicture_ = std::make_unique<RenderTexture>(1, 1);
        blankPicture_->setBlankColor(color);
    }
    return blankPicture_->texture();
}

void CoreFunctionWidget::paintGL() {
    drawFrame();
}

void CoreFunctionWidget::drawFrame() {
    const qreal ratio = devicePixelRatioF();
    const int w = int(width() * ratio);
    const int h = int(height() * ratio);
    if (!canvasReady_) {
        // Before the canvas is ready only the workspace colour is drawn, with its 0–255 channels
        // scaled to 0–1.
        glViewport(0, 0, w, h);
        glClearColor(qRed(workspaceColor_) / 255.0f, qGreen(workspaceColor_) / 255.0f,
                     qBlue(workspaceColor_) / 255.0f, qAlpha(workspaceColor_) / 255.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        return;
    }
    composeFrame(w, h, nullptr);
}

// A non-null target layer reaches the compositor through the member table, and the overlays are
// then skipped so the brush outline never lands in layer pixels.
void CoreFunctionWidget::composeFrame(int width, int height, Layer* target) {
    if (!view_ || !compositor_) {
        return;
    }
    // The stroke buffer is read below: the dabs of the moves since the last
    // frame go into it first.
    drawPendingDabs();
    CanvasMemberTable* ctx = memberTable_.get();
    // The focused window's ratio wins, then this widget's own window; with neither, the last value
    // is kept.
    if (QWindow* active = QGuiApplication::focusWindow()) {
        devicePixelRatio_ = active->devicePixelRatio();
    } else if (window() && window()->windowHandle()) {
        devicePixelRatio_ = window()->windowHandle()->devicePixelRatio();
    }
    ctx->devicePixelRatio = float(devicePixelRatio_);
    if (ctx->mirror) {
        ctx->mirror->setDevicePixelRatio(float(devicePixelRatio_));
    }

    // The outline area drawn in the last frame moves into the repair rect, and overlayRect starts
    // empty so drawBrushOutline can refill it in this frame.
    ctx->overlayRepairRect.unite(ctx->overlayRect);
    ctx->overlayRect.setEmpty();

    const DrawData* work = draftData_ ? draftData_->workDrawData() : nullptr;
    ctx->bgColor = work ? quint32(work->bgcolor()) : 0xFFFFFFFFu;
    ctx->bgVisible = work ? !work->bgishide() : true;
    ctx->operationState = operationState_;
    ctx->targetWidth = width;
    ctx->targetHeight = height;
    ctx->targetLayer = target;
    ctx->targetIsCanvasSize =
        !target || (target->width() == canvasWidth_ && target->height() == canvasHeight_);
    ctx->inTeamRoom = inTeamRoom_;
    ctx->separateView = canvasKind_ == 3;
    ctx->localMemberKey = localMemberKey_;
    MemberPaintState* local = ctx->state(localMemberKey_);
    if (local) {
        local->operationState = operationState_;
    }

    Layer* current = compositor_->currentLayer(localMemberKey_);
    // State 5 uses opacity 1 when the transform makes a new layer, when transformKind_ is 0 or 1,
    // or when there is no current layer, and otherwise the layer's opacity; it hides the stroke
    // only for transformKind_ 2. State 6 uses the layer's opacity and hides the stroke. Any other
    // state uses the brush alpha (1 without a brush) and shows the stroke.
    if (operationState_ == 5) {
        ctx->strokeOpacity = (ctx->transformAsNewLayer || transformKind_ < 2 || !current)
                                 ? 1.0f
                                 : current->opacity();
        if (local) {
            local->strokeVisible = transformKind_ != 2;
        }
    } else if (operationState_ == 6) {
        ctx->strokeOpacity = current ? current->opacity() : 1.0f;
        if (local) {
            local->strokeVisible = false;
        }
    } else {
        ctx->strokeOpacity = 1.0f;
        if (local) {
            const Brush* brush = brushOf(localMemberKey_, local->inSelection, local->workMode);
            if (brush) {
                ctx->strokeOpacity = brush->alpha();
            }
            local->strokeVisible = true;
        }
    }

    compositor_->compose(ctx);

    if (target) {
        return;
    }
    // The outline needs the pointer over the canvas, state 0 or 1, a workMode_ other than 6, no
    // barrel pick, no held tool and unblocked input.
    if (pointerInside_ && operationState_ < 2 && workMode_ != 6 && !barrelPickActive_ &&
        holdTool_ == 0 && !inputBlocked_) {
        drawBrushOutline(ctx->canvasLayer);
    }
    // The loupe needs a nonzero pointer source and either hold tool 3, or no held tool together
    // with state 4 or an active barrel pick.
    if (pointerSource_ != 0 &&
        (((operationState_ == 4 || barrelPickActive_) && holdTool_ == 0) || holdTool_ == 3)) {
        drawPickerLoupe();
    }
    drawShapeOutline();
}

void CoreFunctionWidget::setPointerPosition(float x, float y, bool inside) {
    lastEventX_ = x;
    lastEventY_ = y;
    pointerInside_ = inside;
}

void CoreFunctionWidget::setOnionSkin(bool on, float opacity) {
    memberTable_->onionSkinOn = on;
    memberTable_->onionSkinOpacity = opacity;
}

void CoreFunctionWidget::setOnionSkinEnabled(bool on) {
    memberTable_->onionSkinOn = on;
    composeRegion(nullptr, -1);
    requestRedraw();
}

void CoreFunctionWidget::setOnionSkinOpacity(float opacity) {
    // NaN becomes 0 and other values are clamped to [0, 1], so 1.4 gives 1. Only the local member
    // is marked, whereas toggling the onion skin marks every member.
    memberTable_->onionSkinOpacity = std::isnan(opacity) ? 0.0f : std::clamp(opacity, 0.0f, 1.0f);
    composeRegion(nullptr, localMemberKey_);
    requestRedraw();
}

// d is the brush width in screen units. Width 20 at zoom 0.5 gives 10, which is above 8, so a
// circle is drawn on a 10-unit quad; width 12 at that zoom gives 6 and only the cross shows. Work
// modes 4 and 5 never get the circle, and each quad drawn is added to both overlay rects.
void CoreFunctionWidget::drawBrushOutline(Layer* canvasLayer) {
    if (!canvasLayer || !view_ || canvasWidth_ <= 0 || canvasHeight_ <= 0) {
        return;
    }
    const Brush* brush = brushOf(localMemberKey_, selectionMode_, workMode_);
    if (!brush) {
        return;
    }
    const float x = float(lastEventX_);
    const float y = float(lastEventY_);
    const float d = brush->width() * view_->zoom();
    CanvasMemberTable* ctx = memberTable_.get();
    QMatrix4x4 projection = view_->canvasProjection();
    const GLuint under = overlaySourceTexture(canvasLayer);

    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    // The quad's corners, and the canvas texels under them.
    auto quad = [&](float half, float* positions, float* texCoords, IntRect* covered) {
        const int l = int(x - half);
        const int t = int(y - half);
        const int r = int(x + half);
        const int b = int(y + half);
        const float* v = view_->rectVertices(QRect(QPoint(l, t), QPoint(r, b)));
        std::copy(v, v + 18, positions);
        for (int i = 0; i < 6; ++i) {
            const QPointF c = view_->mapToCanvas(positions[i * 3], positions[i * 3 + 1]);
            texCoords[i * 2] = float(c.x()) / float(canvasWidth_);
            texCoords[i * 2 + 1] = 1.0f - float(c.y()) / float(canvasHeight_);
        }
        *covered = IntRect(l, t, r, b);
    };
    float positions[18];
    float texCoords[12];
    IntRect covered;
    if (d > 8.0f && workMode_ != 4 && workMode_ != 5) {
        quad(d / 2.0f, positions, texCoords, &covered);
        BrushCircleProgram* p = ProgramCache::instance()->brushCircleProgram();
        p->bind(vao_);
        p->setRoundness(0.5f)
            ->setBrushWidth(d)
            ->setBrushTex(under)
            ->setBrushTexCoord(texCoords, 12)
            ->setInTexcoord(view_->geometryArray6(), 12)
            ->setMvpMatrix(projection)
            ->setInPosition(positions, 18);
        glDrawArrays(GL_TRIANGLES, 0, 6);
        p->release();
        ctx->overlayRect.unite(covered);
        ctx->overlayRepairRect.unite(covered);
    }
    // The cross always uses a fixed 7-unit quad (half 3.5), whatever the brush size.
    quad(3.5f, positions, texCoords, &covered);
    BrushCrossProgram* cross = ProgramCache::instance()->brushCrossProgram();
    cross->bind(vao_);
    cross->setCrossSize(7.0f)
        ->setBrushTex(under)
        ->setBrushTexCoord(texCoords, 12)
        ->setInTexcoord(view_->geometryArray6(), 12)
        ->setMvpMatrix(projection)
        ->setInPosition(positions, 18);
    glDrawArrays(GL_TRIANGLES, 0, 6);
    cross->release();
    glDisable(GL_BLEND);
    ctx->overlayRect.unite(covered);
    ctx->overlayRepairRect.unite(covered);
}

// Previews the shape dragged from the sampler's anchor to its pending end as one line strip in the
// brush colour. Shape 1 is a 2-point line, shape 2 a rectangle closed by repeating its first
// corner (5 points), and shape 3 an ellipse in the anchor–end box. Phase 1 and any other shape
// type draw nothing.
void CoreFunctionWidget::drawShapeOutline() {
    if (!sampler_ || sampler_->phase() == 1) {
        return;
    }
    const int shape = sampler_->shapeType();
    if (shape < 1 || shape > 3) {
        return;
    }
    const QPointF a = sampler_->anchor();
    const QPointF e = sampler_->pendingEnd();
    const float x0 = float(a.x()), y0 = float(a.y()), x1 = float(e.x()), y1 = float(e.y());
    QVector<float> vertices;
    auto add = [&](float cx, float cy) {
        const QPointF s = view_->mapToScreen(cx, cy);
        vertices << float(s.x()) << float(s.y()) << 0.0f;
    };
    if (shape == 1) {
        add(x0, y0);
        add(x1, y1);
    } else if (shape == 2) {
        add(x0, y0);
        add(x0, y1);
        add(x1, y1);
        add(x1, y0);
        add(x0, y0);
    } else {
        const float cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
        const float rx = std::fabs(x1 - x0) / 2, ry = std::fabs(y1 - y0) / 2;
        // Uses 73 points about 5° apart, so the last point comes back to (almost) the starting
        // angle and closes the ellipse. For example, a 0..100 by 0..40 box gives centre (50, 20)
        // and radii 50 and 20.
        for (int i = 0; i <= 72; ++i) {
            const float t = float(i) * 6.28318f / 72.0f;
            add(cx + rx * std::cos(t), cy + ry * std::sin(t));
        }
    }
    ColorProgram* p = ProgramCache::instance()->colorProgram();
    p->bind(vao_);
    p->setMvpMatrix(view_->canvasProjection())
        ->setVColor(toGlColor(quint32(BrushRegistry::instance()->currentBrushColor())))
        ->setInPosition(vertices.constData(), vertices.size());
    glDrawArrays(GL_LINE_STRIP, 0, vertices.size() / 3);
    p->release();
}
