#pragma once

#include <QList>
#include <QString>

class BrushSuper;

// One brush package in memory: an ordered list of brush slots. The package
// owns its slots (see BrushPkgManager for when they are freed).
struct BrushPackage {
    BrushPackage() = default;
    ~BrushPackage();
    BrushPackage(const BrushPackage&) = delete;
    BrushPackage& operator=(const BrushPackage&) = delete;

    // User packages: a new UUID without braces; built-in ones a fixed id.
    QString id;
    // Resource folder of a built-in package ("pkg0"); empty for user packages.
    QString folderName;
    QString name;
    // 1 for a new user package; a built-in one carries its settings' version.
    int ver = 0;
    bool buildIn = false;
    QList<BrushSuper*> brushes;
};
