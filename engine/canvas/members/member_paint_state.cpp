/*
 * Frees one member's state and grows its out-of-date areas. The display layer is always deleted;
 * the buffers and overlay layer are deleted only when ownsBuffers marks them as the state's own.
 */
#include "engine/canvas/members/member_paint_state.h"

#include "engine/render/layer.h"
#include "engine/render/paint_surface.h"

MemberPaintState::~MemberPaintState() {
    delete displayLayer;
    if (ownsBuffers) {
        delete strokeBuffer;
        delete secondBuffer;
        delete auxLayer;
    }
}

void MemberPaintState::markPending(const IntRect& rect) {
    pendingRect.unite(rect);
}

void MemberPaintState::mergeDirtyRects(const QList<IntRect>& rects) {
    if (rects.size() != kSectionCount) {
        return;
    }
    for (int i = 0; i < kSectionCount; ++i) {
        sectionRects[i].unite(rects[i]);
    }
}
