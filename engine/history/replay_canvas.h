#pragma once

#include <string>

#include "engine/render/int_rect.h"

class ActionFragment;
class ActionManager;
class Brush;
class Layer;
class MirrorInfo;
class PaintSurface;

// Where a painter's last replayed stroke ended, by user id (the canvas's
// member marker map).
struct MemberMarker {
    float x = 0;
    float y = 0;
    bool shown = false;
};

// A member's entries of the two process-wide per-member brush maps (lasso
// modes 4 and 5, and the other modes) and the member's work mode: what a
// replay saves for the local painter and gives back when it finishes.
struct MemberTools {
    Brush* brush = nullptr;
    Brush* lassoBrush = nullptr;
    int workMode = 0;
};

// What the replay needs of the canvas that replays (the canvas implements
// it; tests record the calls). Everything runs on the GUI thread; calls that
// draw come between enterContext and leaveContext.
class ReplayCanvas {
public:
    enum class StrokeSurface { First, Second, Overlay };

    virtual ~ReplayCanvas() = default;

    // The canvas's OpenGL context, with a nesting count.
    virtual void enterContext() = 0;
    virtual void leaveContext() = 0;

    // Redraw throttle: while a replay plays only every n-th redraw request is
    // shown. The counter is not 0 while the current cycle's redraws are still
    // being skipped.
    virtual void setRedrawStep(int n) = 0;
    virtual int redrawCounter() const = 0;
    // Recompose everything and redraw.
    virtual void refreshAll() = 0;

    // A canvas opened with its own view (the replay canvas) keeps no brushes
    // of the local painter to save.
    virtual bool isSeparateView() const = 0;
    virtual int localMemberKey() const = 0;
    // The signed-in user's id: the live queue passes over that user's
    // records, which are on the canvas already.
    virtual int signedInUserId() const = 0;
    virtual MemberTools memberTools(int key) const = 0;
    virtual void setMemberTools(int key, const MemberTools& tools) = 0;

    // ---- A member's stroke ----
    // The member's stroke surfaces; null when the member has none.
    virtual PaintSurface* memberSurface(int key, StrokeSurface which) = 0;
    virtual void setMemberStroking(int key, bool stroking) = 0;
    // Recomposes `changed` and its mirrored copies; `dirty` is the step's area.
    virtual void composeMirroredRegion(int key, const MirrorInfo* mirror, const IntRect& changed,
                                       const IntRect& dirty) = 0;
    // The rectangle clamped to the canvas; empty when nothing is left.
    virtual IntRect clampToCanvas(const IntRect& rect) const = 0;
    virtual void refreshRegion(const IntRect& rect, int key) = 0;
    // Merges the member's finished stroke (its first and second surfaces)
    // into its current layer and recomposes; `entry` is the history entry
    // filed for it, or null.
    virtual void drawMemberStroke(int key, const Brush* brush, const IntRect& lineRect,
                                  int lineType, ActionFragment* entry) = 0;
    // Stores the user's cursor position in the draft's users.
    virtual void setMemberCursorPos(int userId, float x, float y) = 0;
    // The canvas's history.
    virtual ActionManager* history() = 0;
    // Queues the rectangle of the member's current layer as `entry`'s data
    // file on the history writer.
    virtual void storeLayerSnapshot(int key, ActionFragment* entry, const IntRect& rect) = 0;
    virtual void postAutoSave() = 0;

    // ---- A member's layers (records name them by id) ----
    // The layer with that id among the member's layers, or null.
    virtual Layer* findLayer(int key, const std::string& id) = 0;
    // A new empty layer with that id on top of the member's layers; null
    // when the member holds as many layers as the canvas allows or the layer
    // could not be made.
    virtual Layer* appendLayer(int key, const std::string& id) = 0;

    // ---- Compound records, reset, background ----
    // Ends the member's selection mode, keeping its selection history.
    virtual void endSelection(int key) = 0;
    // The compositor deletes every member's layers.
    virtual void clearLayers() = 0;
    // Sizes the canvas and its surfaces.
    virtual void setupCanvas(int width, int height, int rateType) = 0;
};
