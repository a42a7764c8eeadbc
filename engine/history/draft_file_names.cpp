/*
 * Collects the layer ids and picture file names that a saved painting record refers to, keeping
 * only names the validators accept. layerFileNamesOf reads ids from the member stacks or from the
 * flat layers list. photoFileNamesOf runs every allActions entry through photoOfRecord, which
 * unwraps the history entry, picks the action message by its RecordType and lets takePhoto read
 * imagepath and type. Results are sets, so a name that several records share appears once.
 */
#include "engine/history/draft_file_names.h"

#include "engine/protobuf/DrawModel.pb.h"
#include "engine/protobuf/LayerAction.pb.h"
#include "engine/protobuf/history_entry.h"
#include "engine/protobuf/record_validators.h"

namespace {

// Works for any action message with imagepath and type fields. When unpacking fails, false is
// returned and the outputs are left untouched.
template <typename Action>
bool takePhoto(const google::protobuf::Any& record, std::string* name, int* type) {
    Action action;
    if (!record.UnpackTo(&action)) {
        return false;
    }
    *name = action.imagepath();
    *type = action.type();
    return true;
}

void addLayerId(const LayerInfo& layer, QSet<QString>* out) {
    const QString id = QString::fromStdString(layer.id());
    // An id the validator refuses is dropped silently, so it never becomes a path in "layers".
    if (validators::isSafeId(id)) {
        out->insert(id);
    }
}

}  // namespace

bool photoOfRecord(const google::protobuf::Any& entry, std::string* name, int* type) {
    UnwrappedEntry unwrapped;
    if (!unwrapHistoryEntry(entry, &unwrapped)) {
        return false;
    }
    switch (unwrapped.type) {
        case RecordType::DeformationAction:
            return takePhoto<DeformationAction>(unwrapped.record, name, type);
        case RecordType::PlacePhotoAction:
            return takePhoto<PlacePhotoAction>(unwrapped.record, name, type);
        case RecordType::PlacePhotoActionV2:
            return takePhoto<PlacePhotoActionV2>(unwrapped.record, name, type);
        case RecordType::PlacePhotoActionV3:
            return takePhoto<PlacePhotoActionV3>(unwrapped.record, name, type);
        // Any other record type carries no picture and yields false.
        default:
            return false;
    }
}

QSet<QString> layerFileNamesOf(const DrawData& record) {
    QSet<QString> ids;
    // When mpLayers has any stack, the flat layers list is ignored entirely, even if it also holds
    // entries.
    if (!record.mplayers().empty()) {
        for (const auto& stack : record.mplayers()) {
            for (const LayerInfo& layer : stack.second.layers()) {
                addLayerId(layer, &ids);
            }
        }
    } else {
        for (const LayerInfo& layer : record.layers()) {
            addLayerId(layer, &ids);
        }
    }
    return ids;
}

QSet<QString> photoFileNamesOf(const DrawData& record) {
    QSet<QString> names;
    for (const auto& entry : record.allactions()) {
        std::string name;
        int type = 0;
        // The type is read but not used here. Records without a picture and records with an empty
        // name are both skipped.
        if (!photoOfRecord(entry, &name, &type) || name.empty()) {
            continue;
        }
        const QString fileName = QString::fromStdString(name);
        if (validators::isSafeFileName(fileName)) {
            names.insert(fileName);
        }
    }
    return names;
}
