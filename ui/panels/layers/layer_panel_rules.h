#pragma once

#include <QString>

// The numbers behind the layer panel: where a drag's insertion line goes,
// what a drop asks the engine to move, the row styles, percent rounding and
// the floor rules of a team room. Pure functions, table-tested.
namespace layer_panel_rules {

// Roles of the layer list's data rows (Qt::UserRole and the four after it).
enum Role {
    RoleIsBackground = 256,
    RoleEnabled = 257,
    RoleObject = 258,
    RoleLineAbove = 259,
    RoleLineBelow = 260,
};

constexpr int kRowHeight = 52;

// The rows on either side of the insertion line; -1 where there is none.
struct DragLine {
    int upper = -1;
    int lower = -1;
    bool shown() const { return upper >= 0 || lower >= 0; }
    bool operator==(const DragLine& o) const { return upper == o.upper && lower == o.lower; }
};

// Hovering row `target` (its upper half when `top`) while row `dragged` is
// dragged. A line right next to the dragged row would move nothing, so none
// is shown there.
DragLine lineFor(int dragged, int target, bool top);

// What a drop with that line asks of the engine, in engine indices counted
// from the bottom: the dragged layer's index, the index of the layer below
// the line (-1 under the bottom layer) and of the layer above it (the layer
// count over the top layer). `rowCount` includes the background row.
struct Move {
    bool valid = false;
    int from = -1;
    int below = -1;
    int above = -1;
    bool operator==(const Move& o) const {
        return valid == o.valid && from == o.from && below == o.below && above == o.above;
    }
};
Move moveFor(int dragged, int rowCount, const DragLine& line);

// The engine index the layer ends at, as the engine decides it.
int destinationIndex(const Move& move);

// Whether `row` holds the bottom layer (the row right above the background).
bool isBottomLayerRow(int row, int rowCount);

// 1: line along the top edge, 0: along the bottom edge, -1: none.
int lineSide(bool lineAbove, bool lineBelow);

// Whether a pointer at `y` is in the lower half of a row `height` high.
bool inLowerHalf(int y, int height);

// An opacity 0..1 as the nearest whole percent.
int opacityPercent(float opacity);

QString layerItemStyleSheet(int lineSide, bool current);

// The icon path in its white form ("#ffffff" before the extension).
QString whiteIcon(const QString& path);

// ---- Team rooms ----

// The floor the user may edit: the controlled floor when there is one (0 or
// more), else the user's own.
int editableKey(int controlledKey, int ownKey);

// The panel title for the member place on show.
QString floorTitle(int memberId, int signedInUserId, int memberKey, const QString& nick);

}  // namespace layer_panel_rules
