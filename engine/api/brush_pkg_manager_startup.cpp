/*
 * Starts the brush manager and keeps the current brush, colour and last-used tools in step.
 * loadAll reads the package index, applies the two built-in settings resources, saves when
 * anything changed, and resets the registry's alternate and leaf brushes. init calls it after
 * setting the data folder, then restores the last package, brush and colour. checkBrush and
 * setBrushColor push a choice into the BrushRegistry under the mutex, then save it in an INI file
 * beside the brush folder. loadBuiltinSettings replaces a package's built-in brushes with a newer
 * shipped set, keeping user brushes and their image choices.
 */
#include "engine/api/brush_pkg_manager.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <memory>

#include "engine/api/builtin_brush_settings.h"
#include "engine/api/engine_brush.h"
#include "engine/protobuf/brush_index.h"
#include "engine/protobuf/brush_record_helpers.h"
#include "engine/render/brush_image_paths.h"
#include "engine/render/brush_registry.h"
#include "foundation/encrypted_file.h"
#include "foundation/file_utils.h"
#include "foundation/mutex_guard.h"

namespace {

QString utf8(const std::string& s) {
    return QString::fromUtf8(s.data(), int(s.size()));
}

// Keys in the last-tool INI file.
const QString kLastBrush = QStringLiteral("last_brush");
const QString kLastEraser = QStringLiteral("last_eraser");
const QString kLastPackage = QStringLiteral("last_pkg");
const QString kLastColor = QStringLiteral("last_color");

}  // namespace

// ---- Built-in settings ----

bool BrushPkgManager::loadBuiltinSettings(const QString& resourcePath) {
    // Returns true only when a package was created or upgraded. It returns false for an unreadable
    // or invalid file, or when the installed version is already at least the file's; a missing
    // version reads as 0.
    const QByteArray text = readEncryptedFile(resourcePath, true, true);
    if (text.isNull()) {
        qWarning().noquote() << "open file:" + resourcePath + " failed!";
        return false;
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError) {
        qWarning().noquote() << error.errorString();
        return false;
    }
    if (!document.isObject()) {
        return false;
    }
    const QJsonObject settings = document.object();
    const QString id = settings.value(QStringLiteral("id")).toString();
    const int version = settings.value(QStringLiteral("version")).toInt(0);

    MutexGuard guard(mutex());
    BrushPackage* package = nullptr;
    for (BrushPackage* p : qAsConst(packages_)) {
        if (p->id == id) {
            package = p;
            break;
        }
    }
    // An equal version changes nothing, so loading the same resource twice has no effect.
    if (package && package->ver >= version) {
        return false;
    }
    // The built-in brushes are rebuilt from the new settings; the brushes
    // the user added to the package stay, after them.
    QList<BrushSuper*> old;
    if (package) {
        // Built-in slots are taken out in place, and i advances only past a kept user slot, so no
        // slot is skipped after a removal.
        for (int i = 0; i < package->brushes.size();) {
            if (package->brushes[i]->brush().buildin()) {
                old.append(package->brushes.takeAt(i));
            } else {
                ++i;
            }
        }
    } else {
        package = new BrushPackage();
        packages_.append(package);
    }
    package->id = id;
    package->name = settings.value(QStringLiteral("name")).toString();
    package->ver = version;
    package->buildIn = settings.value(QStringLiteral("buildin")).toBool(false);
    package->folderName = settings.value(QStringLiteral("folderName")).toString();

    const QJsonArray brushes = settings.value(QStringLiteral("brushesDefaultJson")).toArray();
    for (int i = 0; i < brushes.size(); ++i) {
        // Each shipped entry yields the shipped brush, its eraser twin, and working copies of both
        // that may take the user's earlier images.
        std::unique_ptr<Brush> shipped(
            brushFromInfo(builtin_settings::entryFromJson(brushes.at(i).toObject())));
        shipped->set_eraser(false);
        Brush current = *shipped;
        Brush eraserCurrent = eraserTwinOf(*shipped);
        // The user's choice of shape and texture survives the upgrade.
        for (const BrushSuper* before : qAsConst(old)) {
            // Matches by id against the removed built-in slots only; a brush new in this version
            // keeps its shipped images.
            if (before->id() == shipped->id()) {
                current.set_texpath(before->brush().texpath());
                current.set_masktexpath(before->brush().masktexpath());
                eraserCurrent.set_texpath(before->brush().texpath());
                eraserCurrent.set_masktexpath(before->brush().masktexpath());
                break;
            }
        }
        // The eraser original is derived from *shipped before *shipped is moved into brushori, so
        // the assignment order matters. Inserting at qMin(i, size) puts built-in brush i at
        // position i, ahead of the user brushes kept from before.
        auto* slot = new BrushSuper();
        slot->set_id(shipped->id());
        *slot->mutable_brusheraserori() = eraserTwinOf(*shipped);
        *slot->mutable_brusheraser() = std::move(eraserCurrent);
        *slot->mutable_brush() = std::move(current);
        *slot->mutable_brushori() = std::move(*shipped);
        package->brushes.insert(qMin(i, package->brushes.size()), slot);
    }
    // The removed slots are not deleted here; they are kept in retiredSlots_.
    retiredSlots_.append(old);
    return true;
}

// ---- Start-up ----

void BrushPkgManager::loadAll() {
    // hadIndex is read before loading, so a failed load of an existing file can be told apart from
    // a first start with no index.
    const bool hadIndex = QFileInfo::exists(indexFilePath_);
    const bool loaded = loadPackages(indexFilePath_);
    if (hadIndex && !loaded) {
        // Keep the damaged index aside instead of writing over it.
        const QString aside = indexFilePath_ + QStringLiteral(".bad");
        // An older .bad file is removed first, because QFile::rename does not replace an existing
        // file.
        removePath(aside);
        QFile::rename(indexFilePath_, aside);
        qWarning() << "brush index unreadable; kept as" << aside;
    }
    // Each result is kept in its own variable, so both resources load and normalizeAll runs
    // regardless of the others. The index is saved once if any of them changed something or
    // loadPackages flagged an upgrade.
    const bool a = loadBuiltinSettings(QString::fromLatin1(kBuiltinSettings));
    const bool b = loadBuiltinSettings(QString::fromLatin1(kBuiltinSettings2));
    const bool c = normalizeAll();
    if (a || b || c || indexUpgraded_) {
        savePackages();
        indexUpgraded_ = false;
    }

    MutexGuard guard(mutex());
    // The current package becomes the first one holding any brush, or null when all are empty.
    currentPackage_ = nullptr;
    for (BrushPackage* package : qAsConst(packages_)) {
        if (!package->brushes.isEmpty()) {
            currentPackage_ = package;
            break;
        }
    }
    // The alternate brush is reset to defaults as an opaque eraser.
    Brush* alternate = registry_->alternateBrush();
    *alternate = Brush();
    alternate->set_alpha(1.0f);
    alternate->set_eraser(true);
    // The new leaf brush is handed to the registry, which deletes the one it replaces.
    auto* leaf = new Brush();
    leaf->set_alpha(1.0f);
    leaf->set_eraser(false);
    registry_->setMemberLeafBrush(registry_->currentMemberKey(), leaf);
    publishImageFolders();
}

// The member key is read before loadAll and used for the rest of the call; the saved package,
// brush and colour are read from the INI file before the mutex is taken.
void BrushPkgManager::init(const QString& brushFolder) {
    setDataDir(brushFolder);
    const int key = registry_->currentMemberKey();
    loadAll();

    const QString packageId = lastPackageId();
    const QString brushId = lastBrushId();
    const int color = lastColor();

    MutexGuard guard(mutex());
    registry_->setCurrentBrushColor(color);
    // An unknown saved package id leaves currentPackage_ null. A null brush result leaves the
    // member without a brush and builds the outline from defaults.
    currentPackage_ = findPackage(packageId);
    Brush* current = brushOfPackage(currentPackage_, brushId, false, false);
    registry_->setMemberBrush(key, current);
    if (current) {
        current->set_color(color);
    }
    if (Brush* leaf = registry_->memberLeafBrush(key)) {
        leaf->set_color(color);
    }
    // The outline starts as a copy of the current brush and takes the default brush id. Its width,
    // alpha, flow, spacing and dynamics are then fixed to plain values, and its shape, texture,
    // pressure and eraser options are turned off.
    Brush* outline = registry_->outlineBrush();
    *outline = current ? *current : Brush();
    outline->set_alpha(1.0f);
    outline->set_width(3.0f);
    outline->set_smallwidth(3.0f);
    outline->set_smallalpha(1.0f);
    outline->set_spacing(0.08f);
    outline->set_brushflow(1.0f);
    outline->set_smallbrushflow(1.0f);
    outline->set_roundness(1.0f);
    outline->set_contrast(0);
    outline->set_depth(100);
    outline->set_dynamicwidth(0.0f);
    outline->set_dynamicalpha(0.0f);
    outline->set_dynamicspa(0.0f);
    outline->set_dynamicrot(0.0f);
    outline->set_dynamicbrushflow(0.0f);
    outline->set_rotation(0.0f);
    outline->set_hardness(0.0f);
    outline->set_hollowval(0.0f);
    outline->set_rotflowfinger(true);
    outline->set_eraser(false);
    outline->set_reverseshape(false);
    outline->set_reversetex(false);
    outline->set_usetex(false);
    outline->set_useshape(false);
    outline->set_pixelpen(false);
    outline->set_transmit(false);
    outline->set_supportpressure(false);
    outline->set_id(kDefaultBrushId);
    publishImageFolders();
}

// ---- The current brush ----

void BrushPkgManager::checkBrush(EngineBrush* brush) {
    // Forwards the brush being edited, if there is one.
    if (brush) {
        checkBrush(brush->editedBrush());
    }
}

// Makes brush current for the active member, and also for member 0 when another member is active.
// The brush takes the registry's colour, and the current package follows its pkgid.
void BrushPkgManager::checkBrush(Brush* brush) {
    if (!brush) {
        return;
    }
    {
        MutexGuard guard(mutex());
        brush->set_color(registry_->currentBrushColor());
        const int key = registry_->currentMemberKey();
        registry_->setMemberBrush(key, brush);
        currentPackage_ = findPackage(utf8(brush->pkgid()));
        if (key != 0) {
            registry_->setMemberBrush(0, brush);
        }
    }
    // After the lock is released, the render folder is set from the package, and the brush id is
    // saved as the last eraser or last brush according to its eraser flag.
    BrushImagePaths::setPackageFolder(packageFolder(currentPackage_));
    setLastPackageId(utf8(brush->pkgid()));
    if (brush->eraser()) {
        setLastEraserId(utf8(brush->id()));
    } else {
        setLastBrushId(utf8(brush->id()));
    }
}

// Does nothing when the colour is unchanged. Otherwise it recolours the active member's brush, the
// alternate brush and the leaf brush, then saves the colour and emits brushColorChanged outside
// the lock.
void BrushPkgManager::setBrushColor(int rgba) {
    {
        MutexGuard guard(mutex());
        if (rgba == registry_->currentBrushColor()) {
            return;
        }
        registry_->setCurrentBrushColor(rgba);
        const int key = registry_->currentMemberKey();
        // A member without a brush yet simply has nothing to recolour.
        if (Brush* brush = registry_->memberBrush(key)) {
            brush->set_color(rgba);
        }
        registry_->alternateBrush()->set_color(rgba);
        if (Brush* leaf = registry_->memberLeafBrush(key)) {
            leaf->set_color(rgba);
        }
    }
    setLastColor(rgba);
    Q_EMIT brushColorChanged();
}

// ---- The last-tool settings ----

QSettings* BrushPkgManager::lastToolSettings() {
    // Created once on first use, as en_setting beside the brush folder; a directory left at that
    // path is removed so the INI file can be created.
    if (!lastTool_) {
        const QString cache = QFileInfo(QDir::cleanPath(brushFolder_)).absolutePath();
        const QString path = cache + QDir::separator() + QStringLiteral("en_setting");
        if (QFileInfo(path).isDir()) {
            removePath(path);
        }
        ensureFile(path, false);
        lastTool_ = new QSettings(path, QSettings::IniFormat);
    }
    return lastTool_;
}

// A missing key falls back to kDefaultBrushId; the eraser and package getters fall back to their
// own defaults the same way.
QString BrushPkgManager::lastBrushId() {
    return lastToolSettings()->value(kLastBrush, QString::fromLatin1(kDefaultBrushId)).toString();
}

void BrushPkgManager::setLastBrushId(const QString& id) {
    // Each setter syncs at once, so the value reaches the file immediately rather than at a later
    // flush.
    lastToolSettings()->setValue(kLastBrush, id);
    lastToolSettings()->sync();
}

QString BrushPkgManager::lastEraserId() {
    return lastToolSettings()->value(kLastEraser, QString::fromLatin1(kDefaultEraserId)).toString();
}

void BrushPkgManager::setLastEraserId(const QString& id) {
    lastToolSettings()->setValue(kLastEraser, id);
    lastToolSettings()->sync();
}

QString BrushPkgManager::lastPackageId() {
    return lastToolSettings()
        ->value(kLastPackage, QString::fromLatin1(kBuiltinPackageId))
        .toString();
}

void BrushPkgManager::setLastPackageId(const QString& id) {
    lastToolSettings()->setValue(kLastPackage, id);
    lastToolSettings()->sync();
}

int BrushPkgManager::lastColor() {
    bool ok = false;
    // A missing or non-integer value falls back to opaque black.
    const int color = lastToolSettings()->value(kLastColor).toInt(&ok);
    return ok ? color : BrushRegistry::kOpaqueBlack;
}

void BrushPkgManager::setLastColor(int rgba) {
    lastToolSettings()->setValue(kLastColor, rgba);
    lastToolSettings()->sync();
}
