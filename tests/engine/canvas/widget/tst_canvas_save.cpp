// Saving a work from the canvas under Xvfb: a painted work saved to ".zov",
// closed and opened again has the same layers, pixels and records; the
// document path; a second save writes no layer file; nothing to undo after a
// save; pruning of layer and picture files; a cleared layer stays cleared
// and an undone clear or delete is saved with its pixels; the private draft
// of a room's work; saves that fail keep the history, the draft and the
// document as they were; and the canvas images.

#include <sys/stat.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "engine/canvas/canvas_fixture.h"
#include "engine/canvas/compose/layer_compositor.h"
#include "engine/canvas/members/canvas_member_table.h"
#include "engine/canvas/members/member_paint_state.h"
#include "engine/canvas/widget/core_function_widget.h"
#include "engine/canvas/widget/gl_context_guard.h"
#include "engine/history/action_fragment.h"
#include "engine/history/action_manager.h"
#include "engine/history/auto_save_manager.h"
#include "engine/history/auto_save_snapshot.h"
#include "engine/history/document_draft_matcher.h"
#include "engine/history/draft_data.h"
#include "engine/history/draft_package.h"
#include "engine/history/full_draft_save.h"
#include "engine/history/layer_data_file.h"
#include "engine/history/member_history.h"
#include "engine/history/paint_cache_manager.h"
#include "engine/history/paint_data_helper.h"
#include "engine/protobuf/BrushModel.pb.h"
#include "engine/protobuf/DrawModel.pb.h"
#include "engine/protobuf/ExportDraftInfoModel.pb.h"
#include "engine/protobuf/LayerAction.pb.h"
#include "engine/protobuf/history_entry.h"
#include "engine/render/brush_registry.h"
#include "engine/render/layer.h"
#include "engine/render/paint_surface.h"
#include "engine/render/vertex_array_pool.h"
#include "foundation/file_utils.h"
#include "support/fresh_data_home.h"

namespace {

// The side of the square canvas used by most tests, and the expected cover width.
constexpr int kSide = 32;

// Hands every imported document a new data folder of its own.
class FolderMatcher : public DocumentDraftMatcher {
public:
    // Holds the temporary folder by reference, so the folder must outlive the matcher. The test
    // object owns both.
    explicit FolderMatcher(const QTemporaryDir& home) : home_(home) {}
    QString lastKey;
    // Records the save key it was asked about. Each call creates and returns a new folder
    // opened/o1, opened/o2 and so on, so two imports never share a data folder.
    QString matchDraftForFile(const QString& saveKey, const QString&) override {
        lastKey = saveKey;
        const QString path = home_.filePath(QStringLiteral("opened/o%1").arg(++count_));
        QDir().mkpath(path);
        return path;
    }

private:
    const QTemporaryDir& home_;
    int count_ = 0;
};

// Returns an empty array when the file cannot be opened, so a missing file compares equal to an
// empty one.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Creates missing parent folders first, such as photos/sub. Returns true only when every byte was
// written.
bool writeAll(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Returns 0 when stat fails. The tests treat an unchanged inode as a file that was not written
// again. A file replaced by a new one gets a new inode.
quint64 inodeOf(const QString& path) {
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? quint64(st.st_ino) : 0;
}

// Every layer of every member, with its record and pixels.
struct LayerShot {
    int key = 0;
    std::string record;
    QByteArray pixels;
    // Two shots are equal only when the member key, the layer record and every pixel byte match.
    bool operator==(const LayerShot& o) const {
        return key == o.key && record == o.record && pixels == o.pixels;
    }
};

// Walks every member's layer stack in map order while holding the GL context. It reads each
// layer's pixels into a buffer owned here, at 4 bytes per pixel. The layer number is cleared from
// the copied record, so a reopened work compares equal even when its layers are numbered
// differently.
QList<LayerShot> layersOf(CoreFunctionWidget* canvas) {
    QList<LayerShot> out;
    GlContextGuard guard(canvas);
    const auto& stacks = canvas->compositor()->layerMap();
    for (auto it = stacks.cbegin(); it != stacks.cend(); ++it) {
        for (Layer* layer : *it.value()) {
            std::unique_ptr<uchar[]> px(layer->readPixelsIn(nullptr));
            LayerShot shot;
            shot.key = it.key();
            LayerInfo info(*layer->info());
            info.clear_layerno();
            shot.record = info.SerializeAsString();
            shot.pixels = QByteArray(reinterpret_cast<const char*>(px.get()),
                                     layer->width() * layer->height() * 4);
            out.append(shot);
        }
    }
    return out;
}

}  // namespace

// All tests share one temporary home, and folder_ counts the data folders handed out by
// makeTestCanvas. brush_ is registered by address for member 0 and must live as long as the test
// object.
class TestCanvasSave : public QObject {
    Q_OBJECT
    QTemporaryDir home_;
    Brush brush_;
    int folder_ = 0;
    std::unique_ptr<FolderMatcher> matcher_;

    std::unique_ptr<CoreFunctionWidget> makeCanvas(int side = kSide) {
        return makeTestCanvas(home_, side, &folder_);
    }

    // Appends a layer to member 0's stack, makes it the current layer and fills it with one
    // colour. It then redraws so the canvas shows the fill.
    static Layer* addLayer(CoreFunctionWidget* canvas, quint32 argb) {
        GlContextGuard guard(canvas);
        Layer* layer =
            canvas->compositor()->appendNewLayer(0, VertexArrayPool::instance(), QString());
        canvas->compositor()->setCurrentLayer(0, layer);
        layer->surface()->fill(argb);
        canvas->refreshAll();
        return layer;
    }

    // A stroke the way the painting code commits one: the stroke buffer
    // holds the rendered dabs, the canvas merges them over `rect`.
    static void paintStroke(CoreFunctionWidget* canvas, int seed, const IntRect& rect,
                            quint32 argb) {
        {
            // The guard is scoped to the fill alone and is released before the stroke is
            // submitted.
            GlContextGuard guard(canvas);
            // The whole stroke buffer is filled. Only the part inside strokeRect is merged into
            // the layer.
            canvas->memberTable()->state(0)->strokeBuffer->fill(argb);
        }
        // One point at the rectangle's top-left and a seed that differs between strokes give each
        // stroke its own record.
        DrawLine* line = canvas->strokeInProgress();
        line->set_randomseed(seed);
        DrawPoint* p = line->add_points();
        p->set_x(float(rect.left));
        p->set_y(float(rect.top));
        // The stroke rectangle must be set before submitLine, which merges over that area.
        canvas->strokeRect() = rect;
        canvas->submitLine(0);
    }

    // A work of two layers (the second added through the layer stack) and
    // three strokes.
    std::unique_ptr<CoreFunctionWidget> paintedWork() {
        // Returns null when no canvas could be made, and each test then fails on QVERIFY.
        auto canvas = makeCanvas();
        if (!canvas)
            return nullptr;
        addLayer(canvas.get(), 0xFF2040C0u);
        paintStroke(canvas.get(), 1, IntRect(2, 3, 12, 9), 0xFFFF0000u);
        // The second layer goes through the canvas's own layer stack, so it is recorded in the
        // history. The two strokes after it land on that new current layer.
        canvas->addLayer(0, 0, 0, QString(), false);
        paintStroke(canvas.get(), 2, IntRect(10, 10, 30, 20), 0xFF00FF00u);
        paintStroke(canvas.get(), 3, IntRect(0, 25, 5, 32), 0x800000FFu);
        // Waits for background paint-data work, so later snapshots and saves see settled layers.
        PaintDataHelper::instance()->waitForIdle();
        return canvas;
    }

    // The document opened the way the program opens one: imported into a
    // data folder, then loaded by a canvas of its own.
    std::unique_ptr<CoreFunctionWidget> openDocument(const QString& path) {
        QString error;
        // Exactly one draft must come out of the package. Anything else is reported with the
        // import's error text.
        auto drafts = importPackageSimple(path, exportDraftTempDir(), error);
        if (drafts.size() != 1) {
            qWarning() << "not imported:" << error;
            return nullptr;
        }
        DraftData* draft = drafts.front().release();
        ImageDraftParams params(draft->dataPath(), draft, false);
        auto canvas = std::make_unique<CoreFunctionWidget>(params);
        if (!showTestCanvas(canvas.get()))
            return nullptr;
        // Polls up to 100 times at 20 ms, about two seconds, for the canvas to finish loading. It
        // returns null if it never does.
        for (int i = 0; i < 100 && !canvas->canvasReady(); ++i)
            QTest::qWait(20);
        return canvas->canvasReady() ? std::move(canvas) : nullptr;
    }

    // Counts member 0's undo entries, and returns 0 when that member has no history yet.
    static int undoCount(CoreFunctionWidget* canvas) {
        MemberHistory* local = canvas->history()->findUserRecord(0);
        return local ? local->undo.size() : 0;
    }

private Q_SLOTS:
    // The matcher is installed once, so every import in every test gets a fresh data folder.
    // Member 0 paints with brush_, width 10 and alpha 100.
    void initTestCase() {
        QVERIFY(home_.isValid());
        freshDataHome(home_);
        brush_.set_id("save-brush");
        brush_.set_alpha(100);
        brush_.set_width(10);
        BrushRegistry::instance()->setMemberBrush(0, &brush_);
        matcher_ = std::make_unique<FolderMatcher>(home_);
        DocumentDraftMatcher::install(matcher_.get());
    }

    // Each test starts with the paint caches cleared and with no fault step left set by an earlier
    // test.
    void init() {
        PaintCacheManager::clearAll(nullptr);
        PaintDataHelper::instance()->waitForIdle();
        setSnapshotFaultStepForTest(0);
    }

    // The matcher is removed before matcher_ is destroyed with the test object.
    void cleanupTestCase() { DocumentDraftMatcher::install(nullptr); }

    void savedWorkReopensIdentical() {
        auto canvas = paintedWork();
        QVERIFY(canvas);
        // At least the three strokes must be undoable before the save.
        QVERIFY(undoCount(canvas.get()) >= 3);
        QVERIFY(canvas->hasUnsavedChanges());
        const QList<LayerShot> before = layersOf(canvas.get());
        QCOMPARE(before.size(), 2);
        const QString doc = home_.filePath("works/painted");
        QDir().mkpath(home_.filePath("works"));
        QVERIFY(canvas->saveDraft(doc, "k1"));

        // After a save nothing can be undone, and nothing is unsaved.
        QCOMPARE(undoCount(canvas.get()), 0);
        QVERIFY(!canvas->history()->canUndoUser(0));
        // Undo still returns true with nothing to undo, and it changes no pixels.
        QVERIFY(canvas->undo(0, false, false));
        QCOMPARE(layersOf(canvas.get()), before);
        QVERIFY(!canvas->hasUnsavedChanges());
        QVERIFY(!canvas->isSaving());

        DraftData* draft = canvas->draftData();
        const QString data = draft->dataPath();
        // Only the ".zov" document remains at the target. The intermediate draft, brush, staging
        // and temporary files are all gone after a successful save.
        QVERIFY(QFileInfo::exists(doc + ".zov"));
        QVERIFY(!QFileInfo::exists(doc));
        QVERIFY(!QFileInfo::exists(draft->paintAsPath()));
        QVERIFY(!QFileInfo::exists(draft->brushAsPath()));
        QVERIFY(!QFileInfo::exists(FullDraftSave::stagingPath(data)));
        QVERIFY(!QFileInfo::exists(draft->paintTmpPath()));
        ExportDraftInfo info;
        QVERIFY(readMessageFile(draft->infoPath(), info));
        QVERIFY(!info.isautosave());
        QCOMPARE(info.savekey(), std::string("k1"));
        QCOMPARE(info.layercount(), 2);
        QCOMPARE(info.coverwidth(), kSide);  // at most the canvas's own width
        QCOMPARE(info.paintver(), 28);
        const QImage cover(draft->coverPath(true), "PNG");
        QCOMPARE(cover.size(), QSize(kSide, kSide));
        DrawData saved;
        QVERIFY(readMessageFile(draft->paintPath(), saved));
        // The layer add and the three strokes, in the order they were made.
        QCOMPARE(saved.allactions_size(), 4);
        const std::string records = saved.SerializeAsString();
        canvas.reset();

        auto reopened = openDocument(doc + ".zov");
        QVERIFY(reopened);
        QCOMPARE(layersOf(reopened.get()), before);
        // The reopened draft's saved records are byte for byte those written by the save.
        QCOMPARE(reopened->draftData()->savedDrawData()->SerializeAsString(), records);
        QCOMPARE(matcher_->lastKey, QStringLiteral("k1"));  // the document's save key
        QVERIFY(!reopened->hasUnsavedChanges());

        // Opened and saved again unchanged, it still opens the same.
        QVERIFY(reopened->saveDraft(doc + "2.zov", "k2"));
        reopened.reset();
        auto again = openDocument(doc + "2.zov");
        QVERIFY(again);
        QCOMPARE(layersOf(again.get()), before);
    }

    // ".zov" is appended unless the name already ends in lowercase ".zov". The check is
    // case-sensitive, so "w3.ZOV" gains a second extension.
    void documentPath_data() {
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("written");
        QTest::newRow("no extension") << "w1"
                                      << "w1.zov";
        QTest::newRow("ends in .zov") << "w2.zov"
                                      << "w2.zov";
        QTest::newRow("other case") << "w3.ZOV"
                                    << "w3.ZOV.zov";
        QTest::newRow("other extension") << "w4.png"
                                         << "w4.png.zov";
    }
    void documentPath() {
        QFETCH(QString, given);
        QFETCH(QString, written);
        QCOMPARE(CoreFunctionWidget::documentPathFor(given), written);
        auto canvas = makeCanvas();
        QVERIFY(canvas);
        addLayer(canvas.get(), 0xFFFFFFFFu);
        const QDir dir(home_.filePath("paths"));
        QDir().mkpath(dir.path());
        QVERIFY(canvas->saveDraft(dir.filePath(given), "k"));
        QVERIFY(QFileInfo(dir.filePath(written)).isFile());
        // When an extension was appended, nothing is written under the name as given.
        if (given != written)
            QVERIFY(!QFileInfo::exists(dir.filePath(given)));
        // An empty name maps to an empty path, not to ".zov".
        QCOMPARE(CoreFunctionWidget::documentPathFor(QString()), QString());
    }

    // With an empty target and key the draft is still saved: the history is cleared and the info
    // is a manual save. No file, not even ".zov", appears in the current folder.
    void emptyTargetPacksNoDocument() {
        auto canvas = paintedWork();
        QVERIFY(canvas);
        const QStringList before = QDir::current().entryList(QDir::Files);
        QVERIFY(canvas->saveDraft(QString(), QString()));
        QCOMPARE(QDir::current().entryList(QDir::Files), before);
        QVERIFY(!QFileInfo::exists(".zov"));
        QCOMPARE(undoCount(canvas.get()), 0);
        ExportDraftInfo info;
        QVERIFY(readMessageFile(canvas->draftData()->infoPath(), info));
        QVERIFY(!info.isautosave());
    }

    void secondSaveWritesNoLayerFile() {
        auto canvas = paintedWork();
        QVERIFY(canvas);
        const QString doc = home_.filePath("twice.zov");
        QVERIFY(canvas->saveDraft(doc, "k"));
        const QString layers = canvas->draftData()->layersPath();
        const QStringList files = QDir(layers).entryList(QDir::Files);
        // One file for each of the two layers, named by layer id.
        QCOMPARE(files.size(), 2);
        QMap<QString, quint64> inodes;
        for (const QString& f : files)
            inodes.insert(f, inodeOf(layers + "/" + f));
        const quint64 docInode = inodeOf(doc);
        const quint64 coverInode = inodeOf(canvas->draftData()->coverPath(true));
        // A second save with no change must leave every layer file's inode as it was.
        QVERIFY(canvas->saveDraft(doc, "k"));
        for (const QString& f : files)
            QCOMPARE(inodeOf(layers + "/" + f), inodes.value(f));
        // The records, the cover and the document are written again.
        QVERIFY(inodeOf(doc) != docInode);
        QVERIFY(inodeOf(canvas->draftData()->coverPath(true)) != coverInode);

        // One changed layer: only its file is written.
        Layer* top = canvas->compositor()->layerAt(0, 1);
        paintStroke(canvas.get(), 4, IntRect(1, 1, 4, 4), 0xFF000000u);
        QVERIFY(canvas->saveDraft(doc, "k"));
        for (const QString& f : files) {
            const bool changed = f == QString::fromStdString(top->id());
            QCOMPARE(inodeOf(layers + "/" + f) != inodes.value(f), changed);
        }
    }

    void pruning() {
        auto canvas = paintedWork();
        QVERIFY(canvas);
        DraftData* draft = canvas->draftData();
        const QString photos = draft->makePhotosPath();
        const QString layers = draft->layersPath();
        // A placement in the saved history names kept.png.
        PlacePhotoActionV3 place;
        place.set_imagepath("kept.png");
        *draft->workDrawData()->add_allactions() = wrapRecord(place, 0, 0, 0);
        QVERIFY(writeAll(photos + "/kept.png", "png"));
        QVERIFY(writeAll(photos + "/old.png", "png"));
        QVERIFY(writeAll(photos + "/sub/deep.png", "png"));
        QVERIFY(writeAll(layers + "/6f1c7e0a-0000-4000-8000-00000000dead", "stale"));
        QTemporaryDir outside;
        const QString secret = outside.filePath("secret.png");
        QVERIFY(writeAll(secret, "secret"));
        // Links from the photo and layer folders point into another temporary folder. After the
        // save, that folder and its file must be untouched.
        QVERIFY(QFile::link(secret, photos + "/link.png"));
        QVERIFY(QFile::link(outside.path(), layers + "/linked"));

        const QString doc = home_.filePath("pruned.zov");
        QVERIFY(canvas->saveDraft(doc, "k"));
        QVERIFY(QFileInfo::exists(photos + "/kept.png"));
        QVERIFY(!QFileInfo::exists(photos + "/old.png"));
        QVERIFY(!QFileInfo::exists(photos + "/sub/deep.png"));
        QVERIFY(!QFileInfo::exists(layers + "/6f1c7e0a-0000-4000-8000-00000000dead"));
        // NoSymLinks counts only regular files, and just the two layer files remain.
        QCOMPARE(QDir(layers).entryList(QDir::Files | QDir::NoSymLinks).size(), 2);
        // Links are neither followed nor emptied.
        QCOMPARE(readAll(secret), QByteArray("secret"));
        QVERIFY(QFileInfo(outside.path()).isDir());

        // The document holds what stayed.
        QString error;
        auto drafts = importPackageSimple(doc, exportDraftTempDir(), error);
        QCOMPARE(int(drafts.size()), 1);
        const QString opened = drafts.front()->dataPath();
        QVERIFY(QFileInfo::exists(opened + "/photos/kept.png"));
        QVERIFY(!QFileInfo::exists(opened + "/photos/old.png"));
        QVERIFY(!QFileInfo::exists(opened + "/photos/link.png"));
        QCOMPARE(QDir(opened + "/layers").entryList(QDir::Files).size(), 2);
    }

    void undonePlacementPhotoGoes() {
        auto canvas = makeCanvas();
        QVERIFY(canvas);
        addLayer(canvas.get(), 0xFFFFFFFFu);
        DraftData* draft = canvas->draftData();
        PlacePhotoActionV3 place;
        // The history entry supplies the photo id, and the record is rewrapped so its image path
        // names that id.
        ActionFragment* entry =
            canvas->history()->addPaintAction(0, 0, 0, draft, place, nullptr, false);
        place.set_imagepath(entry->photoId().toStdString());
        entry->setAction(new google::protobuf::Any(wrapRecord(place, 0, 0, 0)));
        const QString photo = draft->makePhotosPath() + "/" + entry->photoId();
        QVERIFY(writeAll(photo, "png"));
        // With the placement taken out of member 0's undo list, nothing references the photo and
        // the save deletes it.
        QVERIFY(canvas->history()->takeUndoUser(0));
        QVERIFY(canvas->saveDraft(home_.filePath("undone"), "k"));
        QVERIFY(!QFileInfo::exists(photo));
    }

    void clearedLayerStaysCleared() {
        auto canvas = paintedWork();
        QVERIFY(canvas);
        const QString doc = home_.filePath("cleared.zov");
        QVERIFY(canvas->saveDraft(doc, "k"));
        Layer* bottom = canvas->compositor()->layerAt(0, 0);
        // The clear happens after a first save, so the second save must overwrite the layer file
        // that still holds the old pixels.
        canvas->clearLayer(0, 0, 0, bottom, true, false);
        QVERIFY(canvas->saveDraft(doc, "k"));
        const QList<LayerShot> expected = layersOf(canvas.get());
        // Every byte of the bottom layer is zero, so it is fully transparent.
        QVERIFY(expected.first().pixels.count('\0') == expected.first().pixels.size());
        canvas.reset();
        auto reopened = openDocument(doc);
        QVERIFY(reopened);
        QCOMPARE(layersOf(reopened.get()), expected);
    }

    // Undoing a clear or a delete brings the layer's pixels back. Their area
    // must count as painted again: the next save writes only that area, so
    // without it the layer is saved empty (or, without an older file, not at
    // all) and the reopened work has lost the pixels shown on screen.
    void undoneClearOrDeleteIsSaved_data() {
        QTest::addColumn<bool>("remove");
        QTest::addColumn<bool>("savedBefore");
        QTest::newRow("clear") << false << false;
        QTest::newRow("delete") << true << false;
        QTest::newRow("clear after a save") << false << true;
    }
    void undoneClearOrDeleteIsSaved() {
        QFETCH(bool, remove);
        QFETCH(bool, savedBefore);
        auto canvas = paintedWork();
        QVERIFY(canvas);
        const QString doc =
            home_.filePath(QStringLiteral("undone-%1-%2.zov").arg(remove).arg(savedBefore));
        if (savedBefore) {
            QVERIFY(canvas->saveDraft(doc, "k"));
        }
        const QList<LayerShot> before = layersOf(canvas.get());
        Layer* bottom = canvas->compositor()->layerAt(0, 0);
        if (remove) {
            canvas->deleteLayer(0, 0, 0, nullptr, true, false, bottom, true, false);
        } else {
            canvas->clearLayer(0, 0, 0, bottom, true, false);
        }
        // The clear or delete must have settled before it is compared with the earlier shot.
        PaintDataHelper::instance()->waitForIdle();
        QVERIFY(layersOf(canvas.get()) != before);
        QVERIFY(canvas->undo(0, false, false));
        QCOMPARE(layersOf(canvas.get()), before);

        QVERIFY(canvas->saveDraft(doc, "k"));
        canvas.reset();
        auto reopened = openDocument(doc);
        QVERIFY(reopened);
        QCOMPARE(layersOf(reopened.get()), before);
    }

    void privateDraft() {
        auto canvas = makeCanvas();
        QVERIFY(canvas);
        addLayer(canvas.get(), 0xFFFFFFFFu);
        DraftData* draft = canvas->draftData();
        // The canvas size is set on the draft, and the saved info reports it as canvaswidth.
        draft->setCanvasSize(kSide, kSide, kSide, kSide, 7, true);
        DrawData* work = draft->workDrawData();
        DrawLine line;
        line.set_randomseed(7);
        *work->add_allactions() = wrapRecord(line, 11, 0, 0);  // the local painter's
        line.set_randomseed(8);
        *work->add_allactions() = wrapRecord(line, 12, 3, 0);  // another member's
        google::protobuf::Any bare;
        bare.PackFrom(line);
        *work->add_allactions() = bare;  // not a room record
        paintStroke(canvas.get(), 9, IntRect(1, 1, 5, 5), 0xFFFF0000u);
        // Member 3 gets its own history and one entry of its own, seed 8, beside member 0's
        // stroke, seed 9.
        canvas->history()->userRecord(3);
        canvas->history()->addPaintAction(3, 12, 0, draft, line, nullptr, false);
        work->set_ppi(144);

        const QString folder = home_.filePath("private/data");
        QDir().mkpath(folder);
        const QString doc = home_.filePath("private.zov");
        // Writes into folder rather than the draft's data folder, with a title and a key of its
        // own, and packs doc from it.
        canvas->saveDraftInfo(doc, folder, QStringLiteral("我的草稿"), "pk");

        ExportDraftInfo info;
        QVERIFY(readMessageFile(folder + "/info", info));
        QVERIFY(info.isautosave());
        QCOMPARE(QString::fromStdString(info.title()), QStringLiteral("我的草稿"));
        QCOMPARE(info.savekey(), std::string("pk"));
        QCOMPARE(info.canvaswidth(), kSide);
        // The private draft has no layers folder, and its records carry no member list.
        QVERIFY(!QFileInfo::exists(folder + "/layers"));
        DrawData records;
        QVERIFY(readMessageFile(folder + "/paint_as.dat", records));
        QCOMPARE(records.ppi(), 144);
        QVERIFY(records.mplayers().empty());
        QList<int> seeds;
        // Both the saved records and the undo/redo records are read. Every entry must be a room
        // record rewrapped with key 0, whatever key it carried before.
        for (const auto* list : {&records.allactions(), &records.redoundoactions()}) {
            for (const google::protobuf::Any& a : *list) {
                UnwrappedEntry e;
                QVERIFY(unwrapHistoryEntry(a, &e));
                QVERIFY(e.wrapped);
                QCOMPARE(e.key, 0);
                DrawLine l;
                QVERIFY(e.record.UnpackTo(&l));
                seeds << l.randomseed();
            }
        }
        // Only seed 7, member 0's saved record, and seed 9, its stroke, remain. Member 3's seed 8
        // and the bare record are dropped.
        QCOMPARE(seeds, (QList<int>{7, 9}));
        // The work itself is untouched and the document holds the new draft.
        QCOMPARE(work->allactions_size(), 3);
        QVERIFY(undoCount(canvas.get()) > 0);
        QString error;
        auto drafts = importPackageSimple(doc, exportDraftTempDir(), error);
        QCOMPARE(int(drafts.size()), 1);
        QCOMPARE(QString::fromStdString(drafts.front()->info()->title()),
                 QStringLiteral("我的草稿"));
        QVERIFY(drafts.front()->info()->isautosave());
    }

    // The document is packed before the draft's files are put in place: a
    // failure there leaves a complete new document beside the old draft.
    void failedSaveKeepsEverything_data() {
        QTest::addColumn<int>("step");
        QTest::addColumn<bool>("documentKept");
        // The last row fails after the document was packed, so the document's bytes change. The
        // other rows fail before it and must leave it byte for byte.
        QTest::newRow("layer file") << int(snapshot_code::kLayerFile) << true;
        QTest::newRow("document") << int(snapshot_code::kPackage) << true;
        QTest::newRow("records") << int(snapshot_code::kPaintTmp) << true;
        QTest::newRow("put in place") << int(snapshot_code::kHelperValid) << false;
    }
    void failedSaveKeepsEverything() {
        QFETCH(int, step);
        QFETCH(bool, documentKept);
        auto canvas = paintedWork();
        QVERIFY(canvas);
        const QString doc = home_.filePath(QStringLiteral("fail%1.zov").arg(step));
        QVERIFY(canvas->saveDraft(doc, "k"));
        DraftData* draft = canvas->draftData();
        const QString data = draft->dataPath();
        // After the first save, one more stroke gives exactly one undo entry and unsaved changes.
        paintStroke(canvas.get(), 5, IntRect(20, 2, 30, 8), 0xFF00FFFFu);
        // Waits for any pending auto save, so the files captured next are the ones a failed save
        // must leave alone.
        canvas->autoSaveManager()->join(5000);
        PaintDataHelper::instance()->waitForIdle();
        const QByteArray docBytes = readAll(doc);
        const QByteArray paint = readAll(draft->paintPath());
        const QByteArray info = readAll(draft->infoPath());
        const QByteArray layerFiles =
            readAll(draft->layersPath() + "/" +
                    QString::fromStdString(canvas->compositor()->layerAt(0, 1)->id()));
        const std::string savedRecords = draft->savedDrawData()->SerializeAsString();
        const int undo = undoCount(canvas.get());
        QCOMPARE(undo, 1);
        const QList<LayerShot> pixels = layersOf(canvas.get());

        // The fault is injected for one save only, and then turned off again.
        setSnapshotFaultStepForTest(step);
        QVERIFY(!canvas->saveDraft(doc, "k2"));
        setSnapshotFaultStepForTest(0);
        QVERIFY(!canvas->isSaving());
        QCOMPARE(undoCount(canvas.get()), undo);
        QVERIFY(canvas->hasUnsavedChanges());
        QCOMPARE(draft->savedDrawData()->SerializeAsString(), savedRecords);
        QCOMPARE(draft->info()->savekey(), std::string("k"));
        QCOMPARE(readAll(doc) == docBytes, documentKept);
        QCOMPARE(readAll(draft->paintPath()), paint);
        QCOMPARE(readAll(draft->infoPath()), info);
        QCOMPARE(readAll(draft->layersPath() + "/" +
                         QString::fromStdString(canvas->compositor()->layerAt(0, 1)->id())),
                 layerFiles);
        // The failed save leaves no staging folder, temporary records or temporary document
        // behind.
        QVERIFY(!QFileInfo::exists(FullDraftSave::stagingPath(data)));
        QVERIFY(!QFileInfo::exists(draft->paintTmpPath()));
        QVERIFY(!QFileInfo::exists(doc + ".tmp"));
        QCOMPARE(layersOf(canvas.get()), pixels);

        // The stroke can still be undone; undone and redone, the work saves
        // whole and opens with it.
        QVERIFY(canvas->undo(0, false, false));
        QCOMPARE(undoCount(canvas.get()), 0);
        QVERIFY(canvas->redo(0, false, false));
        QVERIFY(canvas->saveDraft(doc, "k3"));
        canvas.reset();
        auto reopened = openDocument(doc);
        QVERIFY(reopened);
        QCOMPARE(layersOf(reopened.get()), pixels);
        DrawData saved;
        QVERIFY(readMessageFile(reopened->draftData()->paintPath(), saved));
        // The four records from before plus the new stroke.
        QCOMPARE(saved.allactions_size(), 5);
    }

    void canvasImages_data() {
        QTest::addColumn<float>("scale");
        QTest::addColumn<qint64>("budget");
        QTest::addColumn<int>("side");
        // On a 64-pixel canvas, scale 0 gives a tenth, 6.4 cut to 6, and scale 2 still gives the
        // whole 64. The budget rows match a count of bytes at four per pixel. A budget of 64 × 64
        // bytes allows 32 × 32 pixels, and 64 × 64 × 4 bytes allows the full size.
        QTest::newRow("scale 0: a tenth") << 0.0f << qint64(-1) << 6;
        QTest::newRow("scale 2: whole") << 2.0f << qint64(-1) << 64;
        QTest::newRow("half") << 0.5f << qint64(-1) << 32;
        QTest::newRow("budget a quarter") << 0.0f << qint64(64 * 64) << 32;
        QTest::newRow("budget enough") << 0.0f << qint64(64 * 64 * 4) << 64;
    }
    void canvasImages() {
        QFETCH(float, scale);
        QFETCH(qint64, budget);
        QFETCH(int, side);
        auto canvas = makeCanvas(64);
        QVERIFY(canvas);
        // A transparent layer, so the background shows wherever no stroke is.
        addLayer(canvas.get(), 0x00000000u);
        // The stroke covers the left half, x 0 to 32, of the 64-pixel canvas.
        paintStroke(canvas.get(), 1, IntRect(0, 0, 32, 64), 0xFFFF0000u);
        {
            // The test fills the whole stroke buffer; only the stroke's
            // rectangle went into the layer.
            GlContextGuard guard(canvas.get());
            canvas->memberTable()->state(0)->strokeBuffer->clear(nullptr, true, true);
        }
        canvas->refreshAll();
        std::unique_ptr<QImage> image =
            budget < 0 ? canvas->renderCanvasImage(scale, false, nullptr)
                       : canvas->renderCanvasImageLimited(budget, false, false);
        QVERIFY(image);
        QCOMPARE(image->size(), QSize(side, side));
        const QImage rgb = image->convertToFormat(QImage::Format_ARGB32);
        // A quarter of the way across lies inside the stroke, and three quarters across lies
        // outside it, at every output size.
        QCOMPARE(rgb.pixel(side / 4, side / 2), 0xFF000000u);  // the stroke, in the brush's black
        QCOMPARE(rgb.pixel(side * 3 / 4, side / 2), 0xFFFFFFFFu);  // the background
        // Hidden background and a transparent image: nothing where no stroke is.
        canvas->draftData()->workDrawData()->set_bgishide(true);
        canvas->refreshAll();
        std::unique_ptr<QImage> clear = canvas->renderCanvasImage(1.0f, true, nullptr);
        QVERIFY(clear);
        // The point (48, 32) lies in the right half, outside the stroke.
        QCOMPARE(qAlpha(clear->convertToFormat(QImage::Format_ARGB32).pixel(48, 32)), 0);
        // A crop narrows the image by its margins.
        const QRectF crop(QPointF(0.25, 0.0), QPointF(0.75, 1.0));
        std::unique_ptr<QImage> narrow = canvas->renderCanvasImage(1.0f, false, &crop);
        QVERIFY(narrow);
        QCOMPARE(narrow->width(), 32);
    }
};

int main(int argc, char** argv) {
    // This attribute must be set before the QApplication is constructed. That is why the file has
    // its own main rather than QTEST_MAIN.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    TestCanvasSave test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_canvas_save.moc"
