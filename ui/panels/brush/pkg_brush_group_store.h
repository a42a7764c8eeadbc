#pragma once

#include <QList>

#include "ui/panels/brush/brush_group_store.h"

class BrushPkgManager;

// The brush group store of the program: the engine runtime's groups and
// group operations (the runtime owns the brush objects), with the package
// manager for what the runtime does not carry.
class PkgBrushGroupStore : public BrushGroupStore {
public:
    // The manager must be the process-wide one: brush objects reach it
    // through BrushPkgManager::instance.
    explicit PkgBrushGroupStore(BrushPkgManager* manager);

    QList<BrushGroup> groups() override;
    QString brushId(EngineBrush* brush) override;
    QString lastBrushId() override;
    QString lastEraserId() override;
    EngineBrush* addBrush(const QString& name, const QString& groupId, EngineBrush* templ) override;
    bool addBrushGroup(const QString& name, BrushGroup* created) override;
    bool removeBrush(EngineBrush* brush) override;
    bool removeBrushGroup(const QString& id) override;
    bool exportBrushes(const QList<EngineBrush*>& brushes, const QString& path) override;
    QList<EngineBrush*> importBrushes(const QString& path, const QString& groupId) override;
    bool exportBrushSettings() override;
    void checkBrush(EngineBrush* brush) override;
    void requestSave() override;

private:
    bool hasGroup(const QString& id);

    BrushPkgManager* manager_;
};
