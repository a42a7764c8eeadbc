#pragma once

#include <QMutex>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class BrushData;
class DrawData;
class ExportDraftInfo;
namespace google {
namespace protobuf {
class Any;
}
}  // namespace google

// Keeps the saves of one draft apart: the autosave worker and a full save on
// the GUI thread share "tmp_info", "info" and "helper", so each save holds
// the mutex while it writes. `epoch` counts the full saves that were
// written: an autosave made before the newest of them is older than what
// that full save holds, and is dropped instead of written over it.
struct DraftSaveGate {
    QMutex mutex;
    std::atomic<quint64> epoch{0};
};

// Copies of one record pair, taken on the GUI thread (DraftData::
// makeSnapshot), with everything needed to write them: the destination
// folder, the information record as of this snapshot, and the draft's save
// gate. Writing needs nothing else of the draft, so the autosave worker never
// reaches into the canvas or the DraftData. An autosave's history records are
// not copied but shared with the history entries (`records`), which never
// change a filed record in place, in runs of up to kRecordRun records that
// the next snapshot takes over whole while their records stay the same: the
// hand-over costs a pointer comparison per record, and the worker puts the
// records into the list it writes.
// A run of consecutive history records shared by the autosave snapshots.
using SharedRecordRun = std::vector<std::shared_ptr<const google::protobuf::Any>>;

struct AutoSaveSnapshot {
    static constexpr int kRecordRun = 256;

    AutoSaveSnapshot();
    ~AutoSaveSnapshot();
    AutoSaveSnapshot(const AutoSaveSnapshot&) = delete;
    AutoSaveSnapshot& operator=(const AutoSaveSnapshot&) = delete;

    // true: the working pair, written to the "_as" files; false: the saved
    // pair of a full save, written to "paint.dat" and "brush.dat".
    bool isAutoSave = true;
    std::unique_ptr<DrawData> drawData;
    // Written after drawData's own history records, as part of that list.
    std::vector<std::shared_ptr<const SharedRecordRun>> records;
    std::unique_ptr<BrushData> brushData;
    std::unique_ptr<ExportDraftInfo> info;
    QString dataPath;
    std::shared_ptr<DraftSaveGate> gate;
    quint64 epoch = 0;

    // A full save: how many leading working actions and which working pen
    // ids were folded into the saved pair. They leave the working pair only
    // once the snapshot has been written.
    int foldedWorkActions = 0;
    std::vector<std::string> foldedPenIds;
};

// Failure codes of writing a snapshot: the step that failed. 0 is success.
namespace snapshot_code {
constexpr int kOk = 0;
constexpr int kHelperBegin = 1;
constexpr int kPaintTmp = 2;  // kPaintTmpAs = 3
constexpr int kBrushTmp = 4;  // kBrushTmpAs = 5
constexpr int kTmpInfo = 6;
constexpr int kHelperValid = 7;
constexpr int kRenamePaint = 8;  // 10 for the "_as" file
constexpr int kRenameBrush = 9;  // 11 for the "_as" file
constexpr int kRenameInfo = 12;
constexpr int kHelperEnd = 14;
// A full save of the canvas writes more than the records (FullDraftSave):
constexpr int kLayerFile = 15;  // a layer-data file could not be written or put in place
constexpr int kPackage = 16;    // the ".zov" document could not be written
}  // namespace snapshot_code

// Writes the snapshot into its data folder: "helper" false, the record and
// info files under their temporary names, "helper" true, the renames over
// the real files (never deleting them first), "helper" false. Holds the
// snapshot's gate throughout. Returns 0 or the code of the step that failed;
// every file is left as it was at that step. An autosave made before the
// last written full save is dropped: 0, nothing written. Any thread.
int writeDraftSnapshot(const AutoSaveSnapshot& snapshot);

// The two halves of writeDraftSnapshot, for a save that writes more files
// between them (FullDraftSave). The caller holds the snapshot's gate.
// First: "helper" false and the record and info files under their temporary
// names; 0 or the code of the step that failed (1 to 6).
int writeSnapshotTemporaries(const AutoSaveSnapshot& snapshot);
// Then: "helper" true, the renames, `afterRenames` (may be empty; it answers
// 0 or a failure code and ends the save with it), a flush of the folder and
// "helper" false; 0 or the code of the step that failed (7 to 14, or what
// `afterRenames` answered). A full save counts in the gate's epoch once its
// renames are done.
int commitSnapshotTemporaries(const AutoSaveSnapshot& snapshot,
                              const std::function<int()>& afterRenames);

// Renames `from` over `to` in one step (the old `to` stays until then).
bool renameOver(const QString& from, const QString& to);

// Test seam: the next writes fail at the given step as if the disk had
// refused it (0 turns it off). Steps 15 and 16 are FullDraftSave's.
void setSnapshotFaultStepForTest(int step);
// Whether the seam is set to fail `step`.
bool snapshotFaultAt(int step);
