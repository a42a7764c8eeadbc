#pragma once

#include <QMatrix4x4>
#include <QOpenGLFunctions>
#include <QPointF>
#include <QRect>
#include <array>
#include <memory>

#include "engine/render/render_view.h"

class StrokeSampler;

// How the canvas picture sits in the canvas widget: sizes, the fit, the
// user's pan, zoom and rotation and the display mirror; from that the
// projections, matrices, quads and texture coordinates of every drawing pass,
// the mapping between widget and canvas points, the one framebuffer object
// of render-to-texture passes and the fixed-function blend presets. It also
// holds the navigator's view and the brush preview's projection.
//
// Coordinates: canvas pixels and widget logical pixels, both y down; "view
// units" are widget coordinates rescaled so the widget spans the canvas size.
// A canvas point c is shown at S^-1 * baseMatrix * userMatrix * c', with
// S = scale(canvasW / viewW, canvasH / viewH) and c' = c mirrored in x while
// `mirrored` is set. Angles are degrees, positive clockwise on screen.
//
// Only framebuffer(), deleteFramebuffer(), the blend setters and
// setTextureFilter touch GL; they need a current context. Everything else is
// plain arithmetic.
//
// The render library's surfaces and layers see it through RenderView.
class CanvasView : public RenderView, protected QOpenGLFunctions {
public:
    static constexpr int kVerticesPerQuad = 6;
    static constexpr int kPositionComponents = 3;
    static constexpr int kTexCoordComponents = 2;

    CanvasView();
    ~CanvasView() override;
    CanvasView(const CanvasView&) = delete;
    CanvasView& operator=(const CanvasView&) = delete;

    // Canvas view. Sizes without area are ignored (the view stays as it was).
    void setSizes(int canvasW, int canvasH, int viewW, int viewH, float insetX, float insetY,
                  bool forceFit);
    // 1: 100 percent, 2: fit, 3: fill, anything else: stretch.
    void resetView(int mode, bool forceFit);
    void panBy(float dx, float dy);
    void panByNavigatorDelta(float dx, float dy);
    void scaleView(float sx, float sy);
    void rotateView(float degrees);
    // Zooms and rotates about the unmirrored canvas point (cx, cy), which
    // keeps its place on screen, then pans by (panX, panY) widget pixels.
    void zoomRotateAt(float cx, float cy, float factor, float panX, float panY, float degrees);
    QPointF mapToCanvasWith(float x, float y, bool mirror) const;
    QPointF mapToCanvas(float x, float y) const { return mapToCanvasWith(x, y, mirrored); }
    QPointF mapToScreen(float x, float y) const;
    QMatrix4x4 canvasMvp();
    QMatrix4x4 canvasProjection();
    QMatrix4x4& projectionMatrix() override { return projection_; }
    float zoom() const { return zoom_; }
    float rotation() const { return rotation_; }
    float fitZoom() const { return fitZoom_; }
    float scaleX() const { return scaleX_; }
    float scaleY() const { return scaleY_; }
    float canvasWidth() const override { return canvasWidth_; }
    float canvasHeight() const override { return canvasHeight_; }
    float viewportWidth() const { return viewportWidth_; }
    float viewportHeight() const { return viewportHeight_; }
    const QMatrix4x4& baseMatrix() const { return baseMatrix_; }
    const QMatrix4x4& userMatrix() const { return userMatrix_; }
    const QMatrix4x4& rotationMatrix() const { return rotationMatrix_; }

    // Read and written directly by the canvas, the compositor and the
    // transform tools.
    bool mirrored = false;

    // Offscreen targets.
    QMatrix4x4 targetProjection(int width, int height) override;
    void setTargetSize(float width, float height, bool fit) override;
    void mapThroughTargetMatrix(float* points, int count) const override;
    const QMatrix4x4& targetMatrix() const { return targetMatrix_; }
    GLuint framebuffer();
    void deleteFramebuffer();

    // Geometry buffers: 18 position floats or 12 texture-coordinate floats,
    // owned by the view and refilled in place.
    float* quadVertices() override { return quadVertices_.data(); }
    float* quadTexCoords() override { return quadTexCoords_.data(); }
    float* viewportQuad() { return viewportQuad_.data(); }
    float* geometryArray2() override { return insetQuad_.data(); }
    float* geometryArray4() override { return insetTexCoords_.data(); }
    float* geometryArray5() override { return mirroredTexCoords_.data(); }
    float* geometryArray6() override { return unflippedTexCoords_.data(); }
    float* navigatorQuadVertices() { return navQuad_.data(); }
    // QRect's right and bottom are inclusive, and the quad takes them as
    // they are: QRect(10, 20, 30, 40) spans x 10..39 and y 20..59.
    float* rectVerticesIn(const QRect& rect, int slot);
    float* rectVertices(const QRect& rect) { return rectVerticesIn(rect, 0); }
    float* quadVerticesFromPoints(float x1, float y1, float x2, float y2, float x3, float y3,
                                  float x4, float y4);
    float* rectTexCoords(const QRect& rect, float width, float height) override;

    // GL state. Blending itself is enabled by the caller.
    void setBlendFunc(int kind, bool useDestAlpha) override;
    void setBlendKind(int kind) override { setBlendFunc(kind, false); }
    void setTextureFilter(GLuint texture, GLint filter) override;

    // Navigator and brush preview.
    void navigatorGeometry(int canvasW, int canvasH, int viewW, int viewH);
    void resetNavigatorView();
    QMatrix4x4 navigatorMvp();
    float navigatorZoom() const { return navZoom_; }
    const QMatrix4x4& navigatorProjection() const { return navProjection_; }
    void setPreviewSize(int width, int height);
    const QMatrix4x4& previewProjection() const override { return previewProjection_; }
    float* previewQuad() override { return previewQuad_.data(); }

    // A spare sampler lent to the leaf-pen fill for its closing segment.
    StrokeSampler* spareSampler() override { return sampler_.get(); }

private:
    using Quad = std::array<float, 18>;
    using TexCoords = std::array<float, 12>;

    static void fillQuad(Quad& quad, float l, float t, float r, float b);
    QMatrix4x4 viewToCanvas() const;
    bool glReady();

    float canvasWidth_ = 0.0f;
    float canvasHeight_ = 0.0f;
    float viewportWidth_ = 0.0f;
    float viewportHeight_ = 0.0f;
    float scaleX_ = 1.0f;
    float scaleY_ = 1.0f;
    float zoom_ = 1.0f;
    float rotation_ = 0.0f;
    float fitZoom_ = 1.0f;
    float targetWidth_ = 0.0f;
    float targetHeight_ = 0.0f;
    bool fitTarget_ = false;
    float navCanvasWidth_ = 0.0f;
    float navCanvasHeight_ = 0.0f;
    float navViewportWidth_ = 0.0f;
    float navViewportHeight_ = 0.0f;
    float navScaleX_ = 1.0f;
    float navScaleY_ = 1.0f;
    float navZoom_ = 1.0f;
    QMatrix4x4 navBaseMatrix_;
    QMatrix4x4 navUserMatrix_;
    QMatrix4x4 navRotationMatrix_;
    QMatrix4x4 navMvp_;
    QMatrix4x4 baseMatrix_;
    QMatrix4x4 userMatrix_;
    QMatrix4x4 rotationMatrix_;
    QMatrix4x4 projection_;
    QMatrix4x4 mvp_;
    QMatrix4x4 targetMatrix_;
    QMatrix4x4 previewProjection_;
    Quad previewQuad_{};
    Quad quadVertices_{};
    Quad viewportQuad_{};
    Quad insetQuad_{};
    TexCoords quadTexCoords_{};
    TexCoords insetTexCoords_{};
    TexCoords mirroredTexCoords_{};
    TexCoords unflippedTexCoords_{};
    Quad navQuad_{};
    QMatrix4x4 navProjection_;
    std::unique_ptr<StrokeSampler> sampler_;
    QMatrix4x4 targetProjectionMatrix_;
    GLuint framebufferId_ = 0;
    Quad rectVertices_[2]{};
    TexCoords rectTexCoords_{};
    bool glInitialized_ = false;
};

// The process-wide view of the canvas, the navigator, the brush preview and
// the symmetry guide; created on first use and never destroyed. The replay
// canvas owns a view of its own instead.
CanvasView* sharedCanvasView();

// A new array (new[], freed with delete[]) of width * height pixels with the
// first and third byte of each swapped (red and blue of RGBA data), rows in
// the same order or, with flipRows, reversed. With freeSource the source
// (allocated with new[]) is released on success. Null for a null source, a
// negative size, or more than 2^29 - 1 pixels; the source is then kept.
quint32* convertRgbaRows(const quint32* pixels, int width, int height, bool flipRows,
                         bool freeSource);
