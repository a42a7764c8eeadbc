#pragma once

#include <QMutexLocker>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>

class DraftData;
class LayerDataFile;
class QImage;
struct AutoSaveSnapshot;
struct LayerDataHeader;

// A full save that writes more than the records: the layer-data files of the
// changed layers, the cover and the ".zov" document. Every file is first
// written beside the draft's own: the records under their temporary names,
// the layer files and the cover in the staging folder "saveTmp" of the data
// folder. The document is packed from those, as the folder will stand after
// the save. Only then does commit() rename them into place, with "helper"
// telling the reopening of a crashed save to finish the renames
// (DraftData::finishPendingSnapshot). So the draft folder holds either the
// previous save or this one, never records of one with layers of the other,
// and a failure before commit leaves the draft, on disk and in memory, as it
// was.
//
// Calling order: begin, stageLayerFile and stageCover, writeRecords,
// writePackage (optional), commit. Holds the draft's save gate for its
// whole life, so the autosave worker waits. GUI thread.
class FullDraftSave {
public:
    explicit FullDraftSave(DraftData& draft);
    // A save that did not reach its renames removes what it staged.
    ~FullDraftSave();
    FullDraftSave(const FullDraftSave&) = delete;
    FullDraftSave& operator=(const FullDraftSave&) = delete;

    // Abandons a save left pending ("helper" false) and empties the staging
    // folder. 0, or code 1 when the data folder is missing or "helper"
    // cannot be written.
    int begin();

    // Writes the layer's new layer-data file into the staging folder:
    // `writeBlocks` gets the created file and writes its blocks (none for an
    // emptied layer), answering false when it could not. False when the id
    // is not a safe id or the file could not be written whole.
    bool stageLayerFile(const QString& layerId, const LayerDataHeader& header,
                        const std::function<bool(LayerDataFile&)>& writeBlocks);
    QStringList stagedLayerIds() const { return stagedLayers_; }
    // The cover as a PNG image; the draft keeps its old cover when this fails.
    bool stageCover(const QImage& cover);

    // The full-save snapshot's records and info under their temporary names;
    // 0 or the snapshot code (1 to 6). The snapshot must live until commit.
    int writeRecords(const AutoSaveSnapshot& snapshot);

    // Packs the document at `targetPath` from the files as they will stand
    // after commit: the new records, the staged layers and cover, and of the
    // draft's own layer and picture files those named in `layerIds` and
    // `photoNames`; indexed by the snapshot's info. The working records
    // ("_as" files) and temporaries are left out: the save folds them in.
    bool writePackage(const QString& targetPath, const QSet<QString>& layerIds,
                      const QSet<QString>& photoNames);

    // "helper" true, the records renamed over the saved ones, the staged
    // files moved into place, "helper" false; then the draft's records take
    // what was written. 0 or the code of the step that failed (7 to 15). On
    // code 14 only "helper" was left true: everything is in place and
    // committed, and reopening the draft changes nothing.
    int commit();

    // The staging folder of a data folder.
    static QString stagingPath(const QString& dataPath);
    // Moves the staged layer files and cover of a save whose renames were
    // cut off into place; nothing when there are none. False when one could
    // not be moved.
    static bool moveStagedFiles(const QString& dataPath);

private:
    void discardTemporaries();

    DraftData& draft_;
    QMutexLocker lock_;
    const AutoSaveSnapshot* snapshot_ = nullptr;
    QStringList stagedLayers_;
    bool coverStaged_ = false;
    bool renaming_ = false;  // "helper" true was written: leave the files to the reopening
    bool committed_ = false;
};
