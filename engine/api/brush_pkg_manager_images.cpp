/*
 * Maps the image names stored in brushes to files and stores new brush images.
 * validators::brushImageKind sorts each name. Built-in shapes and textures resolve into the
 * built-in folders, user files into the shape or texture folder, and anything else to no path.
 * setBrushImage either turns a file from the built-in set into a built-in name, or decodes any
 * picture, fits it into a transparent square PNG and saves it under a time-based name. It then
 * stores the name on the brush under the mutex. previewPath returns a resource preview for
 * built-in brushes and a cached or pending generated preview for the others.
 */
#include "engine/api/brush_pkg_manager.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QPainter>

#include "engine/protobuf/record_validators.h"
#include "foundation/file_utils.h"
#include "foundation/image_utils.h"
#include "foundation/mutex_guard.h"

namespace {

// Reads a protobuf string field as UTF-8 using its stored length.
QString utf8(const std::string& s) {
    return QString::fromUtf8(s.data(), int(s.size()));
}

}  // namespace

// builtin, when given, is reset to false and set true only for the two built-in kinds. name.mid(2)
// drops the first two characters and an extension is appended straight onto the folder with no
// separator added. A built-in shape name ending in 12 therefore maps to builtinShapeDir_ followed
// by 12.png.
QString BrushPkgManager::imagePath(const QString& name, bool shape, bool* builtin) const {
    if (builtin) {
        *builtin = false;
    }
    using validators::BrushImageKind;
    switch (validators::brushImageKind(name)) {
        case BrushImageKind::BuiltinShape:
            if (builtin) {
                *builtin = true;
            }
            return builtinShapeDir_ + name.mid(2) + QStringLiteral(".png");
        case BrushImageKind::BuiltinTexture:
            if (builtin) {
                *builtin = true;
            }
            return builtinTextureDir_ + name.mid(2) + QStringLiteral(".jpg");
        case BrushImageKind::UserFile:
            // A user file is looked up in the shape folder or the texture folder according to
            // shape, never in both.
            return (shape ? shapeDir_ : texDir_) + QDir::separator() + name;
        default:
            // Package resources are resolved by the renderer; names in no
            // valid form are no image at all.
            return QString();
    }
}

QString BrushPkgManager::shapePath(const QString& name, bool* builtin) const {
    return imagePath(name, true, builtin);
}

QString BrushPkgManager::texturePath(const QString& name, bool* builtin) const {
    return imagePath(name, false, builtin);
}

// Returns a relative path with a trailing separator, brushpkgs/<folder>/; a null package, an empty
// folder name or one failing isSafeId falls back to pkg0.
QString BrushPkgManager::packageFolder(const BrushPackage* package) {
    QString folder = package ? package->folderName : QString();
    if (folder.isEmpty() || !validators::isSafeId(folder)) {
        folder = QStringLiteral("pkg0");
    }
    const QString sep = QDir::separator();
    return QStringLiteral("brushpkgs") + sep + folder + sep;
}

// Empty when brush is null or no package is loaded. Built-in brushes get a Qt resource path from
// the package folder and preview name, or empty if either fails its check. Other brushes use the
// previewDir_ file named like their icon. When that file is missing, notifyGenPreview asks for it
// and the icon path is returned meanwhile.
QString BrushPkgManager::previewPath(const Brush* brush) {
    if (!brush || packages_.isEmpty()) {
        return QString();
    }
    const BrushPackage* package = findPackage(utf8(brush->pkgid()));
    if (brush->buildin()) {
        const QString image = utf8(brush->previewimg());
        QString folder = package ? package->folderName : QString();
        if (!validators::isSafeFileName(image) || !validators::isSafeId(folder)) {
            return QString();
        }
        return QStringLiteral(":/engine/resource/brushpkgs/") + folder +
               QStringLiteral("/preview/") + image + QStringLiteral(".png");
    }
    const QString icon = utf8(brush->iconpath());
    if (!validators::isSafeFileName(icon)) {
        return QString();
    }
    const QString preview = previewDir_ + QDir::separator() + icon;
    if (QFileInfo::exists(preview)) {
        return preview;
    }
    Q_EMIT notifyGenPreview(utf8(brush->id()), preview);
    return iconDir_ + QDir::separator() + icon;
}

QString BrushPkgManager::uniqueTimeName(const QString& folder) const {
    // Named by the time, as the images of user brushes are; a name already
    // taken in the same millisecond moves on rather than overwrite an image
    // another brush uses.
    qint64 n = QDateTime::currentMSecsSinceEpoch();
    // Steps by one until no file of that name exists in folder.
    while (QFileInfo::exists(folder + QDir::separator() + QString::number(n))) {
        ++n;
    }
    return QString::number(n);
}

// Returns false and leaves the brush unchanged on any of these: a null brush, a built-in name of
// the wrong kind, an image too large or unreadable, a failed PNG encode, an unset folder or a
// failed write.
bool BrushPkgManager::setBrushImage(Brush* brush, const QString& sourcePath, bool isTexture,
                                    bool fromBuiltinSet) {
    if (!brush) {
        return false;
    }
    // Paths chosen on Windows (or stored there) may use backslashes.
    const QString source = QString(sourcePath).replace(QLatin1Char('\\'), QLatin1Char('/'));
    QString name;
    if (fromBuiltinSet) {
        const QString file = QFileInfo(source).fileName();
        // Shape or texture is read from the path: any path containing shape gets the ps prefix and
        // loses .png, otherwise pt and .jpg, so .../shape/3.png becomes ps3.
        if (source.contains(QStringLiteral("shape"))) {
            name = QStringLiteral("ps") + QString(file).remove(QStringLiteral(".png"));
        } else {
            name = QStringLiteral("pt") + QString(file).remove(QStringLiteral(".jpg"));
        }
        const validators::BrushImageKind kind = validators::brushImageKind(name);
        if (kind != validators::BrushImageKind::BuiltinShape &&
            kind != validators::BrushImageKind::BuiltinTexture) {
            return false;
        }
    } else {
        QImageReader reader(source);
        // The declared size is checked before decoding, so an oversized image is rejected without
        // being allocated; the product is taken in 64 bits so it cannot overflow int.
        const QSize declared = reader.size();
        if (declared.isValid() &&
            qint64(declared.width()) * declared.height() > kMaxDecodedImagePixels) {
            return false;
        }
        const QImage picture = reader.read();
        if (picture.isNull()) {
            return false;
        }
        // Keeping the aspect ratio makes the long side kBrushImageSide. A non-square result is
        // centred on a transparent square: for side S, a 2:1 picture becomes S by S/2 and is drawn
        // at y = S/4.
        QImage fitted = picture.scaled(kBrushImageSide, kBrushImageSide, Qt::KeepAspectRatio,
                                       Qt::SmoothTransformation);
        if (fitted.width() != fitted.height()) {
            QImage square(kBrushImageSide, kBrushImageSide, QImage::Format_RGBA8888);
            square.fill(Qt::transparent);
            QPainter painter(&square);
            painter.drawImage((kBrushImageSide - fitted.width()) / 2,
                              (kBrushImageSide - fitted.height()) / 2, fitted);
            painter.end();
            fitted = square;
        }
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        if (!fitted.save(&buffer, "PNG")) {
            return false;
        }
        // The image goes to the texture or shape folder according to isTexture; an unset folder
        // stops before any file is written.
        const QString folder = isTexture ? texDir_ : shapeDir_;
        if (folder.isEmpty()) {
            return false;
        }
        name = uniqueTimeName(folder);
        if (!writeRawFile(folder + QDir::separator() + name, png.constData(), png.size())) {
            return false;
        }
    }
    // Only the field update is locked; decoding and writing the image run without the mutex.
    MutexGuard guard(mutex());
    if (isTexture) {
        brush->set_texpath(name.toStdString());
    } else {
        brush->set_masktexpath(name.toStdString());
    }
    return true;
}
