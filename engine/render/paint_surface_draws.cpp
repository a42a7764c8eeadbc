// Texture draws and blend passes of a paint surface: copies, placed and
// mirrored draws, selection cuts, the brush preview's tinted stroke and the
// three passes that combine layers by blend mode.
#include <QOpenGLContext>
#include <algorithm>
#include <cmath>

#include "engine/protobuf/BrushModel.pb.h"
#include "engine/render/layer.h"
#include "engine/render/paint_surface.h"
#include "engine/render/pass_geometry.h"
#include "engine/render/programs/blend_program.h"
#include "engine/render/programs/blit_program.h"
#include "engine/render/programs/blit_with_canvas_program.h"
#include "engine/render/programs/blit_with_eraser_canvas_program.h"
#include "engine/render/programs/program_cache.h"
#include "engine/render/programs/selection_program.h"
#include "engine/render/render_texture.h"
#include "engine/render/render_view.h"
#include "engine/render/texture_barrier.h"
#include "foundation/color_utils.h"

namespace {

qint32 truncEdge(float v) {
    if (!(v == v)) {
        return 0;
    }
    return qint32(std::min(std::max(double(std::trunc(v)), -1073741824.0), 1073741824.0));
}

bool inPlaceBlending = true;

}  // namespace

// Sets the flag for every surface at once, since it is a single file-level value; composeLayer and
// blendInPlace read it at each call, so turning it off makes later blends use the two-pass scratch
// route.
void PaintSurface::setInPlaceBlending(bool on) {
    inPlaceBlending = on;
}

bool PaintSurface::inPlaceBlendingOn() {
    return inPlaceBlending;
}

// In-place blending needs one of two ways for a fragment to read the pixel it is about to
// overwrite: framebuffer fetch in the shader, or a texture barrier between earlier writes and this
// pass's texture reads.
bool PaintSurface::canReadOwnPixels() {
    return Program::framebufferFetch() || texture_barrier::available();
}

// Makes this surface's texture the colour attachment of whatever framebuffer is bound, so the
// blend writes into the picture itself. With fetch == false the shader samples that same texture,
// so the barrier is issued to make earlier draws visible to those reads.
void PaintSurface::beginInPlacePass(bool fetch) {
    GLint attached = 0;
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                                          GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &attached);
    // The attachment is queried first so an attachment that is already correct is not re-attached.
    if (GLuint(attached) != textureId()) {
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, textureId(), 0);
    }
    if (!fetch) {
        texture_barrier::issue();
    }
}

// Draws this surface's texture as two triangles (six vertices: positions holds 18 floats, three
// per vertex, and texCoords holds 12, two per vertex) into whatever target is bound. Returns at
// once when there is no texture.
void PaintSurface::blitTexture(float opacity, bool premultipliedBlend, int blitType,
                               QMatrix4x4* matrix, const float* positions, bool nearest,
                               const float* texCoords, int blendKind, const void* separateAlpha,
                               bool useBotColor, quint32 botColor, float opacityScale, bool needAA,
                               float scal, bool needBorderAA, bool highQuality,
                               const float* borderAAColor) {
    if (!texture_) {
        return;
    }
    // The common draw (a layer composed into the picture) goes through the
    // copy program, which gives the same pixels for a fraction of the work.
    BlitProgram* p = BlitProgram::copyCovers(blitType, useBotColor, needAA, scal, needBorderAA,
                                             float(texture_->width()), float(texture_->height()))
                         ? ProgramCache::instance()->blitCopyProgram()
                         : ProgramCache::instance()->blitProgram();
    p->bind(vao_);
    glEnable(GL_BLEND);
    // Only blended draws use the layer opacity. The unblended branch below keeps opacityScale
    // alone, because a replacing draw that scaled by opacity would leave faded pixels with nothing
    // under them.
    float o = opacityScale * opacity;
    if (premultipliedBlend) {
        glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    } else if (blendKind == 1) {
        view_->setBlendKind(blendMode_);
    } else if (blendKind == 2) {
        view_->setBlendFunc(blendMode_, separateAlpha != nullptr);
    } else {
        glDisable(GL_BLEND);
        o = opacityScale;
    }
    // Nearest filtering is switched on only for this draw, and the texture goes back to linear
    // right after glDrawArrays, which restores the filter the other draws expect.
    if (nearest) {
        view_->setTextureFilter(texture_->texture(), GL_NEAREST);
    }
    p->setMvpMatrix(*matrix)
        ->setSrcImage(texture_->texture())
        ->setOpacity(o)
        ->setBlitType(blitType)
        ->setInPosition(positions, 18)
        ->setInTexcoord(texCoords, 12)
        ->setUseBotColor(useBotColor)
        ->setNeedAA(needAA)
        ->setScal(scal)
        ->setNeedBorderAA(needBorderAA)
        ->setSrcImgSize(float(texture_->width()), float(texture_->height()))
        ->setHighQuality(highQuality);
    // Both the border colour and the bottom colour are uniforms that keep their last values, so
    // skipping either setter leaves the value from the previous draw in place.
    if (borderAAColor) {
        p->setBorderAAColor(borderAAColor);
    }
    if (useBotColor) {
        p->setBotColor(toGlColor(botColor));
    }
    glDrawArrays(GL_TRIANGLES, 0, 6);
    p->release();
    if (nearest) {
        view_->setTextureFilter(texture_->texture(), GL_LINEAR);
    }
    glDisable(GL_BLEND);
}

// Draws the source's own quad, placed through the view's target matrix, and returns the integer
// box it covered. The returned pointer refers to the member strokeRect_, which the next draw call
// overwrites.
IntRect* PaintSurface::drawTextureSized(const RenderTexture* source, float opacity, bool blend,
                                        int blitType, bool flipTexCoords, int w, int h) {
    if (!source || !texture_) {
        strokeRect_.setEmpty();
        return &strokeRect_;
    }
    // The source's quad placed by the view's target matrix.
    const float* q = source->quad();
    // The quad stores x, y and z for each vertex. Only x and y go through the target matrix, and z
    // is set back to 0 when the positions are rebuilt.
    float xy[12];
    for (int v = 0; v < 6; ++v) {
        xy[v * 2] = q[v * 3];
        xy[v * 2 + 1] = q[v * 3 + 1];
    }
    view_->mapThroughTargetMatrix(xy, 12);
    float positions[18];
    for (int v = 0; v < 6; ++v) {
        positions[v * 3] = xy[v * 2];
        positions[v * 3 + 1] = xy[v * 2 + 1];
        positions[v * 3 + 2] = 0;
    }
    drawQuadFrom(source, positions, opacity, blend, blitType, flipTexCoords, w, h);
    float minX = xy[0], maxX = xy[0], minY = xy[1], maxY = xy[1];
    for (int v = 1; v < 6; ++v) {
        minX = std::min(minX, xy[v * 2]);
        maxX = std::max(maxX, xy[v * 2]);
        minY = std::min(minY, xy[v * 2 + 1]);
        maxY = std::max(maxY, xy[v * 2 + 1]);
    }
    // The box is grown by one pixel on each side so partly covered edge pixels count. For example,
    // x from 10.7 to 20.2 truncates to 10 and 20, giving left 9 and right 21. truncEdge maps NaN
    // to 0 and clamps to ±1073741824 so the int conversion cannot overflow.
    strokeRect_ =
        IntRect(truncEdge(minX) - 1, truncEdge(minY) - 1, truncEdge(maxX) + 1, truncEdge(maxY) + 1);
    // The dirty area grows by the source's dirty rect, not by the box computed above.
    texture_->unionDirtyRect(source->dirtyRect(), true);
    return &strokeRect_;
}

IntRect* PaintSurface::drawTexture(const RenderTexture* source, float opacity, bool blend,
                                   int blitType, bool flipTexCoords) {
    return drawTextureSized(source, opacity, blend, blitType, flipTexCoords, width(), height());
}

// Takes the positions already placed, so no target matrix is applied. The returned box assumes
// vertex 0 and vertex 5 are opposite corners.
IntRect* PaintSurface::drawTextureMatrix(const RenderTexture* source, const float positions[18],
                                         float opacity, bool blend, int blitType,
                                         bool flipTexCoords, int w, int h) {
    if (!source || !texture_) {
        strokeRect_.setEmpty();
        return &strokeRect_;
    }
    drawQuadFrom(source, positions, opacity, blend, blitType, flipTexCoords, w, h);
    // Floats 0 and 1 are vertex 0's x and y, and floats 15 and 16 are vertex 5's. Adding 1 before
    // truncating makes the far edge exclusive: a far corner at (99.5, 49.5) with vertex 0 at the
    // origin gives the box (0, 0, 100, 50).
    strokeRect_ = IntRect(truncEdge(positions[0]), truncEdge(positions[1]),
                          truncEdge(positions[15] + 1), truncEdge(positions[16] + 1));
    // Here the dirty area grows by the drawn box itself, unlike drawTextureSized.
    texture_->unionDirtyRect(&strokeRect_, true);
    return &strokeRect_;
}

void PaintSurface::drawQuadFrom(const RenderTexture* source, const float* positions, float opacity,
                                bool blend, int blitType, bool flipTexCoords, int w, int h) {
    // A draw that does not blend starts from a cleared texture, so parts of the old picture
    // outside the quad do not survive the replace.
    if (!blend) {
        texture_->clear(false, true);
    }
    // The flipped draw uses the view's geometryArray6 coordinates, the same array drawInto uses
    // for its axis-1 mirror.
    const float* texCoords = flipTexCoords ? view_->geometryArray6() : view_->quadTexCoords();
    blitQuad(source, positions, texCoords, opacity, blend, blitType, w, h);
}

void PaintSurface::blitQuad(const RenderTexture* source, const float* positions,
                            const float* texCoords, float opacity, bool blend, int blitType, int w,
                            int h) {
    // The viewport is set from w and h before binding, so callers pass the surface size or a
    // different one (drawTexture passes width() and height()).
    glViewport(0, 0, w, h);
    // An incomplete target receives nothing; the draw must not land in the
    // default framebuffer that a failed bind leaves bound.
    if (!bindOwnTarget()) {
        return;
    }
    BlitProgram* p = ProgramCache::instance()->blitProgram();
    p->bind(vao_);
    glEnable(GL_BLEND);
    // Blending stays enabled in both cases. With GL_ONE, GL_ZERO it acts as a plain replace, and
    // with GL_ONE, GL_ONE_MINUS_SRC_ALPHA it lays premultiplied colour over what is there.
    if (blend) {
        glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    } else {
        glBlendFunc(GL_ONE, GL_ZERO);
    }
    p->setMvpMatrix(view_->projectionMatrix())
        ->setSrcImage(source->texture())
        ->setOpacity(opacity)
        ->setBlitType(blitType)
        ->setInPosition(positions, 18)
        ->setInTexcoord(texCoords, 12)
        ->setUseBotColor(false)
        ->setNeedAA(false)
        // Uniforms keep their last values and the canvas's picture draw turns
        // edge smoothing on; a copy must not blend its border pixels away.
        ->setNeedBorderAA(false)
        ->setSrcImgSize(float(source->width()), float(source->height()));
    glDrawArrays(GL_TRIANGLES, 0, 6);
    p->release();
    glDisable(GL_BLEND);
    // Puts back the premultiplied-over function the other draws in this file start from, then
    // releases the target.
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    unbindTarget();
}

IntRect* PaintSurface::drawTextureTransformedAt(const RenderTexture* source,
                                                const float positions[18], float opacity,
                                                bool blend, int blitType, bool flipTexCoords) {
    return drawTextureMatrix(source, positions, opacity, blend, blitType, flipTexCoords, width(),
                             height());
}

IntRect* PaintSurface::drawTextureTransformed(const RenderTexture* source,
                                              const float positions[18], float opacity, bool blend,
                                              int blitType) {
    return drawTextureTransformedAt(source, positions, opacity, blend, blitType, false);
}

// Copies the source through caller-supplied positions and texture coordinates into a surface-sized
// viewport. The dirty area grows by the source's dirty rect.
void PaintSurface::blitTextureGeometry(const RenderTexture* source, float opacity, bool blend,
                                       int blitType, const float positions[18],
                                       const float texCoords[12]) {
    if (!source || !texture_) {
        return;
    }
    blitQuad(source, positions, texCoords, opacity, blend, blitType, width(), height());
    texture_->unionDirtyRect(source->dirtyRect(), true);
}

void PaintSurface::drawStretched(const RenderTexture* source) {
    if (!source || !texture_) {
        return;
    }
    // Clip space straight, no view: the source's first row lands on the
    // target's first row whatever the two sizes, and each target pixel
    // centre samples the source at the same relative place.
    static const float kPositions[18] = {-1, -1, 0, 1, -1, 0, -1, 1, 0,
                                         -1, 1,  0, 1, -1, 0, 1,  1, 0};
    static const float kTexCoords[12] = {0, 0, 1, 0, 0, 1, 0, 1, 1, 0, 1, 1};
    glViewport(0, 0, width(), height());
    if (!bindOwnTarget()) {
        return;
    }
    // Linear filtering is the textures' default; set it all the same, since
    // a pass that switched to nearest and failed midway would leave it so.
    view_->setTextureFilter(source->texture(), GL_LINEAR);
    // The copy program with the identity matrix and fixed clip-space corners needs no blit type or
    // border settings.
    BlitProgram* p = ProgramCache::instance()->blitCopyProgram();
    p->bind(vao_);
    glDisable(GL_BLEND);  // replaces: the target's old pixels do not show through
    p->setMvpMatrix(QMatrix4x4())
        ->setSrcImage(source->texture())
        ->setOpacity(1.0f)
        ->setInPosition(kPositions, 18)
        ->setInTexcoord(kTexCoords, 12);
    glDrawArrays(GL_TRIANGLES, 0, 6);
    p->release();
    // Blending is already off. The function is reset only so the next enabled blend starts from
    // premultiplied-over.
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    unbindTarget();
}

// Mirrors this surface in two passes: first into scratch through mirrored texture coordinates,
// then back one to one. scratch is cleared at the end, so it only holds the data for the length of
// the call. The layerOpacity argument is not used.
void PaintSurface::drawInto(float /*layerOpacity*/, PaintSurface* scratch, int axis) {
    if (!texture_ || !scratch || !scratch->texture_) {
        return;
    }
    const int w = width();
    const int h = height();
    glViewport(0, 0, w, h);
    if (!scratch->bindOwnTarget()) {
        return;
    }
    BlitProgram* p = ProgramCache::instance()->blitProgram();
    p->bind(vao_);
    glEnable(GL_BLEND);
    // Blending is on with a replacing function, so scratch's old pixels are overwritten rather
    // than composed under.
    glBlendFunc(GL_ONE, GL_ZERO);

    // The dirty rect is mirrored with the pixels. For axis 1 with h = 100, rows 10 to 30 become h
    // - 30 = 70 to h - 10 = 90. For any other axis with w = 200, columns 20 to 50 become 150 to
    // 180.
    const IntRect d = *texture_->dirtyRect();
    const float* mirrored;
    if (axis == 1) {
        texture_->setDirtyBounds(d.left, h - d.bottom, d.right, h - d.top, true);
        mirrored = view_->geometryArray6();
    } else {
        texture_->setDirtyBounds(w - d.right, d.top, w - d.left, d.bottom, true);
        mirrored = view_->geometryArray5();
    }
    view_->setTextureFilter(texture_->texture(), GL_NEAREST);
    // A surface the size of the canvas uses the view's projection; any other size gets a
    // projection built for w × h, so the quad covers exactly this surface.
    const QMatrix4x4 matrix = (int(view_->canvasWidth()) == w && int(view_->canvasHeight()) == h)
                                  ? view_->projectionMatrix()
                                  : view_->targetProjection(w, h);

    p->setMvpMatrix(matrix)
        ->setSrcImage(texture_->texture())
        ->setOpacity(1)
        ->setBlitType(0)
        ->setInPosition(texture_->quad(), 18)
        ->setInTexcoord(mirrored, 12)
        ->setUseBotColor(false)
        ->setNeedAA(false)
        ->setSrcImgSize(float(w), float(h));
    glDrawArrays(GL_TRIANGLES, 0, 6);

    // Back into this surface, unmirrored.
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    view_->setTextureFilter(scratch->textureId(), GL_NEAREST);
    // Not into the default framebuffer when this surface cannot be a target.
    if (bindOwnTarget()) {
        p->bind(vao_);
        p->setMvpMatrix(matrix)
            ->setSrcImage(scratch->textureId())
            ->setOpacity(1)
            ->setBlitType(0)
            ->setInPosition(scratch->texture_->quad(), 18)
            ->setInTexcoord(view_->quadTexCoords(), 12)
            ->setUseBotColor(false)
            ->setNeedAA(false)
            ->setSrcImgSize(float(scratch->width()), float(scratch->height()));
        glDrawArrays(GL_TRIANGLES, 0, 6);
    }
    p->release();
    unbindTarget();
    glDisable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    view_->setTextureFilter(texture_->texture(), GL_LINEAR);
    view_->setTextureFilter(scratch->textureId(), GL_LINEAR);
    scratch->texture_->clear(true, true);
}

// Writes into this surface the source layer cut by the mask layer's pixels. inside is passed to
// the program as its selection flag, choosing which side of the mask is kept.
void PaintSurface::drawSelection(Layer* source, Layer* mask, bool inside) {
    if (!texture_ || !source || !mask || !source->surface() || !mask->surface()) {
        return;
    }
    PaintSurface* src = source->surface();
    PaintSurface* msk = mask->surface();
    if (!bindOwnTarget()) {
        return;
    }
    SelectionProgram* p = ProgramCache::instance()->selectionProgram();
    p->bind(vao_);
    glViewport(0, 0, width(), height());
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ZERO);
    // Nearest filtering keeps the mask from being interpolated across its edge, so each output
    // pixel is decided by exactly one mask texel.
    view_->setTextureFilter(src->textureId(), GL_NEAREST);
    view_->setTextureFilter(msk->textureId(), GL_NEAREST);
    p->setIsSel(inside)
        ->setMvpMatrix(view_->projectionMatrix())
        ->setTex(src->textureId())
        ->setTexMask(msk->textureId())
        ->setInPosition(view_->quadVertices(), 18)
        ->setInTexcoord(view_->quadTexCoords(), 12);
    glDrawArrays(GL_TRIANGLES, 0, 6);
    p->release();
    unbindTarget();
    glDisable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    view_->setTextureFilter(src->textureId(), GL_LINEAR);
    view_->setTextureFilter(msk->textureId(), GL_LINEAR);
    // The dirty area grows by the dirty rects of both the source and the mask.
    addDirtyRectOf(src, true);
    addDirtyRectOf(msk, true);
}

// Draws this surface's texture, used as the stroke's mask, as the brush preview over the view's
// preview quad with the preview projection. Painting tints it with color and the shape options;
// erasing uses the eraser program, which takes no colour or shape settings.
void PaintSurface::blitStrokeBuffer(quint32 maskColor, quint32 color, float brushOpacity,
                                    bool eraser, bool shapeColor, bool useShape, bool hollow) {
    if (!texture_) {
        return;
    }
    // Drains any pending GL errors before the draw and again after it, so errors from these draws
    // are not reported to later error checks, and earlier errors do not show up here.
    while (glGetError() != GL_NO_ERROR) {
    }
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    if (!eraser) {
        BlitWithCanvasProgram* p = ProgramCache::instance()->blitWithCanvasProgram();
        p->bind(vao_);
        p->setMvpMatrix(view_->previewProjection())
            ->setMask(texture_->texture())
            ->setUseAaTex(false)
            ->setOpacity(1.0f)
            ->setBrushOpacity(brushOpacity)
            ->setColor(toGlColor(color))
            ->setInPosition(view_->previewQuad(), 18)
            ->setInTexcoord(view_->quadTexCoords(), 12)
            ->setIsColorMask(true)
            ->setMaskColor(toGlColor2(maskColor))
            ->setIsLockAlpha(false)
            ->setShapeColor(shapeColor)
            ->setUseShape(useShape)
            ->setIsHollow(hollow)
            ->setUseClipMask(false);
        glDrawArrays(GL_TRIANGLES, 0, 6);
        p->release();
    } else {
        BlitWithEraserCanvasProgram* p = ProgramCache::instance()->blitWithEraserCanvasProgram();
        p->bind(vao_);
        p->setMvpMatrix(view_->previewProjection())
            ->setMask(texture_->texture())
            ->setUseAaTex(false)
            ->setOpacity(1.0f)
            ->setBrushOpacity(brushOpacity)
            ->setInPosition(view_->previewQuad(), 18)
            ->setInTexcoord(view_->quadTexCoords(), 12)
            ->setIsColorMask(true)
            ->setMaskColor(toGlColor(maskColor))
            ->setUseClipMask(false);
        glDrawArrays(GL_TRIANGLES, 0, 6);
        p->release();
    }
    glDisable(GL_BLEND);
    while (glGetError() != GL_NO_ERROR) {
    }
}

// Blends a stroke into this surface by blend mode in one pass. It reads the anti-aliasing source,
// the canvas, the source layer and this surface's own pixels, and writes either straight back here
// or into scratch, followed by a copy back. The brush supplies the shape, hollow and eraser
// options.
void PaintSurface::composeLayer(int workMode, PaintSurface* aaSource, PaintSurface* canvasSource,
                                PaintSurface* srcLayer, PaintSurface* scratch, const Brush* brush,
                                const PassGeometry& pass, const float* texCoords,
                                float brushOpacity, float srcLayerOpacity, float dstLayerOpacity,
                                bool srcLockAlpha, bool dstLockAlpha, int blendMode,
                                quint32 color) {
    if (!texture_ || !aaSource || !canvasSource || !srcLayer || !scratch || !brush) {
        return;
    }
    // As for the layers without a stroke: where the copy back from the
    // scratch would be an exact copy (the picture, the layer and the pass
    // into the target all canvas-sized and one to one), the pass writes its
    // result straight into the picture, each fragment reading only the pixel
    // it writes: one pass instead of two.
    const bool canvasSized = width() == pass.canvasWidth && height() == pass.canvasHeight &&
                             srcLayer->width() == width() && srcLayer->height() == height();
    // The target must match the canvas in size, matrix and all 18 position floats. The positions
    // are compared value by value, so an equal but separate array still qualifies, and a null
    // array on either side disqualifies.
    const bool targetIsCanvas = pass.targetWidth == pass.canvasWidth &&
                                pass.targetHeight == pass.canvasHeight &&
                                pass.targetMatrix == pass.canvasMatrix && pass.targetPositions &&
                                pass.canvasPositions &&
                                std::equal(pass.targetPositions, pass.targetPositions + 18,
                                           pass.canvasPositions);
    const bool inPlace = inPlaceBlending && canvasSized && targetIsCanvas && canReadOwnPixels();
    const bool fetch = Program::framebufferFetch();
    if (inPlace) {
        beginInPlacePass(fetch);
    } else {
        // Out of place, the blend result goes to scratch, attached to the framebuffer that is
        // already bound.
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                               scratch->textureId(), 0);
    }
    // In place with framebuffer fetch the picture is not read as a texture.
    const bool fetched = inPlace && fetch;
    BlendProgram* p = fetched ? ProgramCache::instance()->blendFetchProgram(blendMode)
                              : ProgramCache::instance()->blendProgram(blendMode);
    p->bind(vao_);
    glDisable(GL_BLEND);
    glViewport(0, 0, pass.canvasWidth, pass.canvasHeight);
    const bool sameSize = scratch->width() == width() && scratch->height() == height();
    // Own pixels are read by texel when scratch matches this surface in size, or in place without
    // fetch. Nearest filtering then keeps each fragment on exactly the pixel it belongs to.
    const bool readSelfTexelwise = (sameSize || inPlace) && !fetched;
    view_->setTextureFilter(aaSource->textureId(), GL_NEAREST);
    view_->setTextureFilter(canvasSource->textureId(), GL_NEAREST);
    view_->setTextureFilter(srcLayer->textureId(), GL_NEAREST);
    if (readSelfTexelwise) {
        view_->setTextureFilter(textureId(), GL_NEAREST);
    }
    p->setMvpMatrix(pass.canvasMatrix)
        ->setAaTex(aaSource->textureId())
        ->setCanvasTex(canvasSource->textureId())
        ->setSrcLayerTex(srcLayer->textureId())
        ->setDstLayerTex(fetched ? 0 : textureId())
        ->setUseAaTex(true)
        ->setBrushOpacity(brushOpacity)
        ->setSrcLayerOpacity(srcLayerOpacity)
        ->setDstLayerOpacity(dstLayerOpacity)
        ->setMergeType(2)
        ->setInPosition(pass.canvasPositions, 18)
        ->setInTexcoord(texCoords, 12)
        ->setSrcLockAlpha(srcLockAlpha)
        ->setDstLockAlpha(dstLockAlpha)
        ->setColor(toGlColor(color))
        ->setShapeColor(brush->shapecolor() && workMode != 4 && workMode != 5)
        ->setUseShape(brush->useshape())
        ->setIsHollow(brush->hollowval() > 0)
        ->setEraser(brush->eraser());
    glDrawArrays(GL_TRIANGLES, 0, 6);
    p->release();
    view_->setTextureFilter(aaSource->textureId(), GL_LINEAR);
    view_->setTextureFilter(canvasSource->textureId(), GL_LINEAR);
    view_->setTextureFilter(srcLayer->textureId(), GL_LINEAR);
    if (readSelfTexelwise) {
        view_->setTextureFilter(textureId(), GL_LINEAR);
    }
    // In place, the result is already in this surface, so no copy back is needed.
    if (inPlace) {
        texture_->touch();
        return;
    }
    if (sameSize) {
        view_->setTextureFilter(scratch->textureId(), GL_NEAREST);
    }

    // Copy the result back into this surface.
    texture_->touch();
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, textureId(), 0);
    glViewport(0, 0, pass.targetWidth, pass.targetHeight);
    BlitProgram* blit = ProgramCache::instance()->blitProgram();
    blit->bind(vao_);
    blit->setMvpMatrix(pass.targetMatrix)
        ->setSrcImage(scratch->textureId())
        ->setOpacity(1)
        ->setBlitType(0)
        ->setInPosition(pass.targetPositions, 18)
        ->setInTexcoord(texCoords, 12)
        ->setUseBotColor(false)
        ->setNeedAA(false)
        ->setNeedBorderAA(false)
        ->setSrcImgSize(float(scratch->width()), float(scratch->height()))
        ->setScal(scratch->width() > 0 ? float(width()) / float(scratch->width()) : 1.0f)
        ->setHighQuality(false);
    glDrawArrays(GL_TRIANGLES, 0, 6);
    blit->release();
    if (sameSize) {
        view_->setTextureFilter(scratch->textureId(), GL_LINEAR);
    }
}

// Blends the source layer onto this one by blend mode through scratch, over the whole surface,
// then copies scratch back here. The dirty area grows by the source's dirty rect.
void PaintSurface::blendOnto(PaintSurface* source, PaintSurface* scratch, float srcLayerOpacity,
                             float dstLayerOpacity, bool dstLockAlpha, int blendMode) {
    if (!texture_ || !source || !source->texture_ || !scratch || !scratch->texture_) {
        return;
    }
    const GLuint fbo = texture_->framebuffer();
    // Binds this surface's framebuffer, or the default one when it has none, and attaches scratch
    // as the colour target for the blend.
    glBindFramebuffer(GL_FRAMEBUFFER, fbo ? fbo : defaultFramebuffer());
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                           scratch->textureId(), 0);
    BlendProgram* p = ProgramCache::instance()->blendProgram(blendMode);
    p->bind(vao_);
    glDisable(GL_BLEND);
    glViewport(0, 0, width(), height());
    view_->setTextureFilter(textureId(), GL_NEAREST);
    view_->setTextureFilter(source->textureId(), GL_NEAREST);
    p->setMvpMatrix(view_->projectionMatrix())
        ->setSrcLayerTex(source->textureId())
        ->setDstLayerTex(textureId())
        ->setUseAaTex(false)
        ->setSrcLayerOpacity(srcLayerOpacity)
        ->setDstLayerOpacity(dstLayerOpacity)
        ->setMergeType(1)
        ->setInPosition(view_->quadVertices(), 18)
        ->setInTexcoord(view_->quadTexCoords(), 12)
        ->setDstLockAlpha(dstLockAlpha)
        ->setEraser(false);
    glDrawArrays(GL_TRIANGLES, 0, 6);
    p->release();
    view_->setTextureFilter(textureId(), GL_LINEAR);
    view_->setTextureFilter(source->textureId(), GL_LINEAR);
    glDisable(GL_BLEND);
    unbindTarget();

    view_->setTextureFilter(scratch->textureId(), GL_NEAREST);
    // drawTexture places scratch's quad through the view's target matrix, so the target size is
    // set to scratch's before the copy back.
    view_->setTargetSize(float(scratch->width()), float(scratch->height()), true);
    // blend == false makes the copy clear this surface first and then replace it.
    drawTexture(scratch->texture_, 1.0f, false, 0, false);
    view_->setTextureFilter(scratch->textureId(), GL_LINEAR);
    addDirtyRectOf(source, true);
}

// Blends a transformed layer onto this surface by blend mode. It tries blendInPlace first;
// otherwise it blends into scratch and copies back with the caller's blit type, anti-aliasing and
// scale.
void PaintSurface::composeDeformedLayer(PaintSurface* source, PaintSurface* scratch, int blitType,
                                        float srcLayerOpacity, const PassGeometry& pass,
                                        const float* texCoords, float dstLayerOpacity,
                                        bool dstLockAlpha, int blendMode, bool needAA, float scal) {
    if (!texture_ || !source || !scratch || !scratch->texture_) {
        return;
    }
    if (blendInPlace(source, srcLayerOpacity, pass, texCoords, dstLayerOpacity, dstLockAlpha,
                     blendMode, blitType, needAA, scal)) {
        return;
    }
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                           scratch->textureId(), 0);
    // A canvas-sized scratch uses the canvas viewport, matrix and positions, and any other size
    // uses the target's. The same choice is made for the copy back depending on this surface's
    // size.
    const bool scratchIsCanvas =
        scratch->width() == pass.canvasWidth && scratch->height() == pass.canvasHeight;
    if (scratchIsCanvas) {
        glViewport(0, 0, pass.canvasWidth, pass.canvasHeight);
    } else {
        glViewport(0, 0, pass.targetWidth, pass.targetHeight);
    }
    const bool sameSize = scratch->width() == width() && scratch->height() == height();
    drawLayerBlend(source, blendMode, srcLayerOpacity, dstLayerOpacity, dstLockAlpha,
                   scratchIsCanvas ? pass.canvasMatrix : pass.targetMatrix,
                   scratchIsCanvas ? pass.canvasPositions : pass.targetPositions, texCoords,
                   sameSize);

    texture_->touch();
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, textureId(), 0);
    const bool thisIsCanvas = width() == pass.canvasWidth && height() == pass.canvasHeight;
    if (thisIsCanvas) {
        glViewport(0, 0, pass.canvasWidth, pass.canvasHeight);
    } else {
        glViewport(0, 0, pass.targetWidth, pass.targetHeight);
    }
    BlitProgram* blit = ProgramCache::instance()->blitProgram();
    blit->bind(vao_);
    blit->setMvpMatrix(thisIsCanvas ? pass.canvasMatrix : pass.targetMatrix)
        ->setSrcImage(scratch->textureId())
        ->setOpacity(1)
        ->setBlitType(blitType)
        ->setInPosition(thisIsCanvas ? pass.canvasPositions : pass.targetPositions, 18)
        ->setInTexcoord(texCoords, 12)
        ->setUseBotColor(false)
        ->setNeedAA(needAA)
        ->setScal(scal)
        ->setNeedBorderAA(false)
        ->setSrcImgSize(float(scratch->width()), float(scratch->height()))
        ->setHighQuality(false);
    glDrawArrays(GL_TRIANGLES, 0, 6);
    blit->release();
}

// Returns false and changes no GL state when in-place blending cannot give the same result as the
// two-pass route; the caller then uses scratch.
bool PaintSurface::blendInPlace(PaintSurface* source, float srcLayerOpacity,
                                const PassGeometry& pass, const float* texCoords,
                                float dstLayerOpacity, bool dstLockAlpha, int blendMode,
                                int blitType, bool needAA, float scal) {
    // The copy back from the scratch is an exact copy only for a canvas-sized
    // picture drawn one to one without conversion or reduced averaging; only
    // then may the blend write its result straight into the picture.
    const bool canvasSized = width() == pass.canvasWidth && height() == pass.canvasHeight &&
                             source->width() == width() && source->height() == height();
    // Blit types 1 and 2 and anti-aliasing with a scale strictly between 0 and 1 change pixels
    // during the copy back. With needAA and scal 0.5, plainCopy is false, while scal 0 or 1.5
    // still counts as a plain copy.
    const bool plainCopy =
        blitType != 1 && blitType != 2 && (!needAA || scal <= 0.0f || scal >= 1.0f);
    if (!inPlaceBlending || !canvasSized || !plainCopy || !canReadOwnPixels()) {
        return false;
    }
    // Each fragment reads the picture's own pixel and writes it once: by
    // framebuffer fetch, in order with the draws before, or from the
    // picture's texture behind the barrier.
    const bool fetch = Program::framebufferFetch();
    beginInPlacePass(fetch);
    glViewport(0, 0, pass.canvasWidth, pass.canvasHeight);
    // Without fetch, the program samples this surface's own texture, so that texture is read by
    // texel. With fetch, it is not sampled at all.
    drawLayerBlend(source, blendMode, srcLayerOpacity, dstLayerOpacity, dstLockAlpha,
                   pass.canvasMatrix, pass.canvasPositions, texCoords, !fetch, fetch);
    texture_->touch();
    return true;
}

// The blend draw shared by the deformed-layer paths, using merge type 1 and no anti-aliasing
// texture. The caller must already have attached the target and set the viewport; this function
// sets only filters, program state and the draw itself.
void PaintSurface::drawLayerBlend(PaintSurface* source, int blendMode, float srcLayerOpacity,
                                  float dstLayerOpacity, bool dstLockAlpha,
                                  const QMatrix4x4& matrix, const float* positions,
                                  const float* texCoords, bool readSelfTexelwise, bool fetch) {
    BlendProgram* p = fetch ? ProgramCache::instance()->blendFetchProgram(blendMode)
                            : ProgramCache::instance()->blendProgram(blendMode);
    p->bind(vao_);
    glDisable(GL_BLEND);
    view_->setTextureFilter(source->textureId(), GL_NEAREST);
    if (readSelfTexelwise) {
        view_->setTextureFilter(textureId(), GL_NEAREST);
    }
    p->setMvpMatrix(matrix)
        ->setSrcLayerTex(source->textureId())
        ->setDstLayerTex(fetch ? 0 : textureId())
        ->setUseAaTex(false)
        ->setSrcLayerOpacity(srcLayerOpacity)
        ->setDstLayerOpacity(dstLayerOpacity)
        ->setMergeType(1)
        ->setInPosition(positions, 18)
        ->setInTexcoord(texCoords, 12)
        ->setDstLockAlpha(dstLockAlpha)
        ->setEraser(false);
    glDrawArrays(GL_TRIANGLES, 0, 6);
    p->release();
    // Both textures go back to linear, which the other draws in this file rely on.
    view_->setTextureFilter(source->textureId(), GL_LINEAR);
    if (readSelfTexelwise) {
        view_->setTextureFilter(textureId(), GL_LINEAR);
    }
}
