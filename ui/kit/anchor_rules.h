#pragma once

#include <QString>

// The 3 x 3 anchor grid: cell = row * 3 + column, row 0 at the top. The
// cells around the anchor show arrows pointing away from it.
namespace anchor_rules {

// The picture of `cell` while `anchor` is selected: an arrow for the eight
// neighbours, the empty picture for the anchor itself and every other cell.
QString iconFor(int anchor, int cell);

}  // namespace anchor_rules
