#pragma once

#include <QOpenGLFunctions>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class FilterAction_BloomParams;
class FilterAction_ColorBalanceParams;
class FilterAction_ColorElementsParams;
class FilterAction_GrainParams;
class FilterAction_GridParams;
class FilterAction_SimpleParams;
class PaintSurface;
class QOpenGLVertexArrayObject;
class RenderTexture;
class RenderView;

// Runs one image filter over a paint surface on the GPU. Every pass renders
// the source surface S through the filter's shader into the temporary surface
// T (same size as S) and copies the result back over S; the blur ping-pongs
// between the two and leaves its result in S. Needs the canvas's GL context
// current; the canvas creates one renderer on its first resize and hands it
// its view (projection, canvas quad and texture coordinates, target size).
//
// Parameters that set how much work a pass does (blur size, bloom spread,
// mosaic cell, oil radius) and the grain strength are held to the filter
// dialog's ranges (FilterMath), so a crafted record cannot keep the GPU busy
// for minutes. The number of blur passes of a record is the caller's loop:
// FilterMath::blurPassCount bounds it.
class FilterRenderer : protected QOpenGLFunctions {
public:
    FilterRenderer(RenderView* view, QOpenGLVertexArrayObject* vao);
    ~FilterRenderer();
    FilterRenderer(const FilterRenderer&) = delete;
    FilterRenderer& operator=(const FilterRenderer&) = delete;

    void colorElements(PaintSurface* s, PaintSurface* t,
                       const FilterAction_ColorElementsParams& params);
    // One blur pass pair: S blurred across into T, then T blurred down back
    // into S. Taps lie step + 1 pixels apart; `last` marks the final pass.
    void gaussianBlur(PaintSurface* s, PaintSurface* t, int step, int size, bool last);
    // The whole blur: `pairs` pass pairs (pair i at step stepPerPair * i,
    // the last one marked last), as that many gaussianBlur calls leave S. With texel
    // sampling on and a size of 1 the pairs run on the processor's vector
    // units over the pixels read back from S (blur_on_cpu: the same bytes as
    // the shader's passes), when the GL renderer is the software rasterizer
    // and a first comparison of both on a test picture agreed; T is then left
    // as it was.
    void gaussianBlurPairs(PaintSurface* s, PaintSurface* t, int pairs, int size, int stepPerPair);
    // Frees the pixel buffers the processor's blur keeps between previews.
    void releaseCpuBuffers();
    void grid(PaintSurface* s, PaintSurface* t, const FilterAction_GridParams& params);
    void grain(PaintSurface* s, PaintSurface* t, const FilterAction_GrainParams& params);
    // Adds the blurred bright parts of S onto the layer's surface (ontoLayer)
    // or onto S restored from the layer; T and S serve as the blur's surfaces.
    void bloom(PaintSurface* layer, PaintSurface* s, PaintSurface* t,
               const FilterAction_BloomParams& params, bool ontoLayer);
    void mosaic(PaintSurface* s, PaintSurface* t, float cellSize);
    void opposition(PaintSurface* s, PaintSurface* t);
    void sharpen(PaintSurface* s, PaintSurface* t, float sharpness);
    void brightToTrans(PaintSurface* s, PaintSurface* t);
    void dispersion(PaintSurface* s, PaintSurface* t, float strength, float centerX, float centerY,
                    float width, float height);
    void oil(PaintSurface* s, PaintSurface* t, const FilterAction_SimpleParams& params,
             float canvasWidth, float canvasHeight);
    void emboss(PaintSurface* s, PaintSurface* t, const FilterAction_SimpleParams& params,
                float canvasWidth, float canvasHeight);
    void colorBalance(PaintSurface* s, PaintSurface* t,
                      const FilterAction_ColorBalanceParams& params);

    // Whether filters whose every tap falls on a texel centre read their
    // source with nearest sampling (the default): the same texels linear
    // sampling reads there, at a quarter of the fetches on the software
    // rasterizer. Off: linear sampling throughout, as tests compare.
    void setTexelSampling(bool on) { texelSampling_ = on; }
    // Whether the blur's pass pairs and the oil paint may run on the
    // processor where they give the GPU's bytes (the default); off, they
    // stay on the GPU, as tests compare.
    void setProcessorFilters(bool on) { processorFilters_ = on; }

    // Replaces `target`'s pixels by `source`'s texture (the paint surface's
    // texture draw: opacity 1, no blending). Surfaces of one size are copied
    // byte for byte, which the software rasterizer does as a plain memory
    // copy instead of a shaded pass.
    void copyOver(PaintSurface* target, PaintSurface* source);

private:
    // Binds a framebuffer with `target`'s texture as colour attachment 0 and
    // tells whether it is complete.
    bool attachTarget(PaintSurface* target);
    void detachTarget();
    // The mosaic's last pass: `cells` (one texel a cell of a grid
    // gridWidth x gridHeight pixels) drawn over S. False when S cannot be
    // drawn into.
    bool fillFromCells(PaintSurface* s, PaintSurface* t, GLuint cells, int gridWidth,
                       int gridHeight);
    // Sets the matrix, the quad and the source texture of a filter pass; the
    // filter shaders all share these inputs.
    // With `texelCentred` (and texel sampling on) the source, bound on unit 0,
    // is read with nearest sampling until restoreSampling().
    template <typename Shader>
    void setCommonInputs(Shader* shader, GLuint source, bool texelCentred = false);
    // Puts the engine's linear sampling back on `texture` after a pass that
    // read it texel by texel.
    void restoreSampling(GLuint texture, bool texelCentred);
    // The single pass: S through `shader` into T (its own uniforms set by
    // `setUniforms` while bound), then T copied back over S.
    template <typename Shader>
    void singlePass(PaintSurface* s, PaintSurface* t, Shader* shader,
                    const std::function<void(Shader*)>& setUniforms, bool texelCentred = false);

    // Whether the processor's blur gives this context's bytes: decided once,
    // by the renderer's name and a comparison on a small test picture.
    bool cpuBlurAgrees();
    bool blurPairsOnCpu(PaintSurface* s, int pairs, int stepPerPair);
    // The oil pass on the GPU, and (radius 1..10, texel sampling, the
    // canvas pixel the surface's) on the processor: oil_on_cpu, the same
    // bytes, when the renderer is llvmpipe and a first run of both agreed.
    void oilOnGpu(PaintSurface* s, PaintSurface* t, float strength, int radius, float canvasWidth,
                  float canvasHeight);
    bool cpuOilAgrees();
    bool oilOnCpu(PaintSurface* s, PaintSurface* t, int radius);

    RenderView* view_;
    QOpenGLVertexArrayObject* vao_;
    bool texelSampling_ = true;
    bool processorFilters_ = true;
    // The mosaic's cell means, one texel a cell; made on first use.
    std::unique_ptr<RenderTexture> mosaicCells_;
    // The processor's blur: 0 undecided, 1 used, -1 not used.
    int cpuBlur_ = 0;
    // The processor's oil paint, likewise.
    int cpuOil_ = 0;
    // Canvas-sized pixel memory of the processor's passes, kept between
    // previews and aligned to 2 MiB: the huge-page advice given to large
    // aligned allocations then covers all of it, and its first touch faults
    // in 2 MiB at a time instead of 4 KiB. Not cleared: the read-back and
    // the passes write every byte before it is read.
    class PixelBuffer {
    public:
        uint8_t* data() const { return data_.get(); }
        size_t size() const { return size_; }
        // Makes room for `bytes` (contents undefined); false when the memory
        // cannot be had, leaving the buffer empty.
        bool resize(size_t bytes);
        void release();

    private:
        struct Free {
            void operator()(uint8_t* p) const;
        };
        std::unique_ptr<uint8_t, Free> data_;
        size_t size_ = 0;
    };
    // Both pixel buffers of `bytes`; false when they cannot be had.
    bool cpuBuffersOf(size_t bytes);
    PixelBuffer cpuPixels_;
    PixelBuffer cpuScratch_;
    std::vector<float> cpuPlanes_;
    // Read framebuffer of the byte copies; made on first use.
    GLuint readFramebuffer_ = 0;
};
