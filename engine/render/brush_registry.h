#pragma once

#include <QMap>
#include <QString>
#include <memory>

#include "engine/protobuf/BrushModel.pb.h"

// The process-wide brushes the canvas paints with. The brush store writes
// them (start-up, picking a brush, the colour); the canvas reads them by
// member key (0 outside team rooms). The alternate brush is what a member in
// selection mode paints with (an eraser at full alpha); the outline brush is
// the leaf pen's thin edge brush.
//
// GUI thread only.
class BrushRegistry {
public:
    BrushRegistry();
    ~BrushRegistry();
    BrushRegistry(const BrushRegistry&) = delete;
    BrushRegistry& operator=(const BrushRegistry&) = delete;

    // Created on first use: both maps empty, the colour opaque black.
    static BrushRegistry* instance();

    // The brush for a member: the alternate brush when `alternate` is set, the
    // leaf-pen brush for work modes 4 and 5, else the drawing brush; null when
    // the member has none.
    Brush* brushOf(int memberKey, bool alternate, int workMode);

    // Drawing brushes point into the brush store's slots (not owned).
    Brush* memberBrush(int key) const { return memberBrushes_.value(key, nullptr); }
    void setMemberBrush(int key, Brush* brush) { memberBrushes_.insert(key, brush); }
    const QMap<int, Brush*>& memberBrushes() const { return memberBrushes_; }

    // Leaf-pen brushes are records of the registry's own.
    Brush* memberLeafBrush(int key) const { return memberLeafBrushes_.value(key, nullptr); }
    // Takes ownership; a brush already held for the key is freed.
    void setMemberLeafBrush(int key, Brush* brush);

    Brush* alternateBrush() { return &alternateBrush_; }
    Brush* outlineBrush() { return &outlineBrush_; }

    int currentBrushColor() const { return currentBrushColor_; }
    void setCurrentBrushColor(int rgba) { currentBrushColor_ = rgba; }
    int currentMemberKey() const { return currentMemberKey_; }
    void setCurrentMemberKey(int key) { currentMemberKey_ = key; }

    static constexpr int kOpaqueBlack = int(0xFF000000u);

    // What a replay canvas changes while it replays (the colour, the brush
    // package and both member maps), saved when it opens and written back
    // when it closes, so the open work finds the registry as it left it.
    struct SavedState {
        int color = kOpaqueBlack;
        QString packageFolder;
        QMap<int, Brush*> memberBrushes;
        // Copies: the registry frees and replaces its leaf-pen records.
        QMap<int, std::shared_ptr<Brush>> memberLeafBrushes;
    };
    SavedState saveState() const;
    void restoreState(const SavedState& state);

private:
    QMap<int, Brush*> memberBrushes_;
    QMap<int, Brush*> memberLeafBrushes_;
    Brush alternateBrush_;
    Brush outlineBrush_;
    int currentBrushColor_ = kOpaqueBlack;
    int currentMemberKey_ = 0;
};
