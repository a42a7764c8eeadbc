/*
 * Keeps the per-member brush maps of the process-wide registry. Drawing brushes are borrowed
 * pointers, while leaf brushes are owned here and freed on replacement, restore and destruction.
 * saveState() takes shared copies of the leaf brushes. restoreState() frees the current leaf
 * brushes and builds fresh copies from the saved ones, so one saved state can be restored more
 * than once. Drawing brushes come back as the same pointers.
 */
#include "engine/render/brush_registry.h"

#include "engine/render/brush_image_paths.h"

BrushRegistry::BrushRegistry() = default;

BrushRegistry::~BrushRegistry() {
    qDeleteAll(memberLeafBrushes_);
}

BrushRegistry* BrushRegistry::instance() {
    // Allocated on the first call; the same pointer is returned for the rest of the process.
    static BrushRegistry* s_instance = new BrushRegistry();
    return s_instance;
}

Brush* BrushRegistry::brushOf(int memberKey, bool alternate, int workMode) {
    if (alternate) {
        return &alternateBrush_;
    }
    // Work modes 4 and 5 read the leaf map and every other mode reads the drawing map; value()
    // gives null for a key that has no brush.
    if (workMode == 4 || workMode == 5) {
        return memberLeafBrushes_.value(memberKey, nullptr);
    }
    return memberBrushes_.value(memberKey, nullptr);
}

void BrushRegistry::setMemberLeafBrush(int key, Brush* brush) {
    Brush* old = memberLeafBrushes_.value(key, nullptr);
    // Without this check, storing the same pointer again would delete the brush that is then kept.
    if (old == brush) {
        return;
    }
    delete old;
    memberLeafBrushes_.insert(key, brush);
}

BrushRegistry::SavedState BrushRegistry::saveState() const {
    SavedState state;
    state.color = currentBrushColor_;
    state.packageFolder = BrushImagePaths::packageFolder();
    state.memberBrushes = memberBrushes_;
    for (auto it = memberLeafBrushes_.cbegin(); it != memberLeafBrushes_.cend(); ++it) {
        state.memberLeafBrushes.insert(it.key(),
                                       it.value() ? std::make_shared<Brush>(*it.value()) : nullptr);
    }
    return state;
}

void BrushRegistry::restoreState(const SavedState& state) {
    currentBrushColor_ = state.color;
    BrushImagePaths::setPackageFolder(state.packageFolder);
    memberBrushes_ = state.memberBrushes;
    qDeleteAll(memberLeafBrushes_);
    memberLeafBrushes_.clear();
    for (auto it = state.memberLeafBrushes.cbegin(); it != state.memberLeafBrushes.cend(); ++it) {
        // A null entry stays null, and each restore makes new copies, so the saved state is never
        // handed over to the registry.
        memberLeafBrushes_.insert(it.key(), it.value() ? new Brush(*it.value()) : nullptr);
    }
}
