#pragma once

#include <QList>

#include "engine/render/int_rect.h"

class Layer;
class PaintSurface;

// What the canvas keeps for one painter (member key): the stroke buffers,
// the layer their composition is rendered into, the overlay layer, the
// areas whose composition is out of date, and the tool state the compositor
// reads. The local member's buffers and overlay belong to the canvas widget;
// other members' belong to their state. The display layer always belongs to
// the state (outside team rooms the local one is the canvas layer).
struct MemberPaintState {
    static constexpr int kSectionCount = 7;

    MemberPaintState() = default;
    ~MemberPaintState();
    MemberPaintState(const MemberPaintState&) = delete;
    MemberPaintState& operator=(const MemberPaintState&) = delete;

    PaintSurface* strokeBuffer = nullptr;
    PaintSurface* secondBuffer = nullptr;  // the stroke's anti-alias coverage
    Layer* displayLayer = nullptr;
    Layer* auxLayer = nullptr;  // lasso outline, leaf-pen scratch
    PaintSurface* auxSurface = nullptr;
    // True for members other than the local one: the state deletes its
    // buffers and overlay layer.
    bool ownsBuffers = false;

    IntRect pendingRect;
    IntRect sectionRects[kSectionCount];

    int workMode = 0;       // DrawLine.LineType
    int alternateMode = 4;  // the mode in selection mode: the lasso
    int transformKind = 0;
    int selectionKind = 0;
    bool inSelection = false;
    bool replayStrokeActive = false;
    int operationState = 0;
    bool strokeVisible = true;

    // Grows the pending rectangle by `rect` (an empty one marks nothing).
    void markPending(const IntRect& rect);
    // With exactly seven rectangles, unites each non-empty one into the
    // section rectangle of the same index; any other count changes nothing.
    void mergeDirtyRects(const QList<IntRect>& rects);
};
