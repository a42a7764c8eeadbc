#pragma once

#include <QList>
#include <QString>

#include "engine/api/engine_runtime.h"

class EngineBrush;

// What the brush group list needs of the engine's brush store: the groups
// with their brush objects, and the operations that change them. The brush
// objects belong to the store.
class BrushGroupStore {
public:
    virtual ~BrushGroupStore() = default;

    // One record per brush package, in package order; the same objects on
    // every call.
    virtual QList<BrushGroup> groups() = 0;
    // The brush record's id.
    virtual QString brushId(EngineBrush* brush) = 0;
    // The brush and eraser used last (the built-in defaults at first).
    virtual QString lastBrushId() = 0;
    virtual QString lastEraserId() = 0;

    // A new brush at the end of the group, copied from the template's current
    // parameters (from the default brush without one); null on failure.
    virtual EngineBrush* addBrush(const QString& name, const QString& groupId,
                                  EngineBrush* templ) = 0;
    // A new user group; false on failure.
    virtual bool addBrushGroup(const QString& name, BrushGroup* created) = 0;
    // On success the brush object is gone (deleted later).
    virtual bool removeBrush(EngineBrush* brush) = 0;
    virtual bool removeBrushGroup(const QString& id) = 0;
    // False when the file could not be written.
    virtual bool exportBrushes(const QList<EngineBrush*>& brushes, const QString& path) = 0;
    // The new brushes, also appended to the group; empty when the file
    // holds none this program reads (a newer version is reported by the
    // store's own notice).
    virtual QList<EngineBrush*> importBrushes(const QString& path, const QString& groupId) = 0;
    virtual bool exportBrushSettings() = 0;

    // Makes the brush the engine's current brush, reloads its parameters and
    // repaints the brush preview.
    virtual void checkBrush(EngineBrush* brush) = 0;
    // Asks for the brush packages to be written (later, off the GUI thread).
    virtual void requestSave() = 0;
};
