// Brush dabs: the walk over the sampler's samples (pure, in DabPlacer) and the
// batch draw of all dab copies of one call with the brush program.
#include <QMatrix4x4>
#include <QOpenGLContext>
#include <array>
#include <cmath>

#include "engine/protobuf/BrushModel.pb.h"
#include "engine/protobuf/DrawModel.pb.h"
#include "engine/render/brush_image_paths.h"
#include "engine/render/brush_texture_cache.h"
#include "engine/render/dab_placer.h"
#include "engine/render/paint_surface.h"
#include "engine/render/programs/brush_program.h"
#include "engine/render/programs/program_cache.h"
#include "engine/render/render_texture.h"
#include "engine/render/render_view.h"
#include "engine/render/stroke_sampler.h"
#include "engine/render/vertex_array_pool.h"
#include "foundation/color_utils.h"

DabPlacer::Params PaintSurface::dabParams(const Brush& b) {
    DabPlacer::Params p;
    p.width = b.width();
    p.smallWidth = b.smallwidth();
    p.dynamicWidth = b.dynamicwidth();
    p.minWidth = b.minwidth();
    p.maxWidth = b.maxwidth();
    p.pressUsePercent = b.pressusepercent();
    p.smallWidthPercent = b.smallwidthpercent();
    p.smallBrushFlowPercent = b.smallbrushflowpercent();
    p.brushFlow = b.brushflow();
    p.smallBrushFlow = b.smallbrushflow();
    p.dynamicBrushFlow = b.dynamicbrushflow();
    p.rotation = b.rotation();
    p.dynamicRot = b.dynamicrot();
    p.rotFlowFinger = b.rotflowfinger();
    p.spacing = b.spacing();
    p.dynamicSpa = b.dynamicspa();
    p.roundness = b.roundness();
    p.supportPressure = b.supportpressure();
    p.useTexOffset = b.usetexoffset();
    p.ver = b.ver();
    p.pixelPen = b.pixelpen();
    p.id = QString::fromStdString(b.id());
    return p;
}

namespace {

// The image of a brush name, or kNoTexture.
GLuint brushImage(const std::string& name, bool shape, const QString& textureFolder) {
    const BrushImagePaths::Resolved r =
        BrushImagePaths::resolve(QString::fromStdString(name), shape, textureFolder);
    if (!r.valid) {
        return BrushTextureCache::kNoTexture;
    }
    return BrushTextureCache::instance()->textureFor(r.path, false, r.enciphered);
}

// The uniforms of a plain dab pass and its blending: a pass with an equal key
// needs nothing set up again while the program stays kept bound.
struct PlainPassKey {
    bool valid = false;
    QMatrix4x4 matrix;
    float roundness = 0;
    float hardness = 0;
    bool pixelPen = false;
    bool square = false;
    std::array<float, 4> color{};
    bool transmit = false;
    bool solidCore = true;

    bool operator==(const PlainPassKey& o) const {
        return valid && o.valid && matrix == o.matrix && roundness == o.roundness &&
               hardness == o.hardness && pixelPen == o.pixelPen && square == o.square &&
               color == o.color && transmit == o.transmit && solidCore == o.solidCore;
    }
};

PlainPassKey& lastPlainPass() {
    static PlainPassKey key;
    return key;
}

}  // namespace

void PaintSurface::restBlending() {
    glBlendEquation(GL_FUNC_ADD);
    glDisable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
}

DabPlacer::Mirror PaintSurface::dabMirror(const MirrorInfo* mirror) {
    DabPlacer::Mirror m;
    if (mirror) {
        m.type = mirror->mirrortype();
        m.sectionCount = DabPlacer::Mirror::clampSections(mirror->sectioncount());
        m.centerX = mirror->centerx();
        m.centerY = mirror->centery();
    }
    return m;
}

IntRect* PaintSurface::drawStroke(StrokeSampler* sampler, const Brush* brush,
                                  const QString& textureFolder, float scale,
                                  const MirrorInfo* mirror) {
    strokeRect_.setEmpty();
    if (!sampler || !brush) {
        return &strokeRect_;
    }
    const DabPlacer::Params params = dabParams(*brush);
    DabPlacer::Stroke stroke;
    stroke.end = sampler->end();
    stroke.count = sampler->count();
    stroke.spacing = sampler->spacing();
    stroke.strokeRandom = sampler->strokeRandom();
    StrokeSampler::DabState& cursor = sampler->dabState();
    stroke.dabCursor = cursor.dabCursor;
    stroke.nextDabDistance = cursor.nextDabDistance;
    stroke.distanceSinceDab = cursor.distanceSinceDab;
    stroke.hasDab = cursor.hasDab;

    // Placed and drawn batch by batch, so the vertex arrays do not grow
    // with the stroke.
    const DabPlacer::Mirror copies = dabMirror(mirror);
    const auto sampleAt = [sampler](int i) {
        const SamplePoint* p = sampler->pointAt(i);
        return p ? DabPlacer::Sample{p->x, p->y, p->pressure} : DabPlacer::Sample{};
    };
    const auto nextRandom = [sampler] { return sampler->nextRandom(); };
    const bool corners = quadCorners(*brush);
    DabPlacer::Result placed;
    do {
        placed = corners ? DabPlacer::placeWith<DabPlacer::CornerStream>(
                               params, copies, scale, stroke, sampleAt, nextRandom, pool_)
                         : DabPlacer::placeWith<DabPlacer::TriangleStreams>(
                               params, copies, scale, stroke, sampleAt, nextRandom, pool_);
        strokeRect_.unite(placed.rect);
        if (placed.copies >= 1) {
            setupBrush(placed.copies, brush, sampler, params.isPixelPen(), textureFolder, corners);
        }
    } while (placed.more);

    cursor.dabCursor = stroke.dabCursor;
    cursor.nextDabDistance = stroke.nextDabDistance;
    cursor.distanceSinceDab = stroke.distanceSinceDab;
    cursor.hasDab = stroke.hasDab;
    if (texture_) {
        texture_->unionDirtyRect(&strokeRect_, true);
    }
    return &strokeRect_;
}

bool PaintSurface::quadCorners(const Brush& brush) {
    const bool asksShape = brush.useshape() && !brush.masktexpath().empty();
    const bool asksGrain = brush.usetex() && !brush.texpath().empty();
    return !asksShape && !asksGrain && BrushProgram::plainCovers(false, false, brush.hollowval());
}

void PaintSurface::setupBrush(int quadCount, const Brush* brush, StrokeSampler* /*sampler*/,
                              bool pixelPen, const QString& textureFolder, bool corners) {
    if (quadCount < 1 || !brush || !texture_) {
        return;
    }
    if (corners && !quadCorners(*brush)) {
        return;  // the corners cannot be drawn by any other program
    }
    const GLuint shape = brush->useshape() && !brush->masktexpath().empty()
                             ? brushImage(brush->masktexpath(), true, textureFolder)
                             : BrushTextureCache::kNoTexture;
    const GLuint grain = brush->usetex() && !brush->texpath().empty()
                             ? brushImage(brush->texpath(), false, textureFolder)
                             : BrushTextureCache::kNoTexture;
    const bool hasShape = shape != BrushTextureCache::kNoTexture;
    const bool hasGrain = grain != BrushTextureCache::kNoTexture;
    const bool useShape = brush->useshape() && hasShape;
    const bool useGrain = brush->usetex() && hasGrain;
    // The common dab (no shape image, no grain, no hollow core) goes through
    // the plain program, which gives the same pixels for less work; placed
    // as corners, through its quad variant.
    BrushProgram* program = corners ? ProgramCache::instance()->brushQuadProgram()
                            : BrushProgram::plainCovers(useShape, useGrain, brush->hollowval())
                                ? ProgramCache::instance()->brushPlainProgram()
                                : ProgramCache::instance()->brushProgram();

    const bool plain = program->variant() != BrushProgram::Variant::Full;
    const QMatrix4x4& matrix =
        targetProjection_ ? view_->previewProjection() : view_->projectionMatrix();
    const float* color = toGlColor(quint32(brush->color()));
    // What the plain pass sets up; a pass equal to the one before it draws
    // with the program kept bound (see Program::keepBound).
    const PlainPassKey key{true,
                           matrix,
                           brush->roundness() * 0.5f,
                           brush->hardness(),
                           pixelPen,
                           brush->square(),
                           {color[0], color[1], color[2], color[3]},
                           brush->transmit(),
                           std::fabs(brush->hollowval()) <= 0.00001f};
    if (!bindOwnTarget()) {
        return;
    }
    glViewport(0, 0, width(), height());
    const bool kept = plain && key == lastPlainPass() && program->isKeptBound();
    if (!kept) {
        program->bind(vao_);
    }

    glEnable(GL_BLEND);
    if (key.transmit) {
        glBlendEquationSeparate(GL_FUNC_ADD, GL_MAX);
    } else {
        glBlendEquation(GL_FUNC_ADD);
    }
    if (key.solidCore) {
        glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    } else {
        glBlendFuncSeparate(GL_ONE, GL_ONE, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    }

    if (kept) {
        // Program, uniforms and attribute arrays are as the kept pass left
        // them: only the dabs are uploaded.
        if (corners) {
            program->streamDabCorners(pool_->dabCorners(), quadCount)->drawQuads(quadCount);
        } else {
            program->streamInPosition(pool_->positions(), quadCount * 18)
                ->streamHalfLineWidth(pool_->halfLineWidths(), quadCount * 6);
            glDrawArrays(GL_TRIANGLES, 0, 6 * quadCount);
        }
        restBlending();
        return;
    }
    // An image that is not there (no name, an unsafe name or an unreadable
    // file) draws the dab without it rather than sampling nothing.
    if (corners) {
        program->setDabCorners(pool_->dabCorners(), quadCount);
    } else {
        program->setInPosition(pool_->positions(), quadCount * 18)
            ->setInTexcoord(pool_->texCoords(), quadCount * 12)
            ->setInTexOffset(pool_->texOffsets(), quadCount * 6)
            ->setHalfLineWidth(pool_->halfLineWidths(), quadCount * 6);
    }
    program->setMvpMatrix(matrix)
        ->setBaseImage(hasGrain ? grain : 0)
        ->setShapeTex(hasShape ? shape : 0)
        ->setRoundness(key.roundness)
        ->setTexWidth(512.0f)
        ->setHardness(key.hardness)
        ->setTexScale(brush->texscale())
        ->setHollowVal(brush->hollowval())
        ->setContrast(float(brush->contrast()))
        ->setDepth(float(brush->depth()))
        ->setUseTex(useGrain)
        ->setReverseTex(brush->reversetex())
        ->setUseShape(useShape)
        ->setReverseShape(brush->reverseshape())
        ->setShapeColor(brush->shapecolor())
        ->setIsSquare(key.square)
        ->setRgbToAlpha(brush->has_rgbtoalpha() && brush->rgbtoalpha().value())
        ->setVer(brush->ver())
        ->setPixelPen(pixelPen)
        ->setBrushColor(key.color.data());
    if (corners) {
        program->drawQuads(quadCount);
    } else {
        glDrawArrays(GL_TRIANGLES, 0, 6 * quadCount);
    }
    if (plain) {
        // The program stays bound with its inputs for the next dab pass (the
        // next input event); any other program's bind releases it first.
        lastPlainPass() = key;
        program->keepBound();
    } else {
        lastPlainPass() = PlainPassKey{};
        program->release();
    }
    restBlending();
    // The target stays bound: the next dab pass of the stroke draws into it
    // without a switch. See FramebufferBinding.
}
