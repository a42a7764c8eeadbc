#pragma once

#include <QObject>
#include <string>

#include "engine/render/int_rect.h"

class CanNotRedoInfos;
class LayerInfo;
class PaintSurface;
class QImage;
class QOpenGLVertexArrayObject;
class RenderView;
class VertexArrayPool;

// One layer of a work: its properties in a LayerInfo record (the record that
// drafts, history and team messages carry) and its pixels in a PaintSurface.
// Pixels live on the GPU only. Identified everywhere by its id, a lower-case
// UUID without braces. The blend mode is kept in the record and in the
// surface, which picks the blend program by it.
class Layer : public QObject {
    Q_OBJECT
public:
    // A new layer with a fresh id, visible, opacity 1, and a surface without
    // a texture (the compositor sizes it).
    static Layer* create(RenderView* view, QOpenGLVertexArrayObject* vao, VertexArrayPool* pool);
    // A layer with a copy of `info`; the surface's blend mode stays normal
    // until setBlendMode is called.
    static Layer* fromInfo(RenderView* view, QOpenGLVertexArrayObject* vao, const LayerInfo& info,
                           VertexArrayPool* pool);
    ~Layer() override;

    LayerInfo* info() const { return info_; }
    LayerInfo* layerInfo() const { return info_; }
    // Takes ownership of `info` and deletes the record held before.
    void setInfo(LayerInfo* info);

    std::string id() const;
    void setId(const std::string& id);
    std::string name() const;
    void setName(const std::string& name);
    bool isVisible() const;
    void setVisible(bool visible);
    bool isLock() const;
    void setLock(bool lock);
    bool isLockAlpha() const;
    void setLockAlpha(bool lock);
    float opacity() const;
    void setOpacity(float opacity);
    int clipMaskType() const;
    void setClipMaskType(int type);
    int clipMaskGroupId() const;
    void setClipMaskGroupId(int id);
    int mpKey() const;
    void setMpKey(int key);
    int blendMode() const;
    void setBlendMode(int mode);
    // Visibility, locks and name as a history record saved them (redo).
    void restoreInfos(const CanNotRedoInfos& infos);

    PaintSurface* surface() const { return surface_; }
    unsigned textureId() const;
    int width() const;
    int height() const;

    // Pixels, forwarded to the surface.
    void setSize(int width, int height);
    void clear(bool resetDirty);
    void drawIntoWith(PaintSurface* scratch, int axis);
    uchar* readPixelsIn(const IntRect* rect);
    uchar* readPixelsIntoBuffer(uchar* buffer);
    uchar* readRectInto(int x, int y, int w, int h);
    uchar* readRegionVia(const IntRect* region, uchar* buffer, PaintSurface* scratch);
    bool writePixels(uchar* buffer);
    bool writePixelsIn(uchar* buffer, const IntRect* rect);
    void setPixelsIn(uchar* buffer, int x, int y, int w, int h);
    QImage* toImage(int maxWidth, int maxHeight, bool useDirty);
    void addDirtyRect(const IntRect* rect, bool markModified);
    void addDirtyRectOf(const Layer* other, bool markModified);
    IntRect* dirtyRect();
    void setDirtyRect(const IntRect* rect, bool markModified);
    void setDirtyBounds(int left, int top, int right, int bottom, bool markModified);
    bool isModified() const;
    void setModified(bool modified);

    // Composites `source` into this layer with the blend program of
    // `blendMode`, the source at `opacity` and the layer at its own. An
    // alpha-locked layer keeps its alpha unless `kind` is positive.
    void blendOnto(PaintSurface* source, PaintSurface* scratch, float opacity, int kind,
                   int blendMode);

Q_SIGNALS:
    void layerContentChanged();
    void layerHideShow(bool visible);
    void layerParamsChanged();

private:
    Layer(LayerInfo* info, PaintSurface* surface);

    LayerInfo* info_;
    PaintSurface* surface_;
};
