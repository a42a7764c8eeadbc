#include "ui/panels/brush/pkg_brush_group_store.h"

#include "engine/api/brush_package.h"
#include "engine/api/brush_pkg_manager.h"
#include "engine/api/engine_brush.h"
#include "engine/api/engine_runtime.h"
#include "engine/protobuf/BrushModel.pb.h"
#include "foundation/mutex_guard.h"
#include "foundation/setting.h"

PkgBrushGroupStore::PkgBrushGroupStore(BrushPkgManager* manager) : manager_(manager) {}

PkgBrushGroupStore::~PkgBrushGroupStore() {
    for (const BrushGroup& g : qAsConst(groups_)) {
        qDeleteAll(g.brushes);
    }
    qDeleteAll(retired_);
}

void PkgBrushGroupStore::build() {
    if (built_) {
        return;
    }
    built_ = true;
    MutexGuard guard(EngineRuntime::instance()->mutex());
    for (BrushPackage* package : manager_->packages()) {
        BrushGroup group;
        group.id = package->id;
        group.name = package->name;
        group.builtIn = package->buildIn;
        for (BrushSuper* slot : qAsConst(package->brushes)) {
            group.builtIn = group.builtIn || slot->brush().buildin();
            group.brushes.append(new EngineBrush(package, slot));
        }
        groups_.append(group);
    }
}

BrushGroup* PkgBrushGroupStore::groupOf(const QString& id) {
    for (BrushGroup& g : groups_) {
        if (g.id == id) {
            return &g;
        }
    }
    return nullptr;
}

QList<BrushGroup> PkgBrushGroupStore::groups() {
    build();
    return groups_;
}

QString PkgBrushGroupStore::brushId(EngineBrush* brush) {
    if (!brush) {
        return QString();
    }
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
    build();
    BrushGroup* group = groupOf(groupId);
    BrushPackage* package = manager_->findPackage(groupId);
    if (!group || !package || package->id != groupId) {
        return nullptr;
    }
    BrushSuper* slot = manager_->addBrush(name, package, templ ? templ->editedBrush() : nullptr);
    if (!slot) {
        return nullptr;
    }
    auto* brush = new EngineBrush(package, slot);
    group->brushes.append(brush);
    return brush;
}

bool PkgBrushGroupStore::addBrushGroup(const QString& name, BrushGroup* created) {
    build();
    BrushPackage* package = manager_->addPackage(name);
    if (!package) {
        return false;
    }
    BrushGroup group;
    group.id = package->id;
    group.name = package->name;
    group.builtIn = false;
    groups_.append(group);
    if (created) {
        *created = group;
    }
    return true;
}

bool PkgBrushGroupStore::removeBrush(EngineBrush* brush) {
    if (!brush || !manager_->removeBrush({brush->editedBrush()})) {
        return false;
    }
    for (BrushGroup& g : groups_) {
        g.brushes.removeAll(brush);
    }
    brush->deleteLater();
    return true;
}

bool PkgBrushGroupStore::removeBrushGroup(const QString& id) {
    build();
    BrushPackage* package = manager_->findPackage(id);
    if (!package || package->id != id || !manager_->removePackage(package)) {
        return false;
    }
    for (int i = 0; i < groups_.size(); ++i) {
        if (groups_[i].id == id) {
            retired_.append(groups_[i].brushes);
            groups_.removeAt(i);
            break;
        }
    }
    return true;
}

bool PkgBrushGroupStore::exportBrushes(const QList<EngineBrush*>& brushes, const QString& path) {
    QList<const Brush*> records;
    for (EngineBrush* b : brushes) {
        if (b) {
            records.append(b->editedBrush());
        }
    }
    return !records.isEmpty() && manager_->exportBrushes(records, path);
}

QList<EngineBrush*> PkgBrushGroupStore::importBrushes(const QString& path, const QString& groupId) {
    build();
    QList<EngineBrush*> added;
    BrushGroup* group = groupOf(groupId);
    BrushPackage* package = manager_->findPackage(groupId);
    if (!group || !package || package->id != groupId) {
        return added;
    }
    for (BrushSuper* slot : manager_->importBrushes(path, package)) {
        auto* brush = new EngineBrush(package, slot);
        group->brushes.append(brush);
        added.append(brush);
    }
    return added;
}

bool PkgBrushGroupStore::exportBrushSettings() {
    return manager_->exportBrushSettings();
}

void PkgBrushGroupStore::checkBrush(EngineBrush* brush) {
    manager_->checkBrush(brush);
    brush->loadParams();
    EngineRuntime::instance()->requestPreviewRepaint();
}

void PkgBrushGroupStore::requestSave() {
    Setting::instance()->runTime.requestBrushPkgSave();
}
