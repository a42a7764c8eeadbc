#pragma once

#include "engine/api/params.h"

struct BrushPackage;
class Brush;
class BrushSuper;

// One brush of a package seen as a parameter bag: the exposed fields of its
// record are numbers and texts under fixed names, and a number changed by a
// panel is written back into the record (under the engine mutex). The
// records belong to the brush store.
class EngineBrush : public Params {
    Q_OBJECT
public:
    EngineBrush(BrushPackage* package, BrushSuper* slot);

    // Fills the parameters from the edited record; writes nothing back.
    void loadParams();

    QString name() const;
    bool isBuildIn() const;
    void saveAsDefault();
    void resetToDefault();
    void rename(const QString& newName);
    QString previewPath() const;
    // A new shape or texture image; the record's new name, or empty on failure.
    QString setMaskTexPath(const QString& path, bool fromBuiltinSet);
    QString setTexPath(const QString& path, bool fromBuiltinSet);
    // Edits the eraser form instead of the drawing form (or back). The caller
    // reloads the parameters.
    void useEraser(bool erase);

    BrushPackage* package() const { return package_; }
    BrushSuper* slot() const { return slot_; }
    Brush* editedBrush() const { return brush_; }

public Q_SLOTS:
    void onChangedF(const QString& name, double newVal, double oldVal);

private:
    QString setImage(const QString& path, bool isTexture, bool fromBuiltinSet);

    BrushPackage* package_;
    BrushSuper* slot_;
    Brush* brush_;
    bool loading_ = false;
};
