#pragma once

#include <QList>
#include <string>

class LayerInfo;

// What the history reads of the canvas's layers (draft snapshots, the frame
// list): the member keys that have a layer stack, each stack's layer records
// in order, and each key's current layer. The canvas's compositor provides it (CompositorLayerSource);
// tests provide plain lists.
class LayerStackSource {
public:
    virtual ~LayerStackSource() = default;
    // Keys that have a stack (possibly empty), ascending.
    virtual QList<int> memberKeys() const = 0;
    // The key's layer records, lowest first; empty when the key has no stack.
    virtual QList<const LayerInfo*> layerInfos(int key) const = 0;
    // False when the key has no stack at all.
    virtual bool hasStack(int key) const = 0;
    // Id of the key's current layer; empty when it has none.
    virtual std::string currentLayerId(int key) const = 0;
};
