#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <atomic>
#include <memory>

#include "engine/render/int_rect.h"

namespace google {
namespace protobuf {
class Any;
}
}  // namespace google

// One history entry: the record of one operation (a layer-action message, or a
// PaintMsg wrapping one), the canvas area its pixel files cover, and the names
// of those files in the history cache. The entry never deletes files itself.
//
// A filed record is never changed in place, only replaced (setAction): the
// autosave snapshots share the records with the entries instead of copying
// them, and a snapshot that holds a replaced or freed record keeps it whole
// until written.
class ActionFragment {
public:
    // Takes ownership of `action` (may be null).
    ActionFragment(const IntRect& rect, qint32 number, google::protobuf::Any* action);
    ActionFragment(qint32 number, google::protobuf::Any* action);
    ~ActionFragment();
    ActionFragment(const ActionFragment&) = delete;
    ActionFragment& operator=(const ActionFragment&) = delete;

    google::protobuf::Any* action() const { return action_.get(); }
    // The record, shared: it stays alive while the holder keeps it.
    std::shared_ptr<const google::protobuf::Any> sharedAction() const { return action_; }
    // Replaces the record; the entry lets go of the previous one.
    void setAction(google::protobuf::Any* action);
    // Gives the record up to the caller (null afterwards): a copy of it, as a
    // snapshot may still share the entry's.
    google::protobuf::Any* takeAction();

    const IntRect& rect() const { return rect_; }
    qint32 number() const { return number_; }

    // The whole-entry before-state ("<n>.dat") and after-state ("<n>_0.dat")
    // file names.
    QString dataFileName() const;
    QString oldDataFileName() const;

    // A new UUID (without braces) on first call, the same one afterwards: names
    // a placed or transformed picture in the draft's photos folder.
    QString photoId();
    // The photo id when one was made, else empty; never makes one.
    const QString& existingPhotoId() const { return photoId_; }

    // Per-layer files: "<n>-<i>.dat" before, "<n>-<i>_0.dat" after.
    int dataFileCount() const { return dataFileNames_.size(); }
    int oldDataFileCount() const { return oldDataFileNames_.size(); }
    void setDataFileCount(int count);
    void setOldDataFileCount(int count);
    const QStringList& dataFileNames() const { return dataFileNames_; }
    const QStringList& oldDataFileNames() const { return oldDataFileNames_; }
    const QList<IntRect>& dataRects() const { return dataRects_; }
    const QList<IntRect>& oldDataRects() const { return oldDataRects_; }
    void addDataRect(const IntRect& r) { dataRects_.append(r); }
    void addOldDataRect(const IntRect& r) { oldDataRects_.append(r); }
    void clearOldDataRects() { oldDataRects_.clear(); }

    // Set by the canvas when it releases this entry's files to trim the cache;
    // an undo list ending in such an entry cannot be undone.
    std::atomic<bool> cannotUndo{false};
    // 0 for an ordinary entry; 1 (undo) or 2 (redo) for a marker entry.
    qint32 undoRedoMarker = 0;
    // Room transfer number; 0 when the entry is not sent.
    qint32 transferNumber = 0;
    // Bytes of this entry's files written by the history writer. The writer
    // task holds the counter, not the entry, so the entry may be destroyed
    // while a write for it is still queued.
    qint64 cachedBytes() const { return cachedBytes_->load(std::memory_order_acquire); }
    const std::shared_ptr<std::atomic<qint64>>& cachedBytesCounter() const { return cachedBytes_; }

private:
    std::shared_ptr<google::protobuf::Any> action_;
    IntRect rect_;
    qint32 number_ = 0;
    QString photoId_;
    QStringList dataFileNames_;
    QStringList oldDataFileNames_;
    QList<IntRect> dataRects_;
    QList<IntRect> oldDataRects_;
    std::shared_ptr<std::atomic<qint64>> cachedBytes_ = std::make_shared<std::atomic<qint64>>(0);
};
