// The picture files that recorded picture placements refer to.

#include <QDir>

#include "engine/canvas/core_function_widget.h"
#include "engine/history/action_fragment.h"
#include "engine/history/action_manager.h"
#include "engine/history/draft_data.h"
#include "engine/history/draft_file_names.h"
#include "engine/history/member_history.h"
#include "engine/protobuf/DrawModel.pb.h"
#include "engine/protobuf/record_validators.h"

// Appends, without clearing either list, the photos-folder path of every picture record whose type
// is 0 or 1 to the matching list. Other types add nothing, as do records photoOfRecord refuses and
// names isSafeFileName rejects. Missing draft data or a null list adds nothing at all.
void CoreFunctionWidget::collectPhotoPaths(QStringList* type0Paths, QStringList* type1Paths) {
    if (!draftData_ || !type0Paths || !type1Paths) {
        return;
    }
    const QString folder = draftData_->makePhotosPath();
    auto take = [&](const google::protobuf::Any& entry) {
        std::string name;
        int type = -1;
        if (!photoOfRecord(entry, &name, &type)) {
            return;
        }
        // A record names its picture; only a bare file name becomes a path
        // inside the photos folder.
        const QString fileName = QString::fromStdString(name);
        if (!validators::isSafeFileName(fileName)) {
            return;
        }
        const QString path = folder + QDir::separator() + fileName;
        if (type == 0) {
            type0Paths->append(path);
        } else if (type == 1) {
            type1Paths->append(path);
        }
    };
    // The working draw data is scanned before the saved one; a name found in both is appended
    // twice, since duplicates are kept.
    for (const DrawData* data : {draftData_->workDrawData(), draftData_->savedDrawData()}) {
        if (!data)
            continue;
        for (const auto& entry : data->allactions()) {
            take(entry);
        }
    }
    if (actionManager_) {
        // The local member's undo fragments come last; a fragment with no action is skipped.
        if (MemberHistory* local = actionManager_->findUserRecord(localMemberKey_)) {
            for (ActionFragment* entry : local->undo) {
                if (entry->action())
                    take(*entry->action());
            }
        }
    }
}
