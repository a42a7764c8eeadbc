#pragma once

#include <QList>
#include <QMap>
#include <QOpenGLFunctions>
#include <QString>
#include <functional>
#include <memory>
#include <string>

class CanvasView;
class Layer;
class LayerInfo;
class PaintSurface;
class QOpenGLVertexArrayObject;
class VertexArrayPool;

// The owner of every layer of one canvas, filed per member key (each painter
// of a team room has a stack of its own; alone, the local key is used), with
// a current layer per key. It creates layers at canvas size, refuses
// duplicate ids within a stack, notices when the GPU runs out of memory, and
// keeps new layers inside the clip group they are inserted into.
//
// Stacks are created only by layers(key) (the canvas's own operations) and
// by filing a layer; every look-up by key (ids and keys from records and
// peers among them) is find-only and never adds an empty stack.
//
// GUI thread; creation, copying, clearing and deletion need the canvas's
// context current.
class LayerCompositor : protected QOpenGLFunctions {
public:
    using CurrentLayerCallback = std::function<void(int key, Layer* layer, bool sameId)>;
    // What the compositor asks after allocating a layer's texture; glGetError
    // unless a test puts something else in.
    using ErrorCheck = std::function<GLenum()>;

    LayerCompositor(CanvasView* view, int backgroundArgb, CurrentLayerCallback* callback,
                    QOpenGLVertexArrayObject* vao);
    ~LayerCompositor();
    LayerCompositor(const LayerCompositor&) = delete;
    LayerCompositor& operator=(const LayerCompositor&) = delete;

    void setCanvasSize(int width, int height);
    int canvasWidth() const { return canvasWidth_; }
    int canvasHeight() const { return canvasHeight_; }
    const QMap<int, QList<Layer*>*>& layerMap() const { return layerStacks_; }
    const float* backgroundColor() const { return backgroundColor_; }
    CanvasView* view() const { return view_; }
    QOpenGLVertexArrayObject* vao() const { return vao_; }

    // The key's stack, created empty when the key has none: for the canvas,
    // which edits stacks through it.
    QList<Layer*>* layers(int key);
    // The key's stack, or null; never creates one.
    QList<Layer*>* findLayers(int key) const;
    int layerCount() const;

    Layer* createLayer(int key, VertexArrayPool* pool, const QString& id);
    // A new layer that owns `info` itself, with a new surface.
    Layer* wrapLayerInfo(LayerInfo* info, VertexArrayPool* pool);
    Layer* createLayerFromInfo(LayerInfo* info, VertexArrayPool* pool);
    // Files `layer` at `index` (-1 appends); false, filing nothing, when the
    // stack holds a layer of the same id.
    bool insertLayer(int key, Layer* layer, int index);
    // Draft recovery: a layer from its record, filed on top of the record's
    // key; null (the layer deleted) when memory ran out or the id is taken.
    Layer* addLayerFromInfo(LayerInfo* info, VertexArrayPool* pool);
    Layer* insertNewLayer(int key, int index, VertexArrayPool* pool, const QString& id);
    Layer* appendNewLayer(int key, VertexArrayPool* pool, const QString& id);

    Layer* findLayer(int key, const std::string& id) const;
    // The caller guarantees a valid index.
    Layer* layerAt(int key, int index) const;
    int indexOf(int key, const Layer* layer) const;
    int indexOfId(int key, const QString& id) const;

    void setCurrentLayer(int key, Layer* layer);
    void setCurrentLayerById(int key, const std::string& id);
    Layer* currentLayer(int key) const;

    void clearLayer(Layer* layer);
    void copyLayerPixels(Layer* source, Layer* target);
    void drawLayersOfKey(int key, PaintSurface* scratch, int axis);
    void drawLayerOfKey(int key, Layer* layer, PaintSurface* scratch, int axis);
    void clear();

    void setErrorCheck(ErrorCheck check) { errorCheck_ = std::move(check); }

private:
    void deleteAllLayers();
    bool outOfMemory();

    int canvasWidth_ = 0;
    int canvasHeight_ = 0;
    std::unique_ptr<CurrentLayerCallback> currentLayerChanged_;
    float backgroundColor_[4] = {};
    QMap<int, QList<Layer*>*> layerStacks_;
    QMap<int, Layer*> currentLayers_;
    CanvasView* view_;
    QOpenGLVertexArrayObject* vao_;
    ErrorCheck errorCheck_;
};
