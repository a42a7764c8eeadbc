#pragma once

#include "engine/history/layer_stack_source.h"

class LayerCompositor;

// The layers of a canvas's compositor, as a snapshot reads them. Reads only
// the compositor's tables (no GL). GUI thread.
class CompositorLayerSource : public LayerStackSource {
public:
    explicit CompositorLayerSource(const LayerCompositor* compositor) : compositor_(compositor) {}

    QList<int> memberKeys() const override;
    QList<const LayerInfo*> layerInfos(int key) const override;
    bool hasStack(int key) const override;
    std::string currentLayerId(int key) const override;

private:
    const LayerCompositor* compositor_;
};
