#pragma once

#include <QList>
#include <memory>

#include "engine/render/int_rect.h"

class ActionFragment;
class Layer;
namespace google {
namespace protobuf {
class Any;
class Message;
}  // namespace protobuf
}  // namespace google

// One undo or redo step of one painter's history, as the record handlers
// see it. The common step (CoreFunctionWidget::undo / redo) fills it, hands
// it to the handler of the record's family and finishes with what the
// handler left in it: the region to recompose, the layers whose content
// changed and the frame id the marker entry carries.
struct UndoStep {
    ActionFragment* entry = nullptr;      // stays the history's
    const google::protobuf::Any* record = nullptr;  // the entry's action, unwrapped
    bool undo = true;                     // false: redo
    bool replaying = false;               // a recorded marker replays, not the user
    int keyArg = 0;                       // the key the step was asked for
    int key = 0;                          // the member whose layers change
    int userId = 0;
    int frameId = 0;                      // 0: the entry has no envelope
    bool wrapped = false;                 // the entry's action is a PaintMsg
    // Starts as the whole canvas; a handler may narrow it to the entry's
    // rectangle or empty it (then the common step recomposes nothing).
    IntRect recompose;
    // Layers whose pixels changed, in order; each gets a content notice.
    QList<Layer*> touched;
    // Set by the frame-record handler: the frame layers are not refreshed.
    bool frameRecord = false;

    void touch(Layer* layer) {
        if (layer && !touched.contains(layer)) {
            touched.append(layer);
        }
    }
    // Puts a changed record back into the entry, in the envelope it came in
    // (a PaintMsg with this step's user, key and frame when wrapped).
    void repack(const google::protobuf::Message& changed);
};
