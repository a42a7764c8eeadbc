#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "engine/history/frame_records.h"
#include "engine/render/dpoint.h"
#include "engine/render/int_rect.h"

class ActionFragment;
class AddFrameAction;
class ClipMaskAction_ClipMaskLayerInfo;
class DeformationParams;
class DraftData;
class Layer;
struct MemberHistory;
namespace google {
namespace protobuf {
class Any;
class Message;
}  // namespace protobuf
}  // namespace google

using ClipMaskInfoList = QList<ClipMaskAction_ClipMaskLayerInfo>;

// The undo and redo history of one canvas. Entries are filed per painter
// (member key) in a MemberHistory, numbered from 1 in creation order (the
// number names the entry's data files), and moved between the undo and redo
// lists. Strokes drawn while a selection is active go to three selection
// lists of their own. Entries that can never be reached again lose their data
// files (see paint_cache_manager.h).
//
// Writers (record*, add*) build an operation's record, pack it, make the
// entry and file it; they return the entry, which the manager owns. Writers
// that read a layer are called after the change, with the previous state as
// an argument.
//
// GUI thread, except the pending-write count, which the history writer
// decrements.
class ActionManager {
public:
    // `localMemberKey`: the key of the canvas's own painter; in a team room
    // only its entries are numbered for sending.
    ActionManager(bool teamRoom, int localMemberKey);
    ~ActionManager();
    ActionManager(const ActionManager&) = delete;
    ActionManager& operator=(const ActionManager&) = delete;

    bool isTeamRoom() const { return teamRoom_; }
    int localMemberKey() const { return localMemberKey_; }
    void setLocalMemberKey(int key) { localMemberKey_ = key; }
    // The folder of this history's data files (its canvas's own); the shared
    // history folder until one is given.
    QString cacheFolder() const;
    void setCacheFolder(const QString& folder) { cacheFolder_ = folder; }
    // The last number given (0 before the first entry).
    int counter() const { return counter_; }
    int nextNumber() { return ++counter_; }
    const IntRect& currentRect() const { return currentRect_; }
    void setCurrentRect(const IntRect& rect) { currentRect_ = rect; }

    // History data writes and clean-up tasks queued and not yet done.
    int pendingWrites() const { return pendingWrites_->load(std::memory_order_acquire); }
    const std::shared_ptr<std::atomic<int>>& pendingWritesCounter() const { return pendingWrites_; }

    // ---- Members ----
    // The member's history, created empty when missing.
    MemberHistory* userRecord(int key);
    // Null when the member has none.
    MemberHistory* findUserRecord(int key) const;
    const QMap<int, MemberHistory*>& members() const { return members_; }

    // Files `entry` (ownership taken) for the member: undoable entries drop
    // the member's redo list (their files and photos are deleted), others
    // are kept as fixed unless they are undo/redo markers. A member without a
    // history gets a new one. Numbered local entries in a team room get the
    // next transfer number of the draft.
    void recordItem(int key, DraftData* draft, ActionFragment* entry, bool undoable, bool numberIt);

    // ---- Selection lists ----
    const QList<ActionFragment*>& selectionPending() const { return selectionPending_; }
    const QList<ActionFragment*>& selectionUndo() const { return selectionUndo_; }
    const QList<ActionFragment*>& selectionRedo() const { return selectionRedo_; }
    void pushLocal(DraftData* draft, ActionFragment* entry, bool undoable);
    bool canUndo() const;
    bool canRedo() const;
    ActionFragment* takeUndo();
    ActionFragment* takeRedo();
    // The actions of selectionPending and selectionUndo merged by entry
    // number (pending first on equal numbers), moved out of their entries.
    void takeActionsInOrder(QList<google::protobuf::Any*>* out);
    void clearStacks();
    void clearLocal(const QString& cacheFolder, const QString& photosFolder);

    // ---- Member undo and redo ----
    bool canUndoUser(int key) const;
    bool canRedoUser(int key) const;
    ActionFragment* takeUndoUser(int key);
    ActionFragment* takeRedoUser(int key);

    // ---- Clearing ----
    // Deletes the data files (and photos) of every member's redo entries and
    // of the undo entries (photos only with `photosOfUndo`), destroys all
    // entries, then clearLocal.
    void clearAll(const QString& cacheFolder, const QString& photosFolder, bool photosOfUndo);
    // Drops every entry without touching files; returns the pending-write
    // count and starts counting again from 0 (writes queued before are no
    // longer counted).
    int resetUserStacks();

    // ---- Writers (history_writers.cpp, frame_writers.cpp) ----
    ActionFragment* addItem(int key, DraftData* draft, google::protobuf::Any* action,
                            const IntRect* rect, bool numberIt, bool copy);
    ActionFragment* addPaintAction(int key, int userId, int frameId, DraftData* draft,
                                   const google::protobuf::Message& message, const IntRect* rect,
                                   bool numberIt);
    ActionFragment* addLocalAction(DraftData* draft, const google::protobuf::Message& message,
                                   const IntRect& rect);
    // The marker an undo (or redo) step files after it applied an entry:
    // a RedoUndoMsg in a PaintMsg, in the member's all list only.
    ActionFragment* recordUndoRedoMarker(int key, int userId, int frameId, DraftData* draft,
                                         bool undo, bool numberIt);

    ActionFragment* recordAddLayer(DraftData* draft, const Layer& layer,
                                   const std::string& srcLayerId, int key, int userId, int frameId,
                                   bool numberIt);
    ActionFragment* recordCopyLayer(int key, int userId, int frameId, DraftData* draft,
                                    const Layer& copy, const std::string& srcLayerId,
                                    const ClipMaskInfoList& clipMasks, int ver, bool numberIt);
    ActionFragment* recordDeleteLayer(int key, int userId, int frameId, DraftData* draft,
                                      const Layer& layer, const std::string& srcLayerId,
                                      const ClipMaskInfoList& clipMasks, const IntRect& rect,
                                      bool numberIt);
    ActionFragment* recordReorderLayer(int key, int userId, int frameId, DraftData* draft,
                                       int srcIndex, int dstIndex,
                                       const ClipMaskInfoList& clipMasks, bool numberIt);
    ActionFragment* recordClearLayer(int key, int userId, int frameId, DraftData* draft,
                                     const Layer& layer, const IntRect& rect, bool numberIt);
    // `params` ownership taken (may be null).
    ActionFragment* recordDeformation(int key, int userId, int frameId, DraftData* draft,
                                      const Layer& layer, int type,
                                      const std::vector<DPoint>& points, DeformationParams* params,
                                      bool newLayer, const QString& newLayerId, int version,
                                      const IntRect& rect, bool numberIt);
    ActionFragment* recordLayerOpacity(int key, int userId, int frameId, DraftData* draft,
                                       const Layer& layer, float previousOpacity, bool numberIt);
    ActionFragment* recordLayerBlendMode(int key, int userId, int frameId, DraftData* draft,
                                         const Layer& layer, int previousMode, bool numberIt);
    ActionFragment* recordHideShow(int key, int userId, int frameId, DraftData* draft,
                                   const Layer& layer, bool numberIt);
    ActionFragment* recordLockLayerAlpha(int key, int userId, int frameId, DraftData* draft,
                                         const Layer& layer, bool isLock, bool numberIt);
    ActionFragment* recordFlip(int key, int userId, int frameId, DraftData* draft,
                               const std::string& layerId, int type, bool numberIt);
    ActionFragment* recordMergeLayerDown(int key, int userId, int frameId, DraftData* draft,
                                         const Layer& upper, const Layer& lower, int version,
                                         bool numberIt);
    ActionFragment* recordClipMask(int key, int userId, int frameId, DraftData* draft,
                                   const ClipMaskInfoList& clipMasks, bool numberIt);
    ActionFragment* recordBgColor(int key, int userId, int frameId, DraftData* draft, int oldColor,
                                  int newColor, bool numberIt);
    ActionFragment* recordBgVisible(int key, int userId, int frameId, DraftData* draft,
                                    bool isVisible, bool numberIt);
    ActionFragment* recordSelectionDeformation(int key, int userId, int frameId, DraftData* draft,
                                               bool copy, const Layer& layer, int type,
                                               const std::vector<DPoint>& points,
                                               DeformationParams* params, bool newLayer,
                                               const QString& newLayerId, int version,
                                               const IntRect& rect, bool numberIt);
    ActionFragment* recordPaintPot(int key, int userId, int frameId, DraftData* draft,
                                   const Layer& layer, const IntRect& rect, float x, float y,
                                   int minX, int minY, int maxX, int maxY, int newColor,
                                   bool sampleForAll, int ver, bool numberIt);
    ActionFragment* recordCanvasSize(DraftData* draft, int oldWidth, int oldHeight, int newWidth,
                                     int newHeight, int srcStartX, int srcStartY, int imgWidth,
                                     int imgHeight, int dstStartX, int dstStartY, int oldRateType,
                                     int newRateType, bool image, bool numberIt);
    // `params` ownership taken (may be null).
    ActionFragment* recordFilter(int key, int userId, int frameId, DraftData* draft,
                                 const Layer& layer, int filterType, google::protobuf::Any* params,
                                 bool numberIt);
    ActionFragment* recordLayerName(int key, int userId, int frameId, DraftData* draft,
                                    const std::string& layerId, const std::string& name);

    // Animation-frame records: packed directly, never numbered for the room.
    ActionFragment* recordAddFrame(int key, DraftData* draft, int frameId, int srcFrameId,
                                   bool bgVisible);
    ActionFragment* recordDeleteFrame(int key, DraftData* draft, const VisLayerMap& visLayers,
                                      int frameId, int srcFrameId, bool bgVisible);
    ActionFragment* recordDeleteFrames(int key, DraftData* draft, int selFrameId,
                                       const QList<TakenFrameRecord>& frames);
    ActionFragment* recordReorderFrame(int key, DraftData* draft, int srcIndex, int dstIndex);
    ActionFragment* recordLayerVisibleInAllFrames(int key, DraftData* draft,
                                                  const std::string& layerId,
                                                  const QList<int>& frameIds, bool visible);
    // `frames` ownership taken.
    ActionFragment* recordLayerToFrame(int key, DraftData* draft,
                                       const QList<AddFrameAction*>& frames, int srcFrameId);
    ActionFragment* recordCopyFrames(int key, DraftData* draft, const QList<int>& frameIds,
                                     int srcFrameId, bool bgVisible);

private:
    // Steps 2 to 5 shared by the writers: number, make the entry, file it.
    ActionFragment* file(int key, DraftData* draft, google::protobuf::Any* action,
                         const IntRect& rect, bool undoable, bool numberIt);
    // Deletes the data files of `entries` (and their photos with `photos`).
    // While writes are queued the file removal is queued behind them, so a
    // pending write cannot bring a file back after its entry was dropped.
    void dropItemsData(DraftData* draft, const QList<ActionFragment*>& entries, bool photos);

    bool teamRoom_;
    QString cacheFolder_;
    int localMemberKey_;
    QMap<int, MemberHistory*> members_;
    QList<ActionFragment*> selectionPending_;
    QList<ActionFragment*> selectionUndo_;
    QList<ActionFragment*> selectionRedo_;
    int counter_ = 0;
    IntRect currentRect_;
    std::shared_ptr<std::atomic<int>> pendingWrites_ = std::make_shared<std::atomic<int>>(0);
};

// For each entry in order: with `photos`, deletes the file named by its photo
// id in `photosFolder` (when it has one); then deletes its data files in
// `cacheFolder`.
void removeItemsData(const QString& cacheFolder, const QString& photosFolder,
                     const QList<ActionFragment*>& entries, bool photos);
