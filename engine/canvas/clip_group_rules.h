#pragma once

// Clip groups of one member's stack, bottom (index 0) to top: a run of
// adjacent layers whose clip types read 3 (the base), any number of 2, then
// 1 (the top), all with the same non-zero group id; 0 is outside any group.
namespace clip_group_rules {

enum ClipType { kNone = 0, kTop = 1, kMiddle = 2, kBottom = 3 };

// Whether a new layer inserted at `index` of a stack of `stackSize` layers
// joins the group of the layer right below it (whose clip type is
// `typeBelow`): only above a group's base or middle, never at the bottom.
// It then becomes a middle layer with that layer's group id.
bool joinsGroupBelow(int index, int stackSize, int typeBelow);

}  // namespace clip_group_rules
