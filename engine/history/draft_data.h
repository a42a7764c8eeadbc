#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <deque>
#include <memory>
#include <string>
#include <vector>

class ActionFragment;
class GifAllFrameData;
class LayerStackSource;
struct AutoSaveSnapshot;
struct DraftSaveGate;

class BrushData;
class Brush;
class DrawData;
class ExportDraftInfo;
namespace google {
namespace protobuf {
class Any;
class Message;
}  // namespace protobuf
}  // namespace google

// What a room canvas takes from its room's initial data when it makes its
// draft records.
struct DraftRoom {
    int id = 0;
    int paintVersion = 0;
};

// One draft held in memory by the canvas that paints it: the information
// record, the saved pair of painting records (as of the last full save), the
// working pair (everything since), and the path of the draft's "data" folder.
//
// The saved pair is written by full saves only; the history, the replay, room
// painting and the autosave write into the working pair. The autosave worker
// never touches these records: it writes copies (see makeSnapshot).
// GUI thread only.
class DraftData {
public:
    // Version stamped into new painting and information records.
    static constexpr int kRecordVersion = 28;

    ~DraftData();
    DraftData(const DraftData&) = delete;
    DraftData& operator=(const DraftData&) = delete;

    // A new draft with five new records. `room` (may be null) names a team
    // room: the folder is then "<user id>_<room id>". Otherwise `folderName`
    // is used when not empty, else a new UUID.
    static std::unique_ptr<DraftData> create(const DraftRoom* room = nullptr,
                                             const QString& folderName = QString());

    ExportDraftInfo* info() const { return info_.get(); }
    DrawData* savedDrawData() const { return savedDrawData_.get(); }
    BrushData* savedBrushData() const { return savedBrushData_.get(); }
    DrawData* workDrawData() const { return workDrawData_.get(); }
    BrushData* workBrushData() const { return workBrushData_.get(); }
    // Take ownership; the previous record is freed. Null is ignored.
    void setWorkDrawData(DrawData* data);
    void setWorkBrushData(BrushData* data);
    void setSavedDrawData(DrawData* data);
    void setSavedBrushData(BrushData* data);

    QString dataPath() const { return dataPath_; }
    void setDataPath(const QString& path);
    QString folderName() const;

    // ---- Live queue: the working otherReplayActions ----
    // Queued records carry sequence numbers in arrival order: the head has
    // liveQueueHeadSeq(), the record after it that number + 1, and so on.
    // The head leaves the queue only through dropLiveQueueHead, which removes
    // it when its number is the one given: the history (when it files the
    // applied record) and the replay (when it fetches the next one) may both
    // ask, and the record goes once. No record is ever told apart by address.
    qint64 liveQueueHeadSeq() const { return liveQueueHeadSeq_; }
    // The replay took the head as the record it applies next (-1 when none).
    void markLiveQueueHeadTaken();
    qint64 takenLiveQueueSeq() const { return takenLiveQueueSeq_; }
    // Removes the head when its number is `seq`; true when it did.
    bool dropLiveQueueHead(qint64 seq);
    // Drops the taken head (if still queued) and forgets the mark.
    bool dropTakenLiveQueueHead();
    // Empties the queue; numbers of the removed records are never reused.
    void clearLiveQueue();

    // Paths inside the data folder. None touches the disk except where said.
    QString infoPath() const;
    QString tmpInfoPath() const;
    QString helperPath() const;
    QString paintPath() const;
    QString paintTmpPath() const;
    QString brushPath() const;
    QString brushTmpPath() const;
    QString paintAsPath() const;
    QString paintTmpAsPath() const;
    QString brushAsPath() const;
    QString brushTmpAsPath() const;
    QString photosPath() const;
    QString makePhotosPath() const;  // creates the folder when missing
    QString layersPath() const;      // creates the folder when missing
    QString texturesPath();          // creates the folder; cached
    // "cover" for writing; for reading "cover" when it exists, else the
    // "cover.jpg" of drafts from earlier versions.
    QString coverPath(bool forWrite) const;

    // Reads both record pairs from the data folder, decided by which saved
    // files exist and by info.isAutoSave. False only when a saved file is
    // missing and the last write was not an autosave: the draft is then
    // unusable and the caller reports the failure. Missing or unreadable
    // record files otherwise leave their record empty.
    bool load();
    // The last load found a record file that exists but could not be read:
    // what it holds is not in the records, so showing or saving them would
    // lose it.
    bool recordsDamaged() const { return recordsDamaged_; }

    // Copies the stored fields of another information record (the package
    // reader's) into ours; identity fields (folder, owner, times, file table)
    // stay ours.
    void copyInfoFrom(const ExportDraftInfo& other);

    void setCanvasSize(int width, int height, int coverWidth, int coverHeight, int rateType,
                       bool initial);

    // Removes the data folder and everything in it (links are not followed).
    void deleteFolder();

    // Records the brush of a pen id in the working brushes: a known pen keeps
    // its count and takes the new brush; a new pen starts at count 1.
    void addBrushInfo(const std::string& penId, const Brush& brush);

    // Strokes in the saved history; `counts` (optional) gains one per stroke
    // wrapped with a user id.
    int groupActionsByUser(QMap<int, int>* counts) const;

    // ---- Snapshots and saves (draft_snapshot.cpp) ----

    // Brings a record pair up to date from the canvas and returns deep
    // copies to write. GUI thread.
    // - autosave: the working pair, updated in place (layers, active layer,
    //   recordList as redoUndoActions, transfer queue, frame rate);
    // - full save: a copy of the saved pair with the working pair folded in
    //   (working allActions, then historyList; working brushes it lacks) and
    //   updated likewise. The draft's own records are left alone until
    //   saveSnapshot has written the snapshot.
    // `layers` may be null (no layer stacks); `frames` must be given for a
    // full save. Each snapshot carries its own copy of the info record.
    std::unique_ptr<AutoSaveSnapshot> makeSnapshot(int localKey,
                                                   const QList<ActionFragment*>* recordList,
                                                   const QList<ActionFragment*>* historyList,
                                                   const std::deque<ActionFragment*>* transferQueue,
                                                   const GifAllFrameData* frames,
                                                   const LayerStackSource* layers, bool autosave);
    // Writes the snapshot (writeDraftSnapshot) and, once a full save's files
    // are in place, commits its fold: the saved pair becomes what was
    // written and the folded actions and brushes leave the working pair.
    // 0 or the failure code. A full save is saved on the GUI thread.
    int saveSnapshot(const AutoSaveSnapshot& snapshot);
    // Writes the info record to "tmp_info" and renames it over "info".
    bool saveInfo();
    // Shared with every snapshot of this draft.
    std::shared_ptr<DraftSaveGate> saveGate() const { return gate_; }

    // A save that stopped after its temporary files were complete ("helper"
    // true) is finished: the temporary files of its kind (told by the
    // pending "tmp_info", else "info") are renamed over the real ones and
    // "helper" is set false. True when "info" was replaced. load() does this
    // first; readers of "info" call it before they read.
    static bool finishPendingSnapshot(const QString& dataPath);

    // `name` inside a data folder.
    static QString dataFile(const QString& dataPath, const char* name);

private:
    friend class FullDraftSave;  // commits a full save it wrote in steps
    DraftData();
    QString file(const char* name) const;
    void commitFullSave(const AutoSaveSnapshot& snapshot);

    std::unique_ptr<ExportDraftInfo> info_;
    std::unique_ptr<DrawData> savedDrawData_;
    std::unique_ptr<BrushData> savedBrushData_;
    std::unique_ptr<DrawData> workDrawData_;
    std::unique_ptr<BrushData> workBrushData_;
    QString texturesPath_;
    QString dataPath_;
    qint64 liveQueueHeadSeq_ = 0;
    qint64 takenLiveQueueSeq_ = -1;
    bool recordsDamaged_ = false;
    std::shared_ptr<DraftSaveGate> gate_;
    // The record runs of the last autosave snapshot, taken over by the next
    // one where its records are the same (see AutoSaveSnapshot).
    std::vector<std::shared_ptr<const std::vector<std::shared_ptr<const google::protobuf::Any>>>>
        recordRuns_;
};

// "info" inside any folder.
QString draftInfoPath(const QString& folder);

// The brush of penId's entry (an empty one is made inside the entry when it
// has none), or null when penId is not in the map.
Brush* findBrushInfo(BrushData& data, const char* penId);

// Parses the whole file into `message`. False when the file cannot be read,
// is larger than a record can be, or does not parse.
bool readMessageFile(const QString& path, google::protobuf::Message& message);

// Milliseconds since the epoch: the creation and modification times of drafts.
qint64 draftClockMs();
