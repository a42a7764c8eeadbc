#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include "engine/api/brush_package.h"
#include "engine/protobuf/BrushModel.pb.h"

class BrushRegistry;
class EngineBrush;
class QMutex;
class QSettings;

// The process-wide owner of every brush the user can pick: the built-in
// packages and the user's packages, each an ordered list of brush slots, kept
// in the index file "brushes" of the user's brush folder with the brushes' own
// images in folders beside it.
//
// Everything runs on the GUI thread except savePackages, which the settings
// worker reaches through EngineRuntime. Every call that changes brush records
// holds the engine mutex (EngineRuntime::mutex), so a save never copies a
// half-changed record.
//
// Slots and packages that are removed stay allocated until the manager goes:
// brush objects of the panels and the canvas's current brush may still point
// at them, and they are no longer listed or saved.
class BrushPkgManager : public QObject {
    Q_OBJECT
public:
    // The fixed ids of the built-in package.
    static constexpr const char* kBuiltinPackageId = "_kHzuHtXQMCAIAVdCUj7RQ";
    static constexpr const char* kDefaultBrushId = "32QEt7_uSUqMoDZTjjxTnA";
    static constexpr const char* kDefaultEraserId = "q94wviccTHeFAL-9n7fzoA";
    static constexpr const char* kPixelBrushIds[2] = {"1oNhw_4wTjiSLwJOxwp4qA",
                                                      "g1SmMcEeTEOlQTTIQkZgvQ"};
    // The compiled-in settings of the built-in packages.
    static constexpr const char* kBuiltinSettings = ":/engine/resource/brushpkgs/pkg0/setting";
    static constexpr const char* kBuiltinSettings2 = ":/engine/resource/brushpkgs/pkg0/setting2";
    // Side of the square picture made from a user's shape or texture image.
    static constexpr int kBrushImageSide = 200;

    // `registry` receives the current brushes (the process-wide one when null).
    explicit BrushPkgManager(BrushRegistry* registry = nullptr, QObject* parent = nullptr);
    ~BrushPkgManager() override;

    static BrushPkgManager* instance();

    // ---- Folders ----
    // The user's brush folder ("brushes" in the cache folder): the index file
    // and the icon, preview, shape and tex folders, which are created.
    void setDataDir(const QString& brushFolder);
    // The program's "icons" folder with the built-in shapes and textures.
    void setBuiltinDir(const QString& iconsFolder);
    QString builtinTextureDir() const { return builtinTextureDir_; }
    QString builtinShapeDir() const { return builtinShapeDir_; }
    QString indexFilePath() const { return indexFilePath_; }
    QString iconDir() const { return iconDir_; }
    QString previewDir() const { return previewDir_; }
    QString shapeDir() const { return shapeDir_; }
    QString texDir() const { return texDir_; }

    // ---- Packages and slots ----
    const QList<BrushPackage*>& packages() const { return packages_; }
    // Appends the packages of an index file; false when it does not open or
    // parse. An index in the older two-list form is converted to slots.
    bool loadPackages(const QString& path);
    // Writes every package to the index file; false when the write failed.
    bool savePackages();
    // The package with the id, else the first package; null without packages.
    BrushPackage* findPackage(const QString& id) const;
    BrushPackage* addPackage(const QString& name);
    // False for null, a built-in package or one that is not listed.
    bool removePackage(BrushPackage* package);

    // The form of the slot with the id (else the package's first slot, else
    // the first package's first slot): the eraser or drawing form, current or
    // default. Null when no slot can be found.
    Brush* brushOfPackage(BrushPackage* package, const QString& brushId, bool eraser,
                          bool defaultForm);
    // As brushOfPackage, but null for an unknown package id.
    Brush* findBrush(const QString& packageId, const QString& brushId, bool eraser,
                     bool defaultForm);
    bool isBrushIdUsed(const QString& id) const;

    // A new slot at the end of the package (the first package when null),
    // made from the template (the built-in eraser's current form without its
    // images when null). Null when there is no template.
    BrushSuper* addBrush(const QString& name, BrushPackage* package, const Brush* templ);
    // Removes the slots of the brushes; built-in ones stay. True when any went.
    bool removeBrush(const QList<const Brush*>& brushes);
    void saveAsDefault(Brush* brush);
    void resetBrush(Brush* brush);
    void renameBrush(Brush* brush, const QString& name);

    // Brings a user brush slot to brush version 8; true when it changed.
    static bool normalizeBrush(BrushSuper* slot);
    bool normalizeAll();

    // ---- Images ----
    // Where a shape (`maskTexPath`) or texture (`texPath`) name lies: built-in
    // "ps<n>" / "pt<n>" in the icons folder (`builtin` set), a user file name
    // in the brush folder. A package resource name ("textures...") and any
    // name in no valid form give a null string.
    QString shapePath(const QString& name, bool* builtin = nullptr) const;
    QString texturePath(const QString& name, bool* builtin = nullptr) const;
    // "brushpkgs/<folder>/" of a package (pkg0 when it has none).
    static QString packageFolder(const BrushPackage* package);
    // The brush's preview picture. A user brush without a generated preview
    // asks for one (notifyGenPreview) and gets its icon path meanwhile.
    QString previewPath(const Brush* brush);
    // Gives the brush a new shape or texture: one of the built-in images
    // (by its path in the icons folder) or a picture fitted into a 200 x 200
    // PNG of the user's own. False, and the brush unchanged, on failure.
    bool setBrushImage(Brush* brush, const QString& sourcePath, bool isTexture,
                       bool fromBuiltinSet);

    // ---- Start-up and the current brush ----
    // Loads the index and the built-in packages and picks the current package,
    // brush and colour from the last-tool settings.
    void init(const QString& brushFolder);
    void loadAll();
    // Merges one built-in settings resource; true when the store changed.
    bool loadBuiltinSettings(const QString& resourcePath);
    // Makes the brush object's edited form the current brush.
    void checkBrush(EngineBrush* brush);
    void checkBrush(Brush* brush);
    void setBrushColor(int rgba);
    BrushPackage* currentPackage() const { return currentPackage_; }
    BrushRegistry* registry() const { return registry_; }

    // The last-tool settings file ("en_setting" beside the brush folder),
    // opened on first use and kept open.
    QSettings* lastToolSettings();
    QString lastBrushId();
    void setLastBrushId(const QString& id);
    QString lastEraserId();
    void setLastEraserId(const QString& id);
    QString lastPackageId();
    void setLastPackageId(const QString& id);
    int lastColor();
    void setLastColor(int rgba);

    // ---- Brush files ----
    // Writes the brushes to a ".bru" file, replacing it only when all was
    // written. False on failure.
    bool exportBrushes(const QList<const Brush*>& brushes, const QString& path);
    // Adds the brushes of a ".bru" file to the package; the new slots, or an
    // empty list when the file is not one this program reads.
    QList<BrushSuper*> importBrushes(const QString& path, BrushPackage* package);
    // The first package's settings as compact JSON (the built-in settings
    // form), to `path` or, when empty, defaultBrushSettingsPath().
    bool exportBrushSettings(const QString& path = QString());
    // "brushSetting.txt" in the cache folder (the brush folder's parent).
    QString defaultBrushSettingsPath() const;

Q_SIGNALS:
    // A user brush has no preview yet; the preview widget renders one there.
    void notifyGenPreview(const QString& brushId, const QString& savePath);
    void brushColorChanged();
    // A message for the user about a brush file ("笔刷版本错误").
    void brushFileMessage(const QString& text);

private:
    QMutex* mutex() const;
    BrushSuper* slotOf(const Brush* brush, BrushPackage** package = nullptr) const;
    QString imagePath(const QString& name, bool shape, bool* builtin) const;
    QString uniqueTimeName(const QString& folder) const;
    void publishImageFolders();

    BrushRegistry* registry_;
    QList<BrushPackage*> packages_;
    QList<BrushPackage*> retiredPackages_;
    QList<BrushSuper*> retiredSlots_;
    QString brushFolder_;
    QString indexFilePath_;
    QString iconDir_;
    QString previewDir_;
    QString shapeDir_;
    QString texDir_;
    QString builtinTextureDir_;
    QString builtinShapeDir_;
    BrushPackage* currentPackage_ = nullptr;
    QSettings* lastTool_ = nullptr;
    bool indexUpgraded_ = false;
};
