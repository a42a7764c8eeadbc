// The replay dispatcher on real canvases under Xvfb, each record replayed
// through the canvas's own replay manager: the member a room record belongs
// to outside a room, where a replayed change is filed, the canvas size at a
// replay scale, strokes whose pen is unknown, compound selection records and
// their closing record, layer moves and unknown layers past the limit, undo
// markers and their waits on the history writer, fills seeded on the edge,
// stroke notices, and a painted work whose records replay to the same
// pixels on a replay canvas opened as the program opens it.

#include <QApplication>
#include <QMouseEvent>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>

#include "engine/canvas/canvas_fixture.h"
#include "engine/canvas/compose/layer_compositor.h"
#include "engine/canvas/members/canvas_member_table.h"
#include "engine/canvas/members/member_paint_state.h"
#include "engine/canvas/view/canvas_view.h"
#include "engine/canvas/widget/core_function_widget.h"
#include "engine/canvas/widget/gl_context_guard.h"
#include "engine/history/action_fragment.h"
#include "engine/history/action_manager.h"
#include "engine/history/auto_save_snapshot.h"
#include "engine/history/draft_data.h"
#include "engine/history/frame_list_model.h"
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
#include "engine/render/vertex_array_pool.h"
#include "support/fresh_data_home.h"

using google::protobuf::Any;

// Lets protobuf Any values serve as QTest data columns, as the compound and unknown-layer tables
// use them.
Q_DECLARE_METATYPE(Any)

namespace {

// Side in pixels of the square canvases that makeCanvas opens. The fill test relies on it being
// both the canvas width and the right edge of the fill rectangle.
constexpr int kSide = 64;
constexpr int kPeer = 9;  // a user id that is not the signed-in user's
// Layers A and B are added directly to the canvases. Z only ever arrives through a replayed
// record, so finding Z shows that the replay got past the records before it.
const char kLayerA[] = "6f1c7e0a-0000-4000-8000-00000000000a";
const char kLayerB[] = "6f1c7e0a-0000-4000-8000-00000000000b";
const char kLayerZ[] = "6f1c7e0a-0000-4000-8000-00000000000f";

// Where a record waits for the replay.
enum class Source { SavedMain, SavedWindow, LiveQueue, TeamMain, TeamWindow };

}  // namespace

// Lets Source be a column in the data tables.
Q_DECLARE_METATYPE(Source)

namespace {

Any peerRecord(const google::protobuf::Message& record, int key = 0) {
    // Every record is wrapped as coming from user kPeer, with member key 0 unless a test asks for
    // another.
    return wrapRecord(record, kPeer, key, 0);
}

Any hideShow(const char* id) {
    // A record that hides a layer. The tests use it as a simple record whose filings they count.
    HideShowAction a;
    a.set_layerid(id);
    a.set_ishide(true);
    return peerRecord(a);
}

Any addLayerRecord(const char* id) {
    AddLayerAction a;
    a.set_layerid(id);
    return peerRecord(a);
}

// Entries of the member's history holding that kind of record.
int filed(CoreFunctionWidget* canvas, RecordType type, int key = 0) {
    // With no history for the member, the loop runs over an empty list and the count is 0.
    MemberHistory* member = canvas->history()->findUserRecord(key);
    int n = 0;
    // The conditional yields a copy of the list in both branches, so the loop runs over a
    // temporary that lives as long as the loop.
    for (ActionFragment* entry : member ? member->all : QList<ActionFragment*>()) {
        UnwrappedEntry e;
        // An entry counts only if it has an action, the action unwraps, and its type matches. The
        // bool adds 0 or 1.
        n += entry->action() && unwrapHistoryEntry(*entry->action(), &e) && e.type == type;
    }
    return n;
}

QByteArray pixelsOf(CoreFunctionWidget* canvas, Layer* layer) {
    // The readback needs the canvas's GL context to be current.
    GlContextGuard guard(canvas);
    IntRect all(0, 0, canvas->canvasWidth(), canvas->canvasHeight());
    // The returned buffer is owned here and freed as an array. Its size is width × height × 4
    // bytes, 16384 for a 64-pixel canvas, and a null result gives an empty array, which fails any
    // comparison with real pixels.
    std::unique_ptr<uchar[]> px(layer->readPixelsIn(&all));
    return px ? QByteArray(reinterpret_cast<const char*>(px.get()), all.width() * all.height() * 4)
              : QByteArray();
}

Brush penBrush() {
    Brush b = testRoundBrush(6, 0xFFE01010u);
    // Brushes of the store always carry the flag.
    b.mutable_rgbtoalpha()->set_value(false);
    return b;
}

}  // namespace

class TestReplayDispatch : public QObject {
    Q_OBJECT
    QTemporaryDir home_;
    // Passed by address to makeTestCanvas on each call, so its value carries over from canvas to
    // canvas and from test to test.
    int folder_ = 0;
    // The brush registered for member 0. Tests that must actually draw put its pen id into their
    // stroke records.
    Brush pen_ = penBrush();

    std::unique_ptr<CoreFunctionWidget> makeCanvas() {
        return makeTestCanvas(home_, kSide, &folder_);
    }

    Layer* addLayer(CoreFunctionWidget* canvas, const char* id, int key = 0) {
        GlContextGuard guard(canvas);
        // The new layer is also made current for the key, so a later live drag paints on it.
        Layer* layer = canvas->compositor()->appendNewLayer(key, VertexArrayPool::instance(),
                                                            QString::fromLatin1(id));
        canvas->compositor()->setCurrentLayer(key, layer);
        return layer;
    }

    static void put(DraftData* draft, Source source, const Any& record) {
        // SavedMain and SavedWindow feed the saved draw data's main records and undo window. The
        // other three feed the work draw data's replay queue, main records and undo window.
        switch (source) {
            case Source::SavedMain:
                *draft->savedDrawData()->add_allactions() = record;
                break;
            case Source::SavedWindow:
                *draft->savedDrawData()->add_redoundoactions() = record;
                break;
            case Source::LiveQueue:
                *draft->workDrawData()->add_otherreplayactions() = record;
                break;
            case Source::TeamMain:
                *draft->workDrawData()->add_allactions() = record;
                break;
            case Source::TeamWindow:
                *draft->workDrawData()->add_redoundoactions() = record;
                break;
        }
    }

    // Replays what waits in `source` through the canvas's own manager, at
    // speed, until it finishes.
    static ReplayManager* replay(CoreFunctionWidget* canvas, Source source = Source::SavedMain,
                                 float scale = 1.0f) {
        // Records in the work draw data are replayed as live, while saved records are replayed as
        // a draft.
        const bool live = source == Source::LiveQueue || source == Source::TeamMain ||
                          source == Source::TeamWindow;
        canvas->createReplayManager(scale, float(canvas->canvasWidth()),
                                    float(canvas->canvasHeight()), false, live);
        ReplayManager* manager = canvas->replayManager();
        // Each kind starts its own way: the live queue is only fast-forwarded, team history first
        // sets teamHistory and begins, and a saved draft plays at speed 32.
        if (source == Source::LiveQueue) {
            manager->fastForward();
        } else if (live) {
            manager->teamHistory = true;
            manager->begin(true, false);
            manager->fastForward();
        } else {
            manager->setSpeed(32);
            manager->start(false, true);
        }
        // Waits at most 500 × 10 ms = 5 s. The manager is returned even if it has not finished, so
        // each test checks its state itself.
        for (int i = 0; i < 500 && manager->state() != ReplayManager::Finished; ++i) {
            QTest::qWait(10);
        }
        return manager;
    }

    // Live painting through the widget's mouse events.
    static void drag(CoreFunctionWidget* c, const QVector<QPointF>& points) {
        // Canvas points go through the view to widget coordinates. Left stays held for the press
        // and the moves, while the button of the event itself is NoButton for moves, as Qt reports
        // mouse moves.
        auto send = [c](QEvent::Type type, QPointF p) {
            const QPointF at = c->view()->mapToScreen(float(p.x()), float(p.y()));
            const Qt::MouseButtons held = type == QEvent::MouseButtonRelease
                                              ? Qt::MouseButtons()
                                              : Qt::MouseButtons(Qt::LeftButton);
            QMouseEvent e(type, at, c->mapToGlobal(at.toPoint()),
                          type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, held,
                          Qt::NoModifier);
            // sendEvent delivers the event synchronously, so the stroke is handled before drag
            // returns.
            QApplication::sendEvent(c, &e);
        };
        send(QEvent::MouseButtonPress, points.first());
        for (int i = 1; i < points.size(); ++i) {
            send(QEvent::MouseMove, points[i]);
        }
        send(QEvent::MouseButtonRelease, points.last());
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(home_.isValid());
        // Points the data directories at the temporary home before any canvas is made.
        freshDataHome(home_);
        BrushRegistry::instance()->setMemberBrush(0, &pen_);
    }

    void init() {
        // Clears the caches and drains the background writer, so a previous test's pending writes
        // cannot land in this one. Pen-near and the stabilizer are switched off, so drags are
        // painted through exactly the points given.
        PaintCacheManager::clearAll(nullptr);
        PaintDataHelper::instance()->waitForIdle();
        CoreFunctionWidget::setPenNear(false);
        CoreFunctionWidget::setStabilizerLevel(0);
        BrushRegistry::instance()->setMemberBrush(0, &pen_);
    }

    void roomRecordOutsideRoomUsesKeyZero() {
        auto canvas = makeCanvas();
        QVERIFY(canvas);
        AddLayerAction add;
        add.set_layerid(kLayerA);
        // Wrapped as user 5 with member key 3. Outside a room the layer must appear under key 0,
        // and the manager must report key 0 together with user 5.
        put(canvas->draftData(), Source::SavedMain, wrapRecord(add, 5, 3, 0));
        ReplayManager* manager = replay(canvas.get());
        QCOMPARE(manager->state(), ReplayManager::Finished);
        QVERIFY(canvas->compositor()->findLayer(0, kLayerA));
        QVERIFY(!canvas->compositor()->findLayer(3, kLayerA));
        QCOMPARE(manager->memberKey(), 0);
        QCOMPARE(manager->userId(), 5);
    }

    void recordFlagFilesWhereItShould_data() {
        QTest::addColumn<Source>("source");
        QTest::addColumn<int>("filings");
        // Main records are applied without being filed. Records from the undo window or the live
        // queue are applied and also filed once in the member's history.
        QTest::newRow("draft replay, main records") << Source::SavedMain << 0;
        QTest::newRow("draft replay, undo window") << Source::SavedWindow << 1;
        QTest::newRow("live queue") << Source::LiveQueue << 1;
        QTest::newRow("team history, main records") << Source::TeamMain << 0;
        QTest::newRow("team history, undo window") << Source::TeamWindow << 1;
    }
    void recordFlagFilesWhereItShould() {
        QFETCH(Source, source);
        QFETCH(int, filings);
        auto canvas = makeCanvas();
        QVERIFY(canvas);
        Layer* layer = addLayer(canvas.get(), kLayerA);
        put(canvas->draftData(), source, hideShow(kLayerA));
        QCOMPARE(replay(canvas.get(), source)->state(), ReplayManager::Finished);
        QVERIFY(!layer->isVisible());  // applied in every case
        QCOMPARE(filed(canvas.get(), RecordType::HideShowAction), filings);
    }

    void canvasSizeAtHalfScale() {
        auto canvas = makeCanvas();
        QVERIFY(canvas);
        addLayer(canvas.get(), kLayerA);
        ChangeCanvasSize size;
        // The old size is twice the 64-pixel canvas, so at scale 0.5 it matches the canvas. The
        // new 1001 × 801 becomes 500.5 × 400.5, and the checks show it truncated to 500 × 400.
        size.set_oldwidth(kSide * 2);
        size.set_oldheight(kSide * 2);
        size.set_newwidth(1001);
        size.set_newheight(801);
        size.set_image(true);
        put(canvas->draftData(), Source::SavedMain, packRecord(size));
        ReplayManager* manager = replay(canvas.get(), Source::SavedMain, 0.5f);
        QCOMPARE(manager->state(), ReplayManager::Finished);
        QCOMPARE(manager->drawWidth(), 500.0f);
        QCOMPARE(manager->drawHeight(), 400.0f);
        QCOMPARE(canvas->canvasWidth(), 500);
        QCOMPARE(canvas->canvasHeight(), 400);
    }

    void strokeWithUnknownPenIsPassedOver() {
        auto canvas = makeCanvas();
        QVERIFY(canvas);
        Layer* layer = addLayer(canvas.get(), kLayerA);
        const QByteArray before = pixelsOf(canvas.get(), layer);
        DrawLine line;
        line.set_penid("no-such-pen");
        line.set_layerid(kLayerA);
        line.set_ver(6);
        for (int i = 0; i < 4; ++i) {
            DrawPoint* p = line.add_points();
            p->set_x(10 + 10 * i);
            p->set_y(20);
            p->set_pressure(100);
        }
        // A later record follows the stroke with the unknown pen. Finding layer Z afterwards shows
        // that the stroke was passed over and did not stop the replay.
        put(canvas->draftData(), Source::SavedWindow, peerRecord(line));
        put(canvas->draftData(), Source::SavedWindow, addLayerRecord(kLayerZ));
        ReplayManager* manager = replay(canvas.get());
        QCOMPARE(manager->state(), ReplayManager::Finished);
        // No stroke may be left open, nothing may be filed, and the layer's pixels stay as they
        // were.
        QVERIFY(!manager->strokeUnderWay());
        QVERIFY(canvas->compositor()->findLayer(0, kLayerZ));  // the replay went on
        QCOMPARE(filed(canvas.get(), RecordType::DrawLine), 0);
        QCOMPARE(pixelsOf(canvas.get(), layer), before);
    }

    void closingRecordReleasesCompoundOnce_data() {
        QTest::addColumn<Any>("compound");
        QTest::addColumn<int>("closingFilings");
        // Each row builds a selection compound. closingFilings is how many HideShowAction entries
        // its closing record files: 1 when the closing record is a hide/show, 0 when it is a lift
        // or a placed photo, which are other record types.
        auto move = [](const Any& closing) {
            LayerSelectionMove m;
            *m.mutable_moveparams() = closing;
            return packRecord(m);
        };
        auto moveV2 = [](const Any& closing) {
            LayerSelectionMoveV2 m;
            *m.mutable_moveparams() = closing;
            return packRecord(m);
        };
        auto deformation = [](int type) {
            LayerSelectionDeformation d;
            d.mutable_moveparams()->set_layerid(kLayerA);
            d.mutable_moveparams()->set_type(type);
            *d.add_allactions() = hideShow(kLayerB);  // a record of the selection
            return peerRecord(d);
        };
        PlacePhotoActionV2 lift;
        lift.set_layerid(kLayerA);
        lift.set_type(3);
        PlacePhotoActionV3 photo;
        photo.set_layerid(kLayerA);
        photo.set_type(0);
        QTest::newRow("move, closed by a layer record") << move(hideShow(kLayerA)) << 1;
        QTest::newRow("move, closed by its lift") << move(packRecord(lift)) << 0;
        QTest::newRow("move v2, closed by a placed photo") << moveV2(packRecord(photo)) << 0;
        QTest::newRow("move v2, closed by a layer record") << moveV2(hideShow(kLayerA)) << 1;
        QTest::newRow("deformation of type 3") << deformation(3) << 0;
        QTest::newRow("deformation of type 2") << deformation(2) << 0;
    }
    void closingRecordReleasesCompoundOnce() {
        QFETCH(Any, compound);
        QFETCH(int, closingFilings);
        auto canvas = makeCanvas();
        QVERIFY(canvas);
        addLayer(canvas.get(), kLayerA);
        addLayer(canvas.get(), kLayerB);
        // From the undo window, so that what is applied is filed.
        put(canvas->draftData(), Source::SavedWindow, compound);
        // Layer Z after the compound shows that the compound was closed and the replay went on.
        put(canvas->draftData(), Source::SavedWindow, addLayerRecord(kLayerZ));
        ReplayManager* manager = replay(canvas.get());
        QCOMPARE(manager->state(), ReplayManager::Finished);
        QVERIFY(!manager->hasPendingCompound());
        QVERIFY(canvas->compositor()->findLayer(0, kLayerZ));
        // The compound must be released, with nothing pending and member 0 no longer in a
        // selection.
        QCOMPARE(canvas->memberTable()->state(0)->inSelection, false);
        UnwrappedEntry e;
        unwrapHistoryEntry(compound, &e);
        // For example, the "deformation of type 2" row expects 0 closing filings plus 1 for its
        // inner hide/show, so 1 in all.
        const int subRecords = e.type == RecordType::LayerSelectionDeformation ? 1 : 0;
        QCOMPARE(filed(canvas.get(), RecordType::HideShowAction), closingFilings + subRecords);
    }

    void reorderOutsideLayersIsSkipped_data() {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<bool>("moved");
        // Two layers sit at indexes 0 and 1. A move whose source or destination lies outside them
        // is skipped and not filed. A move from 0 to 1 gives {b, a} and files one entry.
        QTest::newRow("to past the top") << 0 << 5 << false;
        QTest::newRow("from below the bottom") << -1 << 0 << false;
        QTest::newRow("within the layers") << 0 << 1 << true;
    }
    void reorderOutsideLayersIsSkipped() {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(bool, moved);
        auto canvas = makeCanvas();
        QVERIFY(canvas);
        Layer* a = addLayer(canvas.get(), kLayerA);
        Layer* b = addLayer(canvas.get(), kLayerB);
        ReorderLayerAction reorder;
        reorder.set_srclayerindex(from);
        reorder.set_dstlayerindex(to);
        put(canvas->draftData(), Source::SavedWindow, peerRecord(reorder));
        QCOMPARE(replay(canvas.get())->state(), ReplayManager::Finished);
        const QList<Layer*> expected = moved ? QList<Layer*>{b, a} : QList<Layer*>{a, b};
        QCOMPARE(*canvas->compositor()->layers(0), expected);
        QCOMPARE(filed(canvas.get(), RecordType::ReorderLayerAction), moved ? 1 : 0);
    }

    void unknownLayerPastLimitIsDropped_data() {
        QTest::addColumn<Any>("record");
        ChangeLayerOpacityAction opacity;
        opacity.set_layerid(kLayerZ);
        opacity.set_opacity(0.5f);
        DrawLine line;
        line.set_penid(penIdOf(pen_).toStdString());
        line.set_layerid(kLayerZ);
        line.add_points()->set_x(10);
        ChangeLayerOpacityAction notAnId = opacity;
        notAnId.set_layerid("../layers/x");
        // Each record names a layer the canvas lacks: a fresh id, or a string that is not an id at
        // all. None may add a layer.
        QTest::newRow("opacity of a new layer") << peerRecord(opacity);
        QTest::newRow("stroke on a new layer") << peerRecord(line);
        QTest::newRow("a layer id that is no id") << peerRecord(notAnId);
    }
    void unknownLayerPastLimitIsDropped() {
        QFETCH(Any, record);
        // Eighty layers shared by eighty seats: one each.
        auto canvas = makeTestCanvas(home_, kSide, &folder_, 80);
        QVERIFY(canvas);
        QCOMPARE(CoreFunctionWidget::layerLimit(), 1);
        // This one layer fills the limit of 1, so a record that would need a new layer must be
        // dropped.
        Layer* a = addLayer(canvas.get(), kLayerA);
        *(*canvas->draftData()->workBrushData()->mutable_brushinfos())[penIdOf(pen_).toStdString()]
             .mutable_brush() = pen_;
        ChangeLayerOpacityAction known;
        known.set_layerid(kLayerA);
        known.set_opacity(0.25f);
        put(canvas->draftData(), Source::SavedMain, record);
        put(canvas->draftData(), Source::SavedMain, peerRecord(known));
        QCOMPARE(replay(canvas.get())->state(), ReplayManager::Finished);
        QCOMPARE(*canvas->compositor()->layers(0), QList<Layer*>{a});
        QCOMPARE(a->opacity(), 0.25f);  // a known layer still takes its records
    }

    void undoMarkerStepsTheMembersHistory() {
        auto canvas = makeCanvas();
        QVERIFY(canvas);
        Layer* layer = addLayer(canvas.get(), kLayerA);
        // Makes exactly one undo entry for member 0, which the markers then move back and forth.
        canvas->setLayerBlendMode(0, 0, 0, layer, 1, true, true);
        MemberHistory* member = canvas->history()->findUserRecord(0);
        QVERIFY(member);
        QCOMPARE(member->undo.size(), 1);
        ActionFragment* entry = member->undo.last();
        for (bool undo : {true, false}) {
            RedoUndoMsg marker;
            marker.set_undo(undo);
            DrawData* saved = canvas->draftData()->savedDrawData();
            // The saved records are cleared on each pass, so the second replay plays only the redo
            // marker and not the undo again.
            saved->clear_allactions();
            put(canvas->draftData(), Source::SavedMain, peerRecord(marker));
            QCOMPARE(replay(canvas.get())->state(), ReplayManager::Finished);
            QCOMPARE(member->undo.size(), undo ? 0 : 1);
            QCOMPARE(member->redo.size(), undo ? 1 : 0);
            // The same entry moves between the two stacks: after the undo it is last in redo,
            // after the redo it is last in undo.
            QCOMPARE((undo ? member->redo : member->undo).last(), entry);
        }
        // Each replayed step filed its marker, unnumbered.
        QCOMPARE(filed(canvas.get(), RecordType::RedoUndoMsg), 2);
    }

    // A fill recorded with its seed exactly on the right edge of its
    // rectangle (a release on the canvas's edge) replays from the edge
    // pixel; one past it is dropped.
    void fillSeededOnTheEdge_data() {
        QTest::addColumn<float>("seedX");
        QTest::addColumn<bool>("filled");
        // With the fill rectangle ending at 64, a seed at x = 64 lies on the edge and is accepted.
        // 65 is past it and is refused.
        QTest::newRow("on the edge") << float(kSide) << true;
        QTest::newRow("past the edge") << float(kSide + 1) << false;
    }
    void fillSeededOnTheEdge() {
        QFETCH(float, seedX);
        QFETCH(bool, filled);
        auto canvas = makeCanvas();
        QVERIFY(canvas);
        Layer* layer = addLayer(canvas.get(), kLayerA);
        PaintPotAction fill;
        fill.set_layerid(kLayerA);
        fill.set_x(seedX);
        fill.set_y(10);
        fill.set_newcolor(int(0xFF0000FFu));
        fill.set_minx(0);
        fill.set_miny(0);
        fill.set_maxx(kSide);
        fill.set_maxy(kSide);
        fill.set_ver(3);
        put(canvas->draftData(), Source::SavedWindow, peerRecord(fill));
        if (!filled) {
            // QTest fails a test when an expected message never arrives, so the refusing row
            // checks that exact warning as well.
            QTest::ignoreMessage(QtWarningMsg,
                                 "CoreFunctionWidget: a fill outside the canvas was refused");
        }
        QCOMPARE(replay(canvas.get())->state(), ReplayManager::Finished);
        const QByteArray px = pixelsOf(canvas.get(), layer);
        QCOMPARE(px.size(), kSide * kSide * 4);
        // The empty layer fills all over, its last column included.
        QCOMPARE(quint8(px[(10 * kSide + kSide - 1) * 4 + 3]), quint8(filled ? 255 : 0));
        QCOMPARE(filed(canvas.get(), RecordType::PaintPotAction), filled ? 1 : 0);
    }

    // A merged stroke tells its layer (the thumbnails listen): a live one,
    // and a room member's replayed live; a playing draft replay holds the
    // notice back.
    void strokesTellTheirLayer_data() {
        QTest::addColumn<int>("roomSeats");
        QTest::addColumn<Source>("source");
        QTest::addColumn<bool>("told");
        // Four seats make a room canvas, where a replayed live stroke must notify the layer. Zero
        // seats with a saved draft playing must not.
        QTest::newRow("a room member's live stroke") << 4 << Source::LiveQueue << true;
        QTest::newRow("a playing draft replay") << 0 << Source::SavedMain << false;
    }
    void strokesTellTheirLayer() {
        QFETCH(int, roomSeats);
        QFETCH(Source, source);
        QFETCH(bool, told);
        auto canvas = makeTestCanvas(home_, kSide, &folder_, roomSeats);
        QVERIFY(canvas);
        Layer* layer = addLayer(canvas.get(), kLayerA);
        QSignalSpy changed(layer, &Layer::layerContentChanged);
        // A live stroke first proves that the spy catches the signal. The spy is then cleared, so
        // only the replayed stroke counts.
        drag(canvas.get(), {{10, 10}, {20, 14}, {30, 18}});
        QCOMPARE(canvas->submittedStrokes(), 1);
        QVERIFY(!changed.isEmpty());
        changed.clear();

        const QByteArray before = pixelsOf(canvas.get(), layer);
        *(*canvas->draftData()->workBrushData()->mutable_brushinfos())[penIdOf(pen_).toStdString()]
             .mutable_brush() = pen_;
        DrawLine line;
        line.set_penid(penIdOf(pen_).toStdString());
        line.set_layerid(kLayerA);
        line.set_ver(6);
        for (int i = 0; i < 4; ++i) {
            DrawPoint* p = line.add_points();
            p->set_x(10 + 12 * i);
            p->set_y(44);
            p->set_pressure(100);
        }
        put(canvas->draftData(), source, peerRecord(line));
        QCOMPARE(replay(canvas.get(), source)->state(), ReplayManager::Finished);
        QVERIFY(pixelsOf(canvas.get(), layer) != before);  // the stroke was drawn
        QCOMPARE(!changed.isEmpty(), told);
    }

    // A replayed undo reads its own entry's file and waits for nothing else:
    // the history writer held up by another open work's write (a task stuck
    // on a gate, that work's file queued behind it) does not hold the step
    // back. Should the step wait for the writer after all, a rescue opens
    // the gate later and the check below fails.
    void replayedStepWaitsOnlyForItsOwnFiles() {
        auto canvas = makeCanvas();
        QVERIFY(canvas);
        Layer* layer = addLayer(canvas.get(), kLayerA);
        const QByteArray blank = pixelsOf(canvas.get(), layer);
        drag(canvas.get(), {{10, 10}, {30, 20}, {50, 30}});
        MemberHistory* member = canvas->history()->findUserRecord(0);
        QVERIFY(member);
        QCOMPARE(member->undo.size(), 1);
        // Drains the writer, so the stroke's own file is on disk before the writer is blocked.
        PaintDataHelper::instance()->waitForIdle();  // the stroke's own file is written
        QVERIFY(pixelsOf(canvas.get(), layer) != blank);

        ActionManager otherWork(false, 0);
        QSemaphore gate;
        QSemaphore stopRescue;
        std::atomic<bool> rescued{false};
        // A task for another work that blocks the writer until the gate is released. The save
        // queued next waits behind it.
        PaintDataHelper::instance()->executeRunnable(
            &otherWork, new std::function<void()>([&gate]() { gate.acquire(); }));
        PaintDataHelper::instance()->saveDataAsync(
            nullptr, &otherWork, home_.filePath(QStringLiteral("other-work/1.dat")),
            std::unique_ptr<unsigned char[]>(new unsigned char[4]()), 4, 0, true);
        // Unless told to stop within 30 s, the thread marks a rescue. It releases the gate either
        // way, so the writer can finish and the final waitForIdle returns.
        std::thread rescue([&]() {
            if (!stopRescue.tryAcquire(1, 30000)) {
                rescued = true;
            }
            gate.release();
        });

        RedoUndoMsg marker;
        marker.set_undo(true);
        put(canvas->draftData(), Source::SavedMain, peerRecord(marker));
        const ReplayManager::State state = replay(canvas.get())->state();
        // Read before stopRescue is released. A step that needed the writer would only finish
        // after the 30-second rescue, and then this reads false.
        const bool stepDoneBeforeRescue = !rescued;
        // Two pending writes, the gate task and the queued save, show that the writer was still
        // held while the undo was replayed.
        const int otherPending = otherWork.pendingWrites();
        stopRescue.release();
        rescue.join();
        PaintDataHelper::instance()->waitForIdle();

        QVERIFY(stepDoneBeforeRescue);
        QCOMPARE(otherPending, 2);  // the other work's writes were still queued
        QCOMPARE(state, ReplayManager::Finished);
        QVERIFY(member->undo.isEmpty());
        QCOMPARE(member->redo.size(), 1);
        // The undo restores the layer to its pixels from before the stroke.
        QCOMPARE(pixelsOf(canvas.get(), layer), blank);
    }

    // Frame and light-table records reach the canvas's frame list and
    // member table.
    void frameAndLightTableRecordsReachTheCanvas() {
        auto canvas = makeCanvas();
        QVERIFY(canvas);
        addLayer(canvas.get(), kLayerA);
        AddFrameAction add;
        add.set_frameid(7);
        // A source frame of -1 is used for a frame that copies none. The test then checks that
        // frame 7 is in the canvas's frame list.
        add.set_srcframeid(-1);
        add.set_bgvisible(true);
        SwitchTouguangtaiAction lightTable;
        lightTable.set_on(true);
        put(canvas->draftData(), Source::SavedMain, packRecord(add));
        put(canvas->draftData(), Source::SavedMain, packRecord(lightTable));
        QCOMPARE(replay(canvas.get())->state(), ReplayManager::Finished);
        QVERIFY(canvas->frameList()->indexOf(7) >= 0);
        QVERIFY(canvas->memberTable()->onionSkinOn);
    }

    // A placement naming no picture still marks where it was (the
    // placeholder); one whose picture file is gone draws nothing.
    void placementWithoutItsPicture_data() {
        QTest::addColumn<QString>("imagePath");
        QTest::addColumn<bool>("drawn");
        QTest::newRow("no picture named") << QString() << true;
        // A path that is no file name behaves like no picture and still draws the placeholder.
        // Only a named file that is missing draws nothing.
        QTest::newRow("not a file name") << QStringLiteral("../x.png") << true;
        QTest::newRow("file gone") << QStringLiteral("gone.png") << false;
    }
    void placementWithoutItsPicture() {
        QFETCH(QString, imagePath);
        QFETCH(bool, drawn);
        // The placeholder's colour and alpha are random: now and then it is too
        // faint to change an 8-bit pixel, so a placeholder row gets a few tries.
        const int tries = drawn ? 5 : 1;
        bool changed = false;
        for (int i = 0; i < tries && !changed; ++i) {
            auto canvas = makeCanvas();
            QVERIFY(canvas);
            Layer* layer = addLayer(canvas.get(), kLayerA);
            const QByteArray blank = pixelsOf(canvas.get(), layer);
            PlacePhotoActionV3 place;
            place.set_layerid(kLayerA);
            place.set_imagepath(imagePath.toStdString());
            place.set_type(0);
            place.set_version(3);
            // The four corners span the square from (4, 4) to (20, 20).
            place.set_x1(4), place.set_y1(4), place.set_x2(4), place.set_y2(20);
            place.set_x3(20), place.set_y3(4), place.set_x4(20), place.set_y4(20);
            put(canvas->draftData(), Source::SavedMain, packRecord(place));
            QCOMPARE(replay(canvas.get())->state(), ReplayManager::Finished);
            changed = pixelsOf(canvas.get(), layer) != blank;
        }
        QCOMPARE(changed, drawn);
    }

    // A work painted on a live canvas, its records replayed on a replay
    // canvas as the replay window does: the same layers, the same pixels.
    // The same work replayed from its records as they stand in memory, and
    // from the draft its full save wrote (reopened as after a restart).
    void paintedWorkReplaysToTheSamePixels_data() {
        QTest::addColumn<bool>("throughSave");
        QTest::newRow("records in memory") << false;
        QTest::newRow("saved draft") << true;
    }
    void paintedWorkReplaysToTheSamePixels() {
        QFETCH(bool, throughSave);
        // The draft's folder, as the engine makes it for a new work.
        const QString liveFolder = home_.filePath(throughSave ? "live2" : "live");
        QDir().mkpath(liveFolder);
        ImageDraftParams params(200, 150, 300, liveFolder);
        auto live = std::make_unique<CoreFunctionWidget>(params);
        // Keeps the widget from deleting itself on close, so only the unique_ptr deletes it.
        live->setAttribute(Qt::WA_DeleteOnClose, false);
        live->resize(240, 180);
        live->show();
        QVERIFY(QTest::qWaitForWindowExposed(live.get()));
        QTRY_VERIFY(live->isLoaded());
        CoreFunctionWidget* c = live.get();
        Layer* first = c->currentLayerOf(0);
        QVERIFY(first);

        // The work: a stroke on the first layer, a new layer with a stroke and a rectangle, two
        // opacity changes, a blend mode, a background colour and a fill back on the first layer.
        // Each of these must replay the same way.
        drag(c, {{20, 40}, {50, 45}, {80, 52}, {110, 60}, {140, 62}, {170, 70}});
        c->addLayer(0, 0, 0, QString(), true);
        Layer* second = c->currentLayerOf(0);
        QVERIFY(second && second != first);
        drag(c, {{30, 120}, {60, 90}, {90, 80}, {120, 100}, {150, 120}});
        c->setWorkMode(2);  // a rectangle
        drag(c, {{40, 20}, {100, 60}, {160, 110}});
        c->setWorkMode(0);
        c->setLayerOpacity(0, 0, second, 0.6f, false, 0, true, false);
        c->changeLayerOpacity(0, 0, 0, second, 1.0f, true);
        c->setLayerBlendMode(0, 0, 0, second, 1, true, true);
        c->setBackgroundColor(0, 0, 0, 0xFFF0E0D0u, true, true);
        c->setCurrentLayerOf(first, 0);
        // The bucket, as the live tool fills: the whole canvas, rows from the bottom.
        QVERIFY(!c->floodFill(nullptr, 0, 0, 0, first, 10, 10, 0, 0, 200, 150, 0xFF2060A0u, false,
                              true, 3, true)
                     .isEmpty());
        // Two freehand drags and the rectangle make three strokes. The fill is not counted.
        QCOMPARE(c->submittedStrokes(), 3);
        // The records' files must be written before the draft is saved or snapshotted.
        PaintDataHelper::instance()->waitForIdle();

        QString replayFolder;
        if (throughSave) {
            QDir().mkpath(home_.filePath(QStringLiteral("works")));
            QVERIFY(c->saveDraft(home_.filePath(QStringLiteral("works/painted")), "k"));
            // The folder where the save wrote the draft, which the replay canvas then opens.
            replayFolder = c->draftData()->dataPath();
        } else {
            // The records as they stand in memory, written as a draft of
            // their own.
            auto draft = DraftData::create(nullptr, QStringLiteral("replay"));
            replayFolder = home_.filePath(QStringLiteral("drafts/replay"));
            QDir().mkpath(replayFolder);
            draft->setDataPath(replayFolder);
            draft->info()->set_initcanvaswidth(200);
            draft->info()->set_initcanvasheight(150);
            QList<ActionFragment*> records;
            c->collectAllActions(&records, false);
            *draft->workBrushData() = *c->draftData()->workBrushData();
            GifAllFrameData frames;
            std::unique_ptr<AutoSaveSnapshot> snapshot =
                draft->makeSnapshot(0, nullptr, &records, nullptr, &frames, nullptr, false);
            QVERIFY(snapshot);
            // A result of 0 is taken as success.
            QCOMPARE(draft->saveSnapshot(*snapshot), 0);
        }

        // The replay window's canvas: the draft as the drafts list hands it
        // (its info read, its records not), opened for replay.
        auto handed = DraftData::create();
        handed->setDataPath(replayFolder);
        ExportDraftInfo stored;
        // Only the draft's info is read here. The records are read by the replay canvas when it
        // loads.
        QVERIFY(readMessageFile(draftInfoPath(replayFolder), stored));
        handed->copyInfoFrom(stored);
        // The draft leaves its unique_ptr and passes to the params as a raw pointer.
        ImageDraftParams replayParams(replayFolder, handed.release(), true);
        auto replayCanvas = std::make_unique<CoreFunctionWidget>(replayParams);
        CoreFunctionWidget* r = replayCanvas.get();
        // The spies are attached before the canvas is shown, so signals sent during the load are
        // caught.
        QSignalSpy done(r, &CoreFunctionWidget::replayComplete);
        QSignalSpy failed(r, &CoreFunctionWidget::loadDraftFailed);
        r->setAttribute(Qt::WA_DeleteOnClose, false);
        r->resize(240, 180);
        r->show();
        QVERIFY(QTest::qWaitForWindowExposed(r));
        QTRY_VERIFY(r->isLoaded());
        QVERIFY(r->replayManager());  // started by the load itself
        r->setReplaySpeed(32);
        // At speed 32 the whole work must finish within 20 s, and the load must not have failed.
        QVERIFY(done.wait(20000));
        QVERIFY(failed.isEmpty());
        // Shows that the records came from the stored draft and did not arrive empty.
        QVERIFY(r->draftData()->savedDrawData()->allactions_size() > 0);

        const QList<Layer*> expected = *c->compositor()->layers(0);
        const QList<Layer*> replayed = *r->compositor()->layers(0);
        QCOMPARE(replayed.size(), expected.size());
        // The layers are compared in order, by id, opacity, blend mode and pixels, then the
        // background colour as well.
        for (int i = 0; i < expected.size(); ++i) {
            QCOMPARE(replayed[i]->id(), expected[i]->id());
            QCOMPARE(replayed[i]->opacity(), expected[i]->opacity());
            QCOMPARE(replayed[i]->blendMode(), expected[i]->blendMode());
            const QByteArray want = pixelsOf(c, expected[i]);
            QVERIFY(!want.isEmpty());
            QVERIFY2(pixelsOf(r, replayed[i]) == want,
                     qPrintable(QStringLiteral("layer %1").arg(i)));
        }
        QCOMPARE(r->backgroundColor(), c->backgroundColor());
    }
};

int main(int argc, char** argv) {
    // As the program does: every GL context shares one group, so the
    // process-wide programs and views serve each canvas.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    TestReplayDispatch test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_replay_dispatch.moc"
