#pragma once

#include <QString>

// Where the dab pass finds a brush's shape and grain images, from the names in
// the brush record (`maskTexPath`, `texPath`). The folders belong to the brush
// package manager, which sits above the render library and hands them down at
// start-up. A name resolves only when it has one of the known forms and the
// result stays inside its folder; anything else is "no image", never a read of
// another file.
class BrushImagePaths {
public:
    struct Resolved {
        QString path;
        bool enciphered = false;
        bool valid = false;
    };

    // "brushpkgs/<id>/" (or "pkg0/") of the current package, with its separator.
    static void setPackageFolder(const QString& folder);
    static QString packageFolder();
    // The built-in shape and texture folders, each ending in a separator.
    static void setBuiltinFolders(const QString& shapeFolder, const QString& textureFolder);
    // The user's own shape and texture folders (no trailing separator).
    static void setUserFolders(const QString& shapeFolder, const QString& textureFolder);

    // Resolves a shape (`shape` true) or grain image name. `textureFolder` is
    // the folder of non-built-in names (the draft's textures folder in replay);
    // a null string means the user's own folders.
    static Resolved resolve(const QString& name, bool shape, const QString& textureFolder);
};
