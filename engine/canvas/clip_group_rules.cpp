/*
 * Decides whether a layer inserted into a member's stack joins the clip group right beneath it.
 */
#include "engine/canvas/clip_group_rules.h"

namespace clip_group_rules {

bool joinsGroupBelow(int index, int stackSize, int typeBelow) {
    return index > 0 && index <= stackSize && (typeBelow == kMiddle || typeBelow == kBottom);
}

}  // namespace clip_group_rules
