#pragma once

#include <memory>

#include "engine/history/replay_canvas.h"

class CoreFunctionWidget;

// The canvas as its replay manager sees it: each call forwards to the canvas
// widget, whose own operations carry other signatures. GUI thread.
class CanvasReplayAdapter final : public ReplayCanvas {
public:
    explicit CanvasReplayAdapter(CoreFunctionWidget* canvas);
    ~CanvasReplayAdapter() override;

    void enterContext() override;
    void leaveContext() override;
    void setRedrawStep(int n) override;
    int redrawCounter() const override;
    void refreshAll() override;
    bool isSeparateView() const override;
    int localMemberKey() const override;
    int signedInUserId() const override;
    MemberTools memberTools(int key) const override;
    void setMemberTools(int key, const MemberTools& tools) override;
    PaintSurface* memberSurface(int key, StrokeSurface which) override;
    void setMemberStroking(int key, bool stroking) override;
    void composeMirroredRegion(int key, const MirrorInfo* mirror, const IntRect& changed,
                               const IntRect& dirty) override;
    IntRect clampToCanvas(const IntRect& rect) const override;
    void refreshRegion(const IntRect& rect, int key) override;
    void drawMemberStroke(int key, const Brush* brush, const IntRect& lineRect, int lineType,
                          ActionFragment* entry) override;
    void setMemberCursorPos(int userId, float x, float y) override;
    ActionManager* history() override;
    void storeLayerSnapshot(int key, ActionFragment* entry, const IntRect& rect) override;
    void postAutoSave() override;
    Layer* findLayer(int key, const std::string& id) override;
    Layer* appendLayer(int key, const std::string& id) override;
    void endSelection(int key) override;
    void clearLayers() override;
    void setupCanvas(int width, int height, int rateType) override;

private:
    CoreFunctionWidget* canvas_;
    // The registry owns its leaf-pen brushes and frees one when another is
    // set for the key (a replayed lasso stroke does): what memberTools hands
    // out is a copy kept here, and setMemberTools gives the registry a copy.
    mutable std::unique_ptr<Brush> savedLeafBrush_;
};
