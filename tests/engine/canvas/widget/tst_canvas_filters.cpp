// Filters on the canvas under Xvfb: a preview shows in the layer's place and
// its application files one FilterAction entry with the whole layer before
// it; the same record applied by the replay gives the same pixels, bit for
// bit, and undo and redo give the pixels back; a cancelled preview leaves
// the layer as it was; colour balance is refused in older rooms; parameter
// messages of another kind are refused; a FilterAction replayed through the
// dispatcher changes the layer as the live filter did.

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>
#include <QApplication>
#include <QLabel>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "engine/canvas/canvas_fixture.h"
#include "engine/canvas/compose/layer_compositor.h"
#include "engine/canvas/members/canvas_member_table.h"
#include "engine/canvas/members/member_paint_state.h"
#include "engine/canvas/notices/toast.h"
#include "engine/canvas/widget/core_function_widget.h"
#include "engine/canvas/widget/gl_context_guard.h"
#include "engine/history/action_fragment.h"
#include "engine/history/action_manager.h"
#include "engine/history/draft_data.h"
#include "engine/history/member_history.h"
#include "engine/history/paint_cache_manager.h"
#include "engine/history/paint_data_helper.h"
#include "engine/history/replay_manager.h"
#include "engine/protobuf/DrawModel.pb.h"
#include "engine/protobuf/LayerAction.pb.h"
#include "engine/protobuf/history_entry.h"
#include "engine/render/layer.h"
#include "engine/render/paint_surface.h"
#include "engine/render/vertex_array_pool.h"
#include "foundation/setting.h"
#include "support/fresh_data_home.h"

using google::protobuf::Any;

// QFETCH and addColumn need Any registered as a metatype to carry packed parameters in the data
// rows.
Q_DECLARE_METATYPE(Any)

namespace {

constexpr int kSide = 64;
// Set as the local user's id in initTestCase and written into every wrapped record, so recorded
// and live entries share an owner.
constexpr int kUser = 7;
// Fixed ids let a FilterAction record name its layer, and let the replay find the same layer on a
// second canvas.
const char kLayerA[] = "6f1c7e0a-0000-4000-8000-00000000001a";
const char kLayerB[] = "6f1c7e0a-0000-4000-8000-00000000001b";
// The painted part of the pattern.
const IntRect kPainted(6, 10, 58, 50);

template <typename T>
Any packed(const T& message) {
    Any any;
    any.PackFrom(message);
    return any;
}

// A new message of the kind `any` holds, with its values.
std::unique_ptr<google::protobuf::Message> unpacked(const Any& any) {
    // The text after the last slash of the type URL is the full message name, which is looked up
    // in the generated pool. An Any() row has no type URL, so no descriptor is found and the
    // result is nullptr.
    const std::string& url = any.type_url();
    const google::protobuf::Descriptor* d =
        google::protobuf::DescriptorPool::generated_pool()->FindMessageTypeByName(
            url.substr(url.rfind('/') + 1));
    if (!d) {
        return nullptr;
    }
    // A fresh message of that type is made from its prototype and filled by UnpackTo; the caller
    // owns it.
    std::unique_ptr<google::protobuf::Message> m(
        google::protobuf::MessageFactory::generated_factory()->GetPrototype(d)->New());
    any.UnpackTo(m.get());
    return m;
}

// Opaque colour ramps inside kPainted, transparent around them.
void paintPattern(CoreFunctionWidget* canvas, Layer* layer) {
    GlContextGuard guard(canvas);
    // The trailing () zero-fills the buffer, so every pixel outside kPainted stays transparent
    // black.
    auto* px = new uchar[size_t(kSide) * kSide * 4]();
    for (int y = kPainted.top; y < kPainted.bottom; ++y) {
        for (int x = kPainted.left; x < kPainted.right; ++x) {
            // GL rows: the bottom row first.
            uchar* p = px + (size_t(kSide - 1 - y) * kSide + size_t(x)) * 4;
            // The channel values wrap in uchar: x * 4 reaches 228 at x = 57, and y * 5 reaches 245
            // at y = 49.
            p[0] = uchar(x * 4);
            p[1] = uchar(y * 5);
            p[2] = uchar((x * y) & 0xFF);
            p[3] = 255;
        }
    }
    const IntRect all(0, 0, kSide, kSide);
    // The whole layer is written, but only kPainted is marked dirty, matching what the pixels
    // hold.
    layer->writePixelsIn(px, &all);
    layer->setDirtyRect(&kPainted, true);
}

// Reads the whole layer under the GL guard. The result is w * h * 4 bytes, 16384 for 64x64, or
// empty if the read failed.
QByteArray pixelsOf(CoreFunctionWidget* canvas, Layer* layer) {
    GlContextGuard guard(canvas);
    const IntRect all(0, 0, layer->width(), layer->height());
    std::unique_ptr<uchar[]> px(layer->readPixelsIn(&all));
    return px ? QByteArray(reinterpret_cast<const char*>(px.get()), all.width() * all.height() * 4)
              : QByteArray();
}

// The picture the canvas shows, composed afresh.
QByteArray shown(CoreFunctionWidget* canvas) {
    // Refresh then grab forces a new composition into the canvas layer, so the read sees the
    // current picture and not a stale one.
    canvas->refreshAll();
    canvas->grabFramebuffer();
    return pixelsOf(canvas, canvas->memberTable()->canvasLayer);
}

// Keeps only the FilterAction entries from member 0's undo list. No record for that member gives
// an empty list.
QList<ActionFragment*> filterEntries(CoreFunctionWidget* canvas) {
    QList<ActionFragment*> out;
    MemberHistory* member = canvas->history()->findUserRecord(0);
    for (ActionFragment* entry : member ? member->undo : QList<ActionFragment*>()) {
        UnwrappedEntry e;
        if (entry->action() && unwrapHistoryEntry(*entry->action(), &e) &&
            e.type == RecordType::FilterAction) {
            out << entry;
        }
    }
    return out;
}

void settle() {
    // Background saving must finish before history files or entries are checked.
    PaintDataHelper::instance()->waitForIdle();
}

// Finds any Toast among the application widgets whose child named "label" shows exactly this text.
bool toastShown(const QString& text) {
    for (QWidget* w : QApplication::allWidgets()) {
        auto* toast = qobject_cast<Toast*>(w);
        auto* label = toast ? toast->findChild<QLabel*>(QStringLiteral("label")) : nullptr;
        if (label && label->text() == text) {
            return true;
        }
    }
    return false;
}

FilterAction filterRecord(const char* layerId, int type, const Any& params) {
    FilterAction record;
    record.set_layerid(layerId);
    // The int is cast without a range check, so a row can pass a type past the last enum value,
    // such as 13.
    record.set_type(FilterAction::FilterType(type));
    *record.mutable_params() = params;
    return record;
}

// One row per filter type, each with a parameter message of the kind that filter expects.
void addFilterRows() {
    QTest::addColumn<int>("type");
    QTest::addColumn<Any>("params");
    FilterAction::GaussianBlurParams blur;
    blur.set_blurstep(2);
    blur.set_blursize(1);
    FilterAction::MosaicParams mosaic;
    mosaic.set_size(8);
    FilterAction::SimpleParams emboss;
    emboss.set_strength(1.0f);
    FilterAction::BloomParams bloom;
    bloom.set_spreadten(2);
    bloom.set_lighten(0.3f);
    FilterAction::DispersionParams dispersion;
    dispersion.set_strength(0.5f);
    dispersion.set_centerx(0.3f);
    dispersion.set_centery(0.6f);
    FilterAction::ColorBalanceParams balance;
    balance.set_shadowr(0.4f);
    balance.set_midtonesb(-0.3f);
    balance.set_highlightsg(0.2f);
    QTest::newRow("opposition") << int(FilterAction::OPPOSITION)
                                << packed(FilterAction::NoneParams());
    QTest::newRow("gaussian blur") << int(FilterAction::GAUSSIAN_BLUR) << packed(blur);
    QTest::newRow("mosaic") << int(FilterAction::MOSAIC) << packed(mosaic);
    QTest::newRow("emboss") << int(FilterAction::EMBOSS) << packed(emboss);
    QTest::newRow("bloom") << int(FilterAction::Bloom) << packed(bloom);
    QTest::newRow("dispersion") << int(FilterAction::DISPERSION) << packed(dispersion);
    QTest::newRow("colour balance") << int(FilterAction::COLOR_BALANCE) << packed(balance);
}

}  // namespace

class TestCanvasFilters : public QObject {
    Q_OBJECT
    QTemporaryDir home_;
    // One counter shared by every canvas this test makes, handed to makeTestCanvas by pointer.
    int folder_ = 0;

    std::unique_ptr<CoreFunctionWidget> makeCanvas(int roomUserLimit = 0) {
        return makeTestCanvas(home_, kSide, &folder_, roomUserLimit);
    }

    // Adds a layer for member 0, makes it the current layer and paints the pattern on it. The id
    // stays empty unless one is given.
    Layer* addLayer(CoreFunctionWidget* canvas, const char* id = "") {
        GlContextGuard guard(canvas);
        Layer* layer = canvas->compositor()->appendNewLayer(0, VertexArrayPool::instance(),
                                                            QString::fromLatin1(id));
        canvas->compositor()->setCurrentLayer(0, layer);
        paintPattern(canvas, layer);
        return layer;
    }

    // Previews and applies the filter live on the current layer.
    static void applyLive(CoreFunctionWidget* canvas, int type, const Any& params) {
        std::unique_ptr<google::protobuf::Message> message = unpacked(params);
        QVERIFY(canvas->startFilterPreview(canvas->currentLayerOf(0), type, message.get()));
        canvas->finishFilter(true, true);
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(home_.isValid());
        freshDataHome(home_);
        Setting::instance()->user.id = kUser;
    }

    void init() {
        PaintCacheManager::clearAll(nullptr);
        settle();
    }

    void previewApplyRecordUndoRedo_data() { addFilterRows(); }
    void previewApplyRecordUndoRedo() {
        QFETCH(int, type);
        QFETCH(Any, params);
        auto canvas = makeCanvas();
        QVERIFY(canvas);
        CoreFunctionWidget* c = canvas.get();
        Layer* twin = addLayer(c, kLayerB);
        Layer* layer = addLayer(c, kLayerA);
        layer->setOpacity(0.5f);  // the preview shows at the layer's opacity
        const QByteArray before = pixelsOf(c, layer);
        const QByteArray shownBefore = shown(c);

        std::unique_ptr<google::protobuf::Message> message = unpacked(params);
        QVERIFY(c->startFilterPreview(layer, type, message.get()));
        // Operation 6 stands while a filter preview is active; finishing it brings the operation
        // back to 0.
        QCOMPARE(c->activeOperation(), 6);
        // The canvas keeps the caller's message pointer, so message must outlive the preview; here
        // it lives to the end of the test.
        QCOMPARE(c->currentFilterParams(), message.get());
        // The preview changes the composed picture only, never the layer's pixels.
        QCOMPARE(pixelsOf(c, layer), before);
        const QByteArray shownPreview = shown(c);
        QVERIFY(shownPreview != shownBefore);

        c->finishFilter(true, true);
        settle();
        QCOMPARE(c->activeOperation(), 0);
        QVERIFY(!c->currentFilterParams());
        const QByteArray after = pixelsOf(c, layer);
        QVERIFY(after != before);
        // Applying makes the layer what the preview showed, so the composed picture does not
        // change.
        QCOMPARE(shown(c), shownPreview);  // the preview was what the layer became

        // One entry over the whole layer, with the layer before it on file.
        QList<ActionFragment*> entries = filterEntries(c);
        QCOMPARE(entries.size(), 1);
        // The entry covers the whole layer even though only kPainted holds paint.
        QCOMPARE(entries[0]->rect(), IntRect(0, 0, kSide, kSide));
        UnwrappedEntry e;
        QVERIFY(unwrapHistoryEntry(*entries[0]->action(), &e));
        FilterAction record;
        QVERIFY(e.record.UnpackTo(&record));
        QCOMPARE(record.layerid(), std::string(kLayerA));
        QCOMPARE(int(record.type()), type);
        QCOMPARE(record.params().SerializeAsString(), params.SerializeAsString());
        // The entry's data file holds the layer as it was before the filter, 16384 bytes here.
        std::unique_ptr<unsigned char[]> stored =
            c->readHistoryFile(entries[0]->dataFileName(), quint32(before.size()));
        QVERIFY(stored);
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(stored.get()), before.size()), before);

        // The record applied as the replay does, filed too, on the twin.
        const Any recorded = wrapRecord(filterRecord(kLayerB, type, params), kUser, 0, 0);
        // The twin holds the same pattern, so the recorded path must give the live result bit for
        // bit, and it files a second entry.
        c->applyFilterAction(0, kUser, &recorded, twin, type, params, true, false);
        QCOMPARE(pixelsOf(c, twin), after);
        QCOMPARE(filterEntries(c).size(), 2);

        // Two rounds show that undo and redo repeat. The first undo reverts the twin's entry,
        // filed last, and the second reverts the layer's.
        for (int round = 0; round < 2; ++round) {
            settle();
            QVERIFY(c->undo(0, true, false));
            settle();
            QVERIFY(c->undo(0, true, false));
            settle();
            QCOMPARE(pixelsOf(c, twin), before);
            QCOMPARE(pixelsOf(c, layer), before);
            QVERIFY(c->redo(0, true, false));
            settle();
            QVERIFY(c->redo(0, true, false));
            settle();
            QCOMPARE(pixelsOf(c, layer), after);
            QCOMPARE(pixelsOf(c, twin), after);
        }
    }

    void cancelLeavesLayer() {
        auto canvas = makeCanvas();
        QVERIFY(canvas);
        CoreFunctionWidget* c = canvas.get();
        Layer* layer = addLayer(c);
        const QByteArray before = pixelsOf(c, layer);
        const QByteArray shownBefore = shown(c);
        FilterAction::MosaicParams mosaic;
        mosaic.set_size(8);
        QVERIFY(c->startFilterPreview(layer, FilterAction::MOSAIC, &mosaic));
        // Starting a preview marks the whole layer dirty, not just kPainted.
        QCOMPARE(*layer->dirtyRect(), IntRect(0, 0, kSide, kSide));
        // A change of the dialog's values refreshes the preview.
        mosaic.set_size(16);
        // Starting again with new values refreshes the running preview rather than being refused.
        QVERIFY(c->startFilterPreview(layer, FilterAction::MOSAIC, &mosaic));
        QVERIFY(shown(c) != shownBefore);

        // Finishing with false, false cancels: no pixels change and nothing is filed.
        c->finishFilter(false, false);
        settle();
        QCOMPARE(c->activeOperation(), 0);
        QCOMPARE(pixelsOf(c, layer), before);
        // After a cancel the dirty rect is recomputed from the pixels, and it comes back as
        // kPainted.
        QCOMPARE(*layer->dirtyRect(), kPainted);  // recomputed from the pixels
        QCOMPARE(filterEntries(c).size(), 0);
        QCOMPARE(shown(c), shownBefore);
        // Nothing more happens without a preview.
        c->finishFilter(true, true);
        QCOMPARE(pixelsOf(c, layer), before);
        QCOMPARE(filterEntries(c).size(), 0);
    }

    void olderRoomsRefuseColourBalance_data() {
        QTest::addColumn<int>("paintVersion");
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("applied");
        // Only colour balance is refused at paint version 3; emboss is accepted there, and version
        // 4 accepts colour balance.
        QTest::newRow("version 3, colour balance")
            << 3 << int(FilterAction::COLOR_BALANCE) << false;
        QTest::newRow("version 3, emboss") << 3 << int(FilterAction::EMBOSS) << true;
        QTest::newRow("version 4, colour balance") << 4 << int(FilterAction::COLOR_BALANCE) << true;
    }
    void olderRoomsRefuseColourBalance() {
        QFETCH(int, paintVersion);
        QFETCH(int, type);
        QFETCH(bool, applied);
        auto canvas = makeCanvas(2);
        QVERIFY(canvas);
        CoreFunctionWidget* c = canvas.get();
        c->setRoomPaintVersion(paintVersion);
        Layer* layer = addLayer(c);
        const QByteArray before = pixelsOf(c, layer);
        FilterAction::ColorBalanceParams balance;
        balance.set_shadowr(0.5f);
        FilterAction::SimpleParams emboss;
        emboss.set_strength(1.0f);
        const Any params = type == FilterAction::EMBOSS ? packed(emboss) : packed(balance);
        applyLive(c, type, params);
        settle();
        // Refused or not, the preview is ended.
        QCOMPARE(c->activeOperation(), 0);  // the preview is gone either way
        QCOMPARE(pixelsOf(c, layer) != before, applied);
        QCOMPARE(filterEntries(c).size(), applied ? 1 : 0);
        // A refusal is shown to the user as a toast with this text; an accepted filter shows none.
        QCOMPARE(toastShown(QStringLiteral("房间版本低，不支持此操作")), !applied);
    }

    void parametersOfAnotherKindAreRefused_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<Any>("params");
        QTest::addColumn<bool>("changes");
        FilterAction::GridParams grid;
        grid.set_getline(true);
        grid.set_griddist(4.0f);
        FilterAction::MosaicParams mosaic;
        mosaic.set_size(8);
        FilterAction::SimpleParams older;
        older.set_strength(0.5f);
        // Rows whose parameters do not fit are refused. An empty Any for opposition is accepted,
        // SimpleParams are accepted for dispersion, and type 13 is refused.
        QTest::newRow("blur with grid parameters")
            << int(FilterAction::GAUSSIAN_BLUR) << packed(grid) << false;
        QTest::newRow("mosaic without parameters") << int(FilterAction::MOSAIC) << Any() << false;
        QTest::newRow("opposition with mosaic parameters")
            << int(FilterAction::OPPOSITION) << packed(mosaic) << false;
        QTest::newRow("opposition without parameters")
            << int(FilterAction::OPPOSITION) << Any() << true;
        QTest::newRow("older dispersion") << int(FilterAction::DISPERSION) << packed(older) << true;
        QTest::newRow("type past colour balance") << 13 << packed(mosaic) << false;
    }
    void parametersOfAnotherKindAreRefused() {
        QFETCH(int, type);
        QFETCH(Any, params);
        QFETCH(bool, changes);
        auto canvas = makeCanvas();
        QVERIFY(canvas);
        CoreFunctionWidget* c = canvas.get();
        Layer* layer = addLayer(c);
        const QByteArray before = pixelsOf(c, layer);

        // Live: a message of another kind starts no preview.
        std::unique_ptr<google::protobuf::Message> message = unpacked(params);
        // The live check runs only where a message could be built and the type is in range. It
        // skips "mosaic without parameters" (null message) and type 13.
        if (!changes && message && type <= FilterAction::COLOR_BALANCE) {
            QVERIFY(!c->startFilterPreview(layer, type, message.get()));
            QCOMPARE(c->activeOperation(), 0);
            GlContextGuard guard(c);
            // renderFilter refuses the mismatched message on its own, not only through
            // startFilterPreview.
            QVERIFY(!c->renderFilter(0, layer, layer->surface(), true, type, message.get()));
        }

        // Recorded: the entry is filed all the same, the pixels change only
        // for parameters that fit.
        const Any recorded = wrapRecord(filterRecord(kLayerA, type, params), kUser, 0, 0);
        // The recorded path files an entry even when the parameters are refused; only the pixels
        // depend on the fit.
        c->applyFilterAction(0, kUser, &recorded, layer, type, params, true, false);
        settle();
        QCOMPARE(pixelsOf(c, layer) != before, changes);
        QCOMPARE(filterEntries(c).size(), 1);
    }

    void replayedFilterMatchesLive_data() { addFilterRows(); }
    void replayedFilterMatchesLive() {
        QFETCH(int, type);
        QFETCH(Any, params);
        auto live = makeCanvas();
        QVERIFY(live);
        Layer* painted = addLayer(live.get(), kLayerA);
        applyLive(live.get(), type, params);
        const QByteArray expected = pixelsOf(live.get(), painted);

        auto canvas = makeCanvas();
        QVERIFY(canvas);
        CoreFunctionWidget* c = canvas.get();
        Layer* layer = addLayer(c, kLayerA);
        const QByteArray before = pixelsOf(c, layer);
        // This guards against a filter that changes nothing, which would make the final comparison
        // pass by default.
        QVERIFY(expected != before);
        *c->draftData()->savedDrawData()->add_allactions() =
            wrapRecord(filterRecord(kLayerA, type, params), 9, 0, 0);
        // The replay works at scale 1 over the canvas size and reads the record placed in the
        // saved draw data just above, filed under user 9.
        c->createReplayManager(1.0f, float(kSide), float(kSide), false, false);
        ReplayManager* manager = c->replayManager();
        manager->setSpeed(32);
        manager->start(false, true);
        // Polls for up to 500 * 10 ms = 5 s for the replay to finish.
        for (int i = 0; i < 500 && manager->state() != ReplayManager::Finished; ++i) {
            QTest::qWait(10);
        }
        QCOMPARE(manager->state(), ReplayManager::Finished);
        QCOMPARE(pixelsOf(c, layer), expected);
    }
};

int main(int argc, char** argv) {
    // As the program does: every GL context shares one group, so the
    // process-wide programs and views serve each canvas.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // The QApplication must exist before any canvas widget or GL context is made.
    QApplication app(argc, argv);
    TestCanvasFilters test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_canvas_filters.moc"
