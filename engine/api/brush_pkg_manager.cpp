/*
 * Holds the process-wide list of brush packages, loads and saves it through the protobuf index
 * file, and finds, adds, removes, resets and normalises brushes. Each slot carries four forms: the
 * current and default drawing forms (brush, brushori) and the current and default eraser forms
 * (brusheraser, brusheraserori). Lookups fall back to the package's first slot, then to the first
 * package's first slot. Removed packages and slots move to the retired lists and are freed only by
 * the destructor. setDataDir and setBuiltinDir both hand the folders to BrushImagePaths, so either
 * order leaves the full set published.
 */
#include "engine/api/brush_pkg_manager.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QUuid>
#include <cmath>

#include "engine/api/engine_runtime.h"
#include "engine/protobuf/brush_index.h"
#include "engine/protobuf/record_validators.h"
#include "engine/render/brush_image_paths.h"
#include "engine/render/brush_registry.h"
#include "foundation/file_utils.h"
#include "foundation/mutex_guard.h"

namespace {

// The explicit length keeps any zero bytes inside the protobuf string.
QString utf8(const std::string& s) {
    return QString::fromUtf8(s.data(), int(s.size()));
}

std::string toUtf8(const QString& s) {
    return s.toUtf8().toStdString();
}

QString newId() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

bool fuzzyEqual(float a, float b) {
    // A relative comparison: 1.0 and 1.000005 differ by 0.000005, which times 100000 is 0.5,
    // within 1, so they count as equal. When either value is 0, only exact equality passes.
    return std::fabs(a - b) * 100000.0f <= std::min(std::fabs(a), std::fabs(b));
}

// The four forms of a slot, each created when missing.
QList<Brush*> formsOf(BrushSuper* slot) {
    // In the order current drawing, default drawing, current eraser, default eraser.
    return {slot->mutable_brush(), slot->mutable_brushori(), slot->mutable_brusheraser(),
            slot->mutable_brusheraserori()};
}

}  // namespace

BrushPkgManager::BrushPkgManager(BrushRegistry* registry, QObject* parent)
    : QObject(parent), registry_(registry ? registry : BrushRegistry::instance()) {}

// Each BrushPackage frees its own slots; retired slots were taken out of their packages first, so
// no slot is freed twice.
BrushPkgManager::~BrushPkgManager() {
    qDeleteAll(packages_);
    qDeleteAll(retiredPackages_);
    qDeleteAll(retiredSlots_);
    delete lastTool_;
}

BrushPkgManager* BrushPkgManager::instance() {
    // Created on first use and never destroyed.
    static BrushPkgManager* s_instance = new BrushPkgManager();
    return s_instance;
}

QMutex* BrushPkgManager::mutex() const {
    return EngineRuntime::instance()->mutex();
}

// ---- Folders ----

void BrushPkgManager::setDataDir(const QString& brushFolder) {
    // The settings worker reads the index path when it saves.
    MutexGuard guard(mutex());
    // For example, brushFolder "data" gives the index "data/brushes" and the folders "data/icon",
    // "data/preview", "data/shape" and "data/tex", joined with the platform's separator.
    brushFolder_ = brushFolder;
    const QString sep = QDir::separator();
    indexFilePath_ = brushFolder + sep + QStringLiteral("brushes");
    iconDir_ = brushFolder + sep + QStringLiteral("icon");
    previewDir_ = brushFolder + sep + QStringLiteral("preview");
    shapeDir_ = brushFolder + sep + QStringLiteral("shape");
    texDir_ = brushFolder + sep + QStringLiteral("tex");
    for (const QString& dir : {iconDir_, previewDir_, shapeDir_, texDir_}) {
        ensureDir(dir);
    }
    publishImageFolders();
}

void BrushPkgManager::setBuiltinDir(const QString& iconsFolder) {
    const QString sep = QDir::separator();
    // Ends with a separator and uses native separators, so an image file name can be appended
    // directly.
    builtinTextureDir_ =
        QDir::toNativeSeparators(iconsFolder + sep + QStringLiteral("texture") + sep);
    builtinShapeDir_ = QDir::toNativeSeparators(iconsFolder + sep + QStringLiteral("shape") + sep);
    publishImageFolders();
}

void BrushPkgManager::publishImageFolders() {
    // The dab pass sits below this library; it learns the folders from here.
    BrushImagePaths::setBuiltinFolders(builtinShapeDir_, builtinTextureDir_);
    BrushImagePaths::setUserFolders(shapeDir_, texDir_);
    // Called from both folder setters, and publishes every folder each time.
    BrushImagePaths::setPackageFolder(packageFolder(currentPackage_));
}

// ---- The index ----

bool BrushPkgManager::loadPackages(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return false;
    }
    BrushPkgsPc index;
    // Parsed before the mutex is taken; the lock covers only adding to packages_.
    if (!index.ParseFromFileDescriptor(file.handle())) {
        qWarning() << "brush index" << path << "does not parse";
        return false;
    }
    MutexGuard guard(mutex());
    for (BrushPkgPc& stored : *index.mutable_pkgs()) {
        if (upgradeBrushPackage(&stored)) {
            // Records that at least one stored package was converted.
            indexUpgraded_ = true;
        }
        auto* package = new BrushPackage();
        package->id = utf8(stored.info().id());
        package->name = utf8(stored.info().name());
        package->folderName = utf8(stored.info().foldername());
        package->ver = stored.info().ver();
        package->buildIn = stored.info().buildin();
        // Swap moves each slot's contents out of the parsed index instead of copying them; the
        // parsed message is dropped afterwards.
        for (BrushSuper& slot : *stored.mutable_brushes()) {
            auto* copy = new BrushSuper();
            copy->Swap(&slot);
            package->brushes.append(copy);
        }
        // Appended to any packages already held; nothing is replaced.
        packages_.append(package);
    }
    return true;
}

bool BrushPkgManager::savePackages() {
    BrushPkgsPc index;
    QString path;
    {
        // The index is copied under the lock and written only after the lock is released, so the
        // disk write does not hold the engine mutex.
        MutexGuard guard(mutex());
        path = indexFilePath_;
        for (const BrushPackage* package : qAsConst(packages_)) {
            BrushPkgPc* stored = index.add_pkgs();
            BrushInfoPc* info = stored->mutable_info();
            info->set_id(toUtf8(package->id));
            info->set_name(toUtf8(package->name));
            info->set_ver(package->ver);
            info->set_buildin(package->buildIn);
            info->set_foldername(toUtf8(package->folderName));
            for (const BrushSuper* slot : package->brushes) {
                *stored->add_brushes() = *slot;
            }
        }
    }
    // Empty until setDataDir has run.
    if (path.isEmpty()) {
        return false;
    }
    if (!writeMessageToFile(path, &index)) {
        qWarning() << "brush index" << path << "could not be written";
        return false;
    }
    return true;
}

// ---- Lookups ----

BrushPackage* BrushPkgManager::findPackage(const QString& id) const {
    for (BrushPackage* package : packages_) {
        if (package->id == id) {
            return package;
        }
    }
    // An unknown or empty id gives the first package; removePackage relies on this to pick a new
    // current package.
    return packages_.isEmpty() ? nullptr : packages_.first();
}

Brush* BrushPkgManager::brushOfPackage(BrushPackage* package, const QString& brushId, bool eraser,
                                       bool defaultForm) {
    BrushSuper* found = nullptr;
    if (package) {
        const std::string id = toUtf8(brushId);
        for (BrushSuper* slot : qAsConst(package->brushes)) {
            if (slot->id() == id) {
                found = slot;
                break;
            }
        }
        // An id missing from a non-empty package gives that package's first slot; a null or empty
        // package falls through to the first package's first slot.
        if (!found && !package->brushes.isEmpty()) {
            found = package->brushes.first();
        }
    }
    if (!found && !packages_.isEmpty() && !packages_.first()->brushes.isEmpty()) {
        found = packages_.first()->brushes.first();
    }
    if (!found) {
        return nullptr;
    }
    // The mutable accessors create a missing form, so a found slot always yields a non-null form.
    if (defaultForm) {
        return eraser ? found->mutable_brusheraserori() : found->mutable_brushori();
    }
    return eraser ? found->mutable_brusheraser() : found->mutable_brush();
}

Brush* BrushPkgManager::findBrush(const QString& packageId, const QString& brushId, bool eraser,
                                  bool defaultForm) {
    for (BrushPackage* package : qAsConst(packages_)) {
        if (package->id == packageId) {
            return brushOfPackage(package, brushId, eraser, defaultForm);
        }
    }
    return nullptr;
}

bool BrushPkgManager::isBrushIdUsed(const QString& id) const {
    const std::string key = toUtf8(id);
    for (const BrushPackage* package : packages_) {
        for (const BrushSuper* slot : package->brushes) {
            if (slot->id() == key) {
                return true;
            }
        }
    }
    return false;
}

BrushSuper* BrushPkgManager::slotOf(const Brush* brush, BrushPackage** owner) const {
    for (BrushPackage* package : packages_) {
        for (BrushSuper* slot : package->brushes) {
            // Matched by id alone, not by the brush's package id: the first slot with that id, in
            // package order, wins.
            if (slot->id() == brush->id()) {
                if (owner) {
                    *owner = package;
                }
                return slot;
            }
        }
    }
    return nullptr;
}

// ---- Packages ----

BrushPackage* BrushPkgManager::addPackage(const QString& name) {
    // The id is made before the lock is taken; only the append needs the lock.
    auto* package = new BrushPackage();
    package->id = newId();
    package->name = name;
    package->ver = 1;
    package->buildIn = false;
    MutexGuard guard(mutex());
    packages_.append(package);
    return package;
}

bool BrushPkgManager::removePackage(BrushPackage* package) {
    if (!package || package->buildIn) {
        return false;
    }
    MutexGuard guard(mutex());
    for (int i = 0; i < packages_.size(); ++i) {
        // Matched by id, so a different object with the same id also removes the listed package.
        if (packages_[i]->id == package->id) {
            BrushPackage* gone = packages_.takeAt(i);
            retiredPackages_.append(gone);
            if (currentPackage_ == gone) {
                // The current package falls to the first remaining package, or to null when none
                // remain.
                currentPackage_ = findPackage(QString());
            }
            return true;
        }
    }
    return false;
}

// ---- Brushes ----

BrushSuper* BrushPkgManager::addBrush(const QString& name, BrushPackage* package,
                                      const Brush* templ) {
    // Looking up the template may create a missing form of a slot.
    MutexGuard guard(mutex());
    Brush start;
    if (templ) {
        start = *templ;
    } else {
        // The built-in eraser's current eraser form.
        const Brush* eraser = findBrush(QString::fromLatin1(kBuiltinPackageId),
                                        QString::fromLatin1(kDefaultEraserId), true, false);
        if (!eraser) {
            return nullptr;
        }
        start = *eraser;
        // The texture and shape names are cleared, so the new brush starts without images.
        start.clear_texpath();
        start.clear_masktexpath();
    }
    if (!package) {
        package = packages_.isEmpty() ? nullptr : packages_.first();
    }
    if (!package) {
        return nullptr;
    }
    // An id that is taken, or that is not in the id form, gets a new one.
    const QString id = utf8(start.id());
    if (isBrushIdUsed(id) || !validators::isSafeId(id)) {
        start.set_id(toUtf8(newId()));
    }
    start.set_name(toUtf8(name));
    start.set_buildin(false);
    // The current time in milliseconds, as decimal text, becomes the icon name.
    start.set_iconpath(toUtf8(QString::number(QDateTime::currentMSecsSinceEpoch())));
    start.set_eraser(false);
    start.set_pkgid(toUtf8(package->id));

    auto* slot = new BrushSuper();
    // All four forms start from the same record; the default drawing form takes it by move last,
    // after every copy has been made.
    slot->set_id(start.id());
    *slot->mutable_brush() = start;
    *slot->mutable_brusheraserori() = eraserTwinOf(start);
    *slot->mutable_brusheraser() = eraserTwinOf(start);
    *slot->mutable_brushori() = std::move(start);

    package->brushes.append(slot);
    // Runs after the append and still under the lock; a template of an older version is raised to
    // version 8 here.
    normalizeBrush(slot);
    return slot;
}

bool BrushPkgManager::removeBrush(const QList<const Brush*>& brushes) {
    MutexGuard guard(mutex());
    bool removed = false;
    for (const Brush* brush : brushes) {
        if (!brush) {
            continue;
        }
        BrushPackage* package = nullptr;
        BrushSuper* slot = slotOf(brush, &package);
        // A slot counts as built-in by its current drawing form.
        if (!slot || slot->brush().buildin()) {
            continue;
        }
        package->brushes.removeOne(slot);
        // A second brush in the list with the same id finds no slot any more and is skipped.
        retiredSlots_.append(slot);
        removed = true;
    }
    return removed;
}

void BrushPkgManager::saveAsDefault(Brush* brush) {
    if (!brush) {
        return;
    }
    MutexGuard guard(mutex());
    // The default form of the same kind (drawing or eraser) as the brush, found by its package and
    // brush ids.
    Brush* original = findBrush(utf8(brush->pkgid()), utf8(brush->id()), brush->eraser(), true);
    // Copying is skipped when the brush is itself the default form.
    if (original && original != brush) {
        *original = *brush;
    }
}

void BrushPkgManager::resetBrush(Brush* brush) {
    if (!brush) {
        return;
    }
    MutexGuard guard(mutex());
    const Brush* original =
        findBrush(utf8(brush->pkgid()), utf8(brush->id()), brush->eraser(), true);
    if (!original) {
        return;
    }
    if (original != brush) {
        *brush = *original;
    }
    // The colour is set even when nothing was copied, so a reset brush keeps the colour now in
    // use.
    brush->set_color(registry_->currentBrushColor());
}

void BrushPkgManager::renameBrush(Brush* brush, const QString& name) {
    if (!brush) {
        return;
    }
    MutexGuard guard(mutex());
    Brush* original = findBrush(utf8(brush->pkgid()), utf8(brush->id()), brush->eraser(), true);
    if (!original) {
        return;
    }
    brush->set_name(toUtf8(name));
    // Only the given brush and its default form are renamed; any other form of the slot keeps its
    // old name.
    original->set_name(toUtf8(name));
}

// ---- Normalisation ----

bool BrushPkgManager::normalizeBrush(BrushSuper* slot) {
    if (!slot || slot->brush().buildin()) {
        return false;
    }
    const QList<Brush*> forms = formsOf(slot);
    bool changed = false;
    // Only the current drawing form is checked, but all four forms are written.
    if (!fuzzyEqual(slot->brush().minwidth(), 1.0f)) {
        for (Brush* b : forms) {
            b->set_minwidth(1.0f);
        }
        changed = true;
    }
    if (!fuzzyEqual(slot->brush().maxwidth(), 5000.0f)) {
        for (Brush* b : forms) {
            b->set_maxwidth(5000.0f);
        }
        changed = true;
    }
    const int ver = slot->brush().ver();
    // A version 7 slot gets contrast 100, depth 15, no texture offset and version 8 in all four
    // forms, and the call reports a change even when the widths already fit.
    if (ver <= 7) {
        for (Brush* b : forms) {
            b->set_contrast(100);
            b->set_depth(15);
            b->set_usetexoffset(false);
            b->set_ver(8);
        }
        return true;
    }
    // A newer version is lowered to 8 with no other changes.
    if (ver > 8) {
        for (Brush* b : forms) {
            b->set_ver(8);
        }
        return true;
    }
    return changed;
}

bool BrushPkgManager::normalizeAll() {
    MutexGuard guard(mutex());
    bool changed = false;
    for (BrushPackage* package : qAsConst(packages_)) {
        for (BrushSuper* slot : qAsConst(package->brushes)) {
            // The call comes first so the || never skips it: every slot is normalised even after a
            // change has been found.
            changed = normalizeBrush(slot) || changed;
        }
    }
    return changed;
}
