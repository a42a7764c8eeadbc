/*
 * Serves fixed layer stacks and current-layer ids to code that reads a LayerStackSource. A test
 * fills two maps with addLayer, addEmptyStack and setCurrent before handing the source over.
 */
#pragma once

#include <QMap>
#include <string>

#include "engine/history/layer_stack_source.h"
#include "engine/protobuf/DrawModel.pb.h"

// Layer stacks as plain lists, in place of a canvas's compositor.
class FakeLayerSource : public LayerStackSource {
public:
    // Appends to the end of the stack for key, creating that stack on first use; the name is built
    // from the id, so id "3" is named "layer 3".
    void addLayer(int key, const std::string& id, bool visible = false, float opacity = 1.0f) {
        LayerInfo info;
        info.set_id(id);
        info.set_name("layer " + id);
        info.set_visible(visible);
        info.set_opacity(opacity);
        stacks_[key].append(info);
    }
    // operator[] inserts an empty list, so hasStack and memberKeys report the key while layerInfos
    // returns nothing for it.
    void addEmptyStack(int key) { stacks_[key]; }
    void setCurrent(int key, const std::string& id) { current_[key] = id; }

    QList<int> memberKeys() const override { return stacks_.keys(); }
    QList<const LayerInfo*> layerInfos(int key) const override {
        QList<const LayerInfo*> out;
        auto it = stacks_.constFind(key);
        if (it != stacks_.constEnd()) {
            // Pointers refer to the stored entries in stack order, not to copies.
            for (const LayerInfo& info : *it)
                out.append(&info);
        }
        return out;
    }
    bool hasStack(int key) const override { return stacks_.contains(key); }
    // QMap::value gives an empty string for a key never set.
    std::string currentLayerId(int key) const override { return current_.value(key); }

private:
    QMap<int, QList<LayerInfo>> stacks_;
    QMap<int, std::string> current_;
};
