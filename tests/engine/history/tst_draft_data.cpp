/*
 * Tests DraftData, covering four areas: the fields create() stamps into a new draft's info and
 * records, the file paths it derives from its data folder, which files load() reads under the
 * autosave mark, and helpers for copying info, setting the canvas size and counting actions by
 * user. initTestCase hands a scratch folder to freshDataHome before any other slot runs, and
 * draftIn gives a test its own data folder inside it. loadCases runs its steps in order on one
 * draft, each leaving the files the next step reads.
 */
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "engine/history/draft_data.h"
#include "engine/protobuf/BrushModel.pb.h"
#include "engine/protobuf/DrawModel.pb.h"
#include "engine/protobuf/ExportDraftInfoModel.pb.h"
#include "engine/protobuf/LayerAction.pb.h"
#include "foundation/file_utils.h"
#include "foundation/setting.h"
#include "support/fresh_data_home.h"

class TstDraftData : public QObject {
    Q_OBJECT
    QTemporaryDir home_;

    // A draft whose data folder lies in a new folder of the scratch home.
    std::unique_ptr<DraftData> draftIn(const QString& name) {
        auto d = DraftData::create();
        const QString path = home_.filePath(name);
        QDir().mkpath(path);
        d->setDataPath(path);
        return d;
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(home_.isValid());
        // freshDataHome gets the scratch folder before any other slot creates a draft.
        freshDataHome(home_);
    }

    void createStampsNewRecords() {
        // create() reads this user id. It is stamped into userid and becomes the prefix of the
        // room folder name 1001_77, and it is reset to 0 at the end.
        Setting::instance()->user.id = 1001;
        auto d = DraftData::create();
        QCOMPARE(d->info()->foldername().size(), size_t(36));
        QCOMPARE(d->info()->userid(), 1001);
        QCOMPARE(d->info()->paintver(), 28);
        QCOMPARE(d->info()->ratetype(), 7);
        QCOMPARE(d->info()->activeid(), -1);
        QVERIFY(d->info()->compresslayerdata());
        QCOMPARE(d->info()->compresslayertype(), 2);
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        // modifytime must lie within a minute of now, and createtime holds the same milliseconds
        // written as a decimal string.
        QVERIFY(qAbs(d->info()->modifytime() - now) < 60000);
        QCOMPARE(QString::fromStdString(d->info()->createtime()).toLongLong(),
                 d->info()->modifytime());
        // The saved and the working DrawData get the same defaults.
        for (DrawData* r : {d->savedDrawData(), d->workDrawData()}) {
            QCOMPARE(QString::fromStdString(r->device()), QStringLiteral("pc"));
            QCOMPARE(r->bgcolor(), -1);
            QCOMPARE(r->createver(), 28);
            QVERIFY(r->hassetpiccount());
        }
        // A folder name passed in replaces the generated one.
        QCOMPARE(DraftData::create(nullptr, "named")->folderName(), QStringLiteral("named"));

        // DraftRoom{77, 4} gives roomid 77 and mpver 4, and 77 follows the user id in the folder
        // name: 1001 and 77 give 1001_77.
        const DraftRoom room{77, 4};
        auto r = DraftData::create(&room);
        QCOMPARE(r->folderName(), QStringLiteral("1001_77"));
        QCOMPARE(r->info()->roomid(), 77);
        QCOMPARE(r->info()->mpver(), 4);
        Setting::instance()->user.id = 0;
    }

    void pathsAndCover() {
        auto d = draftIn("paths");
        // The autosave paths add _as to the record file names.
        QCOMPARE(d->paintAsPath(), d->dataPath() + "/paint_as.dat");
        QCOMPARE(d->brushTmpAsPath(), d->dataPath() + "/brushTmp_as.dat");
        QCOMPARE(draftInfoPath("/x"), QStringLiteral("/x/info"));
        // photosPath only names the folder and makePhotosPath creates it, while layersPath and
        // texturesPath are directories as soon as they are asked for.
        QVERIFY(!QFileInfo::exists(d->photosPath()));
        QVERIFY(QFileInfo(d->makePhotosPath()).isDir());
        QVERIFY(QFileInfo(d->layersPath()).isDir());
        QVERIFY(QFileInfo(d->texturesPath()).isDir());

        // With only cover.jpg present, coverPath(false) falls back to it, while coverPath(true)
        // names the plain cover file even though it does not exist yet.
        QVERIFY(writeRawFile(d->dataPath() + "/cover.jpg", "j", 1));
        QCOMPARE(d->coverPath(false), d->dataPath() + "/cover.jpg");
        QCOMPARE(d->coverPath(true), d->dataPath() + "/cover");
        // Once the plain cover file exists, coverPath(false) chooses it over cover.jpg.
        QVERIFY(writeRawFile(d->dataPath() + "/cover", "c", 1));
        QCOMPARE(d->coverPath(false), d->dataPath() + "/cover");
    }

    // Which files exist and the autosave mark decide what load reads.
    void loadCases() {
        // Full save: the saved pair is read, the working record takes its state only.
        auto d = draftIn("full");
        // saved has a canvas size, one action and one layer. After the load, the working record
        // has the size but neither the action nor the layer.
        DrawData saved;
        saved.set_canvaswidth(640);
        saved.set_canvasheight(480);
        saved.add_allactions()->PackFrom(DrawLine());
        saved.add_layers()->set_id("L1");
        QVERIFY(writeMessageToFile(d->paintPath(), &saved));
        // The brush file is written from the draft's own saved brush record.
        QVERIFY(writeMessageToFile(d->brushPath(), d->savedBrushData()));
        QVERIFY(d->load());
        QCOMPARE(d->savedDrawData()->allactions_size(), 1);
        QCOMPARE(d->workDrawData()->allactions_size(), 0);
        QCOMPARE(d->workDrawData()->layers_size(), 0);
        QCOMPARE(d->workDrawData()->canvaswidth(), 640);
        QCOMPARE(d->savedDrawData()->canvasheight(), 480);

        // Autosaved: the working pair comes from the "_as" files.
        DrawData work;
        work.set_canvaswidth(100);
        QVERIFY(writeMessageToFile(d->paintAsPath(), &work));
        // The autosave mark makes load read paint_as.dat into the working record; no
        // brushTmp_as.dat exists, and load still succeeds.
        d->info()->set_isautosave(true);
        QVERIFY(d->load());
        QCOMPARE(d->workDrawData()->canvaswidth(), 100);

        // Autosaved without saved files: still loads.
        QVERIFY(QFile::remove(d->paintPath()));
        QVERIFY(d->load());
        QCOMPARE(d->workDrawData()->canvaswidth(), 100);
        // With paint.dat gone the saved record comes back empty, and a missing file is not counted
        // as damage.
        QCOMPARE(d->savedDrawData()->allactions_size(), 0);
        QVERIFY(!d->recordsDamaged());

        // Neither saved file and no autosave: a load failure.
        d->info()->set_isautosave(false);
        // brush.dat is still there, yet without paint.dat and without the autosave mark the load
        // fails.
        QVERIFY(!d->load());

        // A damaged record file leaves its record empty without failing;
        // the damage is told apart from a missing file.
        QVERIFY(writeRawFile(d->paintPath(), "\xff\xff\xff", 3));
        QVERIFY(d->load());
        QCOMPARE(d->savedDrawData()->allactions_size(), 0);
        QVERIFY(d->recordsDamaged());
        // So is a damaged autosave of a draft never saved.
        QVERIFY(QFile::remove(d->paintPath()));
        d->info()->set_isautosave(true);
        QVERIFY(d->load());
        // Loading again with paint.dat removed clears the damage flag, so the flag is worked out
        // anew on each load.
        QVERIFY(!d->recordsDamaged());
        // Damage in paint_as.dat is reported the same way.
        QVERIFY(writeRawFile(d->paintAsPath(), "\xff\xff\xff", 3));
        QVERIFY(d->load());
        QVERIFY(d->recordsDamaged());
    }

    void copyInfoKeepsIdentity() {
        auto d = DraftData::create(nullptr, "mine");
        const qint64 created = d->info()->modifytime();
        ExportDraftInfo other;
        other.set_foldername("theirs");
        other.set_userid(5);
        other.set_title("t");
        other.set_canvaswidth(300);
        other.set_isautosave(true);
        other.add_draftfileinfo()->set_filepath("/x");
        // copyInfoFrom takes the title, canvas width and autosave mark from other. It keeps this
        // draft's folder name and modifytime and does not take the file list.
        d->copyInfoFrom(other);
        QCOMPARE(d->folderName(), QStringLiteral("mine"));
        QCOMPARE(d->info()->title(), std::string("t"));
        QCOMPARE(d->info()->canvaswidth(), 300);
        QVERIFY(d->info()->isautosave());
        QCOMPARE(d->info()->modifytime(), created);
        QCOMPARE(d->info()->draftfileinfo_size(), 0);
    }

    void canvasSize() {
        auto d = DraftData::create();
        // With a last argument of true, the initial size is set in both info and the working
        // record.
        d->setCanvasSize(800, 600, 80, 60, 7, true);
        QCOMPARE(d->info()->initcanvaswidth(), 800);
        QCOMPARE(d->workDrawData()->initcanvasheight(), 600);
        // With false, only the working canvas size and rate type change: info keeps width 800 and
        // the initial width stays 800.
        d->setCanvasSize(1000, 500, 0, 0, 1, false);
        QCOMPARE(d->workDrawData()->canvaswidth(), 1000);
        QCOMPARE(int(d->workDrawData()->canvasratetype()), 1);
        QCOMPARE(d->info()->canvaswidth(), 800);
        QCOMPARE(d->workDrawData()->initcanvaswidth(), 800);
    }

    void brushesAndStrokeCounts() {
        auto d = DraftData::create();
        Brush a, b;
        a.set_id("a");
        b.set_id("b");
        d->addBrushInfo("p1", a);
        // A second brush under the same key replaces the first, and brushcount stays at 1.
        d->addBrushInfo("p1", b);
        QCOMPARE(d->workBrushData()->brushinfos().at("p1").brushcount(), 1);
        QCOMPARE(d->workBrushData()->brushinfos().at("p1").brush().id(), std::string("b"));
        QVERIFY(findBrushInfo(*d->workBrushData(), "p1"));
        QVERIFY(!findBrushInfo(*d->workBrushData(), "p2"));

        auto stroke = [&](int user) {
            PaintMsg m;
            m.set_userid(user);
            m.mutable_msg()->PackFrom(DrawLine());
            d->savedDrawData()->add_allactions()->PackFrom(m);
        };
        // Seven actions are added: four PaintMsg strokes (three by user 5, one by user 9), a bare
        // DrawLine, a PaintMsg wrapping AddLayerAction by user 5, and a bare ClearLayerAction.
        stroke(5), stroke(5), stroke(5), stroke(9);
        d->savedDrawData()->add_allactions()->PackFrom(DrawLine());
        PaintMsg layerOp;
        layerOp.set_userid(5);
        layerOp.mutable_msg()->PackFrom(AddLayerAction());
        d->savedDrawData()->add_allactions()->PackFrom(layerOp);
        d->savedDrawData()->add_allactions()->PackFrom(ClearLayerAction());
        QMap<int, int> counts;
        // The total is 5 while the per-user counts add up to 4, and user 5's layer action is not
        // among that user's three.
        QCOMPARE(d->groupActionsByUser(&counts), 5);
        QCOMPARE(counts, (QMap<int, int>{{5, 3}, {9, 1}}));
        // A null map is accepted and gives the same total.
        QCOMPARE(d->groupActionsByUser(nullptr), 5);
    }
};

QTEST_GUILESS_MAIN(TstDraftData)
#include "tst_draft_data.moc"
