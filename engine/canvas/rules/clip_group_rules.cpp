/*
 * Repairs the clip groups of a stack after a layer is copied, deleted or moved or its mask is
 * toggled, and replays recorded repairs. Each rule expects the stack to already show the
 * operation. It rewrites clip fields only through change, which logs the old and new values into
 * the returned list. applyChanges later replays that list by layer id, forward for redo or
 * backward for undo.
 */
#include "engine/canvas/rules/clip_group_rules.h"

#include <algorithm>

namespace clip_group_rules {

namespace {

bool valid(const ClipStack& stack, int index) {
    return index >= 0 && index < int(stack.size());
}

// Logging before writing keeps each entry's old value as it was at this step. An out-of-range
// index neither changes nor logs anything.
void change(ClipStack& stack, int index, int type, int group, ClipChanges& out) {
    if (!valid(stack, index)) {
        return;
    }
    ClipEntry& e = stack[size_t(index)];
    out.push_back(ClipChange{e.id, e.type, e.group, type, group});
    e.type = type;
    e.group = group;
}

// From `start` upward, as long as the group id is `group`, each layer leaves
// its group.
void releaseFrom(ClipStack& stack, int start, int group, ClipChanges& out) {
    // A negative start begins at 0. Each visited layer is logged even when it already had no
    // group.
    for (int i = std::max(start, 0); valid(stack, i) && stack[size_t(i)].group == group; ++i) {
        change(stack, i, kNone, 0, out);
    }
}

bool isBaseOrMiddle(int type) {
    return type == kMiddle || type == kBottom;
}

// The moved layer takes the group of the layer below it when that one's
// group continues above it, else it is outside any group.
void joinAsBelow(ClipStack& stack, int index, int below, ClipChanges& out) {
    if (valid(stack, below) && isBaseOrMiddle(stack[size_t(below)].type)) {
        change(stack, index, kMiddle, stack[size_t(below)].group, out);
    } else {
        change(stack, index, kNone, 0, out);
    }
}

}  // namespace

// Inserting at 0 never joins, since no layer lies below it.
bool joinsGroupBelow(int index, int stackSize, int typeBelow) {
    return index > 0 && index <= stackSize && (typeBelow == kMiddle || typeBelow == kBottom);
}

// Never returns 0: an empty or ungrouped stack yields 1.
int nextGroupId(const ClipStack& stack) {
    int highest = 0;
    for (const ClipEntry& e : stack) {
        highest = std::max(highest, e.group);
    }
    return highest + 1;
}

ClipChanges afterCopy(ClipStack& stack, int source, int version) {
    ClipChanges out;
    const int copy = source + 1;
    if (!valid(stack, source) || !valid(stack, copy)) {
        return out;
    }
    const int type = stack[size_t(source)].type;
    const int group = stack[size_t(source)].group;
    // A copied base or middle adds the copy to the group as a middle. A copied top makes the copy
    // the top and the source a middle. A copy of an ungrouped layer stays as it is.
    if (version >= 1) {
        if (type == kBottom || type == kMiddle) {
            change(stack, copy, kMiddle, group, out);
        } else if (type == kTop) {
            change(stack, source, kMiddle, group, out);
            change(stack, copy, kTop, group, out);
        }
        return out;
    }
    // Traced: a base and a top of group 1 sit at 0 and 1, and the base is copied to 1. The copy
    // first becomes a top, then releaseFrom frees the source, the copy and the old top, so the
    // copy is logged twice.
    if (type == kBottom) {
        change(stack, copy, kTop, group, out);
        releaseFrom(stack, source, group, out);
    } else if (type == kMiddle) {
        // The group now ends at the copy; its members above the copy leave it.
        change(stack, copy, kTop, group, out);
        releaseFrom(stack, source + 2, group, out);
    } else if (type == kTop) {
        change(stack, source, kMiddle, group, out);
    }
    return out;
}

ClipChanges afterDelete(ClipStack& stack, int index, int deletedType, int deletedGroup) {
    ClipChanges out;
    // A removed top passes its role to the layer below, or frees that layer when it was the base,
    // which cannot stand alone. A removed base frees the members that slid down into its place.
    if (deletedType == kTop) {
        const int below = index - 1;
        if (valid(stack, below)) {
            if (stack[size_t(below)].type == kBottom) {
                change(stack, below, kNone, 0, out);
            } else {
                change(stack, below, kTop, stack[size_t(below)].group, out);
            }
        }
    } else if (deletedType == kBottom) {
        releaseFrom(stack, index, deletedGroup, out);
    }
    return out;
}

ClipChanges afterMove(ClipStack& stack, int from, int to) {
    ClipChanges out;
    if (from == to || !valid(stack, from) || !valid(stack, to)) {
        return out;
    }
    const bool down = to < from;
    const int m = to;
    const int b = to - 1;  // -1: none
    // The layer that sat right below the moved layer's old position.
    const int p = down ? from : from - 1;
    const int type = stack[size_t(m)].type;
    const int group = stack[size_t(m)].group;
    const bool bInGroup = valid(stack, b) && stack[size_t(b)].group == group;
    const int bType = valid(stack, b) ? stack[size_t(b)].type : kNone;

    // Cases turn on the moved layer's type and on whether b, now right below it, shares its group.
    // An ungrouped layer landing on a base or middle joins that group as a middle.
    if (type == kNone) {
        if (isBaseOrMiddle(bType)) {
            change(stack, m, kMiddle, stack[size_t(b)].group, out);
        }
    } else if (!bInGroup) {
        if (type == kBottom) {
            releaseFrom(stack, down ? from + 1 : from, group, out);
        } else if (type == kTop && valid(stack, p)) {
            if (stack[size_t(p)].type == kMiddle) {
                change(stack, p, kTop, stack[size_t(p)].group, out);
            } else {
                change(stack, p, kNone, 0, out);
            }
        }
        joinAsBelow(stack, m, b, out);
    } else if (type == kTop) {
        change(stack, m, kMiddle, group, out);
        if (valid(stack, p)) {
            change(stack, p, kTop, stack[size_t(p)].group, out);
        }
    } else if (type == kMiddle) {
        if (bType == kTop) {
            change(stack, m, kTop, group, out);
            change(stack, b, kMiddle, stack[size_t(b)].group, out);
        }
    } else if (type == kBottom) {
        // Traced: B, M, M, T of one group, with the base moved from 0 to 2. Index 0 leaves the
        // group, b at 1 becomes the base, the moved layer becomes the top, and the old top leaves.
        if (bType == kMiddle) {
            for (int i = from; i <= to - 2; ++i) {
                change(stack, i, kNone, 0, out);
            }
            change(stack, b, kBottom, stack[size_t(b)].group, out);
            change(stack, m, kTop, group, out);
            releaseFrom(stack, m + 1, group, out);
        } else if (!down) {
            for (int i = from; i <= to; ++i) {
                change(stack, i, kNone, 0, out);
            }
        }
    }
    return out;
}

ClipChanges setClipMask(ClipStack& stack, int index, bool set) {
    ClipChanges out;
    if (index <= 0 || !valid(stack, index)) {
        return out;
    }
    const int b = index - 1;
    const int type = stack[size_t(index)].type;
    const int group = stack[size_t(index)].group;
    const int bType = stack[size_t(b)].type;
    if (!set) {
        releaseFrom(stack, index, group, out);
        if (bType == kBottom) {
            change(stack, b, kNone, 0, out);
        } else if (bType == kMiddle) {
            change(stack, b, kTop, stack[size_t(b)].group, out);
        }
        return out;
    }
    // Example: both layers are ungrouped and the highest group id is 2, so b becomes the base and
    // the layer the top of new group 3.
    if (bType == kNone && type == kNone) {
        const int n = nextGroupId(stack);
        change(stack, b, kBottom, n, out);
        change(stack, index, kTop, n, out);
    } else if (bType == kNone && type == kBottom) {
        change(stack, b, kBottom, group, out);
        change(stack, index, kMiddle, group, out);
    } else if (bType == kTop && type == kNone) {
        const int bGroup = stack[size_t(b)].group;
        change(stack, b, kMiddle, bGroup, out);
        change(stack, index, kTop, bGroup, out);
    } else if (bType == kTop && type == kBottom) {
        const int bGroup = stack[size_t(b)].group;
        for (int i = index; valid(stack, i) && stack[size_t(i)].group == group; ++i) {
            change(stack, i, stack[size_t(i)].type == kTop ? kTop : kMiddle, bGroup, out);
        }
        change(stack, b, kMiddle, bGroup, out);
    }
    return out;
}

void applyChanges(ClipStack& stack, const ClipChanges& changes, bool oldDirection) {
    auto applyOne = [&stack, oldDirection](const ClipChange& c) {
        for (ClipEntry& e : stack) {
            if (e.id == c.id) {
                e.type = oldDirection ? c.oldType : c.newType;
                e.group = oldDirection ? c.oldGroup : c.newGroup;
                return;
            }
        }
    };
    // Undo runs backwards so that a layer logged twice ends on its first old value. For example, a
    // copy logged base to top, then top to none, returns to base.
    if (oldDirection) {
        std::for_each(changes.rbegin(), changes.rend(), applyOne);
    } else {
        std::for_each(changes.begin(), changes.end(), applyOne);
    }
}

}  // namespace clip_group_rules
