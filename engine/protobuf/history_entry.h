#pragma once

#include <google/protobuf/any.pb.h>

// Wrapping and unwrapping of history entries.
//
// A history entry is a google.protobuf.Any. As a rule it holds a PaintMsg
// (member key, user id, animation frame) whose `msg` is a second Any holding
// the action record. Strokes drawn in selection mode, ChangeCanvasSize,
// ScaleAction and the animation-frame records are packed into the entry
// directly. Readers unwrap a PaintMsg when there is one and then recognise the
// record by the message name in the type URL; names this program does not know
// are left alone, so foreign entries survive a load and save unchanged.
//
// This header keeps the generated LayerAction.pb.h out of its includers: that
// header declares the global enumerators Standard, Free, Distortion and
// Deformation, which translation units that pull in X11 headers must not see.

// Every record type that a history entry, a selection record or a team room
// payload can hold.
enum class RecordType {
    Unknown,
    // Envelope and team room payloads
    PaintMsg,
    MPSendMsg,
    RedoUndoMsg,
    BrushMsg,
    UserInfo,
    // Strokes and filters
    DrawLine,
    FilterAction,
    // Layer structure
    AddLayerAction,
    CopyLayerAction,
    MergeLayerDownAction,
    DeleteLayerAction,
    ClearLayerAction,
    ReorderLayerAction,
    ClipMaskAction,
    // Layer properties and background
    ChangeLayerOpacityAction,
    ChangeLayerBlendModelAction,
    HideShowAction,
    FlipAction,
    LockLayerAlphaAction,
    ChangeBgColorAction,
    ChangeBgVisibleAction,
    ModifyLayerNameAct,
    ChangeLayerRateAction,
    // Pictures and deformations
    PlacePhotoAction,
    PlacePhotoActionV2,
    PlacePhotoActionV3,
    DeformationAction,
    // Selection, fill and canvas
    LayerSelectionMove,
    LayerSelectionMoveV2,
    LayerSelectionDeformation,
    PaintPotAction,
    ChangeCanvasSize,
    ScaleAction,
    WindowSizeChangeAction,
    // Animation frames
    AddFrameAction,
    DeleteFrameAction,
    DeleteFrameActions,
    CopyFramesAction,
    ReorderFrameAction,
    SwitchTouguangtaiAction,
    LayerVisibleInAllFramesAction,
    LayerToFrameAction,
};

// The record type named by a packed value, Unknown for an empty Any or a
// message this program does not know.
RecordType recordTypeOf(const google::protobuf::Any& packed);
// The record type of a message, Unknown when it is none of the above.
RecordType recordTypeOf(const google::protobuf::Message& record);
// The message name of a type ("DrawLine"), empty for Unknown.
const char* recordTypeName(RecordType type);

// True for the records whose history entries hold them without a PaintMsg
// whatever the mode: ChangeCanvasSize, ScaleAction and the frame records.
bool isPackedDirectly(RecordType type);

// The record packed into an Any of its own (standard type-URL prefix followed
// by the bare message name).
google::protobuf::Any packRecord(const google::protobuf::Message& record);
// record -> Any -> PaintMsg(userId, key, frameId) -> Any.
google::protobuf::Any wrapRecord(const google::protobuf::Message& record, int userId, int key,
                                 int frameId);
// The history entry of a record as the history files it: packed directly for
// the records of isPackedDirectly() and for strokes drawn in selection mode,
// wrapped in a PaintMsg otherwise.
google::protobuf::Any packHistoryEntry(const google::protobuf::Message& record, int userId, int key,
                                       int frameId, bool inSelectionMode = false);

// A history entry taken apart.
struct UnwrappedEntry {
    bool wrapped = false;  // the entry held a PaintMsg; the three numbers come from it
    int userId = 0;
    int key = 0;
    int frameId = 0;
    google::protobuf::Any record;  // the action record, still packed
    RecordType type = RecordType::Unknown;
};

// Takes an entry apart. A PaintMsg without `msg` gives an empty record of type
// Unknown. Returns false, and leaves `out` as for an unknown record, when the
// entry names a PaintMsg whose bytes do not parse.
bool unwrapHistoryEntry(const google::protobuf::Any& entry, UnwrappedEntry* out);
