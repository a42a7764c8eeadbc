/*
 * Forwards the brush panel's store calls to the engine runtime singleton, and uses the package
 * manager for the remembered brush ids, the settings export and checking a brush. Adding a brush
 * and importing first check the group id against the runtime's current groups, and return null or
 * an empty list for an unknown id. Saving is only requested through the runtime settings, not
 * written here.
 */
#include "ui/panels/brush/pkg_brush_group_store.h"

#include "engine/api/brush_package.h"
#include "engine/api/brush_pkg_manager.h"
#include "engine/api/engine_brush.h"
#include "engine/api/engine_runtime.h"
#include "engine/protobuf/BrushModel.pb.h"
#include "foundation/mutex_guard.h"
#include "foundation/setting.h"

PkgBrushGroupStore::PkgBrushGroupStore(BrushPkgManager* manager) : manager_(manager) {}

bool PkgBrushGroupStore::hasGroup(const QString& id) {
    // The runtime falls back to the first package for an unknown id; the
    // panel only ever acts on a group it shows.
    for (const BrushGroup& g : EngineRuntime::instance()->brushGroups()) {
        if (g.id == id) {
            return true;
        }
    }
    return false;
}

QList<BrushGroup> PkgBrushGroupStore::groups() {
    return EngineRuntime::instance()->brushGroups();
}

QString PkgBrushGroupStore::brushId(EngineBrush* brush) {
    if (!brush) {
        return QString();
    }
    // The brush's slot id is read while holding the runtime mutex.
    MutexGuard guard(EngineRuntime::instance()->mutex());
    return QString::fromStdString(brush->slot()->id());
}

QString PkgBrushGroupStore::lastBrushId() {
    return manager_->lastBrushId();
}

QString PkgBrushGroupStore::lastEraserId() {
    return manager_->lastEraserId();
}

EngineBrush* PkgBrushGroupStore::addBrush(const QString& name, const QString& groupId,
                                          EngineBrush* templ) {
    if (!hasGroup(groupId)) {
        return nullptr;
    }
    return EngineRuntime::instance()->addBrush(name, groupId, templ);
}

bool PkgBrushGroupStore::addBrushGroup(const QString& name, BrushGroup* created) {
    const BrushGroup group = EngineRuntime::instance()->addBrushGroup(name);
    // An empty id from the runtime means failure; created is filled only on success and may be
    // null.
    if (group.id.isEmpty()) {
        return false;
    }
    if (created) {
        *created = group;
    }
    return true;
}

bool PkgBrushGroupStore::removeBrush(EngineBrush* brush) {
    // A null brush fails without reaching the runtime.
    return brush && EngineRuntime::instance()->removeBrush(brush);
}

bool PkgBrushGroupStore::removeBrushGroup(const QString& id) {
    return EngineRuntime::instance()->removeBrushGroup(id);
}

bool PkgBrushGroupStore::exportBrushes(const QList<EngineBrush*>& brushes, const QString& path) {
    // The runtime is called only if at least one pointer is non-null, and it then gets the whole
    // list.
    for (EngineBrush* b : brushes) {
        if (b) {
            return EngineRuntime::instance()->exportBrushes(brushes, path);
        }
    }
    return false;
}

QList<EngineBrush*> PkgBrushGroupStore::importBrushes(const QString& path, const QString& groupId) {
    if (!hasGroup(groupId)) {
        return {};
    }
    return EngineRuntime::instance()->importBrushes(path, groupId);
}

bool PkgBrushGroupStore::exportBrushSettings() {
    return manager_->exportBrushSettings();
}

void PkgBrushGroupStore::checkBrush(EngineBrush* brush) {
    // Order: the manager records the brush, the brush loads its parameters, then a preview repaint
    // is requested; brush must be non-null here.
    manager_->checkBrush(brush);
    brush->loadParams();
    EngineRuntime::instance()->requestPreviewRepaint();
}

void PkgBrushGroupStore::requestSave() {
    Setting::instance()->runTime.requestBrushPkgSave();
}
