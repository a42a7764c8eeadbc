#pragma once

class CoreFunctionWidget;
class ReplayManager;
namespace google {
namespace protobuf {
class Any;
}  // namespace protobuf
}  // namespace google

// Applies one recorded history record to the canvas the way the live editor
// made the change: decides the member, user and animation frame the record
// belongs to, makes sure the canvas knows that member, and calls the canvas
// operation of the record's kind. With the manager's record flag the canvas
// files the change in its history as if the painter had made it. Ends by
// scheduling the manager's next step, except for a stroke, which goes on
// through the manager's stroke steps.
//
// The canvas binds it to its replay manager (createReplayManager). Records
// come from drafts and team rooms: ids, names, indices and coordinates are
// checked before use, and a record that does not parse is passed over.
// GUI thread, inside the canvas's GL context entered by the calling step.
void replayDispatch(CoreFunctionWidget* canvas, ReplayManager& manager,
                    const google::protobuf::Any& record);
