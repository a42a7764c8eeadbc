// The leaf pen: fills the area enclosed by the drawn path, as triangle fans
// from the first sample (parity fill, or winding coverage for the solid
// mode), and stamps the path's edge with the leaf-edge brush.
#include <QOpenGLContext>
#include <algorithm>
#include <cmath>

#include "engine/protobuf/BrushModel.pb.h"
#include "engine/protobuf/DrawModel.pb.h"
#include "engine/render/float_list.h"
#include "engine/render/paint_surface.h"
#include "engine/render/programs/color_program.h"
#include "engine/render/programs/program_cache.h"
#include "engine/render/programs/stencil_program.h"
#include "engine/render/render_texture.h"
#include "engine/render/render_view.h"
#include "engine/render/stroke_sampler.h"
#include "engine/render/vertex_array_pool.h"
#include "foundation/color_utils.h"

namespace {

// The line type that selects the winding-coverage path in fillSalixLeaf; every other line type
// takes the parity fill.
constexpr int kSalixLeafSolid = 5;

// Pixel-edge helpers for the leaf rectangle. NaN, the only value unequal to itself, gives 0. Any
// other value is truncated (floorEdge) or rounded up (ceilEdge), then clamped to ±1e9 so the
// qint32 conversion cannot overflow. Example: ceilEdge(20.3) is 21, and ceilEdge(5e12) is
// 1000000000.
qint32 floorEdge(float v) {
    return v == v ? qint32(std::min(std::max(double(std::trunc(v)), -1e9), 1e9)) : 0;
}
qint32 ceilEdge(float v) {
    return v == v ? qint32(std::min(std::max(double(std::ceil(v)), -1e9), 1e9)) : 0;
}

void pushCopies(VertexArrayPool* pool, const DabPlacer::Mirror& mirror, int n, float x, float y) {
    for (int k = 0; k < n; ++k) {
        float mx = x, my = y;
        mirror.transform(k, n, &mx, &my);
        FloatList* list = pool->outlineList(k);
        list->push(mx);
        list->push(my);
        list->push(0);
    }
}

// Reads and discards pending GL error flags, one per glGetError call, until none is left or 32
// have been read, so the loop always ends.
void drainGlErrors(QOpenGLFunctions* gl) {
    for (int i = 0; i < 32 && gl->glGetError() != GL_NO_ERROR; ++i) {
    }
}

}  // namespace

// Collects the new samples into per-copy outline lists, grows leafRect_ to cover them and hands
// them to fillSalixLeaf. leafRect_ is returned by pointer in every case, so a null brush or
// sampler returns the rectangle left by the previous call.
IntRect* PaintSurface::drawSalixLeafStroke(int lineType, const Brush* brush, StrokeSampler* sampler,
                                           Brush* edgeBrush, PaintSurface* edgeSurface, bool final,
                                           PaintSurface* coverSurface, const MirrorInfo* mirror) {
    drainGlErrors(this);
    if (!brush || !sampler) {
        return &leafRect_;
    }
    const DabPlacer::Mirror m = dabMirror(mirror);
    // At most eight copies: there are eight outline lists.
    const int n = std::min(m.copies(), VertexArrayPool::kOutlineLists);
    if (n < 1) {
        // A radial symmetry without sections: nothing is filled or stamped.
        leafRect_.setEmpty();
        return &leafRect_;
    }
    const int end = sampler->end();
    // Version 3 and later start at the dab cursor, older versions one sample before it; the start
    // never goes below 0.
    const int i0 = std::max(
        brush->ver() > 2 ? sampler->dabState().dabCursor : sampler->dabState().dabCursor - 1, 0);
    // Room for every new sample plus sample 0, three floats each, in each of the n lists. Example:
    // end 10 and i0 7 give 4 × 3 = 12 floats per list.
    pool_->reserveOutlineLists(std::max(end - i0 + 1, 1) * 3, n);

    // Sample 0 is pushed first, so it is the shared centre vertex of each fan. It also restarts
    // leafRect_ as the box around it: (10.4, 20.7) gives left 10, top 20, right 11, bottom 21.
    if (end >= 1) {
        const SamplePoint* p0 = sampler->pointAt(0);
        if (p0) {
            pushCopies(pool_, m, n, p0->x, p0->y);
            leafRect_ =
                IntRect(floorEdge(p0->x), floorEdge(p0->y), ceilEdge(p0->x), ceilEdge(p0->y));
        }
    }
    int j = 0;
    for (int i = i0; i < end; ++i) {
        // Sample 0 is already in the lists as the fan centre, so it is not pushed twice.
        if (i == 0) {
            continue;
        }
        const SamplePoint* p = sampler->pointAt(i);
        if (!p) {
            break;
        }
        pushCopies(pool_, m, n, p->x, p->y);
        // Each new sample widens the box. Example: box (10, 20, 11, 21) and sample (5.2, 30.1)
        // give left 5 and bottom 31; top and right stay the same.
        leafRect_.left = floorEdge(std::min(float(leafRect_.left), p->x));
        leafRect_.top = floorEdge(std::min(float(leafRect_.top), p->y));
        leafRect_.right = ceilEdge(std::max(float(leafRect_.right), p->x));
        leafRect_.bottom = ceilEdge(std::max(float(leafRect_.bottom), p->y));
        ++j;
    }
    // With no new samples nothing is drawn and the texture's dirty rectangle is left alone.
    if (j > 0) {
        fillSalixLeaf(lineType, brush, j, n, sampler, edgeBrush, edgeSurface, final, &leafRect_,
                      coverSurface, mirror);
        if (texture_) {
            texture_->unionDirtyRect(&leafRect_, true);
        }
    }
    drainGlErrors(this);
    return &leafRect_;
}

// Draws the fan in each outline list into this surface, as parity fill or, for the solid type, as
// coverage resolved through the cover surface. It then stamps the edge onto edgeSurface and widens
// area by what that stamping covers.
void PaintSurface::fillSalixLeaf(int lineType, const Brush* brush, int newPoints, int copies,
                                 StrokeSampler* sampler, Brush* edgeBrush,
                                 PaintSurface* edgeSurface, bool final, IntRect* area,
                                 PaintSurface* coverSurface, const MirrorInfo* mirror) {
    if (!brush || !texture_) {
        return;
    }
    const int n = std::min(std::max(copies, 0), VertexArrayPool::kOutlineLists);
    // Below version 3 the newest point is left out of the fan.
    const int v = brush->ver() > 2 ? newPoints + 1 : newPoints;
    const GLuint fbo = texture_->framebuffer();
    const QMatrix4x4& projection =
        targetProjection_ ? view_->previewProjection() : view_->projectionMatrix();

    // Winding coverage needs the cover surface's texture; without one, the solid type falls back
    // to the parity fill below.
    if (lineType == kSalixLeafSolid && coverSurface && coverSurface->texture_) {
        glBindFramebuffer(GL_FRAMEBUFFER, fbo ? fbo : defaultFramebuffer());
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                               coverSurface->textureId(), 0);
        // An incomplete framebuffer skips the drawing, but the target is still unbound afterwards.
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE) {
            glViewport(0, 0, width(), height());
            glEnable(GL_BLEND);
            StencilProgram* p = ProgramCache::instance()->stencilProgram();
            p->bind(vao_);
            for (int k = 0; k < n; ++k) {
                const FloatList* list = pool_->outlineList(k);
                // Coverage of the fan accumulates in the cover surface.
                glBlendFunc(GL_ONE, GL_ONE);
                glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                                       coverSurface->textureId(), 0);
                p->setMvpMatrix(projection)->setInPosition(list->data(), v * 3)->setMType(1);
                glDrawArrays(GL_TRIANGLE_FAN, 0, v);
                // Resolved into the stroke buffer where the fan lies.
                glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                                       textureId(), 0);
                glBlendFunc(GL_ONE, GL_ZERO);
                // Nearest sampling reads each pixel's own accumulated coverage rather than a mix
                // with its neighbours. Linear filtering is put back once the copy is drawn.
                view_->setTextureFilter(coverSurface->textureId(), GL_NEAREST);
                p->setMvpMatrix(projection)
                    ->setInPosition(list->data(), v * 3)
                    ->setTex(coverSurface->textureId())
                    ->setCanvasSize(float(coverSurface->width()), float(coverSurface->height()))
                    ->setMirror(k != 0)
                    ->setMType(2);
                glDrawArrays(GL_TRIANGLE_FAN, 0, v);
                view_->setTextureFilter(coverSurface->textureId(), GL_LINEAR);
            }
            p->release();
            glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
            glDisable(GL_BLEND);
        }
        unbindTarget();
    } else if (bindOwnTarget()) {
        glViewport(0, 0, width(), height());
        glEnable(GL_BLEND);
        // Opaque black where the buffer is clear, clear where it is opaque:
        // each fan triangle toggles what it covers (even-odd fill).
        glBlendFunc(GL_ONE_MINUS_DST_ALPHA, GL_ZERO);
        ColorProgram* p = ProgramCache::instance()->colorProgram();
        p->bind(vao_);
        for (int k = 0; k < n; ++k) {
            const FloatList* list = pool_->outlineList(k);
            p->setMvpMatrix(projection)
                ->setInPosition(list->data(), v * 3)
                ->setVColor(toGlColor(0xff000000u));
            glDrawArrays(GL_TRIANGLE_FAN, 0, v);
        }
        p->release();
        glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glDisable(GL_BLEND);
        unbindTarget();
    }

    // The edge, and at the release the segment that closes it.
    if (!edgeSurface || !edgeBrush) {
        return;
    }
    // The edge brush stamps the whole sampler path onto edgeSurface, and the rectangle it reports
    // is merged into area.
    area->unite(*edgeSurface->drawStroke(sampler, edgeBrush, QString(), 1, mirror));
    // On the final call with at least two samples, a straight segment from the first sample to the
    // last is stamped through the spare sampler so the edge closes. If the spare sampler or either
    // endpoint is missing, the closing is skipped.
    if (final && sampler->end() >= 2) {
        StrokeSampler* closing = view_->spareSampler();
        const SamplePoint* first = sampler->pointAt(0);
        const SamplePoint* last = sampler->pointAt(sampler->end() - 1);
        if (!closing || !first || !last) {
            return;
        }
        closing->reset();
        closing->moveTo(first->x, first->y, 100, 1);
        closing->lineToFull(last->x, last->y);
        if (brush->ver() > 2) {
            area->unite(*edgeSurface->drawStroke(closing, edgeBrush, QString(), 1, mirror));
        } else {
            // Older brush versions stamp the closing segment at width and small width 5. The
            // brush's own values are saved and put back afterwards, since edgeBrush is the
            // caller's object.
            const float width = edgeBrush->width();
            const float smallWidth = edgeBrush->smallwidth();
            edgeBrush->set_width(5);
            edgeBrush->set_smallwidth(5);
            area->unite(*edgeSurface->drawStroke(closing, edgeBrush, QString(), 1, mirror));
            edgeBrush->set_width(width);
            edgeBrush->set_smallwidth(smallWidth);
        }
    }
}
