/*
 * Writes one draft snapshot into its data folder in numbered steps, each of which returns its own
 * code when it fails, and lets tests force any step to fail. writeDraftSnapshot checks the
 * snapshot, takes its gate and drops a stale autosave, then runs writeSnapshotTemporaries and
 * commitSnapshotTemporaries in that order. A larger save can call the two halves itself, holding
 * the gate, and put its own writes between them. The "helper" record brackets the commit: it is
 * false while temporaries are written, true while the renames run, and false again once they are
 * done. One process-wide atomic holds the fault step that every step consults.
 */
#include "engine/history/auto_save_snapshot.h"

#include <fcntl.h>
#include <unistd.h>

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <google/protobuf/any.pb.h>

#include "engine/history/draft_data.h"
#include "engine/history/draft_help_info.h"
#include "engine/history/full_draft_save.h"
#include "engine/protobuf/BrushModel.pb.h"
#include "engine/protobuf/DrawModel.pb.h"
#include "engine/protobuf/ExportDraftInfoModel.pb.h"
#include "foundation/file_utils.h"

namespace {

// The step the test seam fails. Real steps start at 1, so 0 matches none of them.
std::atomic<int> faultStep{0};

bool failsAt(int step) {
    return faultStep.load() == step;
}

}  // namespace

AutoSaveSnapshot::AutoSaveSnapshot() = default;
AutoSaveSnapshot::~AutoSaveSnapshot() = default;

void setSnapshotFaultStepForTest(int step) {
    faultStep.store(step);
}

// POSIX rename replaces an existing `to` in a single step, so a reader finds either the old file
// or the new one. The error text goes to the debug log, and the caller turns false into its own
// step code.
bool renameOver(const QString& from, const QString& to) {
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0) {
        qDebug() << "rename failed:" << from << "->" << to << std::strerror(errno);
        return false;
    }
    return true;
}

bool snapshotFaultAt(int step) {
    return failsAt(step);
}

int writeDraftSnapshot(const AutoSaveSnapshot& s) {
    // A missing record or gate fails as step 1 before any file is touched. The gate is checked
    // only here, because callers of the two halves hold it themselves.
    if (!s.drawData || !s.brushData || !s.info || !s.gate)
        return snapshot_code::kHelperBegin;
    // The lock is held until return, so an autosave on the worker and a full save on the GUI
    // thread never write the shared "helper", "tmp_info" and "info" at the same time.
    QMutexLocker lock(&s.gate->mutex);
    // Example: an autosave taken at epoch 3 finds the gate at 4, because a full save was written
    // since. It returns 0 with nothing written, so the older state never lands over the newer one.
    if (s.isAutoSave && s.epoch != s.gate->epoch.load())
        return snapshot_code::kOk;
    // A full save of the records alone stages no files: none left behind by
    // an abandoned canvas save may be taken for its own after a crash.
    if (!s.isAutoSave)
        removePathUnder(s.dataPath, FullDraftSave::stagingPath(s.dataPath));
    // Commit runs only after every temporary file is complete. The empty function means no extra
    // step runs between the renames and the flush.
    const int code = writeSnapshotTemporaries(s);
    if (code != snapshot_code::kOk)
        return code;
    return commitSnapshotTemporaries(s, std::function<int()>());
}

int writeSnapshotTemporaries(const AutoSaveSnapshot& s) {
    namespace code = snapshot_code;
    if (!s.drawData || !s.brushData || !s.info)
        return code::kHelperBegin;
    const bool as = s.isAutoSave;
    const QString dir = s.dataPath;
    const QString helper = DraftData::dataFile(dir, "helper");
    const QString paintTmp = DraftData::dataFile(dir, as ? "paintTmp_as.dat" : "paintTmp.dat");
    const QString brushTmp = DraftData::dataFile(dir, as ? "brushTmp_as.dat" : "brushTmp.dat");
    const QString tmpInfo = DraftData::dataFile(dir, "tmp_info");

    // No folder, no save: the record writer would otherwise create it.
    if (dir.isEmpty() || !QFileInfo(dir).isDir() || failsAt(1) ||
        !writeDraftHelpInfo(helper, DraftHelpInfo(false)))
        return code::kHelperBegin;
    // The shared history records join the list here, on the worker.
    std::unique_ptr<DrawData> withRecords;
    // The snapshot's drawData is copied only when shared runs exist, and the runs are appended to
    // the copy after its own history records, so the snapshot stays unchanged. The reserve assumes
    // full runs: 3 runs reserve 768 slots even if the last run is shorter.
    if (!s.records.empty()) {
        withRecords.reset(new DrawData(*s.drawData));
        auto* list = withRecords->mutable_redoundoactions();
        list->Reserve(list->size() + int(s.records.size()) * AutoSaveSnapshot::kRecordRun);
        for (const auto& run : s.records) {
            for (const auto& record : *run)
                *list->Add() = *record;
        }
    }
    const DrawData* paint = withRecords ? withRecords.get() : s.drawData.get();
    // An autosave reports and fails at the odd steps 3 and 5, a full save at 2 and 4. Step 6, for
    // "tmp_info", is shared by both kinds.
    if (failsAt(as ? 3 : 2) || !writeMessageToFile(paintTmp, paint))
        return as ? 3 : code::kPaintTmp;
    if (failsAt(as ? 5 : 4) || !writeMessageToFile(brushTmp, s.brushData.get()))
        return as ? 5 : code::kBrushTmp;
    if (failsAt(6) || !writeMessageToFile(tmpInfo, s.info.get()))
        return code::kTmpInfo;
    return code::kOk;
}

int commitSnapshotTemporaries(const AutoSaveSnapshot& s, const std::function<int()>& afterRenames) {
    namespace code = snapshot_code;
    const bool as = s.isAutoSave;
    const QString dir = s.dataPath;
    const QString helper = DraftData::dataFile(dir, "helper");
    const QString paintTmp = DraftData::dataFile(dir, as ? "paintTmp_as.dat" : "paintTmp.dat");
    const QString brushTmp = DraftData::dataFile(dir, as ? "brushTmp_as.dat" : "brushTmp.dat");
    const QString paint = DraftData::dataFile(dir, as ? "paint_as.dat" : "paint.dat");
    const QString brush = DraftData::dataFile(dir, as ? "brush_as.dat" : "brush.dat");
    const QString tmpInfo = DraftData::dataFile(dir, "tmp_info");
    const QString info = DraftData::dataFile(dir, "info");

    // "helper" true marks the temporaries as complete, so a save cut off during the renames can be
    // finished at the next load.
    if (failsAt(7) || !writeDraftHelpInfo(helper, DraftHelpInfo(true)))
        return code::kHelperValid;
    // The renames run in the order paint, brush, info. An autosave uses codes 10 and 11 for its
    // "_as" files.
    if (failsAt(as ? 10 : 8) || !renameOver(paintTmp, paint))
        return as ? 10 : code::kRenamePaint;
    if (failsAt(as ? 11 : 9) || !renameOver(brushTmp, brush))
        return as ? 11 : code::kRenameBrush;
    if (failsAt(12) || !renameOver(tmpInfo, info))
        return code::kRenameInfo;
    // When afterRenames fails, its code ends the save before the flush and before the epoch count,
    // and "helper" is left true.
    if (afterRenames) {
        const int moved = afterRenames();
        if (moved != code::kOk)
            return moved;
    }
    // The folder is flushed so that the renames are on disk before the epoch says the full save
    // was written.
    syncFolder(dir);
    // From here the full save is on disk: older autosaves must not follow it.
    if (!as && s.gate)
        ++s.gate->epoch;
    // If this last step fails, the return is 14 even though every file is already in place.
    if (failsAt(14) || !writeDraftHelpInfo(helper, DraftHelpInfo(false)))
        return code::kHelperEnd;
    return code::kOk;
}
