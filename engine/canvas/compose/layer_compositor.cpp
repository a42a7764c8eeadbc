/*
 * Keeps one layer stack per member key, together with each member's current layer, and draws
 * layers through OpenGL. Layers are created at the canvas size and checked against a GPU
 * out-of-memory error, then inserted into their member's stack, where ids are unique per stack.
 * Changing the current layer reports to a callback. Resizing the canvas, clearing and destroying
 * first drop the cached picture below the current layer. The compositor deletes the stacks and the
 * layers in them.
 */
#include "engine/canvas/compose/layer_compositor.h"

#include <QDebug>
#include <QOpenGLContext>

#include "engine/canvas/compose/compose_call.h"
#include "engine/canvas/rules/clip_group_rules.h"
#include "engine/canvas/view/canvas_view.h"
#include "engine/protobuf/DrawModel.pb.h"
#include "engine/render/layer.h"
#include "engine/render/paint_surface.h"
#include "engine/render/programs/blit_program.h"
#include "engine/render/programs/program_cache.h"
#include "engine/render/render_texture.h"
#include "foundation/color_utils.h"

// The background colour is converted to GL floats once. GL functions are bound only if a context
// is current now; copyLayerPixels binds them again before use. errorCheck_ asks whichever context
// is current at call time and reports no error without one.
LayerCompositor::LayerCompositor(CanvasView* view, int backgroundArgb,
                                 CurrentLayerCallback* callback, QOpenGLVertexArrayObject* vao)
    : currentLayerChanged_(callback), view_(view), vao_(vao) {
    const float* color = toGlColor(uint(backgroundArgb));
    std::copy(color, color + 4, backgroundColor_);
    if (QOpenGLContext::currentContext()) {
        initializeOpenGLFunctions();
    }
    errorCheck_ = []() -> GLenum {
        QOpenGLContext* context = QOpenGLContext::currentContext();
        return context ? context->functions()->glGetError() : GLenum(GL_NO_ERROR);
    };
}

LayerCompositor::~LayerCompositor() {
    // The cached picture goes first, then the layers, then the stack lists that held them.
    dropBelowCache();
    deleteAllLayers();
    qDeleteAll(layerStacks_);
}

void LayerCompositor::setCanvasSize(int width, int height) {
    canvasWidth_ = width;
    canvasHeight_ = height;
    // The cache no longer matches the new size, and every layer of every member is resized.
    dropBelowCache();
    for (QList<Layer*>* stack : layerStacks_) {
        for (Layer* layer : *stack) {
            layer->setSize(width, height);
        }
    }
}

// Creates an empty stack on first use; findLayers only looks and returns null for an unknown key.
QList<Layer*>* LayerCompositor::layers(int key) {
    auto it = layerStacks_.find(key);
    if (it == layerStacks_.end()) {
        it = layerStacks_.insert(key, new QList<Layer*>());
    }
    return it.value();
}

QList<Layer*>* LayerCompositor::findLayers(int key) const {
    return layerStacks_.value(key, nullptr);
}

int LayerCompositor::layerCount() const {
    int count = 0;
    for (const QList<Layer*>* stack : layerStacks_) {
        count += stack->size();
    }
    return count;
}

bool LayerCompositor::outOfMemory() {
    // One look at the error queue: any other pending error is consumed and
    // ignored.
    return errorCheck_ && errorCheck_() == GL_OUT_OF_MEMORY;
}

Layer* LayerCompositor::createLayer(int key, VertexArrayPool* pool, const QString& id) {
    Layer* layer = Layer::create(view_, vao_, pool);
    layer->setSize(canvasWidth_, canvasHeight_);
    layer->setMpKey(key);
    // With an empty id, no id is set here.
    if (!id.isEmpty()) {
        layer->setId(id.toStdString());
    }
    return layer;
}

// Sets only opacity and alpha lock from the LayerInfo; size, blend mode and member key are left to
// createLayerFromInfo.
Layer* LayerCompositor::wrapLayerInfo(LayerInfo* info, VertexArrayPool* pool) {
    Layer* layer = Layer::create(view_, vao_, pool);
    layer->setInfo(info);
    layer->setOpacity(info->opacity());
    layer->setLockAlpha(info->islockalpha());
    return layer;
}

Layer* LayerCompositor::createLayerFromInfo(LayerInfo* info, VertexArrayPool* pool) {
    Layer* layer = wrapLayerInfo(info, pool);
    layer->setSize(canvasWidth_, canvasHeight_);
    layer->setBlendMode(int(info->blendmodel()));
    layer->setMpKey(info->mpkey());
    return layer;
}

bool LayerCompositor::insertLayer(int key, Layer* layer, int index) {
    if (!layer) {
        return false;
    }
    const std::string id = layer->id();
    // layers() creates the stack if it is missing, so a refused layer can still leave an empty
    // stack behind.
    QList<Layer*>* stack = layers(key);
    // A layer whose id is already in the member's stack is refused and remains the caller's to
    // delete.
    for (const Layer* other : *stack) {
        if (other->id() == id) {
            return false;
        }
    }
    // An index below 0 or above the size appends: in a stack of 3, index 3 and index 7 both put
    // the layer on top.
    if (index < 0 || index > stack->size()) {
        stack->append(layer);
    } else {
        stack->insert(index, layer);
    }
    return true;
}

Layer* LayerCompositor::addLayerFromInfo(LayerInfo* info, VertexArrayPool* pool) {
    if (!info) {
        return nullptr;
    }
    Layer* layer = createLayerFromInfo(info, pool);
    // The memory check runs after the layer is made, so both a failed allocation and a duplicate
    // id end with the layer deleted and null returned.
    if (outOfMemory() || !insertLayer(layer->mpKey(), layer, -1)) {
        delete layer;
        return nullptr;
    }
    return layer;
}

Layer* LayerCompositor::insertNewLayer(int key, int index, VertexArrayPool* pool,
                                       const QString& id) {
    Layer* layer = createLayer(key, pool, id);
    if (outOfMemory()) {
        qWarning() << "LayerCompositor: the GPU is out of memory; no layer added";
        delete layer;
        return nullptr;
    }
    const QList<Layer*>* stack = findLayers(key);
    const int size = stack ? stack->size() : 0;
    // With a base (3) and a middle (2) layer, inserting at index 2 makes the new layer a middle
    // layer of their group. Above a top (1) layer, or at index 0, it stays outside.
    if (stack && index > 0 && index <= size) {
        const Layer* below = stack->at(index - 1);
        if (clip_group_rules::joinsGroupBelow(index, size, below->clipMaskType())) {
            layer->setClipMaskType(clip_group_rules::kMiddle);
            layer->setClipMaskGroupId(below->clipMaskGroupId());
        }
    }
    if (!insertLayer(key, layer, index)) {
        delete layer;
        return nullptr;
    }
    return layer;
}

Layer* LayerCompositor::appendNewLayer(int key, VertexArrayPool* pool, const QString& id) {
    const QList<Layer*>* stack = findLayers(key);
    // Appending goes through insertNewLayer with index = size, so a layer appended above a base or
    // middle layer joins its clip group too.
    return insertNewLayer(key, stack ? stack->size() : 0, pool, id);
}

Layer* LayerCompositor::findLayer(int key, const std::string& id) const {
    const QList<Layer*>* stack = findLayers(key);
    if (!stack) {
        return nullptr;
    }
    for (Layer* layer : *stack) {
        if (layer->id() == id) {
            return layer;
        }
    }
    return nullptr;
}

Layer* LayerCompositor::layerAt(int key, int index) const {
    const QList<Layer*>* stack = findLayers(key);
    // The caller guarantees the index; a wrong one still reads nothing.
    if (!stack || index < 0 || index >= stack->size()) {
        return nullptr;
    }
    return stack->at(index);
}

int LayerCompositor::indexOf(int key, const Layer* layer) const {
    const QList<Layer*>* stack = findLayers(key);
    if (!stack || !layer) {
        return -1;
    }
    // QList::indexOf wants a Layer*, hence the const_cast; nothing is changed through it.
    return stack->indexOf(const_cast<Layer*>(layer));
}

int LayerCompositor::indexOfId(int key, const QString& id) const {
    const QList<Layer*>* stack = findLayers(key);
    // An empty id never matches, without a search.
    if (!stack || id.isEmpty()) {
        return -1;
    }
    const std::string wanted = id.toStdString();
    for (int i = 0; i < stack->size(); ++i) {
        if (stack->at(i)->id() == wanted) {
            return i;
        }
    }
    return -1;
}

void LayerCompositor::setCurrentLayer(int key, Layer* layer) {
    Layer* previous = currentLayers_.value(key, nullptr);
    currentLayers_.insert(key, layer);
    // The new layer is stored before any check, so it is recorded even when nothing is reported;
    // the callback runs only when the pointer really changes.
    if (layer == previous || !currentLayerChanged_ || !*currentLayerChanged_) {
        return;
    }
    // A layer object replaced by another of the same id (undo and redo do
    // that) is the same layer to the panels.
    const bool sameId = layer && previous && layer->id() == previous->id();
    (*currentLayerChanged_)(key, layer, sameId);
}

void LayerCompositor::setCurrentLayerById(int key, const std::string& id) {
    // An unknown id sets the member's current layer to null.
    setCurrentLayer(key, findLayer(key, id));
}

Layer* LayerCompositor::currentLayer(int key) const {
    return currentLayers_.value(key, nullptr);
}

void LayerCompositor::clearLayer(Layer* layer) {
    if (layer) {
        layer->clear(true);
        // The saved file of the layer must be replaced by an empty one.
        layer->setModified(true);
    }
}

void LayerCompositor::copyLayerPixels(Layer* source, Layer* target) {
    if (!source || !target || !QOpenGLContext::currentContext()) {
        return;
    }
    initializeOpenGLFunctions();
    target->surface()->renderTexture()->touch();
    // The target's texture is attached to the view's framebuffer, so drawing there writes into the
    // target.
    glBindFramebuffer(GL_FRAMEBUFFER, view_->framebuffer());
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target->textureId(),
                           0);
    BlitProgram* p = ProgramCache::instance()->blitProgram();
    p->bind(vao_);
    // The source replaces the target.
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ZERO);
    glViewport(0, 0, source->width(), source->height());
    // Nearest filtering keeps the copy pixel-exact; linear filtering is put back afterwards.
    view_->setTextureFilter(source->textureId(), GL_NEAREST);
    p->setMvpMatrix(view_->projectionMatrix())
        ->setSrcImage(source->textureId())
        ->setOpacity(1.0f)
        ->setBlitType(0)
        ->setInPosition(view_->quadVertices(), 18)
        ->setInTexcoord(view_->quadTexCoords(), 12)
        ->setUseBotColor(false)
        ->setNeedAA(false)
        ->setSrcImgSize(float(source->width()), float(source->height()));
    // Six vertices make the two triangles of a full quad, matching the 18 position floats (6 x 3)
    // and the 12 texture floats (6 x 2).
    glDrawArrays(GL_TRIANGLES, 0, 6);
    p->release();
    view_->setTextureFilter(source->textureId(), GL_LINEAR);
    // Afterwards the attachment is removed, the default framebuffer is bound again, blending is
    // disabled and the blend function is set to ONE, ONE_MINUS_SRC_ALPHA.
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    QOpenGLContext* context = QOpenGLContext::currentContext();
    glBindFramebuffer(GL_FRAMEBUFFER, context->defaultFramebufferObject());
    glDisable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    target->addDirtyRectOf(source, true);
}

void LayerCompositor::drawLayersOfKey(int key, PaintSurface* scratch, int axis) {
    const QList<Layer*>* stack = findLayers(key);
    if (!stack) {
        return;
    }
    // Layers draw in stack order, bottom (index 0) first.
    for (Layer* layer : *stack) {
        layer->drawIntoWith(scratch, axis);
    }
}

void LayerCompositor::drawLayerOfKey(int key, Layer* layer, PaintSurface* scratch, int axis) {
    // A layer of another member is ignored.
    if (layer && layer->mpKey() == key) {
        layer->drawIntoWith(scratch, axis);
    }
}

void LayerCompositor::deleteAllLayers() {
    // The member stacks stay, emptied; clear() also drops them and the current-layer table.
    for (QList<Layer*>* stack : layerStacks_) {
        qDeleteAll(*stack);
        stack->clear();
    }
}

void LayerCompositor::clear() {
    dropBelowCache();
    deleteAllLayers();
    qDeleteAll(layerStacks_);
    layerStacks_.clear();
    currentLayers_.clear();
}
