#pragma once

#include <QList>
#include <QStringList>
#include <QtGlobal>

class ActionFragment;
class ActionManager;
class DrawData;

// Decisions of the canvas's history, autosave, replay and publish code that
// need no OpenGL: table-tested on their own.
namespace historyrules {

// Undo-plus-redo entries one member keeps (5 in a team room), and the bytes
// the whole history cache may hold before the oldest entries lose theirs.
int entryLimit(bool teamRoom);
constexpr qint64 kMaxCacheBytes = 5368709120LL;

// The draft replay's scale: 1.0 when the largest side the draft ever had fits
// the texture limit, else (limit - 10) / side, leaving 10 pixels to spare.
float replayScale(int maxTextureSize, int maxCanvasSize);

// The crop of a publish picture of w x h: pictures more than twice as tall
// as wide (or wide as tall) are cut to a ratio of 2 from the top-left corner.
struct PublishCrop {
    int cutX = 0;
    int cutY = 0;
    int cutWidth = 0;
    int cutHeight = 0;
    bool filled = false;  // whether the crop values go into the request
};
PublishCrop publishCrop(int width, int height);

// The device text of a publish request: "PC <w>x<h>".
QString deviceText(int canvasWidth, int canvasHeight);

// What trimming a member's history left to do off the GUI thread.
struct TrimResult {
    bool trimmed = false;
    // Data files of the entries that became permanent or lost their undo.
    QStringList filesToRemove;
    int madePermanent = 0;
    int flaggedCannotUndo = 0;
};

// Trims member `key`'s history when the cache holds more than kMaxCacheBytes
// (`cacheBytes`) or the member's undo and redo lists together hold more than
// entryLimit entries. The oldest undo entries over the limit become permanent
// history: their actions (after the member's earlier non-undoable ones) are
// appended to `work`'s allActions and the entries leave the history. Over the
// byte limit, the local member's oldest undo entries are flagged cannot-undo
// until their bytes cover the excess. Entries removed from the history are
// destroyed here; their data file paths (in `cacheFolder`) are returned for
// the history writer to delete.
TrimResult trimHistory(ActionManager& history, int key, DrawData* work, qint64 cacheBytes,
                       bool teamRoom, const QString& cacheFolder);

}  // namespace historyrules
