#pragma once

#include <QList>
#include <QMap>
#include <QOpenGLFunctions>
#include <QString>
#include <QVector>
#include <functional>
#include <memory>
#include <string>

#include "engine/render/int_rect.h"
#include "engine/render/pass_geometry.h"

class Brush;
class BrushRegistry;
class CanvasView;
struct CanvasMemberTable;
struct MemberPaintState;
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
// It also composes the stacks for the canvas (compose: every member's out of
// date rectangles, then the picture on screen) and runs the stroke passes
// (the stroke in progress over its layer, merging a finished stroke, the
// name tags); see layer_compositor_compose.cpp and
// layer_compositor_strokes.cpp.
//
// GUI thread; creation, copying, clearing, deletion and every pass need the
// canvas's context current.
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

    // --- Composition ----------------------------------------------------------
    // Recomposes the marked rectangles of every member (the region phase)
    // and, without a target layer, draws the picture and its overlays into
    // the bound framebuffer (the screen phase). Returns the first GL error of
    // the call.
    GLenum compose(CanvasMemberTable* context);
    // Where compose takes the members' brushes; the process-wide registry
    // unless set.
    void setBrushRegistry(BrushRegistry* registry) { brushes_ = registry; }
    BrushRegistry* brushRegistry() const;
    // The signed-in user, whose own name tag is not drawn on screen.
    void setSignedInUserId(int id) { signedInUserId_ = id; }
    // The rectangles of the last compose, kept until the next one: the first
    // one bounds the scissor box.
    const IntRect& lastFirstRect() const { return firstComposedRect_; }
    const PassGeometry& passGeometry() const { return passGeometry_; }
    // The picture below the local member's current layer is kept between
    // frames (see layer_compositor_cache.cpp); this frees it. It is rebuilt
    // by the next pass that goes through the current layer.
    void dropBelowCache();
    // How many passes started from the kept picture: for tests and
    // benchmarks.
    int belowCacheHits() const { return belowCacheHits_; }
    // Layers drawn one to one into the canvas-sized picture are read with
    // nearest sampling (the default), the texels linear filtering weighs
    // fully there. Off: linear sampling, as tests compare.
    void setWholeTexelSampling(bool on) { wholeTexelSampling_ = on; }
    // Runs of plain layers (no clip group, not the current layer, normal or
    // a blend mode drawn in place) are laid over the picture as many as the context
    // has texture units for in one pass (the default), with the bytes of their
    // passes one by one.
    // Off: one pass a layer, as tests compare.
    void setLayerBatching(bool on) { layerBatching_ = on; }

    // --- Stroke passes ----------------------------------------------------------
    // The layer and the stroke in progress in one pass, into the bound
    // framebuffer and attachment.
    void drawStrokeOverLayer(const Brush* brush, Layer* layer, PaintSurface* strokeBuffer,
                             PaintSurface* aaBuffer, float opacity, float brushOpacity, int color,
                             bool eraser, const float* positions, const float* texCoords,
                             int blendKind, const void* lockMask, int workMode);
    // Commits a finished stroke into its layer over `rect`, through
    // `mergeTarget`.
    void mergeStroke(const Brush* brush, Layer* layer, PaintSurface* strokeBuffer,
                     PaintSurface* aaBuffer, PaintSurface* mergeTarget, const IntRect* rect,
                     int workMode);
    // Target -1 draws into whatever is bound; any other value is a texture to
    // attach to the view's framebuffer first.
    void renderNameTags(int targetTexture, CanvasView* view, CanvasMemberTable* context,
                        bool forExport);

private:
    struct ComposeCall;
    struct GroupState;
    struct BelowCache;
    // Where the layer loop of a pass starts (0, or the current layer's index
    // when the kept picture below it was copied in) and before which layer
    // the picture is to be kept (-1: none).
    struct BelowCachePlan {
        int firstLayer = 0;
        int teeAt = -1;
    };
    BelowCachePlan planBelowCache(ComposeCall& call, const QList<Layer*>& stack);
    void teeBelowCache(ComposeCall& call);
    void copyBelowCache(ComposeCall& call, bool intoCache);
    void ensureGl();
    void composeTransformPreview(CanvasMemberTable* ctx);
    void composeMember(ComposeCall& call, int key, MemberPaintState* state);
    void composePass(ComposeCall& call, int key, MemberPaintState* state, const IntRect& rect);
    // A picture whose storage is not made yet is one colour throughout. When
    // the pass would draw the background alone over it, the picture takes
    // the background as that colour instead (or already holds it) and the
    // pass draws nothing: true. An empty canvas thus shows its first frame
    // without a canvas-sized allocation and fill.
    bool keepsPictureBlank(ComposeCall& call, const QList<Layer*>* stack, quint32 bg);
    void drawLayerInPass(ComposeCall& call, GroupState& group, Layer* layer, bool visible,
                         float opacity);
    void closeGroup(ComposeCall& call, GroupState& group);
    // Whether drawLayerInPass would draw the layer as a plain layer the
    // batch pass can lay; fills `mode` with its blend mode.
    bool batchable(ComposeCall& call, const GroupState& group, Layer* layer, int* mode) const;
    void queueBatchLayer(ComposeCall& call, Layer* layer, int mode, float opacity, bool shows);
    void flushBatch(ComposeCall& call);
    void blitInto(ComposeCall& call, PaintSurface* source, PaintSurface* dest, float opacity,
                  int kind, const void* mask, float opacityScale);
    void shaderBlendInto(ComposeCall& call, PaintSurface* source, PaintSurface* dest, float opacity,
                         int kind, bool lock);
    void attach(PaintSurface* dest);
    void drawStrokeBufferOver(ComposeCall& call, GroupState& group, bool layerIsBase, int kind,
                              const void* mask);
    void mergeTeamMembers(ComposeCall& call);
    void drawScreen(ComposeCall& call);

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

    BrushRegistry* brushes_ = nullptr;
    int signedInUserId_ = 0;
    bool glReady_ = false;
    PassGeometry passGeometry_;
    QList<IntRect> composedRects_;
    QList<IntRect*> composedPointers_;
    IntRect firstComposedRect_;
    IntRect teamUnionRect_;
    GLuint attached_ = 0;
    std::unique_ptr<BelowCache> belowCache_;
    int belowCacheHits_ = 0;
    bool wholeTexelSampling_ = true;
    bool layerBatching_ = true;
    struct BatchLayer {
        Layer* layer = nullptr;
        int mode = 0;
        float opacity = 1.0f;  // as layerLook gave it
        bool shows = true;     // has paint in the rectangle composed
    };
    QVector<BatchLayer> batch_;
};
