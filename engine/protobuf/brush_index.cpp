/*
 * Converts brush packages stored as two parallel lists into slots that each hold a brush, its
 * initial parameters and an eraser twin of each. upgradeBrushIndex applies upgradeBrushPackage to
 * every package in place, and eraserTwinOf builds the twins. The returned flag and count tell the
 * caller whether the index must be written back.
 */
#include "engine/protobuf/brush_index.h"

#include <QDebug>
#include <algorithm>

// A full copy, so the twin keeps the source's id and every other field; only these two flags
// differ from the source.
Brush eraserTwinOf(const Brush& brush) {
    Brush twin(brush);
    twin.set_eraser(true);
    twin.set_transmit(false);
    return twin;
}

bool upgradeBrushPackage(BrushPkgPc* package) {
    if (package->brushesuser_size() == 0) {
        return false;
    }
    // The older form pairs the two lists by position. A user list longer than
    // the default list has no initial parameters for its tail, so only the
    // pairs that exist become slots.
    const int users = package->brushesuser_size();
    const int defaults = package->brushesdefault_size();
    const int pairs = std::min(users, defaults);
    if (users != defaults) {
        qWarning() << "brush index: package" << QString::fromStdString(package->info().id())
                   << "pairs" << pairs << "of" << users << "user and" << defaults
                   << "default brushes; the rest are dropped";
    }
    package->clear_brushes();
    // Example: 3 user and 2 default brushes give pairs = 2, so slots 0 and 1 are made and the
    // third user brush is lost.
    for (int i = 0; i < pairs; ++i) {
        Brush brush = package->brushesuser(i);
        brush.set_eraser(false);
        Brush original = package->brushesdefault(i);
        original.set_eraser(false);

        BrushSuper* slot = package->add_brushes();
        slot->set_id(brush.id());
        *slot->mutable_brusheraser() = eraserTwinOf(brush);
        *slot->mutable_brusheraserori() = eraserTwinOf(original);
        *slot->mutable_brush() = std::move(brush);
        *slot->mutable_brushori() = std::move(original);
    }
    package->clear_brushesuser();
    package->clear_brushesdefault();
    return true;
}

int upgradeBrushIndex(BrushPkgsPc* index) {
    int converted = 0;
    for (BrushPkgPc& package : *index->mutable_pkgs()) {
        if (upgradeBrushPackage(&package)) {
            ++converted;
        }
    }
    return converted;
}
