// A full save written in steps: nothing of the draft changes before commit;
// a save whose renames were cut off is finished, staged layer files and
// cover included, when the draft is opened; one cut off before "helper" said
// true leaves the old files; the document is packed as the folder will
// stand.

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

#include "engine/history/action_fragment.h"
#include "engine/history/auto_save_snapshot.h"
#include "engine/history/document_draft_matcher.h"
#include "engine/history/draft_data.h"
#include "engine/history/draft_help_info.h"
#include "engine/history/draft_package.h"
#include "engine/history/full_draft_save.h"
#include "engine/history/layer_data_file.h"
#include "engine/history/layer_data_header.h"
#include "engine/protobuf/BrushModel.pb.h"
#include "engine/protobuf/DrawModel.pb.h"
#include "engine/protobuf/ExportDraftInfoModel.pb.h"
#include "fake_layer_source.h"
#include "support/fresh_data_home.h"

namespace {

// The only layer id in the fake source, also used as the layer file name in the saved and staged
// layer folders.
const char kLayer[] = "6f1c7e0a-0000-4000-8000-000000000001";

QByteArray readAll(const QString& path) {
    QFile f(path);
    // A file that cannot be opened reads as empty bytes, so comparing a missing file against
    // expected contents fails instead of crashing.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeAll(const QString& path, const QByteArray& bytes) {
    // Parent folders are created first, so tests can plant files in subfolders that do not exist
    // yet.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    // True only when every byte was written.
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

LayerDataHeader header() {
    // Both the saved and the staged layer file use this 4 × 4 compressed header, so they differ
    // only in their pixel bytes.
    LayerDataHeader h;
    h.version = LayerDataHeader::kVersion;
    h.width = 4;
    h.height = 4;
    h.compressed = true;
    return h;
}

// One 4 × 1 band of `value`.
bool oneBand(LayerDataFile& file, char value) {
    // 16 bytes for a 4 × 1 band, four per pixel. The function always returns true, so it can serve
    // as the writer callback for stageLayerFile.
    const QByteArray px(16, value);
    file.writeBlock(px.constData(), px.size(), 0, 0, 4, 1);
    return true;
}

class Matcher : public DocumentDraftMatcher {
public:
    QString folder;
    // Sends any imported file to the folder the test chose, whatever the arguments.
    QString matchDraftForFile(const QString&, const QString&) override { return folder; }
};

}  // namespace

class TestFullDraftSave : public QObject {
    Q_OBJECT
    QTemporaryDir home_;
    // Counts drafts so each gets its own d<N> folder, and also names the outside folder in
    // leftoversOfKilledWrites.
    int folders_ = 0;
    FakeLayerSource layers_;
    GifAllFrameData frames_;

    // A draft saved once, with layer file "old" pixels and an old cover.
    std::unique_ptr<DraftData> savedDraft() {
        auto d = DraftData::create();
        const QString path = home_.filePath(QString("d%1/data").arg(++folders_));
        QDir().mkpath(path);
        d->setDataPath(path);
        // The first save has no history, so the saved draw data starts with zero actions.
        auto snapshot = d->makeSnapshot(0, nullptr, nullptr, nullptr, &frames_, &layers_, false);
        if (d->saveSnapshot(*snapshot) != 0)
            return nullptr;
        LayerDataFile file;
        file.create(LayerDataFile::pathFor(d->layersPath(), kLayer), header());
        oneBand(file, 1);
        // The layer file with byte 1 and the "old cover" bytes are written straight into the
        // draft's folders. They are the old values that later checks compare against, and any
        // failure returns null for the caller's QVERIFY.
        if (!file.close() || !writeAll(d->coverPath(true), "old cover"))
            return nullptr;
        return d;
    }

    // Stages the layer and cover and writes the records of a save that adds
    // one stroke.
    std::unique_ptr<AutoSaveSnapshot> stage(DraftData& d, FullDraftSave& save) {
        auto* any = new google::protobuf::Any;
        // A packed DrawLine is the single action in the history, so a taken save shows 1 action
        // where the saved draft has 0.
        any->PackFrom(DrawLine());
        ActionFragment stroke(1, any);
        QList<ActionFragment*> history{&stroke};
        auto snapshot = d.makeSnapshot(0, &history, &history, nullptr, &frames_, &layers_, false);
        // Steps run in the order begin, stage layer with byte 2, stage a 2 × 2 red cover, write
        // records. Any failed step returns null.
        if (save.begin() != 0 ||
            !save.stageLayerFile(kLayer, header(), [](LayerDataFile& f) { return oneBand(f, 2); }))
            return nullptr;
        QImage cover(2, 2, QImage::Format_ARGB32);
        cover.fill(Qt::red);
        if (!save.stageCover(cover) || save.writeRecords(*snapshot) != 0)
            return nullptr;
        return snapshot;
    }

    static char layerByte(const DraftData& d) {
        LayerDataFile file;
        // Opens the file under dataPath + "/layers" by hand and returns its first pixel byte: 1
        // means old, 2 staged, 3 stale, and -1 means no file or no block.
        if (!file.open(LayerDataFile::pathFor(d.dataPath() + "/layers", kLayer)))
            return -1;
        std::unique_ptr<LayerDataBlock> block = file.readBlock();
        return block ? block->pixels[0] : char(-1);
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(home_.isValid());
        freshDataHome(home_);
        layers_.addLayer(0, kLayer);
        frames_.set_framerate(12);
    }
    // Runs before every test, so a fault step injected in one test cannot leak into the next.
    void init() { setSnapshotFaultStepForTest(0); }

    void committedSaveTakesEffect() {
        auto d = savedDraft();
        QVERIFY(d);
        {
            FullDraftSave save(*d);
            auto snapshot = stage(*d, save);
            QVERIFY(snapshot);
            QCOMPARE(save.stagedLayerIds(), QStringList{kLayer});
            // Nothing is in place before commit.
            QCOMPARE(layerByte(*d), char(1));
            QCOMPARE(d->savedDrawData()->allactions_size(), 0);
            QCOMPARE(save.commit(), 0);
            // Only commit moves the new records into the draft in memory.
            QCOMPARE(d->savedDrawData()->allactions_size(), 1);
        }
        // The save object is gone here. The layer byte is 2, the cover is the 2 × 2 PNG, the
        // staging folder is removed, the helper no longer reads valid, and the paint file on disk
        // holds the one action.
        QCOMPARE(layerByte(*d), char(2));
        QVERIFY(QImage(d->coverPath(false), "PNG").size() == QSize(2, 2));
        QVERIFY(!QFileInfo::exists(FullDraftSave::stagingPath(d->dataPath())));
        QVERIFY(!DraftHelpInfo::readTmpValid(d->helperPath()));
        DrawData saved;
        QVERIFY(readMessageFile(d->paintPath(), saved));
        QCOMPARE(saved.allactions_size(), 1);
    }

    void abandonedSaveChangesNothing() {
        auto d = savedDraft();
        QVERIFY(d);
        const QByteArray paint = readAll(d->paintPath());
        {
            FullDraftSave save(*d);
            // The save is destroyed without commit.
            QVERIFY(stage(*d, save));
        }
        QCOMPARE(readAll(d->paintPath()), paint);
        QCOMPARE(layerByte(*d), char(1));
        QCOMPARE(readAll(d->coverPath(false)), QByteArray("old cover"));
        QVERIFY(!QFileInfo::exists(FullDraftSave::stagingPath(d->dataPath())));
        QVERIFY(!QFileInfo::exists(d->paintTmpPath()));
        QVERIFY(!QFileInfo::exists(d->tmpInfoPath()));
        // A layer that cannot be staged fails the save.
        FullDraftSave save(*d);
        QCOMPARE(save.begin(), 0);
        // With the fault step set to kLayerFile, staging fails. An id with "../" is refused as
        // well, and neither failure leaves a staged id behind.
        setSnapshotFaultStepForTest(snapshot_code::kLayerFile);
        QVERIFY(!save.stageLayerFile(kLayer, header(), nullptr));
        setSnapshotFaultStepForTest(0);
        QVERIFY(!save.stageLayerFile("../escape", header(), nullptr));
        QVERIFY(save.stagedLayerIds().isEmpty());
    }

    // A crash is played by a failing rename: the reopening finishes what the
    // save began once "helper" said true, and only then.
    void cutOffSaveIsFinishedOnOpen_data() {
        QTest::addColumn<int>("step");
        QTest::addColumn<bool>("finished");
        // Each row makes commit fail at that step, and commit returns that same step code.
        QTest::newRow("before helper true") << int(snapshot_code::kHelperValid) << false;
        QTest::newRow("paint rename") << int(snapshot_code::kRenamePaint) << true;
        QTest::newRow("info rename") << int(snapshot_code::kRenameInfo) << true;
    }
    void cutOffSaveIsFinishedOnOpen() {
        QFETCH(int, step);
        QFETCH(bool, finished);
        auto d = savedDraft();
        QVERIFY(d);
        const QString data = d->dataPath();
        {
            FullDraftSave save(*d);
            auto snapshot = stage(*d, save);
            QVERIFY(snapshot);
            setSnapshotFaultStepForTest(step);
            QCOMPARE(save.commit(), step);
            setSnapshotFaultStepForTest(0);
            // Whichever step failed, the new records never reach memory.
            QCOMPARE(d->savedDrawData()->allactions_size(), 0);  // not taken in memory
        }
        // In every row the old layer file is still in place until the draft is reopened.
        QCOMPARE(layerByte(*d), char(1));
        auto opened = DraftData::create();
        opened->setDataPath(data);
        ExportDraftInfo info;
        // Pending work is finished before the info file is read, so the info read is the one the
        // finished save leaves.
        DraftData::finishPendingSnapshot(data);
        QVERIFY(readMessageFile(draftInfoPath(data), info));
        opened->copyInfoFrom(info);
        QVERIFY(opened->load());
        // Rows that failed after the helper said true come back with the stroke, layer byte 2 and
        // the new cover. The "before helper true" row keeps all the old files.
        QCOMPARE(opened->savedDrawData()->allactions_size(), finished ? 1 : 0);
        QCOMPARE(layerByte(*opened), finished ? char(2) : char(1));
        QCOMPARE(readAll(opened->coverPath(false)) == QByteArray("old cover"), !finished);
        QVERIFY(!DraftHelpInfo::readTmpValid(opened->helperPath()));
    }

    // Staged files of an abandoned canvas save are never taken for those of
    // a later save of another kind.
    void staleStagingIsNotMoved() {
        auto d = savedDraft();
        QVERIFY(d);
        {
            FullDraftSave save(*d);
            QCOMPARE(save.begin(), 0);
            // The layer is staged with byte 3 and never committed, and its staged file is copied
            // out while the save still exists.
            QVERIFY(save.stageLayerFile(kLayer, header(),
                                        [](LayerDataFile& f) { return oneBand(f, 3); }));
            // The process dies here: the staging stays behind.
            QVERIFY(QFile::copy(FullDraftSave::stagingPath(d->dataPath()) + "/layers/" + kLayer,
                                home_.filePath("stale")));
        }
        // Puts the staged file back after the save object is gone, rebuilding what a killed
        // process would leave.
        QVERIFY(writeAll(FullDraftSave::stagingPath(d->dataPath()) + "/layers/" + kLayer,
                         readAll(home_.filePath("stale"))));
        // An autosave cut off after "helper" said true.
        auto snapshot = d->makeSnapshot(0, nullptr, nullptr, nullptr, &frames_, &layers_, true);
        // The true last argument above makes it an autosave, and saveSnapshot returns the injected
        // step 10.
        setSnapshotFaultStepForTest(10);
        QCOMPARE(d->saveSnapshot(*snapshot), 10);
        setSnapshotFaultStepForTest(0);
        DraftData::finishPendingSnapshot(d->dataPath());
        // Byte 1 shows that finishing the cut-off autosave did not move the stale byte-3 file.
        QCOMPARE(layerByte(*d), char(1));
        // A records-only full save leaves no staging for a crash to take.
        auto full = d->makeSnapshot(0, nullptr, nullptr, nullptr, &frames_, &layers_, false);
        // A full save through saveSnapshot stages no layers and removes the leftover staging
        // folder.
        QCOMPARE(d->saveSnapshot(*full), 0);
        QVERIFY(!QFileInfo::exists(FullDraftSave::stagingPath(d->dataPath())));
        QCOMPARE(layerByte(*d), char(1));
    }

    void documentAsTheFolderWillStand() {
        auto d = savedDraft();
        QVERIFY(d);
        // The working paint file, a photo not listed for the package and a layer file with another
        // id are planted. The import shows whether the package leaves them out.
        QVERIFY(writeAll(d->paintAsPath(), "working"));
        QVERIFY(writeAll(d->makePhotosPath() + "/kept.png", "k"));
        QVERIFY(writeAll(d->makePhotosPath() + "/gone.png", "g"));
        QVERIFY(writeAll(d->layersPath() + "/6f1c7e0a-0000-4000-8000-0000000000ff", "stale"));
        const QString doc = home_.filePath("doc.zov");
        {
            FullDraftSave save(*d);
            auto snapshot = stage(*d, save);
            QVERIFY(snapshot);
            // The package is written before commit, yet it already carries the staged paint, cover
            // and layer, as the checks after import show.
            QVERIFY(save.writePackage(doc, {kLayer}, {"kept.png"}));
            QCOMPARE(save.commit(), 0);
        }
        Matcher matcher;
        matcher.folder = home_.filePath("imported");
        QDir().mkpath(matcher.folder);
        // The matcher is removed right after the import so later tests do not use it.
        DocumentDraftMatcher::install(&matcher);
        QString error;
        auto drafts = importPackageSimple(doc, home_.filePath("extract"), error);
        DocumentDraftMatcher::install(nullptr);
        QCOMPARE(int(drafts.size()), 1);
        DraftData& imported = *drafts.front();
        QCOMPARE(readAll(imported.paintPath()), readAll(d->paintPath()));
        QCOMPARE(readAll(imported.coverPath(false)), readAll(d->coverPath(false)));
        QCOMPARE(layerByte(imported), char(2));
        QVERIFY(!QFileInfo::exists(imported.paintAsPath()));
        QVERIFY(!QFileInfo::exists(imported.paintTmpPath()));
        QVERIFY(QFileInfo::exists(imported.dataPath() + "/photos/kept.png"));
        QVERIFY(!QFileInfo::exists(imported.dataPath() + "/photos/gone.png"));
        // Only the listed layer is packed, so the stray layer id is absent.
        QCOMPARE(QDir(imported.dataPath() + "/layers").entryList(QDir::Files).size(), 1);
        QVERIFY(!imported.info()->isautosave());
        // A document that cannot be written leaves the target alone.
        const QByteArray before = readAll(doc);
        FullDraftSave again(*d);
        auto snapshot = stage(*d, again);
        QVERIFY(snapshot);
        // With the package step made to fail, writePackage returns false and the existing document
        // bytes stay as they were.
        setSnapshotFaultStepForTest(snapshot_code::kPackage);
        QVERIFY(!again.writePackage(doc, {kLayer}, {}));
        setSnapshotFaultStepForTest(0);
        QCOMPARE(readAll(doc), before);
    }

    // Writes cut short by a kill leave hidden temporary files; opening or
    // saving the draft removes those of the draft's own writers in its own
    // folders, and nothing else.
    void leftoversOfKilledWrites_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("opened") << "open";
        QTest::newRow("opened from a document") << "load";
        QTest::newRow("saved") << "save";
    }
    void leftoversOfKilledWrites() {
        QFETCH(QString, how);
        auto d = savedDraft();
        QVERIFY(d);
        const QString data = d->dataPath();
        const QString outside = home_.filePath(QString("outside%1").arg(folders_));
        // Names that are removed: a leading dot, the file's name, a part of 1 to 8 hex digits,
        // then ".tmp", in the data folder, in layers and in saveTmp/layers.
        const QStringList gone = {
            ".paintTmp.dat.1a2b3c4d.tmp",
            ".helper.5.tmp",
            ".tmp_info.c0ffee.tmp",
            ".brushTmp_as.dat.ff.tmp",
            QString("layers/.%1.9e0.tmp").arg(kLayer),
            ".cover.77.tmp",
            "saveTmp/layers/.x.7.tmp",
        };
        // Near-misses that stay: no leading dot or no middle part, non-hex or nine-digit parts, an
        // extra suffix, files in textures, and files outside the data folder.
        const QStringList kept = {
            ".hidden",
            "notes.tmp",
            ".paintTmp.dat.tmp",
            ".paintTmp.dat.XYZ.tmp",
            ".paintTmp.dat.123456789.tmp",
            "paintTmp.dat.1a2b.tmp",
            ".paintTmp.dat.1a2b.tmp.x",
            "textures/.t.png.1f.tmp",
            "../.recover.log.1f.tmp",
        };
        for (const QString& name : gone + kept)
            QVERIFY(writeAll(data + "/" + name, "leftover"));
        // Links and folders with such names stay, and no link is followed.
        QVERIFY(writeAll(outside + "/target.txt", "keep"));
        QVERIFY(writeAll(outside + "/.deep.1f.tmp", "keep"));
        // A link and a folder with a matching name must survive. The photos link points outside,
        // and the outside file with a matching name must survive too, which shows the cleanup does
        // not follow the link.
        QVERIFY(QFile::link(outside + "/target.txt", data + "/.link.1f.tmp"));
        QVERIFY(QDir().mkpath(data + "/.folder.1f.tmp"));
        QVERIFY(QFile::link(outside, data + "/photos"));

        // The three ways in are loading a draft from its folder, load on the saved draft, and
        // beginning a full save.
        if (how == "open") {
            QString error;
            auto opened = loadDraftData(data, error);
            QVERIFY2(opened, qPrintable(error));
            QVERIFY(opened->load());
        } else if (how == "load") {
            QVERIFY(d->load());
        } else {
            FullDraftSave save(*d);
            QCOMPARE(save.begin(), 0);
        }
        for (const QString& name : gone)
            QVERIFY2(!QFileInfo::exists(data + "/" + name), qPrintable(name));
        for (const QString& name : kept)
            QVERIFY2(QFileInfo::exists(data + "/" + name), qPrintable(name));
        QVERIFY(QFileInfo(data + "/.link.1f.tmp").isSymLink());
        QCOMPARE(readAll(outside + "/target.txt"), QByteArray("keep"));
        QVERIFY(QFileInfo::exists(outside + "/.deep.1f.tmp"));
        QVERIFY(QFileInfo(data + "/.folder.1f.tmp").isDir());
        // The cleanup leaves the real layer and paint files alone.
        QCOMPARE(layerByte(*d), char(1));
        QVERIFY(QFileInfo::exists(d->paintPath()));
    }
};

QTEST_GUILESS_MAIN(TestFullDraftSave)
#include "tst_full_draft_save.moc"
