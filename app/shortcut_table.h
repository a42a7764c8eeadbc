#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>

#include "app/shortcut_keys.h"

// The identifiers of the user-assignable shortcuts. Values are stored in the
// file "shortcuts" and must never change.
class ShortcutIds {
    Q_GADGET
public:
    enum ShortcutsId : int {
        FileNew = 1,
        FileOpen = 2,
        FileClose = 3,
        FileSave = 4,
        FileSaveAs = 5,
        ImageSize = 50,
        CanvasSize = 51,
        FlipCanvasHorizontal = 52,
        LayerNew = 100,
        LayerDuplicate = 101,
        LayerDelete = 102,
        LayerClear = 103,
        LayerMergeDown = 104,
        LayerFreeTransform = 105,
        FilterHueSaturation = 150,
        Redo = 200,
        Undo = 201,
        BrushPanelPage = 202,
        BrushShrink = 203,
        BrushGrow = 204,
        MoveCanvas = 205,
        ToolBrush = 250,
        ToolEraser = 251,
        ToolLeafPen = 252,
        ToolSelection = 253,
        ToolPaintBucket = 254,
        ToolEyedropper = 255,
        ToolShape = 256,
        ToolText = 257,
        ToolRotateCanvas = 258,
        ToolMagnifier = 259,
        ZoomIn = 260,
        ZoomOut = 261,
    };
    Q_ENUM(ShortcutsId)
};

using ShortcutMap = QMap<ShortcutIds::ShortcutsId, ShortcutKeys>;

// The pure side of the shortcut table: defaults, names, display text, the file
// format and the conflict check. `Shortcuts` and the shortcuts dialog build on it.
namespace shortcut_table {

// A file larger than this is not a shortcut table (the full table is a few KB).
constexpr int kMaxFileBytes = 1 << 20;

// The default record of every id the program defines, ascending (33 ids; the
// colour-balance filter has no key of its own: sharing the hue/saturation key
// would make Qt fire neither entry).
const ShortcutMap& defaults();

// The name under which the shortcuts dialog lists `id`; "#<id>" for an id that
// has no row there (one that a shortcuts file added).
QString label(int id);

// The thirteen ids whose keys are recorded without Ctrl and Shift: the keys the
// key handler watches for press and release.
bool isSingleKey(int id);

// A group of rows of the shortcuts dialog.
struct Group {
    QString title;
    QList<ShortcutIds::ShortcutsId> ids;
};
// The dialog's six groups in order; together they list every default id once.
const QList<Group>& groups();

// Display text: "Ctrl", "Shift", "Alt" first in that order, then the other
// keys in record order as portable key names, joined with "+".
QString keyText(const ShortcutKeys& keys);

// Applies the records of a "shortcuts" document over `map`: ids in the file
// replace theirs, others stay, unknown ids are added. A document that is too
// large, not JSON, or whose top level is not an array changes nothing and
// gives false.
bool read(const QByteArray& bytes, ShortcutMap* map);
// The document of `map`: an array of {"id", "keys"} ascending by id, indented
// with four spaces.
QByteArray write(const ShortcutMap& map);

// The first pair of ids (ascending visit) whose non-empty records are equal.
struct Conflict {
    int first = 0;   // the lower id, already seen
    int second = 0;  // the id that repeats its record
};
bool findConflict(const ShortcutMap& map, Conflict* conflict);
// "“<first>”与“<second>”的快捷键冲突！" with the dialog names of the two ids.
QString conflictText(const Conflict& conflict);

}  // namespace shortcut_table
