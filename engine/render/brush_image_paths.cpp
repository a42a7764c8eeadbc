#include "engine/render/brush_image_paths.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

struct Folders {
    QString package;
    QString builtinShape;
    QString builtinTexture;
    QString userShape;
    QString userTexture;
};

Folders& folders() {
    static Folders f;
    return f;
}

const QString kResourceRoot = QStringLiteral(":/engine/resource/");

// One path component of a built-in name: letters, digits, '.', '_', '-'.
bool isSafeComponent(const QString& c) {
    static const QRegularExpression re(QStringLiteral("^[A-Za-z0-9._-]{1,128}$"));
    return c != QLatin1String(".") && c != QLatin1String("..") && re.match(c).hasMatch();
}

// "textures…" names of the package: components joined by '/', nothing else.
bool isPackageImageName(const QString& name) {
    if (name.size() > 512) {
        return false;
    }
    const QStringList parts = name.split(QLatin1Char('/'));
    for (const QString& p : parts) {
        if (!isSafeComponent(p)) {
            return false;
        }
    }
    return true;
}

// A bare file name of the user's folder: no separators, drive marks or NUL,
// not "." or "..".
bool isBareFileName(const QString& name) {
    if (name.isEmpty() || name.size() > 255 || name == QLatin1String(".") ||
        name == QLatin1String("..")) {
        return false;
    }
    for (const QChar c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':') ||
            c.unicode() == 0) {
            return false;
        }
    }
    return true;
}

// The cleaned `folder` + name, or an empty string when it leaves the folder.
QString inside(const QString& folder, const QString& relative) {
    if (folder.isEmpty()) {
        return QString();
    }
    const QString base = QDir::cleanPath(QDir::fromNativeSeparators(folder));
    const QString full = QDir::cleanPath(base + QLatin1Char('/') + relative);
    if (!full.startsWith(base + QLatin1Char('/'))) {
        return QString();
    }
    // On disk, links must not lead out of the folder either.
    if (!full.startsWith(QLatin1Char(':'))) {
        const QString canonicalBase = QFileInfo(base).canonicalFilePath();
        const QString canonical = QFileInfo(full).canonicalFilePath();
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
    if (name.startsWith(QLatin1String("textures"))) {
        if (!isPackageImageName(name) || !isPackageImageName(QString(f.package).remove(
                                             QRegularExpression(QStringLiteral("[/\\\\]+$"))))) {
            return r;
        }
        r.path = inside(kResourceRoot + QDir::fromNativeSeparators(f.package), name);
        r.enciphered = true;
    } else if (name.startsWith(QLatin1String("ps")) || name.startsWith(QLatin1String("pt"))) {
        const bool isShape = name.startsWith(QLatin1String("ps"));
        const QString stem =
            QString(name).remove(isShape ? QStringLiteral("ps") : QStringLiteral("pt"));
        if (!isSafeComponent(stem) || stem.contains(QLatin1Char('.'))) {
            return r;
        }
        r.path = inside(isShape ? f.builtinShape : f.builtinTexture,
                        stem + (isShape ? QStringLiteral(".png") : QStringLiteral(".jpg")));
        r.enciphered = true;
    } else {
        if (!isBareFileName(name)) {
            return r;
        }
        const QString folder =
            textureFolder.isNull() ? (shape ? f.userShape : f.userTexture) : textureFolder;
        r.path = inside(folder, name);
        r.enciphered = false;
    }
    r.valid = !r.path.isEmpty();
    if (!r.valid) {
        r.path.clear();
        r.enciphered = false;
    }
    return r;
}
