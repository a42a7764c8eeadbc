// The brush panel's groups and their operations, forwarded to the brush
// store under the engine mutex.

#include "engine/api/brush_pkg_manager.h"
#include "engine/api/engine_brush.h"
#include "engine/api/engine_runtime.h"
#include "foundation/mutex_guard.h"

// The groups are built once from the brush store and then kept in step by the methods below rather
// than rebuilt. This way the panel keeps getting the same EngineBrush pointers. Each call returns
// a copy of the list, but the brush pointers in it are shared.
QList<BrushGroup> EngineRuntime::brushGroups() {
    MutexGuard guard(&mutex_);
    // An empty list counts as not built, so a store with no packages is asked again on every call.
    if (!groups_.isEmpty()) {
        return groups_;
    }
    for (BrushPackage* package : BrushPkgManager::instance()->packages()) {
        BrushGroup group;
        group.id = package->id;
        group.name = package->name;
        group.builtIn = package->buildIn;
        for (BrushSuper* slot : package->brushes) {
            group.brushes.append(new EngineBrush(package, slot));
            // A group is marked built-in when its package says so or when any one of its brushes
            // is built in.
            if (slot->brush().buildin()) {
                group.builtIn = true;
            }
        }
        groups_.append(group);
    }
    return groups_;
}

// When the store refuses the new package, the returned group has an empty id and nothing is added
// to the cached list.
BrushGroup EngineRuntime::addBrushGroup(const QString& name) {
    MutexGuard guard(&mutex_);
    BrushGroup group;
    BrushPackage* package = BrushPkgManager::instance()->addPackage(name);
    if (!package) {
        return group;
    }
    group.id = package->id;
    group.name = package->name;
    groups_.append(group);
    return group;
}

// With a template, the store receives that brush's edited record; without one it receives null.
// The new wrapper is listed in the first cached group whose id equals packageId. If no group
// matches, including when the groups were never built, it is listed nowhere.
EngineBrush* EngineRuntime::addBrush(const QString& name, const QString& packageId,
                                     EngineBrush* templ) {
    MutexGuard guard(&mutex_);
    BrushPkgManager* store = BrushPkgManager::instance();
    BrushPackage* package = store->findPackage(packageId);
    BrushSuper* slot = store->addBrush(name, package, templ ? templ->editedBrush() : nullptr);
    if (!slot) {
        return nullptr;
    }
    auto* brush = new EngineBrush(package, slot);
    for (BrushGroup& group : groups_) {
        if (group.id == packageId) {
            group.brushes.append(brush);
            break;
        }
    }
    return brush;
}

// Wraps each slot the store imports into the package. All of them are appended together to the
// matching cached group, and the same list is returned, empty when nothing was imported.
QList<EngineBrush*> EngineRuntime::importBrushes(const QString& path, const QString& packageId) {
    MutexGuard guard(&mutex_);
    BrushPkgManager* store = BrushPkgManager::instance();
    BrushPackage* package = store->findPackage(packageId);
    QList<EngineBrush*> added;
    for (BrushSuper* slot : store->importBrushes(path, package)) {
        added.append(new EngineBrush(package, slot));
    }
    for (BrushGroup& group : groups_) {
        if (group.id == packageId) {
            group.brushes.append(added);
            break;
        }
    }
    return added;
}

// Null entries are skipped and the rest go to the store in list order. An empty list is still
// handed to the store, whose result is returned.
bool EngineRuntime::exportBrushes(const QList<EngineBrush*>& brushes, const QString& path) {
    MutexGuard guard(&mutex_);
    QList<const Brush*> records;
    for (EngineBrush* brush : brushes) {
        if (brush) {
            records.append(brush->editedBrush());
        }
    }
    return BrushPkgManager::instance()->exportBrushes(records, path);
}

bool EngineRuntime::removeBrush(EngineBrush* brush) {
    MutexGuard guard(&mutex_);
    if (!brush) {
        return false;
    }
    // The store is given a one-element list with the brush's edited record. The cached groups
    // change only when the store reports success.
    const bool removed = BrushPkgManager::instance()->removeBrush({brush->editedBrush()});
    if (removed) {
        for (BrushGroup& group : groups_) {
            group.brushes.removeAll(brush);
        }
        // The panel takes the brush's button away after this returns.
        brush->deleteLater();
    }
    return removed;
}

// A package returned by findPackage is removed only when its id equals the one asked for. An
// unknown id, or a store that refuses, leaves the cached groups untouched and returns false.
bool EngineRuntime::removeBrushGroup(const QString& packageId) {
    MutexGuard guard(&mutex_);
    BrushPkgManager* store = BrushPkgManager::instance();
    BrushPackage* package = store->findPackage(packageId);
    if (!package || package->id != packageId || !store->removePackage(package)) {
        return false;
    }
    // A later request for the groups must not offer the removed one again.
    // Its brushes stay alive, as the store keeps the removed package: a
    // button or stroke may still hold them.
    for (int i = 0; i < groups_.size(); ++i) {
        if (groups_[i].id == packageId) {
            // takeAt removes the group, and its brush pointers move to retiredBrushes_ instead of
            // being deleted.
            retiredBrushes_.append(groups_.takeAt(i).brushes);
            break;
        }
    }
    return true;
}
