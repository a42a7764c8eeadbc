/*
 * Resolves brush image names to file paths under folders kept in one shared record, which the
 * setters fill and resolve() reads. resolve() asks the record validators which form a name has,
 * then builds a candidate under the matching folder: the resource root plus the package folder, a
 * built-in shape or texture folder, or the user's or caller's folder. Every candidate passes
 * through inside(), which refuses any path whose cleaned form, or for disk paths whose canonical
 * form, is not strictly below its folder. A refused or unknown name comes back with an empty path,
 * enciphered false and valid false.
 */
#include "engine/render/brush_image_paths.h"

#include <QDir>
#include <QFileInfo>

#include "engine/protobuf/record_validators.h"

namespace {

// Each folder stays empty until its setter runs, and an empty folder makes every name under it
// resolve to nothing.
struct Folders {
    QString package;
    QString builtinShape;
    QString builtinTexture;
    QString userShape;
    QString userTexture;
};

// Created on the first call and shared by every BrushImagePaths call.
Folders& folders() {
    static Folders f;
    return f;
}

const QString kResourceRoot = QStringLiteral(":/engine/resource/");

// The cleaned `folder` + name, or an empty string when it leaves the folder.
QString inside(const QString& folder, const QString& relative) {
    if (folder.isEmpty()) {
        return QString();
    }
    // Example: folder "/x/shapes/" with relative "../y.png" cleans to "/x/y.png", which is not
    // below "/x/shapes", so the name is refused.
    const QString base = QDir::cleanPath(QDir::fromNativeSeparators(folder));
    const QString full = QDir::cleanPath(base + QLatin1Char('/') + relative);
    // Requiring the separator refuses the folder itself (an empty or "." name) and keeps a sibling
    // such as "/x/shapes2" from matching "/x/shapes".
    if (!full.startsWith(base + QLatin1Char('/'))) {
        return QString();
    }
    // On disk, links must not lead out of the folder either.
    if (!full.startsWith(QLatin1Char(':'))) {
        // Only paths outside the Qt resource system (no leading ':') get this check.
        const QString canonicalBase = QFileInfo(base).canonicalFilePath();
        const QString canonical = QFileInfo(full).canonicalFilePath();
        // A path that does not exist has an empty canonical path and passes here; only existing
        // files whose real location lies outside the folder are refused.
        if (!canonical.isEmpty() && !canonicalBase.isEmpty() &&
            !canonical.startsWith(canonicalBase + QLatin1Char('/'))) {
            return QString();
        }
    }
    return QDir::toNativeSeparators(full);
}

}  // namespace

void BrushImagePaths::setPackageFolder(const QString& folder) {
    folders().package = folder;
}

QString BrushImagePaths::packageFolder() {
    return folders().package;
}

// Folders are stored as given; inside() cleans them on each call, so a trailing separator makes no
// difference.
void BrushImagePaths::setBuiltinFolders(const QString& shapeFolder, const QString& textureFolder) {
    folders().builtinShape = shapeFolder;
    folders().builtinTexture = textureFolder;
}

void BrushImagePaths::setUserFolders(const QString& shapeFolder, const QString& textureFolder) {
    folders().userShape = shapeFolder;
    folders().userTexture = textureFolder;
}

BrushImagePaths::Resolved BrushImagePaths::resolve(const QString& name, bool shape,
                                                   const QString& textureFolder) {
    Resolved r;
    if (name.isEmpty()) {
        return r;
    }
    const Folders& f = folders();
    // The record validators decide which form a name has; a name in no form
    // (or with a prefix but not its form) is no image.
    switch (validators::brushImageKind(name)) {
        case validators::BrushImageKind::PackageResource:
            // The name is appended unchanged below the package folder inside the resource tree.
            r.path = inside(kResourceRoot + QDir::fromNativeSeparators(f.package), name);
            r.enciphered = true;
            break;
        case validators::BrushImageKind::BuiltinShape:
            r.path = inside(f.builtinShape,
                            QString(name).remove(QStringLiteral("ps")) + QStringLiteral(".png"));
            r.enciphered = true;
            break;
        case validators::BrushImageKind::BuiltinTexture:
            r.path = inside(f.builtinTexture,
                            QString(name).remove(QStringLiteral("pt")) + QStringLiteral(".jpg"));
            r.enciphered = true;
            break;
        case validators::BrushImageKind::UserFile:
            // Only a null folder selects the user's own folders; an empty but non-null one is
            // passed on and inside() refuses it.
            r.path = inside(
                textureFolder.isNull() ? (shape ? f.userShape : f.userTexture) : textureFolder,
                name);
            r.enciphered = false;
            break;
        // Names of any other kind return the default Resolved, which is invalid with an empty
        // path.
        default:
            return r;
    }
    r.valid = !r.path.isEmpty();
    // On failure enciphered is reset as well, so a result never claims a cipher without a path.
    if (!r.valid) {
        r.path.clear();
        r.enciphered = false;
    }
    return r;
}
