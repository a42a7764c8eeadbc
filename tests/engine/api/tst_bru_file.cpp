/*
 * Checks the brush file writer and reader through BrushPkgManager and the bru helpers. Each store
 * works in its own numbered brush folder under one temporary home, so stores never share images or
 * ids. The round-trip test reads the written bytes at fixed offsets to pin down the layout, then
 * imports the file twice. Other tests hand-build a version 1 file, loop the record chain, plant
 * escaping image names, and feed a corpus of damaged files that must import nothing.
 */
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>
#include <memory>

#include "engine/api/bru_file.h"
#include "engine/api/brush_pkg_manager.h"
#include "engine/render/brush_registry.h"

namespace {

// Header and record fields are all stored big-endian, so every offset check below reads through
// this.
qint32 intAt(const QByteArray& file, int offset) {
    return qFromBigEndian<qint32>(file.constData() + offset);
}

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeAll(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Counts only regular files, so leftover subfolders do not count.
int filesIn(const QString& dir) {
    return QDir(dir).entryList(QDir::Files).size();
}

Brush userBrush(const char* id, const char* name) {
    Brush b;
    b.set_id(id);
    b.set_name(name);
    b.set_ver(8);
    b.set_minwidth(1);
    b.set_maxwidth(5000);
    b.set_width(12);
    return b;
}

}  // namespace

// ".bru" brush files: the written layout, the round trip and damaged files.
class TstBruFile : public QObject {
    Q_OBJECT

private:
    QTemporaryDir home_;
    int stores_ = 0;
    // One registry is shared by every store the tests create.
    std::unique_ptr<BrushRegistry> registry_{new BrushRegistry()};

    // A store in a new brush folder with the built-in packages loaded.
    std::unique_ptr<BrushPkgManager> newStore() {
        auto store = std::make_unique<BrushPkgManager>(registry_.get());
        // The pre-increment gives each store its own folder, cache1, cache2 and so on.
        store->init(home_.filePath(QStringLiteral("cache%1/brushes").arg(++stores_)));
        return store;
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(home_.isValid()); }

    void exportImportRoundTrip() {
        auto source = newStore();
        BrushPackage* mine = source->addPackage(QStringLiteral("mine"));
        Brush a = userBrush("Round_trip_brush_A_0001", "A");
        a.set_masktexpath("1700000000000");
        a.set_texpath("pt3");
        const QByteArray shape(1000, 'S');
        writeAll(source->shapeDir() + QStringLiteral("/1700000000000"), shape);
        Brush b = userBrush("Round_trip_brush_B_0002", "B");
        BrushSuper* slotA = source->addBrush(QStringLiteral("A"), mine, &a);
        BrushSuper* slotB = source->addBrush(QStringLiteral("B"), mine, &b);
        QVERIFY(slotA && slotB);

        const QString path = home_.filePath(QStringLiteral("out/two.bru"));
        // The null entry is skipped, so the file holds exactly two records.
        QVERIFY(source->exportBrushes({&slotA->brush(), nullptr, &slotB->brush()}, path));
        const QByteArray file = readAll(path);
        QCOMPARE(file.left(6), QByteArray("zovbru"));
        // The header is the six-byte tag, the version at offset 6 and the total file size at
        // offset 10; records begin at offset 100.
        QCOMPARE(intAt(file, 6), 3);
        QCOMPARE(intAt(file, 10), file.size());
        const int sizeA = int(slotA->brush().ByteSizeLong());
        // Each record is a 50-byte header, then the brush bytes, then the shape bytes; a 60-byte
        // brush would end the first record at 100 + 50 + 60 + 1000 = 1210.
        const int endA = 100 + 50 + sizeA + 1000;
        const QList<qint32> first = {intAt(file, 100), intAt(file, 104), intAt(file, 108),
                                     intAt(file, 112), intAt(file, 116), intAt(file, 120),
                                     intAt(file, 124)};
        // Within a record header, the brush size sits at +8, the shape size at +16 and the offset
        // of the next record at +24.
        QCOMPARE(first, (QList<qint32>{0, 1, sizeA, 0, 1000, 0, endA}));
        QCOMPARE(file.mid(100 + 50 + sizeA, 1000), shape);
        const int sizeB = int(slotB->brush().ByteSizeLong());
        QCOMPARE(intAt(file, endA + 8), sizeB);
        QCOMPARE(intAt(file, endA + 16), 0);
        // The last record's next offset equals the file size, which ends the chain.
        QCOMPARE(intAt(file, endA + 24), file.size());
        QCOMPARE(file.size(), endA + 50 + sizeB);

        // Into a store that has never seen these ids: they are kept.
        auto target = newStore();
        BrushPackage* into = target->addPackage(QStringLiteral("into"));
        const QList<BrushSuper*> imported = target->importBrushes(path, into);
        QCOMPARE(imported.size(), 2);
        QCOMPARE(into->brushes.size(), 2);
        const Brush& first1 = imported[0]->brush();
        QCOMPARE(first1.id(), std::string("Round_trip_brush_A_0001"));
        QCOMPARE(first1.name(), std::string("A"));
        QCOMPARE(first1.texpath(), std::string("pt3"));
        // The shape is stored under a new digit name with an _0 suffix, not the name it had in the
        // source store.
        const QString shapeName = QString::fromStdString(first1.masktexpath());
        QVERIFY2(QRegularExpression(QStringLiteral("^\\d{13,}_0$")).match(shapeName).hasMatch(),
                 qPrintable(shapeName));
        QCOMPARE(readAll(target->shapeDir() + QLatin1Char('/') + shapeName), shape);
        // The brush joins the target package and is not built in, even though it came from a file.
        QCOMPARE(first1.pkgid(), into->id.toStdString());
        QVERIFY(!first1.buildin());
        QCOMPARE(imported[1]->brush().id(), std::string("Round_trip_brush_B_0002"));
        QVERIFY(imported[1]->brush().masktexpath().empty());

        // The same file again: fresh ids, fresh image names.
        const QList<BrushSuper*> again = target->importBrushes(path, into);
        QCOMPARE(again.size(), 2);
        QVERIFY(again[0]->id() != imported[0]->id());
        QVERIFY(again[0]->brush().masktexpath() != first1.masktexpath());
        QCOMPARE(into->brushes.size(), 4);
    }

    void versionOneHasNoSuffix() {
        auto store = newStore();
        Brush b = userBrush("Version_one_brush_0001", "old");
        const QByteArray encoded = QByteArray::fromStdString(b.SerializeAsString());
        const QByteArray shape(10, 'x');
        // A version 1 file describes its single record in the file header, with the brush size at
        // offset 22 and the shape size at 30; the data follows from offset 100.
        QByteArray file(100, '\0');
        memcpy(file.data(), "zovbru", 6);
        const qint32 ints[] = {1, 0, 0, 0, encoded.size(), 0, shape.size(), 0};
        qToBigEndian<qint32>(ints[0], file.data() + 6);
        // ints[1] is never written here; offset 10 gets the file size once the data has been
        // appended.
        for (int i = 0; i < 6; ++i) {
            qToBigEndian<qint32>(ints[2 + i], file.data() + 14 + 4 * i);
        }
        file += encoded + shape;
        qToBigEndian<qint32>(file.size(), file.data() + 10);
        const QString path = home_.filePath(QStringLiteral("v1.bru"));
        writeAll(path, file);
        const QList<BrushSuper*> imported =
            store->importBrushes(path, store->addPackage(QStringLiteral("p")));
        QCOMPARE(imported.size(), 1);
        const QString name = QString::fromStdString(imported[0]->brush().masktexpath());
        // Unlike the version 3 import above, the stored shape name has no _0 suffix.
        QVERIFY2(QRegularExpression(QStringLiteral("^\\d{13,}$")).match(name).hasMatch(),
                 qPrintable(name));
        QCOMPARE(readAll(store->shapeDir() + QLatin1Char('/') + name), shape);
    }

    // A record after which the walk stops keeps the records before it.
    void walkStopsAtBadRecordKeepingEarlierOnes() {
        Brush b = userBrush("Walk_stop_brush_000001", "w");
        bru::OutRecord r;
        r.brush = QByteArray::fromStdString(b.SerializeAsString());
        QByteArray file = bru::build({r, r});
        const int second = 100 + 50 + r.brush.size();
        // Pointing the second record's next offset back at the first would make the walk loop
        // forever.
        qToBigEndian<qint32>(100, file.data() + second + 24);  // back to the first record
        const bru::Contents c = bru::parse(file);
        // The loop does not fail the parse: the status stays Ok and only the first record is kept.
        QCOMPARE(int(c.status), int(bru::Status::Ok));
        QCOMPARE(c.records.size(), 1);
        QVERIFY(c.records[0].usable);
    }

    // Names in a brush file that would leave the brush folders become "no image".
    void unsafeImageNamesAreDropped() {
        auto store = newStore();
        Brush b = userBrush("Unsafe_names_brush_001", "u");
        b.set_masktexpath("../../escape");
        b.set_texpath("pt../1");
        b.set_previewimg("../p");
        bru::OutRecord r;
        r.brush = QByteArray::fromStdString(b.SerializeAsString());
        const QString path = home_.filePath(QStringLiteral("unsafe.bru"));
        writeAll(path, bru::build({r}));
        const QList<BrushSuper*> imported =
            store->importBrushes(path, store->addPackage(QStringLiteral("p")));
        QCOMPARE(imported.size(), 1);
        // All three names are cleared rather than repaired, and the brush itself is still
        // imported.
        QVERIFY(imported[0]->brush().masktexpath().empty());
        QVERIFY(imported[0]->brush().texpath().empty());
        QVERIFY(imported[0]->brush().previewimg().empty());
    }

    void damagedFilesImportNothing_data() {
        QTest::addColumn<QString>("file");
        // ZOV_BRU_CORPUS is a compile-time definition naming a folder of damaged files; fewer than
        // ten entries fails the data function.
        const QDir corpus(QStringLiteral(ZOV_BRU_CORPUS));
        const QStringList names = corpus.entryList({QStringLiteral("*.bru")}, QDir::Files);
        QVERIFY(names.size() >= 10);
        for (const QString& name : names) {
            QTest::newRow(qPrintable(name)) << corpus.filePath(name);
        }
        // A path that does not exist must fail in the same way as a damaged file.
        QTest::newRow("missing file") << home_.filePath(QStringLiteral("nothing-here.bru"));
    }
    void damagedFilesImportNothing() {
        QFETCH(QString, file);
        auto store = newStore();
        BrushPackage* package = store->addPackage(QStringLiteral("p"));
        QSignalSpy messages(store.get(), &BrushPkgManager::brushFileMessage);
        const QList<BrushSuper*> imported = store->importBrushes(file, package);
        QVERIFY(imported.isEmpty());
        QVERIFY(package->brushes.isEmpty());
        // None of the three image folders may hold a file afterwards, so a failed import leaves no
        // partial copies behind.
        QCOMPARE(filesIn(store->shapeDir()) + filesIn(store->texDir()) + filesIn(store->iconDir()),
                 0);
        // Only a newer version is worth telling the painter about.
        const bool newer = file.endsWith(QLatin1String("version_4.bru"));
        QCOMPARE(messages.count(), newer ? 1 : 0);
        if (newer) {
            QCOMPARE(messages.at(0).at(0).toString(), QStringLiteral("笔刷版本错误"));
        }
    }
};

QTEST_GUILESS_MAIN(TstBruFile)
#include "tst_bru_file.moc"
