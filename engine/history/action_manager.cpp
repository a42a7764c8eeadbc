/*
 * Keeps a canvas's history lists and the disk files behind them. Entries are filed per member key
 * in MemberHistory objects created on first use, or in the three selection lists. Undo and redo
 * move an entry from the tail of one list to the other and hand it to the caller to apply. A new
 * undoable entry discards the redo list's data files and photos, and that removal is queued behind
 * the writer while writes are pending. Local entries in a team room also take a transfer number
 * from the draft's work data.
 */
#include "engine/history/action_manager.h"

#include <google/protobuf/any.pb.h>

#include <QDir>
#include <QFile>
#include <functional>

#include "engine/history/action_fragment.h"
#include "engine/history/draft_data.h"
#include "engine/history/member_history.h"
#include "engine/history/paint_cache_manager.h"
#include "engine/history/paint_data_helper.h"
#include "engine/protobuf/DrawModel.pb.h"

namespace {

// Skips the call when there is no folder or no id; existingPhotoId is used so that no id is
// created just to be deleted.
void removePhoto(const QString& photosFolder, const ActionFragment& entry) {
    const QString& id = entry.existingPhotoId();
    if (photosFolder.isEmpty() || id.isEmpty()) {
        return;
    }
    const QString path = QDir(photosFolder).filePath(id);
    if (QFile::exists(path)) {
        QFile::remove(path);
    }
}

QString photosFolderOf(DraftData* draft) {
    return draft ? draft->makePhotosPath() : QString();
}

}  // namespace

// Deletes synchronously on the calling thread and ignores queued writes; dropItemsData is the path
// that defers behind the writer.
void removeItemsData(const QString& cacheFolder, const QString& photosFolder,
                     const QList<ActionFragment*>& entries, bool photos) {
    for (ActionFragment* entry : entries) {
        if (photos) {
            removePhoto(photosFolder, *entry);
        }
        removeItemDataFiles(cacheFolder, *entry);
    }
}

ActionManager::ActionManager(bool teamRoom, int localMemberKey)
    : teamRoom_(teamRoom), localMemberKey_(localMemberKey) {}

ActionManager::~ActionManager() {
    // The member histories are deleted first, then clearStacks deletes the selection entries
    // themselves.
    qDeleteAll(members_);
    members_.clear();
    clearStacks();
}

// The map owns the created history until the destructor deletes it, so the result is never null.
MemberHistory* ActionManager::userRecord(int key) {
    auto it = members_.find(key);
    if (it == members_.end()) {
        it = members_.insert(key, new MemberHistory);
    }
    return it.value();
}

QString ActionManager::cacheFolder() const {
    // An empty folder means none was set, so the shared historyCacheDir() is used.
    return cacheFolder_.isEmpty() ? historyCacheDir() : cacheFolder_;
}

MemberHistory* ActionManager::findUserRecord(int key) const {
    return members_.value(key, nullptr);
}

void ActionManager::dropItemsData(DraftData* draft, const QList<ActionFragment*>& entries,
                                  bool photos) {
    if (entries.isEmpty()) {
        return;
    }
    // A null draft yields an empty folder, and removePhoto then does nothing.
    const QString photosFolder = photos ? photosFolderOf(draft) : QString();
    // With nothing queued, no write can recreate a file, so the files are deleted right away.
    if (pendingWrites() == 0) {
        removeItemsData(cacheFolder(), photosFolder, entries, photos);
        return;
    }
    // A write for one of these entries may still be queued: remove the files
    // on the writer, after it. The task carries names only.
    QStringList paths;
    for (ActionFragment* entry : entries) {
        if (photos) {
            // Photos are still deleted at once; only the cache files wait for the writer.
            removePhoto(photosFolder, *entry);
        }
        paths += itemDataFilePaths(cacheFolder(), *entry);
    }
    PaintDataHelper::instance()->executeRunnable(this, new std::function<void()>([paths] {
                                                     for (const QString& path : paths) {
                                                         removeCacheFile(path);
                                                     }
                                                 }));
}

void ActionManager::recordItem(int key, DraftData* draft, ActionFragment* entry, bool undoable,
                               bool numberIt) {
    if (!entry) {
        return;
    }
    // The record the replay took from its live queue is applied now: it
    // leaves the queue before an autosave can copy it a second time.
    if (draft) {
        draft->dropTakenLiveQueueHead();
    }
    // A member seen for the first time gets its history here, so the entry
    // always has an owner.
    MemberHistory* member = userRecord(key);
    if (undoable) {
        // A new undoable step makes the member's redo entries unreachable, so their files and
        // photos go; the list is emptied, but the entry objects are not deleted here.
        dropItemsData(draft, member->redo, true);
        member->redo.clear();
        member->undo.append(entry);
    } else if (entry->undoRedoMarker == 0) {
        member->fixed.append(entry);
    }
    member->all.append(entry);
    // Only the local member's entries in a team room, with a draft holding work data, are
    // numbered; the rest keep transferNumber 0.
    if (numberIt && key == localMemberKey_ && teamRoom_ && draft && draft->workDrawData()) {
        DrawData* work = draft->workDrawData();
        // The draft's counter is bumped and read back, so a stored 4 becomes 5 and the entry
        // carries 5.
        work->set_transfermarknumber(work->transfermarknumber() + 1);
        entry->transferNumber = work->transfermarknumber();
        member->transfer.append(entry);
    }
}

void ActionManager::pushLocal(DraftData* draft, ActionFragment* entry, bool undoable) {
    if (!entry) {
        return;
    }
    // Non-undoable selection strokes go to the pending list and leave the redo list untouched.
    if (!undoable) {
        selectionPending_.append(entry);
        return;
    }
    dropItemsData(draft, selectionRedo_, true);
    // Unlike recordItem, the discarded redo entries are deleted here as well as their files.
    qDeleteAll(selectionRedo_);
    selectionRedo_.clear();
    selectionUndo_.append(entry);
}

bool ActionManager::canUndo() const {
    // If the last undo entry lost its files to cache trimming, undo is blocked even when earlier
    // entries still have theirs.
    return !selectionUndo_.isEmpty() &&
           !selectionUndo_.last()->cannotUndo.load(std::memory_order_acquire);
}

bool ActionManager::canRedo() const {
    return !selectionRedo_.isEmpty();
}

ActionFragment* ActionManager::takeUndo() {
    if (selectionUndo_.isEmpty()) {
        return nullptr;
    }
    ActionFragment* entry = selectionUndo_.takeLast();
    // The manager keeps ownership: the entry moves to the redo list and is returned for the caller
    // to apply, and takeRedo does the reverse.
    selectionRedo_.append(entry);
    return entry;
}

ActionFragment* ActionManager::takeRedo() {
    if (selectionRedo_.isEmpty()) {
        return nullptr;
    }
    ActionFragment* entry = selectionRedo_.takeLast();
    selectionUndo_.append(entry);
    return entry;
}

void ActionManager::takeActionsInOrder(QList<google::protobuf::Any*>* out) {
    int u = 0;
    int p = 0;
    // An entry whose action was already taken yields null and is skipped; the entries stay in
    // their lists.
    const auto take = [out](ActionFragment* entry) {
        if (google::protobuf::Any* action = entry->takeAction()) {
            out->append(action);
        }
    };
    while (u < selectionUndo_.size() && p < selectionPending_.size()) {
        // This merges the two lists by number, with ties going to pending: pending 2,5 and undo
        // 3,5 yield 2, 3, pending 5, then undo 5. The redo list is never included.
        if (selectionPending_[p]->number() <= selectionUndo_[u]->number()) {
            take(selectionPending_[p++]);
        } else {
            take(selectionUndo_[u++]);
        }
    }
    while (u < selectionUndo_.size()) {
        take(selectionUndo_[u++]);
    }
    while (p < selectionPending_.size()) {
        take(selectionPending_[p++]);
    }
}

void ActionManager::clearStacks() {
    qDeleteAll(selectionPending_);
    qDeleteAll(selectionUndo_);
    qDeleteAll(selectionRedo_);
    selectionPending_.clear();
    selectionUndo_.clear();
    selectionRedo_.clear();
}

void ActionManager::clearLocal(const QString& cacheFolder, const QString& photosFolder) {
    // Redo entries lose their photos too, while undo entries keep theirs and lose only their cache
    // files; the removal is immediate, not queued.
    removeItemsData(cacheFolder, photosFolder, selectionRedo_, true);
    removeItemsData(cacheFolder, photosFolder, selectionUndo_, false);
    clearStacks();
}

bool ActionManager::canUndoUser(int key) const {
    const MemberHistory* member = findUserRecord(key);
    return member && !member->undo.isEmpty() &&
           !member->undo.last()->cannotUndo.load(std::memory_order_acquire);
}

bool ActionManager::canRedoUser(int key) const {
    const MemberHistory* member = findUserRecord(key);
    return member && !member->redo.isEmpty();
}

ActionFragment* ActionManager::takeUndoUser(int key) {
    // A missing member yields null, the same as an empty list.
    MemberHistory* member = findUserRecord(key);
    if (!member || member->undo.isEmpty()) {
        return nullptr;
    }
    ActionFragment* entry = member->undo.takeLast();
    member->redo.append(entry);
    return entry;
}

ActionFragment* ActionManager::takeRedoUser(int key) {
    MemberHistory* member = findUserRecord(key);
    if (!member || member->redo.isEmpty()) {
        return nullptr;
    }
    ActionFragment* entry = member->redo.takeLast();
    member->undo.append(entry);
    return entry;
}

void ActionManager::clearAll(const QString& cacheFolder, const QString& photosFolder,
                             bool photosOfUndo) {
    for (MemberHistory* member : qAsConst(members_)) {
        removeItemsData(cacheFolder, photosFolder, member->redo, true);
        removeItemsData(cacheFolder, photosFolder, member->undo, photosOfUndo);
        member->clear();
    }
    clearLocal(cacheFolder, photosFolder);
}

int ActionManager::resetUserStacks() {
    for (MemberHistory* member : qAsConst(members_)) {
        // Only the in-memory lists are emptied; no cache file or photo is removed.
        member->clear();
    }
    clearStacks();
    // Tasks still queued count down the counter they were given; the manager
    // starts a new one at 0, so their ends can never drive it below 0.
    const int pending = pendingWrites_->load(std::memory_order_acquire);
    pendingWrites_ = std::make_shared<std::atomic<int>>(0);
    return pending;
}
