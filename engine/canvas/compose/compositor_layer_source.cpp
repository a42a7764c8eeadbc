/*
 * Answers snapshot questions from a LayerCompositor's tables: the member keys, a member's layer
 * infos in stack order, whether a stack exists and the current layer's id. A null compositor gives
 * empty answers.
 */
#include "engine/canvas/compose/compositor_layer_source.h"

#include "engine/canvas/compose/layer_compositor.h"
#include "engine/render/layer.h"

QList<int> CompositorLayerSource::memberKeys() const {
    return compositor_ ? compositor_->layerMap().keys() : QList<int>();
}

QList<const LayerInfo*> CompositorLayerSource::layerInfos(int key) const {
    QList<const LayerInfo*> infos;
    const QList<Layer*>* stack = compositor_ ? compositor_->findLayers(key) : nullptr;
    if (stack) {
        // Null layers and layers without info are skipped, so the list can be shorter than the
        // stack.
        for (const Layer* layer : *stack) {
            if (layer && layer->info())
                infos.append(layer->info());
        }
    }
    return infos;
}

bool CompositorLayerSource::hasStack(int key) const {
    return compositor_ && compositor_->findLayers(key);
}

std::string CompositorLayerSource::currentLayerId(int key) const {
    const Layer* layer = compositor_ ? compositor_->currentLayer(key) : nullptr;
    return layer ? layer->id() : std::string();
}
