#pragma once

#include <QMatrix4x4>
#include <QOpenGLFunctions>
#include <QRect>

class StrokeSampler;

// What the surfaces, layers and passes of the render library need of the
// canvas view: its projections, quads and texture-coordinate sets, the target
// placement, the blend presets and the texture-filter switch. The canvas view
// lives a floor above (it belongs to the canvas), so it implements this
// interface and is handed down as one.
class RenderView {
public:
    virtual ~RenderView() = default;

    virtual float canvasWidth() const = 0;
    virtual float canvasHeight() const = 0;
    // Canvas coordinates (y down) to clip space, for canvas-sized targets.
    virtual QMatrix4x4& projectionMatrix() = 0;
    // Clip space for a width x height target addressed with y down.
    virtual QMatrix4x4 targetProjection(int width, int height) = 0;
    // The brush preview's projection and quad.
    virtual const QMatrix4x4& previewProjection() const = 0;
    virtual float* previewQuad() = 0;

    // The canvas quad and its texture coordinates (v flipped).
    virtual float* quadVertices() = 0;
    virtual float* quadTexCoords() = 0;
    // The inset quad and its texture coordinates.
    virtual float* geometryArray2() = 0;
    virtual float* geometryArray4() = 0;
    // Texture coordinates mirrored left to right, and unflipped.
    virtual float* geometryArray5() = 0;
    virtual float* geometryArray6() = 0;
    virtual float* rectTexCoords(const QRect& rect, float width, float height) = 0;

    virtual void setTargetSize(float width, float height, bool fit) = 0;
    virtual void mapThroughTargetMatrix(float* points, int count) const = 0;

    virtual void setBlendFunc(int kind, bool useDestAlpha) = 0;
    virtual void setBlendKind(int kind) = 0;
    virtual void setTextureFilter(GLuint texture, GLint filter) = 0;

    // The spare sampler the leaf pen draws its closing segment with.
    virtual StrokeSampler* spareSampler() = 0;
};
