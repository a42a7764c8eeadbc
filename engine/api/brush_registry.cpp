/*
 * Holds the brushes the engine draws with: one per member key, one leaf brush per member key, and
 * one alternate brush, all behind a single shared instance.
 */
#include "engine/api/brush_registry.h"

BrushRegistry::BrushRegistry() = default;

BrushRegistry::~BrushRegistry() {
    // Only leaf brushes are deleted here; member brushes are not.
    qDeleteAll(memberLeafBrushes_);
}

BrushRegistry* BrushRegistry::instance() {
    // Created on the first call and not deleted by this code.
    static BrushRegistry* s_instance = new BrushRegistry();
    return s_instance;
}

Brush* BrushRegistry::brushOf(int memberKey, bool alternate, int workMode) {
    if (alternate) {
        return &alternateBrush_;
    }
    // Work modes 4 and 5 read the leaf map; a key with no entry gives null.
    if (workMode == 4 || workMode == 5) {
        return memberLeafBrushes_.value(memberKey, nullptr);
    }
    return memberBrushes_.value(memberKey, nullptr);
}

void BrushRegistry::setMemberLeafBrush(int key, Brush* brush) {
    Brush* old = memberLeafBrushes_.value(key, nullptr);
    // Takes ownership of brush and deletes the one it replaces; passing the same pointer again
    // keeps it alive.
    if (old == brush) {
        return;
    }
    delete old;
    memberLeafBrushes_.insert(key, brush);
}
