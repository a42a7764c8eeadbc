/*
 * Exercises BrushPkgManager on its own, with every store built on a fresh numbered brush folder
 * and one shared BrushRegistry. makeSlot produces slots whose four forms (current, original,
 * eraser, eraser original) are equal apart from the eraser flag. The tests cover how
 * normalizeBrush rewrites every form and how an index in the older user/default layout becomes
 * slots and is rewritten on start-up. They also check when ids are kept or replaced, what refuses
 * removal, how image and preview names become paths, and how setBrushImage stores a picture or
 * maps a built-in one.
 */
#include <QDir>
#include <QFile>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "engine/api/brush_pkg_manager.h"
#include "engine/render/brush_registry.h"
#include "foundation/file_utils.h"

namespace {

// Contrast, depth and useTexOffset are set so the normalisation rows can show which of them are
// rewritten.
BrushSuper* makeSlot(const char* id, bool builtIn, float minWidth, float maxWidth, int ver,
                     int contrast, int depth) {
    auto* slot = new BrushSuper();
    slot->set_id(id);
    Brush b;
    b.set_id(id);
    b.set_buildin(builtIn);
    b.set_minwidth(minWidth);
    b.set_maxwidth(maxWidth);
    b.set_ver(ver);
    b.set_contrast(contrast);
    b.set_depth(depth);
    b.set_usetexoffset(true);
    *slot->mutable_brush() = b;
    *slot->mutable_brushori() = b;
    // Set only after the first two copies, so just the two eraser forms carry the eraser flag.
    b.set_eraser(true);
    *slot->mutable_brusheraser() = b;
    *slot->mutable_brusheraserori() = b;
    return slot;
}

QList<const Brush*> formsOf(const BrushSuper& s) {
    return {&s.brush(), &s.brushori(), &s.brusheraser(), &s.brusheraserori()};
}

}  // namespace

// The brush store: normalisation, the index, ids, removal and image paths.
class TstBrushPkgManager : public QObject {
    Q_OBJECT

private:
    QTemporaryDir home_;
    int folders_ = 0;
    BrushRegistry registry_;

    QString newBrushFolder() {
        return home_.filePath(QStringLiteral("cache%1/brushes").arg(++folders_));
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(home_.isValid()); }

    // Each row gives the starting min width, max width and version, then whether normalizeBrush
    // reports a change and the values that all four forms must end with.
    void normalisation_data() {
        QTest::addColumn<bool>("builtIn");
        QTest::addColumn<float>("minWidth");
        QTest::addColumn<float>("maxWidth");
        QTest::addColumn<int>("ver");
        QTest::addColumn<bool>("changed");
        QTest::addColumn<float>("newMin");
        QTest::addColumn<float>("newMax");
        QTest::addColumn<int>("newVer");
        QTest::addColumn<int>("newContrast");
        QTest::addColumn<int>("newDepth");
        QTest::addColumn<bool>("newTexOffset");
        // contrast and depth start at 50 and 30, useTexOffset set.
        QTest::newRow("old user brush")
            << false << 0.5f << 5000.f << 6 << true << 1.f << 5000.f << 8 << 100 << 15 << false;
        // Version 7 counts as old like 6: it rises to 8, contrast becomes 100, depth 15 and
        // useTexOffset is cleared, although min width is already 1.
        QTest::newRow("version 7 is old")
            << false << 1.f << 5000.f << 7 << true << 1.f << 5000.f << 8 << 100 << 15 << false;
        QTest::newRow("built-in left alone")
            << true << 0.5f << 10.f << 3 << false << 0.5f << 10.f << 3 << 50 << 30 << true;
        // A version above 8 is lowered to 8 and reported as a change, but contrast, depth and
        // useTexOffset keep their start values.
        QTest::newRow("newer version only lowered")
            << false << 1.f << 5000.f << 9 << true << 1.f << 5000.f << 8 << 50 << 30 << true;
        QTest::newRow("current") << false << 1.f << 5000.f << 8 << false << 1.f << 5000.f << 8 << 50
                                 << 30 << true;
        // Widths within a small tolerance of 1 and 5000 are kept exactly as given and report no
        // change.
        QTest::newRow("fuzzily equal widths") << false << 1.000001f << 5000.01f << 8 << false
                                              << 1.000001f << 5000.01f << 8 << 50 << 30 << true;
        // Only the max width of 4000 is raised to 5000, and that alone counts as a change.
        QTest::newRow("max width only")
            << false << 1.f << 4000.f << 8 << true << 1.f << 5000.f << 8 << 50 << 30 << true;
    }
    void normalisation() {
        QFETCH(bool, builtIn);
        QFETCH(float, minWidth);
        QFETCH(float, maxWidth);
        QFETCH(int, ver);
        QFETCH(bool, changed);
        std::unique_ptr<BrushSuper> slot(
            makeSlot("Normalised_brush_00001", builtIn, minWidth, maxWidth, ver, 50, 30));
        QCOMPARE(BrushPkgManager::normalizeBrush(slot.get()), changed);
        // QTEST checks every one of the four forms against the row, so normalisation must reach
        // each of them.
        for (const Brush* b : formsOf(*slot)) {
            QTEST(b->minwidth(), "newMin");
            QTEST(b->maxwidth(), "newMax");
            QTEST(b->ver(), "newVer");
            QTEST(b->contrast(), "newContrast");
            QTEST(b->depth(), "newDepth");
            QTEST(b->usetexoffset(), "newTexOffset");
        }
    }

    // Writes an index in the older layout, with parallel user and default brush lists per package,
    // straight into the store's index file.
    void olderIndexBecomesSlotsAndIsWrittenBack() {
        const QString folder = newBrushFolder();
        BrushPkgsPc index;
        BrushPkgPc* pkg = index.add_pkgs();
        pkg->mutable_info()->set_id("Older_user_package_001");
        pkg->mutable_info()->set_name("older");
        pkg->mutable_info()->set_ver(1);
        for (int i = 0; i < 2; ++i) {
            Brush user;
            user.set_id("Older_brush_" + std::to_string(i));
            user.set_ver(8);
            user.set_minwidth(1);
            user.set_maxwidth(5000);
            user.set_width(10 + i);
            user.set_transmit(true);
            Brush def = user;
            def.set_width(5 + i);
            *pkg->add_brushesuser() = user;
            *pkg->add_brushesdefault() = def;
        }
        ensureDir(folder);
        QVERIFY(writeMessageToFile(folder + QStringLiteral("/brushes"), &index));

        BrushPkgManager store(&registry_);
        store.setDataDir(folder);
        QVERIFY(store.loadPackages(store.indexFilePath()));
        QCOMPARE(store.packages().size(), 1);
        const BrushPackage* loaded = store.packages().first();
        QCOMPARE(loaded->brushes.size(), 2);
        const BrushSuper* s1 = loaded->brushes[1];
        QCOMPARE(s1->id(), std::string("Older_brush_1"));
        // The current form comes from the user entry (width 10 + 1) and the original from the
        // default entry (width 5 + 1).
        QCOMPARE(s1->brush().width(), 11.f);
        QCOMPARE(s1->brushori().width(), 6.f);
        // The eraser forms are derived with eraser set and transmit cleared, and the eraser
        // original follows the default entry.
        QVERIFY(s1->brusheraser().eraser() && !s1->brusheraser().transmit());
        QCOMPARE(s1->brusheraserori().width(), 6.f);
        QVERIFY(!s1->brush().eraser());

        // Start-up writes the index back in the slot form.
        BrushPkgManager restarted(&registry_);
        // init on the same folder rewrites the index: the older lists end up empty in every
        // package, and each package carries slot entries instead.
        restarted.init(folder);
        int size = 0;
        std::unique_ptr<char[]> bytes(readRawFile(restarted.indexFilePath(), &size));
        QVERIFY(bytes);
        BrushPkgsPc written;
        QVERIFY(written.ParseFromArray(bytes.get(), size));
        bool found = false;
        for (const BrushPkgPc& p : written.pkgs()) {
            QCOMPARE(p.brushesuser_size(), 0);
            QCOMPARE(p.brushesdefault_size(), 0);
            if (p.info().id() == "Older_user_package_001") {
                found = true;
                QCOMPARE(p.brushes_size(), 2);
                QCOMPARE(p.brushes(0).brushori().width(), 5.f);
            }
        }
        QVERIFY(found);
    }

    void idRules() {
        BrushPkgManager store(&registry_);
        store.init(newBrushFolder());
        BrushPackage* mine = store.addPackage(QStringLiteral("mine"));
        // Package ids are 36 characters long and contain no braces.
        QCOMPARE(mine->id.size(), 36);
        QVERIFY(!mine->id.contains(QLatin1Char('{')));

        // No template: the built-in eraser's current form without its images.
        BrushSuper* plain = store.addBrush(QStringLiteral("plain"), mine, nullptr);
        QVERIFY(plain);
        QVERIFY(plain->id() != BrushPkgManager::kDefaultEraserId);
        QVERIFY(plain->brush().texpath().empty() && plain->brush().masktexpath().empty());
        QVERIFY(!plain->brush().eraser() && !plain->brush().buildin());
        QVERIFY(plain->brusheraser().eraser());
        QCOMPARE(plain->brush().pkgid(), mine->id.toStdString());
        QCOMPARE(plain->brush().name(), std::string("plain"));

        Brush unknown;
        unknown.set_id("Never_seen_here_00001");
        // An id the store has not seen is kept as given.
        QCOMPARE(store.addBrush(QStringLiteral("u"), mine, &unknown)->id(),
                 std::string("Never_seen_here_00001"));
        // Taken now, so a second copy gets a new id, without braces.
        const std::string again = store.addBrush(QStringLiteral("u2"), mine, &unknown)->id();
        QVERIFY(again != "Never_seen_here_00001");
        QCOMPARE(int(again.size()), 36);
        QVERIFY(again.find('{') == std::string::npos);
        // An id that could never name a file is replaced too.
        Brush hostile;
        hostile.set_id("../../x");
        // A path-like id is replaced even though no brush holds it yet.
        QVERIFY(store.addBrush(QStringLiteral("h"), mine, &hostile)->id() != "../../x");
    }

    void builtInsCannotBeRemoved() {
        BrushPkgManager store(&registry_);
        store.init(newBrushFolder());
        BrushPackage* builtin =
            store.findPackage(QString::fromLatin1(BrushPkgManager::kBuiltinPackageId));
        QVERIFY(builtin && builtin->buildIn);
        const int count = builtin->brushes.size();
        const Brush* pen = store.findBrush(
            builtin->id, QString::fromLatin1(BrushPkgManager::kDefaultBrushId), false, false);
        QVERIFY(pen);
        // Removing a built-in brush is refused, and the package's brush count stays the same.
        QVERIFY(!store.removeBrush({pen}));
        QCOMPARE(builtin->brushes.size(), count);
        QVERIFY(!store.removePackage(builtin));
        QVERIFY(store.packages().contains(builtin));

        BrushPackage* mine = store.addPackage(QStringLiteral("mine"));
        BrushSuper* slot = store.addBrush(QStringLiteral("x"), mine, nullptr);
        // Something may still hold the removed brush; it stays readable.
        const Brush* held = &slot->brush();
        QVERIFY(store.removeBrush({held}));
        QVERIFY(mine->brushes.isEmpty());
        // The name is read after removal, so the test relies on the removed brush's storage still
        // being there.
        QCOMPARE(held->name(), std::string("x"));
        QVERIFY(store.removePackage(mine));
        QVERIFY(!store.packages().contains(mine));
        // Removing the same package a second time returns false.
        QVERIFY(!store.removePackage(mine));
    }

    void imagePaths_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("shape");
        QTest::addColumn<QString>("expected");  // "" for the null string
        QTest::addColumn<bool>("builtin");
        QTest::newRow("built-in texture") << "pt7" << false << "ICONS/texture/7.jpg" << true;
        // The pt prefix picks the texture folder even when a shape path is asked for.
        QTest::newRow("prefix picks the folder") << "pt7" << true << "ICONS/texture/7.jpg" << true;
        QTest::newRow("built-in shape") << "ps12" << true << "ICONS/shape/12.png" << true;
        // A relative name that is neither a built-in prefix nor plain digits gives a null path and
        // counts as not built in.
        QTest::newRow("package resource") << "textures/a.png" << false << "" << false;
        // The store's own images live under its data folder, shapes in shape and textures in tex,
        // with the name used as the file name and no extension added.
        QTest::newRow("own shape")
            << "1700000000123" << true << "BRUSHES/shape/1700000000123" << false;
        QTest::newRow("own texture")
            << "1700000000123_0" << false << "BRUSHES/tex/1700000000123_0" << false;
        QTest::newRow("traversal") << "../../etc/passwd" << true << "" << false;
        QTest::newRow("built-in prefix, bad number") << "pt../7" << false << "" << false;
        QTest::newRow("empty") << "" << true << "" << false;
    }
    void imagePaths() {
        QFETCH(QString, name);
        QFETCH(bool, shape);
        QFETCH(QString, expected);
        QFETCH(bool, builtin);
        const QString brushes = newBrushFolder();
        const QString icons = home_.filePath(QStringLiteral("icons"));
        BrushPkgManager store(&registry_);
        store.setDataDir(brushes);
        store.setBuiltinDir(icons);
        // Starts at the opposite of the expected flag, so a path function that never writes it
        // fails the check.
        bool isBuiltin = !builtin;
        const QString path =
            shape ? store.shapePath(name, &isBuiltin) : store.texturePath(name, &isBuiltin);
        expected.replace(QStringLiteral("ICONS"), icons)
            .replace(QStringLiteral("BRUSHES"), brushes);
        // An empty expected value requires a null QString, not merely an empty one.
        if (expected.isEmpty()) {
            QVERIFY(path.isNull());
        } else {
            QCOMPARE(path, expected);
        }
        QCOMPARE(isBuiltin, builtin);
    }

    void previewPaths() {
        BrushPkgManager store(&registry_);
        store.init(newBrushFolder());
        const Brush* pen =
            store.findBrush(QString::fromLatin1(BrushPkgManager::kBuiltinPackageId),
                            QString::fromLatin1(BrushPkgManager::kDefaultBrushId), false, false);
        QVERIFY(pen);
        const QString builtIn = store.previewPath(pen);
        // A built-in brush previews from the Qt resource tree, and the file must exist there.
        QCOMPARE(builtIn, QStringLiteral(":/engine/resource/brushpkgs/pkg0/preview/pen.png"));
        QVERIFY(QFile::exists(builtIn));
        QCOMPARE(store.previewPath(nullptr), QString());

        BrushSuper* slot = store.addBrush(QStringLiteral("mine"), nullptr, nullptr);
        const QString icon = QString::fromStdString(slot->brush().iconpath());
        QSignalSpy spy(&store, &BrushPkgManager::notifyGenPreview);
        const QString preview = store.previewDir() + QDir::separator() + icon;
        // With no preview file yet, each call returns the icon path and emits a request carrying
        // the brush id and the preview path to generate.
        QCOMPARE(store.previewPath(&slot->brush()), store.iconDir() + QDir::separator() + icon);
        QCOMPARE(store.previewPath(&slot->brush()), store.iconDir() + QDir::separator() + icon);
        QCOMPARE(spy.count(), 2);
        QCOMPARE(spy.at(0).at(0).toString(), QString::fromStdString(slot->id()));
        QCOMPARE(spy.at(0).at(1).toString(), preview);
        QVERIFY(ensureFile(preview, false));
        // Once the preview file exists it is returned, and no further request is emitted.
        QCOMPARE(store.previewPath(&slot->brush()), preview);
        QCOMPARE(spy.count(), 2);
    }

    void wideImageBecomesSquare() {
        BrushPkgManager store(&registry_);
        store.setDataDir(newBrushFolder());
        QImage wide(400, 100, QImage::Format_RGBA8888);
        wide.fill(QColor(200, 10, 10));
        const QString source = home_.filePath(QStringLiteral("wide.png"));
        QVERIFY(wide.save(source));
        Brush brush;
        // false stores the picture as a shape, so only masktexpath is set.
        QVERIFY(store.setBrushImage(&brush, source, false, false));
        const QString name = QString::fromStdString(brush.masktexpath());
        QVERIFY(!name.isEmpty());
        QVERIFY(brush.texpath().empty());
        QImage stored(store.shapeDir() + QDir::separator() + name, "PNG");
        // The 400 × 100 picture is scaled to 200 wide and so 50 tall (100 × 200 / 400), then
        // centred in a 200 × 200 square at about rows 75 to 125; rows 10, 74 and 126 stay
        // transparent.
        QCOMPARE(stored.size(), QSize(200, 200));
        QCOMPARE(qAlpha(stored.pixel(100, 10)), 0);
        QCOMPARE(qAlpha(stored.pixel(100, 74)), 0);
        QCOMPARE(stored.pixelColor(100, 76), QColor(200, 10, 10));
        QCOMPARE(stored.pixelColor(1, 123), QColor(200, 10, 10));
        QCOMPARE(qAlpha(stored.pixel(100, 126)), 0);

        // A second picture in the same millisecond gets its own file.
        Brush other;
        // true stores this picture as a texture in the tex folder.
        QVERIFY(store.setBrushImage(&other, source, true, false));
        QVERIFY(QFile::exists(store.texDir() + QDir::separator() +
                              QString::fromStdString(other.texpath())));
    }

    void brushImageFailuresChangeNothing_data() {
        QTest::addColumn<QString>("source");
        QTest::addColumn<bool>("builtinSet");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QByteArray>("texture");
        // With builtinSet, a source in a texture or shape folder whose file name is a number maps
        // to pt or ps plus that number, with either slash style.
        QTest::newRow("built-in grain")
            << "/opt/zov/icons/texture/3.jpg" << true << true << QByteArray("pt3");
        QTest::newRow("built-in shape")
            << "C:\\zov\\icons\\shape\\5.png" << true << true << QByteArray("ps5");
        // A file name that is not a number fails and leaves texpath alone.
        QTest::newRow("built-in set, odd name")
            << "/x/texture/a b.jpg" << true << false << QByteArray("keep");
        QTest::newRow("not a picture")
            << "/nonexistent/picture.png" << false << false << QByteArray("keep");
    }
    void brushImageFailuresChangeNothing() {
        QFETCH(QString, source);
        QFETCH(bool, builtinSet);
        QFETCH(bool, ok);
        QFETCH(QByteArray, texture);
        BrushPkgManager store(&registry_);
        store.setDataDir(newBrushFolder());
        Brush brush;
        brush.set_texpath("keep");
        QCOMPARE(store.setBrushImage(&brush, source, true, builtinSet), ok);
        // Whether it fails or succeeds, texpath holds only the expected value: the mapped name or
        // the untouched keep.
        QCOMPARE(QByteArray::fromStdString(brush.texpath()), texture);
    }
};

QTEST_MAIN(TstBrushPkgManager)
#include "tst_brush_pkg_manager.moc"
