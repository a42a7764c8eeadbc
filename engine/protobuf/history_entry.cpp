/*
 * Maps action records to the RecordType enum and builds or takes apart history entries. A single
 * static table pairs each RecordType with its generated message descriptor. A name index built
 * from that table serves both recordTypeOf overloads, and recordTypeName searches the table in the
 * other direction. packHistoryEntry chooses between a bare Any and a PaintMsg envelope, and
 * unwrapHistoryEntry reads either form back.
 */
#include "engine/protobuf/history_entry.h"

#include <QDebug>
#include <string>
#include <unordered_map>
#include <vector>

// Keep this file free of X11 headers (see history_entry.h).
#include "engine/protobuf/BrushModel.pb.h"
#include "engine/protobuf/DrawModel.pb.h"
#include "engine/protobuf/LayerAction.pb.h"

namespace {

// One table row; the descriptor's full name is the text matched against type URLs and message
// names.
struct TypeEntry {
    RecordType type;
    const google::protobuf::Descriptor* descriptor;
};

// Built once, on the first call. Every RecordType except Unknown has exactly one row; a type added
// to the enum without a row here would read as Unknown in both recordTypeOf overloads and get an
// empty name.
const std::vector<TypeEntry>& typeTable() {
    static const std::vector<TypeEntry> table = {
        {RecordType::PaintMsg, ::PaintMsg::descriptor()},
        {RecordType::MPSendMsg, ::MPSendMsg::descriptor()},
        {RecordType::RedoUndoMsg, ::RedoUndoMsg::descriptor()},
        {RecordType::BrushMsg, ::BrushMsg::descriptor()},
        {RecordType::UserInfo, ::UserInfo::descriptor()},
        {RecordType::DrawLine, ::DrawLine::descriptor()},
        {RecordType::FilterAction, ::FilterAction::descriptor()},
        {RecordType::AddLayerAction, ::AddLayerAction::descriptor()},
        {RecordType::CopyLayerAction, ::CopyLayerAction::descriptor()},
        {RecordType::MergeLayerDownAction, ::MergeLayerDownAction::descriptor()},
        {RecordType::DeleteLayerAction, ::DeleteLayerAction::descriptor()},
        {RecordType::ClearLayerAction, ::ClearLayerAction::descriptor()},
        {RecordType::ReorderLayerAction, ::ReorderLayerAction::descriptor()},
        {RecordType::ClipMaskAction, ::ClipMaskAction::descriptor()},
        {RecordType::ChangeLayerOpacityAction, ::ChangeLayerOpacityAction::descriptor()},
        {RecordType::ChangeLayerBlendModelAction, ::ChangeLayerBlendModelAction::descriptor()},
        {RecordType::HideShowAction, ::HideShowAction::descriptor()},
        {RecordType::FlipAction, ::FlipAction::descriptor()},
        {RecordType::LockLayerAlphaAction, ::LockLayerAlphaAction::descriptor()},
        {RecordType::ChangeBgColorAction, ::ChangeBgColorAction::descriptor()},
        {RecordType::ChangeBgVisibleAction, ::ChangeBgVisibleAction::descriptor()},
        {RecordType::ModifyLayerNameAct, ::ModifyLayerNameAct::descriptor()},
        {RecordType::ChangeLayerRateAction, ::ChangeLayerRateAction::descriptor()},
        {RecordType::PlacePhotoAction, ::PlacePhotoAction::descriptor()},
        {RecordType::PlacePhotoActionV2, ::PlacePhotoActionV2::descriptor()},
        {RecordType::PlacePhotoActionV3, ::PlacePhotoActionV3::descriptor()},
        {RecordType::DeformationAction, ::DeformationAction::descriptor()},
        {RecordType::LayerSelectionMove, ::LayerSelectionMove::descriptor()},
        {RecordType::LayerSelectionMoveV2, ::LayerSelectionMoveV2::descriptor()},
        {RecordType::LayerSelectionDeformation, ::LayerSelectionDeformation::descriptor()},
        {RecordType::PaintPotAction, ::PaintPotAction::descriptor()},
        {RecordType::ChangeCanvasSize, ::ChangeCanvasSize::descriptor()},
        {RecordType::ScaleAction, ::ScaleAction::descriptor()},
        {RecordType::WindowSizeChangeAction, ::WindowSizeChangeAction::descriptor()},
        {RecordType::AddFrameAction, ::AddFrameAction::descriptor()},
        {RecordType::DeleteFrameAction, ::DeleteFrameAction::descriptor()},
        {RecordType::DeleteFrameActions, ::DeleteFrameActions::descriptor()},
        {RecordType::CopyFramesAction, ::CopyFramesAction::descriptor()},
        {RecordType::ReorderFrameAction, ::ReorderFrameAction::descriptor()},
        {RecordType::SwitchTouguangtaiAction, ::SwitchTouguangtaiAction::descriptor()},
        {RecordType::LayerVisibleInAllFramesAction, ::LayerVisibleInAllFramesAction::descriptor()},
        {RecordType::LayerToFrameAction, ::LayerToFrameAction::descriptor()},
    };
    return table;
}

const std::unordered_map<std::string, RecordType>& typesByName() {
    static const std::unordered_map<std::string, RecordType> byName = [] {
        std::unordered_map<std::string, RecordType> m;
        for (const TypeEntry& e : typeTable()) {
            // The messages are declared at global C++ scope, so their full names are the bare
            // message names that a type URL ends with.
            m.emplace(e.descriptor->full_name(), e.type);
        }
        return m;
    }();
    return byName;
}

// Any name missing from the table, the empty name included, gives Unknown.
RecordType typeByName(const std::string& name) {
    const auto& byName = typesByName();
    const auto it = byName.find(name);
    return it == byName.end() ? RecordType::Unknown : it->second;
}

}  // namespace

// Example: "type.googleapis.com/DrawLine" yields "DrawLine" and so DrawLine. An empty Any or a URL
// without "/" gives Unknown, and a URL ending in "/" yields an empty name, which is Unknown too.
RecordType recordTypeOf(const google::protobuf::Any& packed) {
    // The same test as Any::Is: the name is what follows the last "/" of the
    // type URL, whatever the prefix before it.
    const std::string& url = packed.type_url();
    const std::string::size_type slash = url.rfind('/');
    if (slash == std::string::npos) {
        return RecordType::Unknown;
    }
    return typeByName(url.substr(slash + 1));
}

RecordType recordTypeOf(const google::protobuf::Message& record) {
    return typeByName(record.GetDescriptor()->full_name());
}

// A linear search over the table. Unknown has no row, so it falls through to the empty string.
const char* recordTypeName(RecordType type) {
    for (const TypeEntry& e : typeTable()) {
        if (e.type == type) {
            return e.descriptor->full_name().c_str();
        }
    }
    return "";
}

// Every type not listed here, Unknown included, is wrapped in a PaintMsg by packHistoryEntry
// unless the selection-mode rule applies.
bool isPackedDirectly(RecordType type) {
    switch (type) {
        case RecordType::ChangeCanvasSize:
        case RecordType::ScaleAction:
        case RecordType::AddFrameAction:
        case RecordType::DeleteFrameAction:
        case RecordType::DeleteFrameActions:
        case RecordType::CopyFramesAction:
        case RecordType::ReorderFrameAction:
        case RecordType::SwitchTouguangtaiAction:
        case RecordType::LayerVisibleInAllFramesAction:
        case RecordType::LayerToFrameAction:
            return true;
        default:
            return false;
    }
}

// PackFrom stores the record's serialised bytes together with the standard prefix and the record's
// full name as the type URL.
google::protobuf::Any packRecord(const google::protobuf::Message& record) {
    google::protobuf::Any packed;
    packed.PackFrom(record);
    return packed;
}

// The record is packed twice: first into PaintMsg.msg, then the PaintMsg itself into the returned
// Any. This is the nested form that unwrapHistoryEntry expects.
google::protobuf::Any wrapRecord(const google::protobuf::Message& record, int userId, int key,
                                 int frameId) {
    ::PaintMsg msg;
    msg.set_userid(userId);
    msg.set_key(key);
    msg.mutable_msg()->PackFrom(record);
    msg.set_frameid(frameId);
    return packRecord(msg);
}

// Example: a DrawLine with inSelectionMode true is stored bare, and the same DrawLine with it
// false is wrapped together with userId, key and frameId. A ScaleAction is stored bare in both
// modes, so its three numbers are not kept. A message missing from the table is wrapped.
google::protobuf::Any packHistoryEntry(const google::protobuf::Message& record, int userId, int key,
                                       int frameId, bool inSelectionMode) {
    const RecordType type = recordTypeOf(record);
    if (isPackedDirectly(type) || (inSelectionMode && type == RecordType::DrawLine)) {
        return packRecord(record);
    }
    return wrapRecord(record, userId, key, frameId);
}

// Resetting first means that no value from an earlier use of `out` survives any path through this
// function.
bool unwrapHistoryEntry(const google::protobuf::Any& entry, UnwrappedEntry* out) {
    *out = UnwrappedEntry();
    // Anything that is not a PaintMsg, unknown types included, is passed through unchanged with
    // wrapped false and reported as a success, so foreign entries are kept rather than dropped.
    if (recordTypeOf(entry) != RecordType::PaintMsg) {
        out->record = entry;
        out->type = recordTypeOf(entry);
        return true;
    }
    ::PaintMsg msg;
    // The type URL names a PaintMsg but its bytes do not parse; `out` keeps the defaults it was
    // reset to.
    if (!entry.UnpackTo(&msg)) {
        qWarning() << "history entry: damaged PaintMsg, entry passed over";
        return false;
    }
    out->wrapped = true;
    out->userId = msg.userid();
    out->key = msg.key();
    out->frameId = msg.frameid();
    out->record = msg.msg();
    out->type = recordTypeOf(out->record);
    return true;
}
