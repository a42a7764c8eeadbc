#include "engine/render/filters/filter_renderer.h"

#include <QOpenGLContext>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/protobuf/LayerAction.pb.h"
#include "engine/render/filters/blur_on_cpu.h"
#include "engine/render/filters/bright_to_trans_shader.h"
#include "engine/render/filters/color_balance_shader.h"
#include "engine/render/filters/color_elements_shader.h"
#include "engine/render/filters/dispersion_shader.h"
#include "engine/render/filters/emboss_shader.h"
#include "engine/render/filters/filter_math.h"
#include "engine/render/filters/filter_programs.h"
#include "engine/render/filters/gaussian_shader.h"
#include "engine/render/filters/grain_shader.h"
#include "engine/render/filters/grid_shader.h"
#include "engine/render/filters/luminance_shader.h"
#include "engine/render/filters/mosaic_shader.h"
#include "engine/render/filters/oil_on_cpu.h"
#include "engine/render/filters/oil_shader.h"
#include "engine/render/filters/opposition_shader.h"
#include "engine/render/filters/sharpen_shader.h"
#include "engine/render/paint_surface.h"
#include "engine/render/programs/blit_program.h"
#include "engine/render/programs/program_cache.h"
#include "engine/render/render_texture.h"
#include "engine/render/render_view.h"
#include "engine/render/vertex_array_pool.h"

FilterRenderer::FilterRenderer(RenderView* view, QOpenGLVertexArrayObject* vao)
    : view_(view), vao_(vao) {
    initializeOpenGLFunctions();
}

FilterRenderer::~FilterRenderer() {
    // Without a current context the share group takes the name with it.
    if (readFramebuffer_ && QOpenGLContext::currentContext()) {
        glDeleteFramebuffers(1, &readFramebuffer_);
    }
}

bool FilterRenderer::attachTarget(PaintSurface* target) {
    // The target's own framebuffer object (which holds no attachment between
    // passes) serves as well as a shared one: the pass attaches, draws and
    // detaches the same way.
    target->renderTexture()->touch();
    glBindFramebuffer(GL_FRAMEBUFFER, target->renderTexture()->framebuffer());
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target->textureId(),
                           0);
    return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}

void FilterRenderer::detachTarget() {
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, QOpenGLContext::currentContext()->defaultFramebufferObject());
}

template <typename Shader>
void FilterRenderer::setCommonInputs(Shader* shader, GLuint source, bool texelCentred) {
    shader->setMvpMatrix(view_->projectionMatrix());
    shader->setInPosition(view_->quadVertices(), 18);
    shader->setInTexcoord(view_->quadTexCoords(), 12);
    shader->setSrcTex(source);
    if (texelCentred && texelSampling_) {
        // setSrcTex left the source bound on unit 0.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    }
}

void FilterRenderer::restoreSampling(GLuint texture, bool texelCentred) {
    if (!texelCentred || !texelSampling_) {
        return;
    }
    GLint unit = 0;
    GLint bound = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &unit);
    glActiveTexture(GL_TEXTURE0);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    glBindTexture(GL_TEXTURE_2D, texture);
    RenderTexture::applyDefaultParameters(this);
    glBindTexture(GL_TEXTURE_2D, GLuint(bound));
    glActiveTexture(GLenum(unit));
}

template <typename Shader>
void FilterRenderer::singlePass(PaintSurface* s, PaintSurface* t, Shader* shader,
                                const std::function<void(Shader*)>& setUniforms,
                                bool texelCentred) {
    glViewport(0, 0, s->width(), s->height());
    if (attachTarget(t)) {
        glDisable(GL_BLEND);
        shader->bind(vao_);
        setCommonInputs(shader, s->textureId(), texelCentred);
        if (setUniforms) {
            setUniforms(shader);
        }
        glDrawArrays(GL_TRIANGLES, 0, 6);
        shader->release();
        restoreSampling(s->textureId(), texelCentred);
    }
    detachTarget();
    // Even when nothing could be drawn the temporary surface replaces S, as
    // the canvas expects of every single pass.
    copyOver(s, t);
}

void FilterRenderer::copyOver(PaintSurface* target, PaintSurface* source) {
    view_->setTargetSize(float(target->width()), float(target->height()), true);
    RenderTexture* from = source->renderTexture();
    RenderTexture* to = target->renderTexture();
    if (!from || !to || from->width() != to->width() || from->height() != to->height() ||
        !from->texture() || !to->texture()) {
        target->drawTexture(from, 1.0f, false, 0, false);
        return;
    }
    if (!readFramebuffer_) {
        glGenFramebuffers(1, &readFramebuffer_);
    }
    GLint previousRead = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previousRead);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, readFramebuffer_);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                           from->texture(), 0);
    if (glCheckFramebufferStatus(GL_READ_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE) {
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, to->texture());
        glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, to->width(), to->height());
        glBindTexture(GL_TEXTURE_2D, 0);
        // What the texture draw records: the source's drawn area is now drawn
        // here too.
        to->unionDirtyRect(from->dirtyRect(), true);
    } else {
        glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(previousRead));
        target->drawTexture(from, 1.0f, false, 0, false);
        return;
    }
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(previousRead));
}

void FilterRenderer::colorElements(PaintSurface* s, PaintSurface* t,
                                   const FilterAction_ColorElementsParams& params) {
    singlePass<ColorElementsShader>(
        s, t, FilterPrograms::instance()->colorElements(),
        [&](ColorElementsShader* shader) {
            shader->setBrightness(params.brightness())
                ->setContrast(params.contrast())
                ->setSaturation(params.saturation())
                ->setHue(params.hue());
        },
        true);
}

// "gaussian.fsh" writes out the one pair of side taps these sizes need.
static_assert(FilterMath::kMaxBlurSize <= 1, "the blur shader takes sizes 0 and 1 only");

void FilterRenderer::gaussianBlur(PaintSurface* s, PaintSurface* t, int step, int size, bool last) {
    size = FilterMath::clampBlurSize(size);
    const std::vector<float> weights = FilterMath::gaussianWeights(size);
    GaussianShader* shader = FilterPrograms::instance()->gaussian();
    glViewport(0, 0, s->width(), s->height());
    shader->bind(vao_);
    // The taps lie whole pixels apart, on texel centres.
    if (attachTarget(t)) {
        glDisable(GL_BLEND);
        setCommonInputs(shader, s->textureId(), true);
        shader->setIsHori(true)
            ->setBlurStep(float(step))
            ->setBlurSize(size)
            ->setCalw(weights.data(), int(weights.size()))
            ->setPremul(false);
        glDrawArrays(GL_TRIANGLES, 0, 6);
        restoreSampling(s->textureId(), true);
    }
    detachTarget();
    if (attachTarget(s)) {
        glDisable(GL_BLEND);
        setCommonInputs(shader, t->textureId(), true);
        shader->setIsHori(false)
            ->setBlurStep(float(step))
            ->setBlurSize(size)
            ->setCalw(weights.data(), int(weights.size()))
            ->setPremul(last);
        glDrawArrays(GL_TRIANGLES, 0, 6);
        restoreSampling(t->textureId(), true);
    }
    shader->release();
    detachTarget();
}

void FilterRenderer::gaussianBlurPairs(PaintSurface* s, PaintSurface* t, int pairs, int size,
                                       int stepPerPair) {
    if (pairs <= 0) {
        return;
    }
    if (FilterMath::clampBlurSize(size) == 1 && texelSampling_ && processorFilters_ &&
        blurPairsOnCpu(s, pairs, stepPerPair)) {
        return;
    }
    for (int i = 0; i < pairs; ++i) {
        gaussianBlur(s, t, stepPerPair * i, size, i == pairs - 1);
    }
}

void FilterRenderer::PixelBuffer::Free::operator()(uint8_t* p) const {
    std::free(p);
}

bool FilterRenderer::PixelBuffer::resize(size_t bytes) {
    if (bytes == size_ && data_) {
        return true;
    }
    release();
    if (bytes == 0) {
        return false;
    }
    // A huge page: the advice on large aligned allocations then spans the
    // whole buffer.
    constexpr size_t kAlignment = size_t(2) << 20;
    void* memory = nullptr;
    if (posix_memalign(&memory, kAlignment, bytes) != 0 || !memory) {
        return false;
    }
    data_.reset(static_cast<uint8_t*>(memory));
    size_ = bytes;
    return true;
}

void FilterRenderer::PixelBuffer::release() {
    data_.reset();
    size_ = 0;
}

bool FilterRenderer::cpuBuffersOf(size_t bytes) {
    // Kept between previews: fresh canvas-sized buffers cost their page
    // faults on every refresh.
    if (cpuPixels_.resize(bytes) && cpuScratch_.resize(bytes)) {
        return true;
    }
    releaseCpuBuffers();
    return false;
}

void FilterRenderer::releaseCpuBuffers() {
    cpuPixels_.release();
    cpuScratch_.release();
    std::vector<float>().swap(cpuPlanes_);
}

namespace {

// The processor's passes repeat the software rasterizer's float arithmetic;
// only there are they the same (and the faster) computation.
bool onSoftwareRasterizer() {
    const char* renderer = reinterpret_cast<const char*>(
        QOpenGLContext::currentContext()->functions()->glGetString(GL_RENDERER));
    return renderer && strstr(renderer, "llvmpipe");
}

// A side x side RGBA picture of pseudo-random bytes, the same for a seed.
std::vector<uint8_t> randomPicture(int side, quint32 seed) {
    std::vector<uint8_t> picture(size_t(side) * side * 4);
    for (uint8_t& byte : picture) {
        seed = seed * 1664525u + 1013904223u;
        byte = uint8_t(seed >> 24);
    }
    return picture;
}

}  // namespace

bool FilterRenderer::cpuBlurAgrees() {
    if (cpuBlur_ != 0) {
        return cpuBlur_ > 0;
    }
    cpuBlur_ = -1;
    // Only the software rasterizer computes the pass with the float
    // arithmetic blur_on_cpu repeats (and only there is the processor the
    // faster of the two); a hardware GPU keeps its own passes.
    if (!blur_on_cpu::available() || !onSoftwareRasterizer()) {
        return false;
    }
    // Both blurs of a picture of random bytes, with two pass pairs (the last
    // one holds colour within coverage), must give the same bytes.
    constexpr int kSide = 64;
    PaintSurface a(view_, nullptr, nullptr, VertexArrayPool::instance());
    PaintSurface b(view_, nullptr, nullptr, VertexArrayPool::instance());
    a.setSize(kSide, kSide);
    b.setSize(kSide, kSide);
    std::vector<uint8_t> picture = randomPicture(kSide, 12345u);
    a.uploadPixelsAt(picture.data(), 0, 0, kSide, kSide);
    // The blur's taps are whole texels of the texture coordinates, which
    // the view's quad spans over the small viewport whatever its target size.
    const std::vector<float> weights = FilterMath::gaussianWeights(1);
    for (int i = 0; i < 2; ++i) {
        gaussianBlur(&a, &b, 2 * i, 1, i == 1);
    }
    std::vector<uint8_t> gpu(picture.size());
    a.readPixelsInto(0, 0, kSide, kSide, gpu.data());
    std::vector<uint8_t> scratch(picture.size());
    const uint8_t* cpu = blur_on_cpu::run(picture.data(), scratch.data(), kSide, kSide, 2, 2,
                                          weights[0], weights[1]);
    cpuBlur_ = std::equal(gpu.begin(), gpu.end(), cpu) ? 1 : -1;
    return cpuBlur_ > 0;
}

bool FilterRenderer::blurPairsOnCpu(PaintSurface* s, int pairs, int stepPerPair) {
    RenderTexture* texture = s->renderTexture();
    const int w = s->width();
    const int h = s->height();
    if (!texture || w <= 0 || h <= 0 || !cpuBlurAgrees()) {
        return false;
    }
    const size_t bytes = size_t(w) * size_t(h) * 4;
    if (!cpuBuffersOf(bytes)) {
        return false;
    }
    s->readPixelsInto(0, 0, w, h, cpuPixels_.data());
    const std::vector<float> weights = FilterMath::gaussianWeights(1);
    const uint8_t* blurred = blur_on_cpu::run(cpuPixels_.data(), cpuScratch_.data(), w, h, pairs,
                                              stepPerPair, weights[0], weights[1]);
    // The passes drew into S without widening what it records as drawn.
    const IntRect dirty = *texture->dirtyRect();
    const bool modified = texture->isModified();
    s->uploadPixelsAt(blurred, 0, 0, w, h);
    texture->setDirtyRect(&dirty, false);
    texture->setModified(modified);
    return true;
}

void FilterRenderer::grid(PaintSurface* s, PaintSurface* t, const FilterAction_GridParams& params) {
    // Taps a whole number of pixels from the centre (the preset width 1
    // among them) fall on texel centres.
    const float edge = params.edgew();
    const bool texelCentred = std::isfinite(edge) && std::floor(edge) == edge;
    singlePass<GridShader>(
        s, t, FilterPrograms::instance()->grid(),
        [&](GridShader* shader) {
            shader->setTexSize(float(s->width()), float(s->height()))
                ->setGetLine(params.getline())
                ->setEdgeW(edge)
                ->setGridDist(params.griddist())
                ->setColorGrid(params.colorgrid());
        },
        texelCentred);
}

void FilterRenderer::grain(PaintSurface* s, PaintSurface* t,
                           const FilterAction_GrainParams& params) {
    const float strength = FilterMath::clampGrainStrength(params.strength());
    singlePass<GrainShader>(s, t, FilterPrograms::instance()->grain(),
                            [&](GrainShader* shader) { shader->setStren(strength); });
}

void FilterRenderer::bloom(PaintSurface* layer, PaintSurface* s, PaintSurface* t,
                           const FilterAction_BloomParams& params, bool ontoLayer) {
    const int width = layer->width();
    const int height = layer->height();

    // The bright parts of S into T.
    glViewport(0, 0, width, height);
    if (attachTarget(t)) {
        glDisable(GL_BLEND);
        LuminanceShader* shader = FilterPrograms::instance()->luminance();
        shader->bind(vao_);
        setCommonInputs(shader, s->textureId(), true);
        shader->setThresh(params.lighten());
        glDrawArrays(GL_TRIANGLES, 0, 6);
        shader->release();
        restoreSampling(s->textureId(), true);
    }
    detachTarget();

    // Spread them: T is blurred with S as the scratch surface.
    const int spread = FilterMath::clampBloomSpread(params.spreadten());
    gaussianBlurPairs(t, s, spread + 1, 1, 1);

    PaintSurface* target = layer;
    if (!ontoLayer) {
        copyOver(s, layer);
        target = s;
    }

    // Add the glow onto the picture. A plain texture draw (blit type 0, no
    // bottom colour, no smoothing) is what the copy program computes, in
    // the same order; its taps fall on texel centres.
    if (attachTarget(target)) {
        BlitProgram* blit = ProgramCache::instance()->blitCopyProgram();
        blit->bind(vao_);
        glEnable(GL_BLEND);
        glBlendFunc(GL_ONE, GL_ONE);
        glViewport(0, 0, width, height);
        blit->setMvpMatrix(view_->projectionMatrix())
            ->setSrcImage(t->textureId())
            ->setOpacity(1.0f)
            ->setInPosition(view_->quadVertices(), 18)
            ->setInTexcoord(view_->quadTexCoords(), 12);
        if (texelSampling_) {
            // setSrcImage left T bound on unit 0.
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        }
        glDrawArrays(GL_TRIANGLES, 0, 6);
        blit->release();
        restoreSampling(t->textureId(), true);
    }
    detachTarget();
    glDisable(GL_BLEND);
}

void FilterRenderer::mosaic(PaintSurface* s, PaintSurface* t, float cellSize) {
    const float cell = FilterMath::clampMosaicSize(cellSize);
    MosaicShader* shader = FilterPrograms::instance()->mosaic();
    const int whole = int(cell);
    const int w = s->width();
    const int h = s->height();
    const int columns = whole >= 2 ? (w + whole - 1) / whole : 0;
    const int rows = whole >= 2 ? (h + whole - 1) / whole : 0;
    GLuint cells = 0;
    if (whole >= 2 && w > 0 && h > 0) {
        // First the mean of every cell, once, into a texel of its own.
        if (!mosaicCells_) {
            mosaicCells_ = std::make_unique<RenderTexture>(columns, rows);
        } else {
            mosaicCells_->resize(columns, rows);
        }
        glBindFramebuffer(GL_FRAMEBUFFER, mosaicCells_->framebuffer());
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                               mosaicCells_->texture(), 0);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE) {
            glViewport(0, 0, columns, rows);
            glDisable(GL_BLEND);
            shader->bind(vao_);
            setCommonInputs(shader, s->textureId());
            shader->setRecSize(cell)->setTexWidth(float(w))->setTexHeight(float(h))->setCellPass(
                true);
            glDrawArrays(GL_TRIANGLES, 0, 6);
            shader->release();
            cells = mosaicCells_->texture();
        }
        detachTarget();
    }
    if (cells && fillFromCells(s, t, cells, columns * whole, rows * whole)) {
        return;
    }
    singlePass<MosaicShader>(s, t, shader, [&](MosaicShader* bound) {
        bound->setRecSize(cells ? cell : 0.0f)
            ->setTexWidth(float(w))
            ->setTexHeight(float(h))
            ->setCellPass(false)
            ->setCellTex(cells);
    });
}

bool FilterRenderer::fillFromCells(PaintSurface* s, PaintSurface* t, GLuint cells, int gridWidth,
                                   int gridHeight) {
    // The cell texture, one texel a cell and its rows from the top, is drawn
    // magnified over the picture with nearest sampling: a pixel centre lies
    // half a pixel inside its cell, far from where the sampling could tip
    // into a neighbour. Drawn straight into the picture, as nothing reads
    // it: no pass into the temporary surface and no copy back.
    const int w = s->width();
    const int h = s->height();
    glViewport(0, 0, w, h);
    if (!attachTarget(s)) {
        detachTarget();
        return false;
    }
    const float su = float(w) / float(gridWidth);
    const float sv = float(h) / float(gridHeight);
    const float* quad = view_->quadTexCoords();
    float coords[12];
    for (int i = 0; i < 6; ++i) {
        coords[2 * i] = quad[2 * i] * su;
        coords[2 * i + 1] = (1.0f - quad[2 * i + 1]) * sv;
    }
    glDisable(GL_BLEND);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, cells);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    BlitProgram* blit = ProgramCache::instance()->blitCopyProgram();
    blit->bind(vao_);
    blit->setMvpMatrix(view_->projectionMatrix())
        ->setSrcImage(cells)
        ->setOpacity(1.0f)
        ->setInPosition(view_->quadVertices(), 18)
        ->setInTexcoord(coords, 12);
    glDrawArrays(GL_TRIANGLES, 0, 6);
    blit->release();
    detachTarget();
    // What the copy back would have recorded.
    s->renderTexture()->unionDirtyRect(t->renderTexture()->dirtyRect(), true);
    return true;
}

void FilterRenderer::opposition(PaintSurface* s, PaintSurface* t) {
    singlePass<OppositionShader>(s, t, FilterPrograms::instance()->opposition(), nullptr, true);
}

void FilterRenderer::sharpen(PaintSurface* s, PaintSurface* t, float sharpness) {
    singlePass<SharpenShader>(s, t, FilterPrograms::instance()->sharpen(),
                              [&](SharpenShader* shader) { shader->setSharpStren(sharpness); });
}

void FilterRenderer::brightToTrans(PaintSurface* s, PaintSurface* t) {
    singlePass<BrightToTransShader>(s, t, FilterPrograms::instance()->brightToTrans(), nullptr,
                                    true);
}

void FilterRenderer::dispersion(PaintSurface* s, PaintSurface* t, float strength, float centerX,
                                float centerY, float width, float height) {
    singlePass<DispersionShader>(
        s, t, FilterPrograms::instance()->dispersion(), [&](DispersionShader* shader) {
            shader->setStren(strength)->setCenterPos(centerX, centerY)->setSize(width, height);
        });
}

void FilterRenderer::oil(PaintSurface* s, PaintSurface* t, const FilterAction_SimpleParams& params,
                         float canvasWidth, float canvasHeight) {
    const float strength = FilterMath::clampOilStrength(params.strength());
    const bool texelCentred =
        canvasWidth == float(s->width()) && canvasHeight == float(s->height());
    // The radius the shader rounds stren to (0..10, the same float
    // operations).
    const int radius = int(std::floor(std::min(std::max(strength, 0.0f), 10.0f) + 0.5f));
    if (texelCentred && texelSampling_ && processorFilters_ && radius >= 1 &&
        oilOnCpu(s, t, radius)) {
        return;
    }
    oilOnGpu(s, t, strength, radius, canvasWidth, canvasHeight);
}

void FilterRenderer::oilOnGpu(PaintSurface* s, PaintSurface* t, float strength, int radius,
                              float canvasWidth, float canvasHeight) {
    const bool texelCentred =
        canvasWidth == float(s->width()) && canvasHeight == float(s->height());
    // Taps on texel centres are fetched by index (the same texels nearest
    // sampling reads, at a fraction of the cost) by the form built for the
    // radius.
    OilShader* shader = texelCentred && texelSampling_
                            ? FilterPrograms::instance()->oilByTexel(radius)
                            : FilterPrograms::instance()->oil();
    singlePass<OilShader>(
        s, t, shader,
        [&](OilShader* bound) {
            bound->setStren(strength)->setTexsize(1.0f / canvasWidth, 1.0f / canvasHeight);
        },
        texelCentred);
}

bool FilterRenderer::cpuOilAgrees() {
    if (cpuOil_ != 0) {
        return cpuOil_ > 0;
    }
    cpuOil_ = -1;
    // As for the blur: only the software rasterizer's arithmetic is the one
    // oil_on_cpu repeats, and a first run of both on random bytes must agree.
    if (!oil_on_cpu::available() || !onSoftwareRasterizer()) {
        return false;
    }
    constexpr int kSide = 48;
    constexpr int kRadius = 3;
    PaintSurface a(view_, nullptr, nullptr, VertexArrayPool::instance());
    PaintSurface b(view_, nullptr, nullptr, VertexArrayPool::instance());
    a.setSize(kSide, kSide);
    b.setSize(kSide, kSide);
    const std::vector<uint8_t> picture = randomPicture(kSide, 4321u);
    a.uploadPixelsAt(picture.data(), 0, 0, kSide, kSide);
    // The texel form reads whole texels of the texture coordinates, which the
    // view's quad spans over the small viewport whatever its target size.
    oilOnGpu(&a, &b, float(kRadius), kRadius, float(kSide), float(kSide));
    std::vector<uint8_t> gpu(picture.size());
    a.readPixelsInto(0, 0, kSide, kSide, gpu.data());
    std::vector<uint8_t> cpu(picture.size());
    std::vector<float> planes;
    oil_on_cpu::run(picture.data(), cpu.data(), kSide, kSide, kRadius, planes);
    cpuOil_ = gpu == cpu ? 1 : -1;
    return cpuOil_ > 0;
}

bool FilterRenderer::oilOnCpu(PaintSurface* s, PaintSurface* t, int radius) {
    RenderTexture* texture = s->renderTexture();
    const int w = s->width();
    const int h = s->height();
    if (!texture || w <= 0 || h <= 0 || !cpuOilAgrees()) {
        return false;
    }
    const size_t bytes = size_t(w) * size_t(h) * 4;
    if (!cpuBuffersOf(bytes)) {
        return false;
    }
    s->readPixelsInto(0, 0, w, h, cpuPixels_.data());
    oil_on_cpu::run(cpuPixels_.data(), cpuScratch_.data(), w, h, radius, cpuPlanes_);
    // What the pass and the copy back record: S's drawn area grows by T's.
    const IntRect dirty = *texture->dirtyRect();
    const bool modified = texture->isModified();
    s->uploadPixelsAt(cpuScratch_.data(), 0, 0, w, h);
    texture->setDirtyRect(&dirty, false);
    texture->setModified(modified);
    if (t->renderTexture()) {
        texture->unionDirtyRect(t->renderTexture()->dirtyRect(), true);
    }
    return true;
}

void FilterRenderer::emboss(PaintSurface* s, PaintSurface* t,
                            const FilterAction_SimpleParams& params, float canvasWidth,
                            float canvasHeight) {
    const std::array<float, 9> kernel = FilterMath::embossKernel(params.strength());
    // The neighbours lie on texel centres when the canvas pixel is the
    // surface's.
    const bool texelCentred =
        canvasWidth == float(s->width()) && canvasHeight == float(s->height());
    singlePass<EmbossShader>(
        s, t, FilterPrograms::instance()->emboss(),
        [&](EmbossShader* shader) {
            shader->setUfilt(kernel.data(), int(kernel.size()))
                ->setTexsize(1.0f / canvasWidth, 1.0f / canvasHeight);
        },
        texelCentred);
}

void FilterRenderer::colorBalance(PaintSurface* s, PaintSurface* t,
                                  const FilterAction_ColorBalanceParams& params) {
    // The colour balance setters return nothing, so they are called one by one.
    singlePass<ColorBalanceShader>(
        s, t, FilterPrograms::instance()->colorBalance(),
        [&](ColorBalanceShader* shader) {
            shader->setShadowsShift(params.shadowr(), params.shadowg(), params.shadowb());
            shader->setMidtonesShift(params.midtonesr(), params.midtonesg(), params.midtonesb());
            shader->setHighlightsShift(params.highlightsr(), params.highlightsg(),
                                       params.highlightsb());
            shader->setPreserveLuminosity(params.preserveluminosity());
        },
        true);
}
