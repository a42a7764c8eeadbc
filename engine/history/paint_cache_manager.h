#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

class ActionFragment;
class ActionManager;

// The history cache folder: raw pixel files of history entries, named by the
// entry number ("<n>.dat" before, "<n>_0.dat" after, "<n>-<i>.dat" and
// "<n>-<i>_0.dat" per layer). Each file holds the entry's area of one layer
// as the layer read returns it: RGBA, 4 bytes a pixel, rows bottom-up, no
// header. The area is not in the file; the reader takes it from the entry.
//
// The folder is paintCacheDir(): inside the user's private temporary folder
// (0700), never a shared one, since it holds the painter's pixels. Every
// canvas keeps its files in a folder of its own inside it
// (newCanvasHistoryDir): their names are numbered per canvas, so two open
// works must never read each other's files.
//
// A process-wide byte counter holds the bytes of the files written and not
// yet removed; the canvas trims history when it grows too large.

// The folder path, computed on first use (not created). Empty when the
// private temporary folder cannot be used.
QString historyCacheDir();
// historyCacheDir(), creating the folder when it does not exist.
QString ensureHistoryCacheDir();
QString historyCachePath();
// A new, empty folder inside historyCacheDir() for one canvas (created); empty
// when the private temporary folder cannot be used.
QString newCanvasHistoryDir();

// The bytes the counter holds; adding is atomic from any thread.
qint64 historyCacheBytes();
void addHistoryCacheBytes(qint64 delta);
void resetHistoryCacheBytes();

// Removes one file (nothing for an empty path or a missing file) and
// subtracts its size from the counter when the removal succeeded. Returns the
// size removed, else 0.
qint64 removeCacheFile(const QString& path);
// The paths of every data file an entry names in `folder`, in removal order:
// before-state, after-state, per-layer before-states, per-layer after-states.
QStringList itemDataFilePaths(const QString& folder, const ActionFragment& entry);
// Removes them all through removeCacheFile; the sum of the removed sizes.
qint64 removeItemDataFiles(const QString& folder, const ActionFragment& entry);

// Bytes of an area of a data file: the rectangle's area (or the whole layer
// when the rectangle is empty) times 4; 0 for a negative or too large area.
quint32 historyDataBytes(int rectWidth, int rectHeight);

// Whether the canvas must trim a member's oldest history after a write: the
// folder holds more than 5 GiB, or the member has more than 150 undo plus
// redo entries (5 in a team room).
bool historyNeedsTrim(qint64 cacheBytes, int undoRedoCount, bool teamRoom);

class PaintCacheManager {
public:
    static constexpr qint64 kMaxCacheBytes = 5368709120LL;
    static constexpr int kMaxEntries = 150;
    static constexpr int kMaxRoomEntries = 5;

    // Queues on the history writer the removal of the whole folder, after
    // which the counter is 0. Runs after every write queued before it.
    static void clearAll(ActionManager* manager);
    // Queues on the history writer the removal of one canvas's folder (its
    // bytes leave the counter), after every write queued before it.
    static void removeFolder(ActionManager* manager, const QString& folder);
};
