/*
 * Moves brushes in and out of single brush files and writes the settings of the first package as
 * JSON. Export collects each brush's serialized record and the bytes of its own shape and texture
 * images while holding the manager's mutex. It then builds the file with bru::build and writes it
 * after the lock is released. Import parses a file with bru::parse and decodes each usable record.
 * It clears image names that fail validation, copies embedded images into the icon, shape and
 * texture folders under time-based names, registers the brush through addBrush, and deletes the
 * files of any record that fails.
 */
#include "engine/api/brush_pkg_manager.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "engine/api/bru_file.h"
#include "engine/api/builtin_brush_settings.h"
#include "engine/protobuf/brush_record_helpers.h"
#include "engine/protobuf/record_validators.h"
#include "foundation/file_utils.h"
#include "foundation/mutex_guard.h"

namespace {

// Reads a protobuf string field as UTF-8 using its stored length, so the string needs no
// terminator.
QString utf8(const std::string& s) {
    return QString::fromUtf8(s.data(), int(s.size()));
}

// The bytes of an own image that travels with a brush; empty when the name
// is not a plain file name or the file is missing.
QByteArray ownImage(const QString& folder, const std::string& stored) {
    const QString name = utf8(stored);
    // Only a name in user-file form can point into the folder; every other kind gives no bytes
    // here.
    if (validators::brushImageKind(name) != validators::BrushImageKind::UserFile) {
        return QByteArray();
    }
    QFile file(folder + QDir::separator() + name);
    // The size is checked before opening, so an oversized file is never read into memory; a
    // missing file reports size 0 and then fails to open.
    if (file.size() > bru::kMaxFileSize || !file.open(QIODevice::ReadOnly)) {
        return QByteArray();
    }
    return file.readAll();
}

// Cuts the bytes a span locates out of the whole file; mid returns only what lies inside the
// array.
QByteArray partOf(const QByteArray& file, const bru::Span& span) {
    return file.mid(int(span.offset), int(span.size));
}

// A name the brush may keep: a valid image name, else none.
void keepValidImageNames(Brush* brush) {
    // Names that fail the image-name check are cleared rather than kept, so the imported brush
    // holds no texture or shape name outside the validators' rules.
    if (!validators::isSafeBrushImageName(utf8(brush->texpath()))) {
        brush->clear_texpath();
    }
    if (!validators::isSafeBrushImageName(utf8(brush->masktexpath()))) {
        brush->clear_masktexpath();
    }
    const QString preview = utf8(brush->previewimg());
    // An empty preview name is left as it is; only a non-empty one must pass the file-name check.
    if (!preview.isEmpty() && !validators::isSafeFileName(preview)) {
        brush->clear_previewimg();
    }
}

}  // namespace

// Null entries are skipped. Returns false without writing when the built file would exceed
// bru::kMaxFileSize, and false when the write fails.
bool BrushPkgManager::exportBrushes(const QList<const Brush*>& brushes, const QString& path) {
    QList<bru::OutRecord> records;
    {
        // The lock covers only reading the brushes and their images; building and writing the file
        // happen after it is released.
        MutexGuard guard(mutex());
        for (const Brush* brush : brushes) {
            if (!brush) {
                continue;
            }
            bru::OutRecord r;
            r.brush = QByteArray::fromStdString(brush->SerializeAsString());
            // An empty name is never built-in, so it falls to ownImage, which embeds bytes only
            // for a user-file name.
            r.shapeIsBuiltin = !brush->masktexpath().empty() && !isCustomMaskTexture(*brush);
            if (!r.shapeIsBuiltin) {
                r.shape = ownImage(shapeDir_, brush->masktexpath());
            }
            r.textureIsBuiltin = !brush->texpath().empty() && !isCustomTexture(*brush);
            if (!r.textureIsBuiltin) {
                r.texture = ownImage(texDir_, brush->texpath());
            }
            records.append(r);
        }
    }
    const QByteArray file = bru::build(records);
    if (file.size() > bru::kMaxFileSize) {
        qWarning() << "brush file" << path << "would be too large";
        return false;
    }
    // The target's parent folder is created first, so a path into a folder that does not exist yet
    // can still be written.
    const QString folder = QFileInfo(path).absolutePath();
    ensureDir(folder);
    if (!writeRawFile(path, file.constData(), file.size())) {
        qWarning() << "brush file" << path << "could not be written";
        return false;
    }
    return true;
}

// Returns the slots added to package. The list is empty when no brush folder is set, the file
// cannot be opened, is larger than bru::kMaxFileSize or fails to parse; a BadVersion file also
// emits brushFileMessage.
QList<BrushSuper*> BrushPkgManager::importBrushes(const QString& path, BrushPackage* package) {
    QList<BrushSuper*> added;
    if (brushFolder_.isEmpty()) {
        return added;
    }
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly) || in.size() > bru::kMaxFileSize) {
        return added;
    }
    const QByteArray file = in.readAll();
    in.close();
    const bru::Contents contents = bru::parse(file);
    if (contents.status == bru::Status::BadVersion) {
        Q_EMIT brushFileMessage(QStringLiteral("笔刷版本错误"));
        return added;
    }
    if (contents.status != bru::Status::Ok) {
        return added;
    }

    // Image names come from the time; a time whose names are taken (an
    // import in the same millisecond) moves on, so no image is overwritten.
    const bool single = contents.version == 1;
    // A version 1 file gets names from the time alone; later versions append _j, so record 2 at
    // time 1700 gets 1700_2 for icon and shape and 1701_2 for its texture.
    const auto suffix = [single](int j) {
        return single ? QString() : QStringLiteral("_") + QString::number(j);
    };
    qint64 now = QDateTime::currentMSecsSinceEpoch();
    // Only record 0's names are checked. Each attempt uses two time values, t for the icon and
    // shape and t + 1 for the texture, so the next attempt starts at t + 2.
    const auto taken = [&](qint64 t) {
        return QFileInfo::exists(iconDir_ + QDir::separator() + QString::number(t) + suffix(0)) ||
               QFileInfo::exists(shapeDir_ + QDir::separator() + QString::number(t) + suffix(0)) ||
               QFileInfo::exists(texDir_ + QDir::separator() + QString::number(t + 1) + suffix(0));
    };
    while (taken(now)) {
        now += 2;
    }

    // The lock is held for the rest of the import, across every file write and addBrush call.
    MutexGuard guard(mutex());
    for (int j = 0; j < contents.records.size(); ++j) {
        const bru::Record& record = contents.records[j];
        // Icon and shape share n1 in different folders; the texture takes n3 from the next time
        // value.
        const QString n1 = QString::number(now) + suffix(j);
        const QString n3 = QString::number(now + 1) + suffix(j);
        if (!record.usable) {
            continue;
        }
        Brush brush;
        const QByteArray encoded = partOf(file, record.brush);
        if (!brush.ParseFromArray(encoded.constData(), encoded.size())) {
            continue;
        }
        keepValidImageNames(&brush);
        // Only files this record wrote are removed when it fails.
        QStringList written;
        bool failed = false;
        const auto copy = [&](const bru::Span& span, const QString& target) {
            const QByteArray bytes = partOf(file, span);
            if (!writeRawFile(target, bytes.constData(), bytes.size())) {
                failed = true;
                return false;
            }
            written.append(target);
            return true;
        };
        // An image is written only when the record holds bytes for it, and its new name replaces
        // whatever the brush stored. After one write fails, the later writes are not attempted.
        if (record.icon.size > 0 && copy(record.icon, iconDir_ + QDir::separator() + n1)) {
            brush.set_iconpath(n1.toStdString());
        }
        if (!failed && record.shape.size > 0 &&
            copy(record.shape, shapeDir_ + QDir::separator() + n1)) {
            brush.set_masktexpath(n1.toStdString());
        }
        if (!failed && record.texture.size > 0 &&
            copy(record.texture, texDir_ + QDir::separator() + n3)) {
            brush.set_texpath(n3.toStdString());
        }
        // A failed write and a brush that addBrush rejects are handled alike: the files already
        // written for this record are removed.
        BrushSuper* slot = failed ? nullptr : addBrush(utf8(brush.name()), package, &brush);
        if (!slot) {
            for (const QString& target : qAsConst(written)) {
                removePath(target);
            }
            // A single-brush file stops at its first failure; a multi-brush file goes on with the
            // next record.
            if (single) {
                break;
            }
            continue;
        }
        added.append(slot);
    }
    return added;
}

// Places the file in the parent of the brush folder. For "/data/brushes/", cleanPath drops the
// trailing slash, absolutePath gives "/data", and the file is brushSetting.txt there.
QString BrushPkgManager::defaultBrushSettingsPath() const {
    const QString cache = QFileInfo(QDir::cleanPath(brushFolder_)).absolutePath();
    return cache + QDir::separator() + QStringLiteral("brushSetting.txt");
}

// An empty path means defaultBrushSettingsPath(). Only the first package is written; returns false
// when there is none, otherwise the result of writeTextFile.
bool BrushPkgManager::exportBrushSettings(const QString& path) {
    const QString target = path.isEmpty() ? defaultBrushSettingsPath() : path;
    QJsonObject settings;
    {
        MutexGuard guard(mutex());
        if (packages_.isEmpty()) {
            return false;
        }
        const BrushPackage* package = packages_.first();
        settings.insert(QStringLiteral("id"), package->id);
        settings.insert(QStringLiteral("name"), package->name);
        settings.insert(QStringLiteral("version"), package->ver);
        settings.insert(QStringLiteral("buildin"), package->buildIn);
        settings.insert(QStringLiteral("folderName"), package->folderName);
        QJsonArray brushes;
        for (BrushSuper* slot : package->brushes) {
            QJsonObject object = builtin_settings::brushToJson(slot->brush());
            // Every entry is marked built-in whatever the brush's own flag holds, replacing the
            // buildin value brushToJson wrote.
            object.insert(QStringLiteral("buildin"), true);
            brushes.append(object);
        }
        settings.insert(QStringLiteral("brushesDefaultJson"), brushes);
    }
    const QString text = QString::fromUtf8(QJsonDocument(settings).toJson(QJsonDocument::Compact));
    return writeTextFile(target, text);
}
