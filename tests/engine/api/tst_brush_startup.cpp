/*
 * Drives BrushPkgManager::init against a fresh folder under one temporary home per test and checks
 * what it leaves behind: the brush index on disk, the package list, the current brush, colour and
 * outline in the BrushRegistry, the en_setting file and the exported settings JSON. Some tests
 * first plant a stored index with writeStoredBuiltin, or write a junk file. These check that a
 * stored package of the shipped version is kept, that an older one is upgraded while keeping the
 * user's texture and own brush, and that an unreadable index is moved aside. Each test builds its
 * own registry and manager, so only the temporary home is shared between tests.
 */
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "engine/api/brush_pkg_manager.h"
#include "engine/render/brush_registry.h"
#include "engine/render/brush_image_paths.h"
#include "foundation/encrypted_file.h"
#include "foundation/file_utils.h"

namespace {

// Package and brush ids as QStrings, for comparing with the manager's QString ids and with values
// read back from en_setting.
const QString kBuiltin = QString::fromLatin1(BrushPkgManager::kBuiltinPackageId);
const QString kPen = QString::fromLatin1(BrushPkgManager::kDefaultBrushId);
const QString kEraser = QString::fromLatin1(BrushPkgManager::kDefaultEraserId);

// Builds a slot whose four brush forms share id, package, width, version and width limits.
BrushSuper slotFor(const std::string& id, const std::string& pkg, bool builtIn, float width) {
    Brush b;
    b.set_id(id);
    b.set_pkgid(pkg);
    b.set_buildin(builtIn);
    b.set_width(width);
    b.set_ver(8);
    b.set_minwidth(1);
    b.set_maxwidth(5000);
    BrushSuper s;
    s.set_id(id);
    *s.mutable_brush() = b;
    *s.mutable_brushori() = b;
    // The eraser flag is set only after brush and brushori have been copied, so only brusheraser
    // and brusheraserori carry it.
    b.set_eraser(true);
    *s.mutable_brusheraser() = b;
    *s.mutable_brusheraserori() = b;
    return s;
}

// The version of the built-in package this program ships.
constexpr int kShippedVersion = 2;

// An index holding the built-in package at `ver` with the default brush
// (its texture and width changed by the user) and one brush the user added.
void writeStoredBuiltin(const QString& brushFolder, int ver) {
    // Written in the index format the manager reads, with the built-in id and flag and folder
    // pkg0, so init takes it as the stored copy of the built-in package; only ver changes between
    // callers.
    BrushPkgsPc index;
    BrushPkgPc* pkg = index.add_pkgs();
    pkg->mutable_info()->set_id(BrushPkgManager::kBuiltinPackageId);
    pkg->mutable_info()->set_name("stored");
    pkg->mutable_info()->set_ver(ver);
    pkg->mutable_info()->set_buildin(true);
    pkg->mutable_info()->set_foldername("pkg0");
    BrushSuper pen =
        slotFor(BrushPkgManager::kDefaultBrushId, BrushPkgManager::kBuiltinPackageId, true, 77.f);
    // texpath is set only on the working forms, not on brushori and brusheraserori, so
    // upgradeKeepsUserChoices can tell the kept user choice from the shipped originals.
    pen.mutable_brush()->set_texpath("pt4");
    pen.mutable_brusheraser()->set_texpath("pt4");
    *pkg->add_brushes() = pen;
    *pkg->add_brushes() =
        slotFor("Users_own_brush_000001", BrushPkgManager::kBuiltinPackageId, false, 9.f);
    // The fresh cache folder has no brushes subfolder yet, so it is made before the index is
    // written into it.
    ensureDir(brushFolder);
    QVERIFY(writeMessageToFile(brushFolder + QStringLiteral("/brushes"), &index));
}

}  // namespace

// Start-up of the brush store, the built-in packages and the current brush.
class TstBrushStartup : public QObject {
    Q_OBJECT

private:
    // One temporary home for the whole run; each test takes its own numbered subfolder from
    // newCache, so stored indexes and en_setting files never meet.
    QTemporaryDir home_;
    int folders_ = 0;

    QString newCache() {
        // The counter is raised before use, so the first call yields cache1, the second cache2,
        // and so on.
        const QString cache = home_.filePath(QStringLiteral("cache%1").arg(++folders_));
        QDir().mkpath(cache);
        return cache;
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(home_.isValid()); }

    void firstStart() {
        const QString cache = newCache();
        BrushRegistry registry;
        BrushPkgManager store(&registry);
        // init is given the brushes folder; the index file is the file named brushes inside it, as
        // the reread path shows.
        store.init(cache + QStringLiteral("/brushes"));

        // The index now holds the built-in packages.
        BrushPkgManager reread(&registry);
        QVERIFY(reread.loadPackages(cache + QStringLiteral("/brushes/brushes")));
        QVERIFY(reread.packages().size() >= 1);
        QCOMPARE(reread.packages().first()->id, kBuiltin);
        for (const char* id :
             {BrushPkgManager::kDefaultBrushId, BrushPkgManager::kDefaultEraserId,
              BrushPkgManager::kPixelBrushIds[0], BrushPkgManager::kPixelBrushIds[1]}) {
            QVERIFY2(reread.isBrushIdUsed(QString::fromLatin1(id)), id);
        }
        for (const BrushPackage* p : reread.packages()) {
            // Every package id is 22 characters long, the same length as the made-up id
            // No_such_package_000001 used in lastToolSettings_data.
            QCOMPARE(p->id.size(), 22);
            for (const BrushSuper* s : p->brushes) {
                QVERIFY(s->brush().buildin());
                QCOMPARE(s->brush().pkgid(), p->id.toStdString());
                QVERIFY(s->brusheraserori().eraser());
            }
        }

        // First start creates en_setting but writes nothing into it; size 0 means no last package,
        // brush or colour is stored yet.
        const QFileInfo enSetting(cache + QStringLiteral("/en_setting"));
        QVERIFY(enSetting.isFile());
        QCOMPARE(enSetting.size(), 0);
        QCOMPARE(store.currentPackage()->id, kBuiltin);
        // With no stored choice, member key 0 holds the default pen in opaque black.
        Brush* current = registry.memberBrush(0);
        QVERIFY(current);
        QCOMPARE(QString::fromStdString(current->id()), kPen);
        QCOMPARE(registry.currentBrushColor(), BrushRegistry::kOpaqueBlack);
        QCOMPARE(current->color(), BrushRegistry::kOpaqueBlack);
        // brushOf with last argument 0 reaches the member brush itself, with 4 the member leaf
        // brush.
        QCOMPARE(registry.brushOf(0, false, 0), current);
        QVERIFY(registry.brushOf(0, false, 4) == registry.memberLeafBrush(0));
        QCOMPARE(registry.memberLeafBrush(0)->alpha(), 1.f);
        QVERIFY(registry.alternateBrush()->eraser());
        QCOMPARE(registry.alternateBrush()->alpha(), 1.f);
        const Brush* outline = registry.outlineBrush();
        QCOMPARE(QString::fromStdString(outline->id()), kPen);
        QCOMPARE(outline->width(), 3.f);
        QCOMPARE(outline->depth(), 100);
        QVERIFY(outline->rotflowfinger() && !outline->useshape());
        QCOMPARE(outline->color(), current->color());

        // The dab pass now finds the built-in and the user's images.
        store.setBuiltinDir(cache + QStringLiteral("/icons"));
        const BrushImagePaths::Resolved shape =
            BrushImagePaths::resolve(QStringLiteral("ps1"), true, QString());
        // ps1 resolved with shape true comes back valid and enciphered; the numeric name with
        // shape false resolves to the manager's texture path.
        QVERIFY(shape.valid && shape.enciphered);
        QCOMPARE(shape.path, store.shapePath(QStringLiteral("ps1")));
        const BrushImagePaths::Resolved own =
            BrushImagePaths::resolve(QStringLiteral("1700000000000"), false, QString());
        QCOMPARE(own.path, store.texturePath(QStringLiteral("1700000000000")));
    }

    // The build puts the built-in shapes and grains, enciphered, into the
    // program folder's "icons", where every name the built-in brushes use
    // resolves to a picture.
    void builtinImagesResolve() {
        BrushRegistry registry;
        BrushPkgManager store(&registry);
        store.init(newCache() + QStringLiteral("/brushes"));
        // Unlike firstStart, this is the real icons folder next to the test binary, so every
        // built-in picture must exist and decode.
        store.setBuiltinDir(QCoreApplication::applicationDirPath() + QStringLiteral("/icons"));
        int checked = 0;
        for (const BrushPackage* p : store.packages()) {
            for (const BrushSuper* s : p->brushes) {
                for (bool shape : {true, false}) {
                    const std::string& name =
                        shape ? s->brush().masktexpath() : s->brush().texpath();
                    // Brushes without a mask or texture name are skipped; every other name must
                    // come back flagged as built-in.
                    if (name.empty()) {
                        continue;
                    }
                    bool builtin = false;
                    const QString path =
                        shape ? store.shapePath(QString::fromStdString(name), &builtin)
                              : store.texturePath(QString::fromStdString(name), &builtin);
                    QVERIFY(builtin);
                    // readEncryptedFile deciphers the file into bytes that QImage::fromData must
                    // decode; a null image reports the failing path.
                    const QImage image = QImage::fromData(readEncryptedFile(path, false, true));
                    QVERIFY2(!image.isNull(), qPrintable(path));
                    // Every built-in picture is between 128 and 256 pixels wide.
                    QVERIFY(image.width() >= 128 && image.width() <= 256);
                    ++checked;
                }
            }
            for (const BrushSuper* s : p->brushes) {
                // Each built-in brush also needs a preview file on disk.
                QVERIFY(QFile::exists(store.previewPath(&s->brush())));
            }
        }
        // At least 8 names must have been checked, so an empty package list or brushes without
        // images cannot pass the loops unnoticed.
        QVERIFY(checked >= 8);
    }

    void sameVersionStaysAsStored() {
        const QString cache = newCache();
        // Stored at the shipped version: init keeps the stored package as it is, with its name,
        // both brushes and the user's width 77.
        writeStoredBuiltin(cache + QStringLiteral("/brushes"), kShippedVersion);
        BrushRegistry registry;
        BrushPkgManager store(&registry);
        store.init(cache + QStringLiteral("/brushes"));
        const BrushPackage* builtin = store.findPackage(kBuiltin);
        QCOMPARE(builtin->name, QStringLiteral("stored"));
        QCOMPARE(builtin->brushes.size(), 2);
        QCOMPARE(builtin->brushes[0]->brush().width(), 77.f);
    }

    void upgradeKeepsUserChoices() {
        const QString cache = newCache();
        // The copy of the previous release: its brushes drew a disc half
        // their size (roundness 0.5); the upgrade brings the full-size ones.
        writeStoredBuiltin(cache + QStringLiteral("/brushes"), kShippedVersion - 1);
        BrushRegistry registry;
        BrushPkgManager store(&registry);
        store.init(cache + QStringLiteral("/brushes"));
        const BrushPackage* builtin = store.findPackage(kBuiltin);
        QCOMPARE(builtin->ver, kShippedVersion);
        // More than the two stored brushes: the shipped set is brought in and the user's brush is
        // kept.
        QVERIFY(builtin->brushes.size() > 2);
        // Built-in brushes first in the shipped order, then the user's own.
        QCOMPARE(builtin->brushes.last()->id(), std::string("Users_own_brush_000001"));
        QCOMPARE(builtin->brushes.last()->brush().width(), 9.f);
        const BrushSuper* pen = nullptr;
        for (const BrushSuper* s : builtin->brushes) {
            if (s->id() == BrushPkgManager::kDefaultBrushId) {
                pen = s;
            }
        }
        QVERIFY(pen);
        // The user's texture pt4 stays on the working forms, while the original forms, the width
        // and the roundness come from the shipped version; the width 77 from writeStoredBuiltin is
        // dropped.
        QCOMPARE(pen->brush().texpath(), std::string("pt4"));
        QCOMPARE(pen->brusheraser().texpath(), std::string("pt4"));
        QVERIFY(pen->brushori().texpath() != "pt4");
        QVERIFY(pen->brusheraserori().texpath() != "pt4");
        QVERIFY(pen->brush().width() != 77.f);
        QCOMPARE(pen->brush().roundness(), 1.f);

        // Written back, so the next start finds the new version.
        BrushPkgManager reread(&registry);
        // indexFilePath names the file init wrote back; a fresh manager reading it shows the
        // upgrade was saved, not only held in memory.
        QVERIFY(reread.loadPackages(store.indexFilePath()));
        QCOMPARE(reread.findPackage(kBuiltin)->ver, kShippedVersion);
    }

    void damagedIndexIsKeptAside() {
        const QString cache = newCache();
        const QString folder = cache + QStringLiteral("/brushes");
        ensureDir(folder);
        // The explicit size 18 covers the 17 visible bytes and the terminating zero, so the file
        // and the later comparison cover all 18 bytes.
        const QByteArray junk("\xff\xff\xff\xff not an index", 18);
        QVERIFY(writeRawFile(folder + QStringLiteral("/brushes"), junk.constData(), junk.size()));
        BrushRegistry registry;
        BrushPkgManager store(&registry);
        // The unreadable index does not stop init: the built-in package is set up again, and the
        // old bytes are kept unchanged in brushes.bad beside it.
        store.init(folder);
        QCOMPARE(store.packages().first()->id, kBuiltin);
        int size = 0;
        // The buffer is held in unique_ptr<char[]>, so delete[] frees it when the test ends; size
        // receives its length.
        std::unique_ptr<char[]> aside(readRawFile(folder + QStringLiteral("/brushes.bad"), &size));
        QVERIFY(aside);
        QCOMPARE(QByteArray(aside.get(), size), junk);
    }

    void lastToolSettings_data() {
        QTest::addColumn<QString>("lastPkg");
        QTest::addColumn<QString>("lastBrush");
        QTest::addColumn<int>("lastColor");
        QTest::addColumn<QString>("expectedBrush");
        // -65536 is 0xFFFF0000 as a signed 32-bit value, opaque red; -16777216 is 0xFF000000,
        // opaque black. An empty expected brush means the stored ids match nothing.
        QTest::newRow("red, default brush") << kBuiltin << kPen << -65536 << kPen;
        // The default eraser id stored as last_brush is taken as the drawing brush.
        QTest::newRow("eraser brush as brush") << kBuiltin << kEraser << -16777216 << kEraser;
        QTest::newRow("unknown ids fall back") << QStringLiteral("No_such_package_000001")
                                               << QStringLiteral("nope") << -16777216 << QString();
    }
    void lastToolSettings() {
        QFETCH(QString, lastPkg);
        QFETCH(QString, lastBrush);
        QFETCH(int, lastColor);
        QFETCH(QString, expectedBrush);
        const QString cache = newCache();
        {
            QSettings ini(cache + QStringLiteral("/en_setting"), QSettings::IniFormat);
            ini.setValue(QStringLiteral("last_pkg"), lastPkg);
            ini.setValue(QStringLiteral("last_brush"), lastBrush);
            ini.setValue(QStringLiteral("last_color"), lastColor);
        }
        BrushRegistry registry;
        BrushPkgManager store(&registry);
        store.init(cache + QStringLiteral("/brushes"));
        Brush* current = registry.memberBrush(0);
        QVERIFY(current);
        const QString id = QString::fromStdString(current->id());
        // Ids that match nothing fall back to the first package and the working form of its first
        // brush.
        if (expectedBrush.isEmpty()) {
            QCOMPARE(store.currentPackage(), store.packages().first());
            QCOMPARE(current, store.packages().first()->brushes.first()->mutable_brush());
        } else {
            QCOMPARE(id, expectedBrush);
        }
        // The stored colour reaches the registry, the member brush and the leaf brush, whichever
        // brush was chosen.
        QCOMPARE(registry.currentBrushColor(), lastColor);
        QCOMPARE(current->color(), lastColor);
        QCOMPARE(registry.memberLeafBrush(0)->color(), lastColor);
    }

    void colourAndPicksAreRemembered() {
        const QString cache = newCache();
        BrushRegistry registry;
        BrushPkgManager store(&registry);
        store.init(cache + QStringLiteral("/brushes"));
        QSignalSpy spy(&store, &BrushPkgManager::brushColorChanged);
        // The same value is set twice; only the first call changes the colour and emits
        // brushColorChanged.
        store.setBrushColor(-65536);
        store.setBrushColor(-65536);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(registry.memberBrush(0)->color(), -65536);
        QCOMPARE(registry.alternateBrush()->color(), -65536);

        // The last package's first slot is used; picking its eraser form shows how an eraser pick
        // is stored.
        BrushPackage* textured = store.packages().last();
        Brush* eraserForm = textured->brushes.first()->mutable_brusheraser();
        // checkBrush makes the given form the member brush, gives it the current colour and makes
        // its package current.
        store.checkBrush(eraserForm);
        QCOMPARE(registry.memberBrush(0), eraserForm);
        QCOMPARE(eraserForm->color(), -65536);
        QCOMPARE(store.currentPackage(), textured);

        QSettings ini(cache + QStringLiteral("/en_setting"), QSettings::IniFormat);
        QCOMPARE(ini.value(QStringLiteral("last_color")).toInt(), -65536);
        // An eraser pick records last_eraser and leaves last_brush unset; last_pkg follows the
        // pick either way.
        QCOMPARE(ini.value(QStringLiteral("last_eraser")).toString(),
                 QString::fromStdString(eraserForm->id()));
        QVERIFY(!ini.contains(QStringLiteral("last_brush")));
        QCOMPARE(ini.value(QStringLiteral("last_pkg")).toString(), textured->id);

        // A team member key also updates the local painter's key 0.
        registry.setCurrentMemberKey(3);
        Brush* drawing = textured->brushes.first()->mutable_brush();
        store.checkBrush(drawing);
        QCOMPARE(registry.memberBrush(3), drawing);
        QCOMPARE(registry.memberBrush(0), drawing);
        // A new QSettings reads the file after the second pick, which stores the drawing form as
        // last_brush.
        QSettings after(cache + QStringLiteral("/en_setting"), QSettings::IniFormat);
        QCOMPARE(after.value(QStringLiteral("last_brush")).toString(),
                 QString::fromStdString(drawing->id()));
    }

    void settingsExportGoesToTheCacheFolder() {
        const QString cache = newCache();
        BrushRegistry registry;
        BrushPkgManager store(&registry);
        store.init(cache + QStringLiteral("/brushes"));
        // The default export file sits in the cache folder itself, one level above the brushes
        // folder given to init.
        QCOMPARE(store.defaultBrushSettingsPath(),
                 QDir(cache).absoluteFilePath(QStringLiteral("brushSetting.txt")));
        QVERIFY(store.exportBrushSettings());
        QFile file(store.defaultBrushSettingsPath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray text = file.readAll();
        // The export is a single line of JSON.
        QVERIFY(!text.contains('\n'));
        const QJsonObject settings = QJsonDocument::fromJson(text).object();
        QCOMPARE(settings.value(QStringLiteral("id")).toString(), kBuiltin);
        const QJsonArray brushes = settings.value(QStringLiteral("brushesDefaultJson")).toArray();
        // One entry per brush of the first, built-in package; each must carry buildin true, a
        // boolean rgbToAlpha and a pixelpen key.
        QCOMPARE(brushes.size(), store.packages().first()->brushes.size());
        for (const QJsonValue& b : brushes) {
            QVERIFY(b.toObject().value(QStringLiteral("buildin")).toBool());
            QVERIFY(b.toObject().value(QStringLiteral("rgbToAlpha")).isBool());
            QVERIFY(b.toObject().contains(QStringLiteral("pixelpen")));
        }
        // A path the painter chose.
        const QString chosen = home_.filePath(QStringLiteral("chosen/settings.json"));
        // The chosen folder does not exist yet, so it is made before exporting there.
        ensureDir(QFileInfo(chosen).absolutePath());
        QVERIFY(store.exportBrushSettings(chosen));
        QVERIFY(QFileInfo(chosen).size() > 0);
    }
};

// No widgets are needed, so a QCoreApplication main runs the tests; its applicationDirPath is the
// folder builtinImagesResolve reads icons from.
QTEST_GUILESS_MAIN(TstBrushStartup)
#include "tst_brush_startup.moc"
