#pragma once

#include <string>
#include <vector>

// Clip groups of one member's stack, bottom (index 0) to top: a run of
// adjacent layers whose clip types read 3 (the base), any number of 2, then
// 1 (the top), all with the same non-zero group id; 0 is outside any group.
//
// Every stack operation that can break a group repairs it here, on a plain
// copy of the stack's clip fields, and lists each change it made so that
// undo, redo and replay can apply them again in either direction. No GL: the
// canvas copies its stack in, runs the rule and applies the listed changes.
namespace clip_group_rules {

enum ClipType { kNone = 0, kTop = 1, kMiddle = 2, kBottom = 3 };

// Whether a new layer inserted at `index` of a stack of `stackSize` layers
// joins the group of the layer right below it (whose clip type is
// `typeBelow`): only above a group's base or middle, never at the bottom.
// It then becomes a middle layer with that layer's group id.
bool joinsGroupBelow(int index, int stackSize, int typeBelow);

// One layer's clip fields.
struct ClipEntry {
    std::string id;
    int type = kNone;
    int group = 0;
};
using ClipStack = std::vector<ClipEntry>;

// One change as the history records it.
struct ClipChange {
    std::string id;
    int oldType = kNone;
    int oldGroup = 0;
    int newType = kNone;
    int newGroup = 0;
};
using ClipChanges = std::vector<ClipChange>;

// 1 + the highest group id of the stack.
int nextGroupId(const ClipStack& stack);

// The copy sits at source + 1 and carries the source's clip fields already.
// Version 0 records dissolve the group where later versions extend it.
ClipChanges afterCopy(ClipStack& stack, int source, int version);

// `stack` is already without the deleted layer, which sat at `index`.
ClipChanges afterDelete(ClipStack& stack, int index, int deletedType, int deletedGroup);

// `stack` already holds the moved layer at `to` (it came from `from`).
ClipChanges afterMove(ClipStack& stack, int from, int to);

// Sets (or clears) the clipping mask of the layer at `index` > 0.
ClipChanges setClipMask(ClipStack& stack, int index, bool set);

// Applies changes by id, in the old direction in reverse order (a layer may
// be listed twice); ids not in the stack are skipped.
void applyChanges(ClipStack& stack, const ClipChanges& changes, bool oldDirection);

}  // namespace clip_group_rules
