// The canvas's history under Xvfb: a committed stroke writes its
// before-state and merges; undo restores it and writes the after-state once;
// a missing data file stops the history instead of faking an undo; unsaved
// changes (a new work has them from its first layer on) and the recovery of
// a new work from its autosave; closing a draft (also while an autosave is
// still being written); the publish package; and
// the recovery of an autosaved draft by replay behind the waiting mask (and
// its failure path); two open works keeping their history files apart.

#include <quazip/JlCompress.h>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMouseEvent>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "engine/canvas/canvas_fixture.h"
#include "engine/canvas/compose/layer_compositor.h"
#include "engine/canvas/members/canvas_member_table.h"
#include "engine/canvas/members/member_paint_state.h"
#include "engine/canvas/notices/waiting_mask.h"
#include "engine/canvas/view/canvas_view.h"
#include "engine/canvas/widget/core_function_widget.h"
#include "engine/canvas/widget/gl_context_guard.h"
#include "engine/history/action_fragment.h"
#include "engine/history/action_manager.h"
#include "engine/history/auto_save_manager.h"
#include "engine/history/auto_save_snapshot.h"
#include "engine/history/draft_data.h"
#include "engine/history/layer_data_file.h"
#include "engine/history/member_history.h"
#include "engine/history/paint_cache_manager.h"
#include "engine/history/paint_data_helper.h"
#include "engine/history/replay_manager.h"
#include "engine/protobuf/BrushModel.pb.h"
#include "engine/protobuf/DrawModel.pb.h"
#include "engine/protobuf/ExportDraftInfoModel.pb.h"
#include "engine/protobuf/LayerAction.pb.h"
#include "engine/protobuf/history_entry.h"
#include "engine/protobuf/pen_id.h"
#include "engine/render/brush_registry.h"
#include "engine/render/layer.h"
#include "engine/render/paint_surface.h"
#include "engine/render/vertex_array_pool.h"
#include "support/fresh_data_home.h"

namespace {

constexpr int kSide = 32;
const IntRect kStroke(4, 4, 12, 12);

struct FakeMask : WaitingMask {
    QStringList calls;
    void showWaiting(const QString& text) override { calls << "show:" + text; }
    void hideMask() override { calls << "hide"; }
};

// Big-endian RGBA of one pixel (premultiplied).
quint32 pixelAt(CoreFunctionWidget* canvas, Layer* layer, int x, int y) {
    GlContextGuard guard(canvas);
    IntRect r(x, y, x + 1, y + 1);
    std::unique_ptr<uchar[]> px(layer->readPixelsIn(&r));
    return px ? (quint32(px[0]) << 24 | quint32(px[1]) << 16 | quint32(px[2]) << 8 | px[3]) : 0;
}

QByteArray layerBytes(CoreFunctionWidget* canvas, Layer* layer) {
    GlContextGuard guard(canvas);
    IntRect all(0, 0, layer->width(), layer->height());
    std::unique_ptr<uchar[]> px(layer->readPixelsIn(&all));
    return px ? QByteArray(reinterpret_cast<const char*>(px.get()), all.width() * all.height() * 4)
              : QByteArray();
}

}  // namespace

class TestCanvasHistory : public QObject {
    Q_OBJECT
    QTemporaryDir home_;
    Brush brush_;
    int folder_ = 0;

    std::unique_ptr<CoreFunctionWidget> makeCanvas() {
        return makeTestCanvas(home_, kSide, &folder_);
    }

    Layer* addLayer(CoreFunctionWidget* canvas, quint32 argb) {
        GlContextGuard guard(canvas);
        Layer* layer =
            canvas->compositor()->appendNewLayer(0, VertexArrayPool::instance(), QString());
        canvas->compositor()->setCurrentLayer(0, layer);
        layer->surface()->fill(argb);
        return layer;
    }

    ActionFragment* paintStroke(CoreFunctionWidget* canvas, int seed) {
        {
            GlContextGuard guard(canvas);
            PaintSurface* stroke = canvas->memberTable()->state(0)->strokeBuffer;
            stroke->fill(0xFFFF0000u);
        }
        DrawLine* line = canvas->strokeInProgress();
        line->set_randomseed(seed);
        DrawPoint* p = line->add_points();
        p->set_x(8);
        p->set_y(8);
        canvas->strokeRect() = kStroke;
        canvas->submitLine(0);
        MemberHistory* local = canvas->history()->findUserRecord(0);
        return local && !local->undo.isEmpty() ? local->undo.last() : nullptr;
    }

    static QString cachePath(const CoreFunctionWidget* canvas, const QString& name) {
        return canvas->historyFolder() + QDir::separator() + name;
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(home_.isValid());
        freshDataHome(home_);
        brush_.set_id("test-brush");
        brush_.set_alpha(100);
        brush_.set_width(10);
        BrushRegistry::instance()->setMemberBrush(0, &brush_);
    }

    // Entry numbers start at 1 on every canvas; the program empties the
    // shared cache folder when a canvas opens, and so does each test.
    void init() {
        PaintCacheManager::clearAll(nullptr);
        PaintDataHelper::instance()->waitForIdle();
    }

    void strokeSnapshotsBeforeStateAndMerges() {
        auto canvas = makeCanvas();
        QVERIFY(canvas);
        Layer* layer = addLayer(canvas.get(), 0xFF0000FFu);
        const quint32 before = pixelAt(canvas.get(), layer, 8, 8);
        ActionFragment* entry = paintStroke(canvas.get(), 1);
        QVERIFY(entry);
        PaintDataHelper::instance()->waitForIdle();
        const QString file = cachePath(canvas.get(), entry->dataFileName());
        QCOMPARE(QFileInfo(file).size(), qint64(kStroke.width() * kStroke.height() * 4));
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        QCOMPARE(quint8(bytes[2]), quint8(0xFF));  // blue before the merge
        QCOMPARE(quint8(bytes[0]), quint8(0));
        GlContextGuard guard(canvas.get());
        QVERIFY(pixelAt(canvas.get(), layer, 8, 8) != before);   // merged
        QCOMPARE(pixelAt(canvas.get(), layer, 20, 20), before);  // outside the stroke
        // The brush is stored once under its pen id, also for a second stroke.
        paintStroke(canvas.get(), 2);
        const auto& infos = canvas->draftData()->workBrushData()->brushinfos();
        QCOMPARE(int(infos.size()), 1);
        QVERIFY(infos.find(penIdOf(brush_).toStdString()) != infos.end());
        // A stroke wholly outside the canvas records nothing.
        const int count = canvas->history()->findUserRecord(0)->undo.size();
        canvas->strokeRect() = IntRect(kSide, 0, kSide + 5, 5);
        canvas->submitLine(0);
        QCOMPARE(canvas->history()->findUserRecord(0)->undo.size(), count);
    }

    void undoRestoresAndWritesAfterStateOnce() {
        auto canvas = makeCanvas();
        QVERIFY(canvas);
        Layer* layer = addLayer(canvas.get(), 0xFF0000FFu);
        const quint32 before = pixelAt(canvas.get(), layer, 8, 8);
        ActionFragment* entry = paintStroke(canvas.get(), 1);
        QVERIFY(entry);
        const quint32 after = pixelAt(canvas.get(), layer, 8, 8);
        PaintDataHelper::instance()->waitForIdle();
        const qint64 one = entry->cachedBytes();
        QVERIFY(canvas->undoEntryOnLayer(0, entry, layer));
        QCOMPARE(pixelAt(canvas.get(), layer, 8, 8), before);
        PaintDataHelper::instance()->waitForIdle();
        QVERIFY(QFileInfo::exists(cachePath(canvas.get(), entry->oldDataFileName())));
        QCOMPARE(entry->cachedBytes(), 2 * one);
        QVERIFY(canvas->redoEntryOnLayer(entry, layer));
        QCOMPARE(pixelAt(canvas.get(), layer, 8, 8), after);
        QVERIFY(canvas->undoEntryOnLayer(0, entry, layer));
        PaintDataHelper::instance()->waitForIdle();
        QCOMPARE(entry->cachedBytes(), 2 * one);  // not written again
        QCOMPARE(pixelAt(canvas.get(), layer, 8, 8), before);
        // A snapshot of an empty rectangle writes nothing, path all the same.
        const IntRect empty;
        const QString path =
            canvas->storeLayerSnapshot(0, nullptr, "empty.dat", layer, &empty, false);
        QCOMPARE(path, cachePath(canvas.get(), "empty.dat"));
        QVERIFY(!QFileInfo::exists(path));
    }

    // Two open works number their entries alike: each keeps its files in a
    // folder of its own, so neither reads (nor removes) the other's.
    void eachCanvasKeepsItsOwnHistoryFiles() {
        auto first = makeCanvas();
        QVERIFY(first);
        Layer* blue = addLayer(first.get(), 0xFF0000FFu);
        const quint32 before = pixelAt(first.get(), blue, 8, 8);
        ActionFragment* entry = paintStroke(first.get(), 1);
        QVERIFY(entry);
        PaintDataHelper::instance()->waitForIdle();

        auto second = makeCanvas();
        QVERIFY(second);
        addLayer(second.get(), 0xFF00FF00u);
        ActionFragment* other = paintStroke(second.get(), 1);
        QVERIFY(other);
        QCOMPARE(other->number(), entry->number());
        PaintDataHelper::instance()->waitForIdle();

        QVERIFY(first->undoEntryOnLayer(0, entry, blue));
        QCOMPARE(pixelAt(first.get(), blue, 8, 8), before);
        const QString secondFolder = second->historyFolder();
        second.reset();
        PaintDataHelper::instance()->waitForIdle();
        QVERIFY(!QFileInfo::exists(secondFolder));
        QVERIFY(QFileInfo::exists(cachePath(first.get(), entry->oldDataFileName())));
    }

    void missingDataFileKeepsEntryAndStopsUndo() {
        auto canvas = makeCanvas();
        QVERIFY(canvas);
        Layer* layer = addLayer(canvas.get(), 0xFF0000FFu);
        ActionFragment* entry = paintStroke(canvas.get(), 1);
        QVERIFY(entry);
        PaintDataHelper::instance()->waitForIdle();
        const quint32 painted = pixelAt(canvas.get(), layer, 8, 8);
        QVERIFY(QFile::remove(cachePath(canvas.get(), entry->dataFileName())));
        QVERIFY(!canvas->undoEntryOnLayer(0, entry, layer));
        QCOMPARE(pixelAt(canvas.get(), layer, 8, 8), painted);
        QVERIFY(!QFileInfo::exists(cachePath(canvas.get(), entry->oldDataFileName())));

        // Selection mode: the entry stays on the undo list, flagged.
        canvas->memberTable()->state(0)->inSelection = true;
        paintStroke(canvas.get(), 2);
        ActionManager* history = canvas->history();
        QCOMPARE(history->selectionUndo().size(), 1);
        ActionFragment* lasso = history->selectionUndo().last();
        PaintDataHelper::instance()->waitForIdle();
        QVERIFY(QFile::remove(cachePath(canvas.get(), lasso->dataFileName())));
        canvas->prepareUndo();
        QCOMPARE(history->selectionUndo().size(), 1);
        QVERIFY(history->selectionRedo().isEmpty());
        QVERIFY(lasso->cannotUndo.load());
        QVERIFY(!history->canUndo());
    }

    // A new work, opened as the program opens it: its first layer comes
    // through the layer stack (number, statistics, signal, a kept entry that
    // cannot be undone), so the work has unsaved changes from the start.
    void unsavedChanges() {
        const QString folder = home_.filePath(QStringLiteral("drafts/new"));
        QDir().mkpath(folder);  // as the engine makes it for a new work
        ImageDraftParams params(kSide, kSide, 300, folder);
        auto canvas = std::make_unique<CoreFunctionWidget>(params);
        QSignalSpy layerCount(canvas.get(), &CoreFunctionWidget::layerCountChanged);
        QVERIFY(showTestCanvas(canvas.get()));
        QTRY_VERIFY(canvas->isLoaded());
        QCOMPARE(canvas->compositor()->layers(0)->size(), 1);
        Layer* layer = canvas->currentLayerOf(0);
        QVERIFY(layer);
        QCOMPARE(layer->info()->layerno(), 1);
        QVERIFY(!layerCount.isEmpty());
        QCOMPARE(layerCount.first().at(0).toInt(), 0);
        const ExportDraftInfo* info = canvas->draftData()->info();
        QCOMPARE(info->layercount(), 1);
        QCOMPARE(canvas->draftData()->workDrawData()->layercount(), 1);
        QVERIFY(info->finalmem() >= qint64(kSide) * kSide * 4);
        MemberHistory* member = canvas->history()->findUserRecord(0);
        QVERIFY(member);
        QCOMPARE(member->all.size(), 1);
        UnwrappedEntry first;
        QVERIFY(unwrapHistoryEntry(*member->all.first()->action(), &first));
        QCOMPARE(first.type, RecordType::AddLayerAction);
        AddLayerAction add;
        QVERIFY(first.record.UnpackTo(&add));
        QCOMPARE(add.layerid(), layer->id());
        QVERIFY(add.srclayerid().empty());
        QVERIFY(!canvas->history()->canUndo());
        QVERIFY(canvas->hasUnsavedChanges());
        canvas->setSavedHistoryNumber(canvas->latestHistoryNumber());
        QVERIFY(!canvas->hasUnsavedChanges());
        paintStroke(canvas.get(), 1);
        QVERIFY(canvas->hasUnsavedChanges());
        QSignalSpy saved(canvas.get(), &CoreFunctionWidget::autoSaveDataChanged);
        paintStroke(canvas.get(), 2);
        QCOMPARE(saved.count(), 1);
    }

    // A new work's first-layer entry travels with its autosave: reopened
    // after a crash, the work rebuilds by replay to its one layer (not two)
    // with the stroke on it.
    void newWorkRecoversFromItsAutosave() {
        const QString folder = home_.filePath(QStringLiteral("drafts/crashed"));
        QDir().mkpath(folder);
        QString firstId;
        QByteArray painted;
        Brush pen = testRoundBrush(4, 0xFF2040E0u);
        // Kept until the end: a crashed work never closes.
        std::unique_ptr<CoreFunctionWidget> canvas;
        {
            canvas =
                std::make_unique<CoreFunctionWidget>(ImageDraftParams(kSide, kSide, 144, folder));
            QVERIFY(showTestCanvas(canvas.get()));
            QTRY_VERIFY(canvas->isLoaded());
            firstId = QString::fromStdString(canvas->currentLayerOf(0)->id());
            // A stroke painted as the pointer paints it.
            BrushRegistry::instance()->setMemberBrush(0, &pen);
            auto send = [&](QEvent::Type type, float x, float y) {
                const QPointF at = canvas->view()->mapToScreen(x, y);
                QMouseEvent e(type, at, canvas->mapToGlobal(at.toPoint()),
                              type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                              type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                              Qt::NoModifier);
                QApplication::sendEvent(canvas.get(), &e);
            };
            send(QEvent::MouseButtonPress, 4, 8);
            send(QEvent::MouseMove, 10, 9);
            send(QEvent::MouseMove, 16, 10);
            send(QEvent::MouseButtonRelease, 20, 10);
            QCOMPARE(canvas->submittedStrokes(), 1);
            painted = layerBytes(canvas.get(), canvas->currentLayerOf(0));
            PaintDataHelper::instance()->waitForIdle();
            QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(canvas->draftData()->paintAsPath()), 10000);
            canvas->autoSaveManager()->join(5000);
            canvas->hide();
        }
        auto handed = DraftData::create();
        handed->setDataPath(folder);
        ExportDraftInfo stored;
        QVERIFY(readMessageFile(draftInfoPath(folder), stored));
        QVERIFY(stored.isautosave());
        handed->copyInfoFrom(stored);
        auto reopened =
            std::make_unique<CoreFunctionWidget>(ImageDraftParams(folder, handed.release(), false));
        QVERIFY(showTestCanvas(reopened.get()));
        QTRY_VERIFY(reopened->isLoaded());
        QTRY_VERIFY_WITH_TIMEOUT(!reopened->inputBlocked(), 10000);
        QCOMPARE(reopened->compositor()->layers(0)->size(), 1);
        Layer* layer = reopened->compositor()->layerAt(0, 0);
        QCOMPARE(QString::fromStdString(layer->id()), firstId);
        QCOMPARE(layerBytes(reopened.get(), layer), painted);
        // The resolution it was made with comes back with the autosave (its
        // saved record is still empty).
        QCOMPARE(reopened->ppi(), 144);
        BrushRegistry::instance()->setMemberBrush(0, &brush_);
        // Closed unsaved, the recovered draft keeps its folder: it was not
        // made in this run, and the shell leaves it to the next start.
        reopened->closeDraft();
        QVERIFY(QFileInfo::exists(draftInfoPath(folder)));
        QVERIFY(QFileInfo::exists(reopened->draftData()->paintAsPath()));
    }

    void closeDraft_data() {
        QTest::addColumn<bool>("everSaved");
        QTest::newRow("saved draft keeps its saved set") << true;
        QTest::newRow("never saved: folder removed") << false;
    }
    void closeDraft() {
        QFETCH(bool, everSaved);
        auto canvas = makeCanvas();
        QVERIFY(canvas);
        addLayer(canvas.get(), 0xFFFFFFFFu);
        paintStroke(canvas.get(), 1);
        DraftData* draft = canvas->draftData();
        if (everSaved) {
            *draft->savedDrawData()->add_allactions() =
                *canvas->history()->findUserRecord(0)->undo.last()->action();
        }
        PaintDataHelper::instance()->waitForIdle();
        // Stopping the worker drops a snapshot it has not taken yet, which a
        // busy machine makes likely: wait for the write first.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(draft->paintAsPath()), 10000);
        canvas->autoSaveManager()->join(5000);
        const QString folder = draft->dataPath();
        canvas->closeDraft();
        if (everSaved) {
            QVERIFY(!QFileInfo::exists(draft->paintAsPath()));
            QVERIFY(!QFileInfo::exists(draft->brushAsPath()));
            ExportDraftInfo info;
            QVERIFY(readMessageFile(draft->infoPath(), info));
            QVERIFY(!info.isautosave());
            QCOMPARE(info.layercount(), 1);
        } else {
            QVERIFY(!QFileInfo::exists(folder));
        }
    }

    // The work closes while the autosave worker is still writing: nothing
    // is removed under it (a never-saved draft is left to the next start's
    // clean-up), and the save it was writing completes into a whole folder.
    void closeDraftLeavesTheFolderToARunningSave() {
        auto canvas = makeCanvas();
        QVERIFY(canvas);
        addLayer(canvas.get(), 0xFFFFFFFFu);
        paintStroke(canvas.get(), 1);
        DraftData* draft = canvas->draftData();
        PaintDataHelper::instance()->waitForIdle();
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(draft->paintAsPath()), 10000);
        QSemaphore entered;
        QSemaphore release;
        AutoSaveManager* worker = canvas->autoSaveManager();
        worker->setWriter([&entered, &release](const AutoSaveSnapshot& snapshot) {
            entered.release();
            release.acquire();
            return writeDraftSnapshot(snapshot);
        });
        worker->setJoinTimeout(100);
        paintStroke(canvas.get(), 2);
        QVERIFY(entered.tryAcquire(1, 10000));
        const QString folder = draft->dataPath();
        canvas->closeDraft();
        QVERIFY(QFileInfo::exists(draft->infoPath()));
        QVERIFY(QFileInfo::exists(draft->paintAsPath()));
        QVERIFY(QFileInfo::exists(draft->brushAsPath()));
        release.release();
        QVERIFY(worker->join(10000));
        ExportDraftInfo info;
        QVERIFY(readMessageFile(draft->infoPath(), info));
        QVERIFY(info.isautosave());
        DrawData records;
        QVERIFY(readMessageFile(draft->paintAsPath(), records));
        QVERIFY(records.redoundoactions_size() > 0);
    }

    void publishPackage() {
        auto canvas = makeCanvas();
        QVERIFY(canvas);
        DraftData* draft = canvas->draftData();
        const QString photos = draft->makePhotosPath();
        auto place = [&](const char* name, int type) {
            PlacePhotoActionV3 photo;
            photo.set_imagepath(name);
            photo.set_type(type);
            *draft->savedDrawData()->add_allactions() = wrapRecord(photo, 0, 0, 0);
        };
        QFile a(photos + "/a.png");
        QVERIFY(a.open(QIODevice::WriteOnly));
        a.write("png");
        a.close();
        QTemporaryDir outside;
        QFile secret(outside.filePath("secret.txt"));
        QVERIFY(secret.open(QIODevice::WriteOnly));
        secret.write("x");
        secret.close();
        QVERIFY(QFile::link(secret.fileName(), photos + "/link.png"));
        place("a.png", 0);
        place("missing.png", 1);
        place("link.png", 0);
        place("../../secret.txt", 0);
        QFile t(draft->texturesPath() + "/t.png");
        QVERIFY(t.open(QIODevice::WriteOnly));
        t.write("tex");
        t.close();
        PublishParams params;
        QVERIFY(canvas->preparePublishPackage(params, QString(), 0, 1000, 2500));
        QStringList names = JlCompress::getFileList(params.packagePath);
        names.sort();
        QCOMPARE(names, (QStringList{"a.png", "brush.dat", "paint.dat", "t.png"}));
        QCOMPARE(params.cropValues.value("cutHeight"), 2000);
        QCOMPARE(params.cropHeight, 2000);
        QCOMPARE(params.actionCount, 4);
        QCOMPARE(params.device, QStringLiteral("PC %1x%1").arg(kSide));
        QCOMPARE(params.packageSize, qint32(QFileInfo(params.packagePath).size()));
        QCOMPARE(params.formatVersion, 28);
    }

    void recoveryReplaysBehindTheMask_data() {
        QTest::addColumn<bool>("fail");
        QTest::newRow("replay completes") << false;
        QTest::newRow("replay cannot finish") << true;
    }
    void recoveryReplaysBehindTheMask() {
        QFETCH(bool, fail);
        FakeMask mask;
        WaitingMask::setMainWindow(&mask);
        auto canvas = makeCanvas();
        QVERIFY(canvas);
        DraftData* draft = canvas->draftData();
        draft->info()->set_isautosave(true);
        LayerInfo* info = (*draft->savedDrawData()->mutable_mplayers())[0].add_layers();
        info->set_id("6f1c7e0a-0000-4000-8000-000000000001");
        info->set_visible(true);
        info->set_opacity(1.0f);
        LayerInfo* wrong = (*draft->savedDrawData()->mutable_mplayers())[0].add_layers();
        wrong->set_id("6f1c7e0a-0000-4000-8000-000000000002");
        wrong->set_visible(true);
        wrong->set_opacity(1.0f);
        // The first layer's file holds one red band; the second's header is a
        // pixel too wide and loads nothing.
        auto writeFile = [&](const LayerInfo& layer, int width) {
            LayerDataFile file;
            LayerDataHeader header;
            header.version = LayerDataHeader::kVersion;
            header.width = width;
            header.height = kSide;
            header.compressed = true;
            file.create(
                LayerDataFile::pathFor(draft->layersPath(), QString::fromStdString(layer.id())),
                header);
            QByteArray band(width * 4 * 4, char(0xFF));
            file.writeBlock(band.constData(), band.size(), 0, 0, width, 4);
            QVERIFY(file.close());
        };
        writeFile(*info, kSide);
        writeFile(*wrong, kSide + 1);
        *draft->workDrawData()->add_allactions() = wrapRecord(DrawLine(), 0, 0, 0);
        canvas->recoverDraft();
        QVERIFY(canvas->replayManager());
        QCOMPARE(mask.calls.value(0), QStringLiteral("show:正在恢复草稿"));
        QVERIFY(canvas->inputBlocked());
        QCOMPARE(canvas->cursor().shape(), Qt::BusyCursor);
        if (fail) {
            delete canvas->replayManager();
        }
        QTRY_VERIFY_WITH_TIMEOUT(!canvas->inputBlocked(), 5000);
        QCOMPARE(mask.calls.last(), QStringLiteral("hide"));
        QVERIFY(canvas->cursor().shape() != Qt::BusyCursor);
        QVERIFY(!canvas->replayManager());
        Layer* first = canvas->compositor()->layerAt(0, 0);
        Layer* second = canvas->compositor()->layerAt(0, 1);
        QVERIFY(first && second);
        QCOMPARE(canvas->currentLayerOf(0), first);  // empty active layer: the bottom one
        GlContextGuard guard(canvas.get());
        QCOMPARE(pixelAt(canvas.get(), first, 1, kSide - 1), 0xFFFFFFFFu);  // band at texture row 0
        QCOMPARE(pixelAt(canvas.get(), second, 1, kSide - 1), 0u);
        WaitingMask::setMainWindow(nullptr);
    }
};

int main(int argc, char** argv) {
    // As the program does: every GL context shares one group, so the
    // process-wide programs and views serve each canvas.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    TestCanvasHistory test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_canvas_history.moc"
