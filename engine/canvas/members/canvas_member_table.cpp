/*
 * Runs teardown for the table. The destructor calls free, which deletes the owned paint states,
 * name tags, tile cache and mirror controller, then nulls or empties each one so a second free
 * finds nothing left to delete.
 */
#include "engine/canvas/members/canvas_member_table.h"

#include "engine/canvas/compose/member_name_tag.h"
#include "engine/canvas/compose/tiled_texture.h"
#include "engine/canvas/deform/mirror_controller.h"
#include "engine/canvas/members/member_paint_state.h"

CanvasMemberTable::CanvasMemberTable() = default;

CanvasMemberTable::~CanvasMemberTable() {
    free();
}

void CanvasMemberTable::free() {
    // This runs before qDeleteAll so that canvasLayer never points at a layer that the deletion
    // below destroys.
    for (MemberPaintState* s : states) {
        if (s->displayLayer && s->displayLayer == canvasLayer) {
            // Outside team rooms the canvas layer is the local display layer,
            // deleted with its state.
            canvasLayer = nullptr;
        }
    }
    qDeleteAll(states);
    states.clear();
    qDeleteAll(nameTags);
    nameTags.clear();
    delete tileCache;
    tileCache = nullptr;
    delete mirror;
    mirror = nullptr;
}
