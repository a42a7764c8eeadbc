#pragma once

#include <QImage>
#include <QOpenGLFunctions>
#include <QSize>
#include <QString>

#include "engine/render/dab_placer.h"
#include "engine/render/int_rect.h"

class Brush;
class Layer;
class MirrorInfo;
class ProgramCache;
class QOpenGLVertexArrayObject;
class RenderTexture;
class RenderView;
class StrokeSampler;
class VertexArrayPool;
struct PassGeometry;

// One canvas-sized GPU image: a layer's pixels or a scratch buffer of the
// canvas (stroke buffer, second buffer, overlay, merge surface) or of the brush
// preview. Pixels are premultiplied RGBA; buffers passed in and out are tightly
// packed RGBA rows in GL order (bottom row first). x, y, w, h arguments are GL
// coordinates; IntRect arguments are top-down, (l, t, r, b) being the GL region
// (l, height - b, r - l, b - t). Every operation needs the canvas's (or the
// preview's) context current and leaves the default framebuffer bound, except
// the dab pass (drawStroke, setupBrush), which leaves its target bound for the
// next dab pass into it: code that relies on the default framebuffer after it
// calls FramebufferBinding::bindDefault. Targets are bound through
// FramebufferBinding.
//
// The sources are split by concern: storage and pixels (paint_surface.cpp),
// brush dabs (paint_surface_dabs.cpp), the leaf pen (paint_surface_leaf.cpp)
// and the texture draws and blend passes (paint_surface_draws.cpp).
class PaintSurface : protected QOpenGLFunctions {
public:
    PaintSurface(RenderView* view, QOpenGLVertexArrayObject* vao, RenderTexture* texture,
                 VertexArrayPool* pool, bool targetProjection = false);
    ~PaintSurface();

    PaintSurface(const PaintSurface&) = delete;
    PaintSurface& operator=(const PaintSurface&) = delete;

    // --- Storage --------------------------------------------------------------
    // Creates the texture, or resizes it (the pixels go on a change of size).
    void setSize(int width, int height);
    int width() const;
    int height() const;
    RenderTexture* renderTexture() const { return texture_; }
    GLuint textureId() const;
    int blendMode() const { return blendMode_; }
    void setBlendMode(int mode) { blendMode_ = mode; }
    RenderView* view() const { return view_; }
    IntRect* strokeRect() { return &strokeRect_; }
    IntRect* leafRect() { return &leafRect_; }

    // --- Clearing and filling --------------------------------------------------
    // The whole texture to transparent (a rectangle is not supported).
    void clear(const IntRect* rect, bool bindFramebuffer, bool resetDirty);
    // Fills with a straight ARGB colour (stored premultiplied); whole texture
    // dirty and modified.
    void fill(quint32 argb);
    void fillColor(const float rgba[4]);

    // --- Upload (each takes the buffer and frees it with delete[]) -------------
    // Blocks that do not lie inside the surface are refused (nothing uploaded).
    bool writePixelsAt(uchar* buffer, int x, int y, int w, int h);
    // The same upload from a buffer the caller keeps.
    bool uploadPixelsAt(const uchar* buffer, int x, int y, int w, int h);
    bool writePixels(uchar* buffer);
    bool writePixelsIn(uchar* buffer, const IntRect* rect);
    void setPixels(uchar* buffer, int x, int y, int w, int h);

    // --- Read-back (raw premultiplied GL rows; the caller frees) ---------------
    uchar* readPixelsAt(int x, int y, int w, int h);
    uchar* readPixels();
    uchar* readPixelsIn(const IntRect* rect);
    uchar* readPixelsInto(int x, int y, int w, int h, uchar* buffer);
    uchar* readRegion(int x, int y, int w, int h, uchar* buffer);
    // Draws this surface into `scratch` and reads `region` (GL coordinates)
    // from there into `buffer`, as straight (un-premultiplied) RGBA for the
    // exporters. Null when the scratch framebuffer is not complete.
    uchar* readRegionVia(const IntRect* region, uchar* buffer, PaintSurface* scratch);

    // --- Scaled pictures --------------------------------------------------------
    QSize scaledSize(int maxWidth, int maxHeight, bool useDirty) const;
    // The picture rendered to w x h, premultiplied RGBA in GL row order. Mode 1
    // whole picture, 10 the dirty rectangle only, 2 the brush preview.
    uchar* renderScaled(int w, int h, int mode);
    // renderScaled as w x h straight QRgb values (0xAARRGGBB), top row first.
    quint32* readPixelsScaled(int w, int h, int mode);
    // A new image of the picture fitted into the size, tagged premultiplied so
    // semi-transparent pixels keep their colour; null when there are none.
    QImage* toImage(int maxWidth, int maxHeight, bool useDirty);

    // --- Dirty rectangle and modified flag --------------------------------------
    void addDirtyRect(const IntRect* rect, bool markModified);
    void addDirtyRectOf(const PaintSurface* other, bool markModified);
    void setDirtyRect(const IntRect* rect, bool markModified);
    void setDirtyBounds(int left, int top, int right, int bottom, bool markModified);
    bool clipToDirtyRect(IntRect* rect) const;
    IntRect* dirtyRect();
    bool isModified() const;
    void setModified(bool modified);

    // Bounding box of the pixels with alpha above 0, top-down; empty when none.
    IntRect alphaBounds(bool whole);

    // --- Brush dabs ---------------------------------------------------------------
    // Renders the dabs of the sampler's samples from its dab cursor to its end
    // and returns the changed area of this call (copy 0 only).
    IntRect* drawStroke(StrokeSampler* sampler, const Brush* brush, const QString& textureFolder,
                        float scale, const MirrorInfo* mirror);
    // The batch draw of `quadCount` prepared dab quads from the pool: six
    // vertices a dab in the pool's triangle streams, or with `corners` four a
    // dab in its dab corners (only for a brush that quadCorners() accepts).
    void setupBrush(int quadCount, const Brush* brush, StrokeSampler* sampler, bool pixelPen,
                    const QString& textureFolder, bool corners = false);
    // True when the brush's dabs are drawn by the plain program whatever its
    // images: neither a shape nor a grain image is asked for and the core is
    // not hollow. Such dabs are placed as corners (DabPlacer::CornerStream)
    // and drawn by the quad program.
    static bool quadCorners(const Brush& brush);

    // The brush values the dab walk reads, and the symmetry of a stroke record
    // (section count clamped to 0..8; 0 draws nothing).
    static DabPlacer::Params dabParams(const Brush& brush);
    static DabPlacer::Mirror dabMirror(const MirrorInfo* mirror);

    // --- Leaf pen -------------------------------------------------------------------
    IntRect* drawSalixLeafStroke(int lineType, const Brush* brush, StrokeSampler* sampler,
                                 Brush* edgeBrush, PaintSurface* edgeSurface, bool final,
                                 PaintSurface* coverSurface, const MirrorInfo* mirror);
    void fillSalixLeaf(int lineType, const Brush* brush, int newPoints, int copies,
                       StrokeSampler* sampler, Brush* edgeBrush, PaintSurface* edgeSurface,
                       bool final, IntRect* area, PaintSurface* coverSurface,
                       const MirrorInfo* mirror);

    // --- Texture draws and blend passes -------------------------------------------
    void blitTexture(float opacity, bool premultipliedBlend, int blitType, QMatrix4x4* matrix,
                     const float* positions, bool nearest, const float* texCoords, int blendKind,
                     const void* separateAlpha, bool useBotColor, quint32 botColor,
                     float opacityScale, bool needAA, float scal, bool needBorderAA,
                     bool highQuality, const float* borderAAColor);
    IntRect* drawTextureSized(const RenderTexture* source, float opacity, bool blend, int blitType,
                              bool flipTexCoords, int w, int h);
    IntRect* drawTexture(const RenderTexture* source, float opacity, bool blend, int blitType,
                         bool flipTexCoords);
    IntRect* drawTextureMatrix(const RenderTexture* source, const float positions[18],
                               float opacity, bool blend, int blitType, bool flipTexCoords, int w,
                               int h);
    IntRect* drawTextureTransformedAt(const RenderTexture* source, const float positions[18],
                                      float opacity, bool blend, int blitType, bool flipTexCoords);
    IntRect* drawTextureTransformed(const RenderTexture* source, const float positions[18],
                                    float opacity, bool blend, int blitType);
    void blitTextureGeometry(const RenderTexture* source, float opacity, bool blend, int blitType,
                             const float positions[18], const float texCoords[12]);
    // Replaces this surface's pixels by the whole of `source` stretched over
    // the whole of it, sampled with linear filtering (the image-size change).
    void drawStretched(const RenderTexture* source);
    // Mirrors the pixels in place (axis 0 left-right, 1 top-bottom) through
    // `scratch`; `layerOpacity` has no effect.
    void drawInto(float layerOpacity, PaintSurface* scratch, int axis);
    void drawSelection(Layer* source, Layer* mask, bool inside);
    void blitStrokeBuffer(quint32 maskColor, quint32 color, float brushOpacity, bool eraser,
                          bool shapeColor, bool useShape, bool hollow);
    void composeLayer(int workMode, PaintSurface* aaSource, PaintSurface* canvasSource,
                      PaintSurface* srcLayer, PaintSurface* scratch, const Brush* brush,
                      const PassGeometry& pass, const float* texCoords, float brushOpacity,
                      float srcLayerOpacity, float dstLayerOpacity, bool srcLockAlpha,
                      bool dstLockAlpha, int blendMode, quint32 color);
    void blendOnto(PaintSurface* source, PaintSurface* scratch, float srcLayerOpacity,
                   float dstLayerOpacity, bool dstLockAlpha, int blendMode);
    void composeDeformedLayer(PaintSurface* source, PaintSurface* scratch, int blitType,
                              float srcLayerOpacity, const PassGeometry& pass,
                              const float* texCoords, float dstLayerOpacity, bool dstLockAlpha,
                              int blendMode, bool needAA, float scal);
    // Where a pass can read the pixel it writes (canReadOwnPixels), a
    // canvas-sized blend whose copy back would be exact blends straight into
    // this picture and leaves the scratch alone: the same bytes for one
    // render pass instead of two. Off: always through the scratch, as tests
    // compare.
    static void setInPlaceBlending(bool on);
    static bool inPlaceBlendingOn();
    // Whether the current context lets a pass read the pixel it writes: by
    // framebuffer fetch, or from the attached texture behind a barrier.
    static bool canReadOwnPixels();

private:
    // `source` times srcLayerOpacity laid by its blend mode over this
    // surface (times dstLayerOpacity) into whatever is attached; with
    // readSelfTexelwise this surface is read with nearest sampling. With
    // `fetch` this surface is what is attached and the pass reads it by
    // framebuffer fetch, not as a texture.
    void drawLayerBlend(PaintSurface* source, int blendMode, float srcLayerOpacity,
                        float dstLayerOpacity, bool dstLockAlpha, const QMatrix4x4& matrix,
                        const float* positions, const float* texCoords, bool readSelfTexelwise,
                        bool fetch = false);
    // Attaches this surface (when it is not yet) for a pass that reads the
    // pixels it writes; without `fetch` the barrier makes the earlier draws
    // visible to the pass's texture reads.
    void beginInPlacePass(bool fetch);
    bool blendInPlace(PaintSurface* source, float srcLayerOpacity, const PassGeometry& pass,
                      const float* texCoords, float dstLayerOpacity, bool dstLockAlpha,
                      int blendMode, int blitType, bool needAA, float scal);
    GLuint defaultFramebuffer() const;
    // Binds the texture's framebuffer with the texture attached (no GL call
    // when it is bound already); false (and the default framebuffer bound
    // again) when it is not complete.
    bool bindOwnTarget();
    // Detaches and binds the default framebuffer.
    void unbindTarget();
    // Blending off, equation add, function one / one-minus-source-alpha: the
    // state every pass leaves behind.
    void restBlending();
    bool regionInside(int x, int y, int w, int h) const;
    // Draws `source` at `positions` into this surface (cleared first unless
    // blending), the common part of the texture draws.
    void drawQuadFrom(const RenderTexture* source, const float* positions, float opacity,
                      bool blend, int blitType, bool flipTexCoords, int w, int h);
    // One blit pass of `source` into this surface through the view's
    // projection, source-over when blending, replacing otherwise.
    void blitQuad(const RenderTexture* source, const float* positions, const float* texCoords,
                  float opacity, bool blend, int blitType, int w, int h);

    RenderView* view_;
    QOpenGLVertexArrayObject* vao_;
    RenderTexture* texture_;
    VertexArrayPool* pool_;
    bool targetProjection_;
    int blendMode_ = 0;
    IntRect strokeRect_;
    IntRect leafRect_;
};
