// The canvas's layer stack operations under Xvfb: the live change, its clip
// changes and the history record it writes, and the recorded changes applied
// back in the old direction as undo does.

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

#include "engine/canvas/canvas_fixture.h"
#include "engine/canvas/compose/layer_compositor.h"
#include "engine/canvas/widget/core_function_widget.h"
#include "engine/canvas/widget/gl_context_guard.h"
#include "engine/history/action_fragment.h"
#include "engine/history/action_manager.h"
#include "engine/history/draft_data.h"
#include "engine/history/frame_list_model.h"
#include "engine/history/member_history.h"
#include "engine/history/paint_cache_manager.h"
#include "engine/history/paint_data_helper.h"
#include "engine/protobuf/DrawModel.pb.h"
#include "engine/protobuf/ExportDraftInfoModel.pb.h"
#include "engine/protobuf/LayerAction.pb.h"
#include "engine/protobuf/history_entry.h"
#include "engine/render/layer.h"
#include "engine/render/paint_surface.h"
#include "engine/render/vertex_array_pool.h"
#include "support/fresh_data_home.h"

// Tests for CoreFunctionWidget's layer operations: adding, inserting, copying, deleting, merging,
// moving, renaming, clearing, layer properties, the background, canvas size, bucket fill and flip.
// Each test makes a fresh canvas in the shared temporary data home and usually builds its stack
// straight on the compositor with buildStack, so that setup leaves no history. It then calls one
// operation and checks the result in three ways: the stack as a clip string from clipsOf, the
// protobuf record unpacked from the history by recordOf, and sometimes the before-state files or
// pixels read back. init clears the paint caches and waits for the paint helper before every test,
// and each file-size check first waits for that helper again.
Q_DECLARE_METATYPE(IntRect)

namespace {

// Side of the square test canvas in pixels. Many expected sizes come from it: two full RGBA layers
// need at least 32*32*4*2 = 8192 bytes, and a horizontal flip sends column 2 to column 32-6.
constexpr int kSide = 32;
// Passed as the user argument to every operation. Records are read back through local(), which
// always asks for userRecord(0), not this value.
constexpr int kUser = 7;

// Pulls the typed record out of a history entry. It is false for a null entry, a null action, a
// failed unwrap, or a record whose packed type is not T, since UnpackTo refuses a mismatched type.
template <typename T>
bool recordOf(const ActionFragment* entry, T* out) {
    // Local to the call. Only the fields unpacked into out outlive it.
    UnwrappedEntry unwrapped;
    return entry && entry->action() && unwrapHistoryEntry(*entry->action(), &unwrapped) &&
           unwrapped.record.UnpackTo(out);
}

// "B1 T1 -": the clip fields of the member's stack, bottom first.
QString clipsOf(CoreFunctionWidget* canvas, int key = 0) {
    QStringList out;
    for (Layer* layer : *canvas->compositor()->layers(key)) {
        // Type 0 prints "-", 3 prints "B" and 2 prints "M". Any other nonzero value prints "T",
        // followed by the group id.
        const int t = layer->clipMaskType();
        if (t == 0) {
            out << QStringLiteral("-");
        } else {
            out << QString::fromLatin1(t == 3   ? "B"
                                       : t == 2 ? "M"
                                                : "T") +
                       QString::number(layer->clipMaskGroupId());
        }
    }
    // Space-joined so the string compares directly with the test tables, for example "B1 M1 T1".
    return out.join(' ');
}

// Copies a record's repeated clip infos into the list type that applyClipChanges, moveLayer and
// setClipMask take, so recorded changes can be applied back.
ClipMaskInfoList listOf(
    const google::protobuf::RepeatedPtrField<ClipMaskAction::ClipMaskLayerInfo>& infos) {
    return ClipMaskInfoList(infos.begin(), infos.end());
}

// Premultiplied RGBA, 0..1.
using Px = std::array<float, 4>;

// Rounds each colour channel to a whole byte after multiplying by alpha, so the reference matches
// 8-bit storage. Example (30, 90, 240, 160): k = 0.627, giving bytes 19, 56 and 151, and alpha
// 160/255.
Px premultiplied(int r, int g, int b, int a) {
    const float k = a / 255.0f;
    return {std::round(r * k) / 255.0f, std::round(g * k) / 255.0f, std::round(b * k) / 255.0f,
            a / 255.0f};
}

// A new buffer of `rect`'s size in one premultiplied colour (owned by the
// caller until a layer takes it).
uchar* solidPixels(const IntRect& rect, const Px& p) {
    // The byte count is computed in size_t before multiplying by 4, so a large rect cannot
    // overflow int.
    const int n = rect.width() * rect.height();
    auto* buffer = new uchar[size_t(n) * 4];
    for (int i = 0; i < n; ++i) {
        for (int c = 0; c < 4; ++c) {
            // Scaling back by 255 and rounding recovers the byte that premultiplied rounded to.
            // The buffer therefore holds exactly the colour the reference uses.
            buffer[i * 4 + c] = uchar(std::lround(p[c] * 255.0f));
        }
    }
    return buffer;
}

// The layer blend on premultiplied colour: the source s over the backdrop b
// by the separable mode (0 normal, 1 multiply), the backdrop's alpha kept
// when locked.
Px blendOver(const Px& s, const Px& b, int mode, bool lockAlpha) {
    // Returns premultiplied RGBA, the same form as the inputs.
    Px out;
    for (int c = 0; c < 3; ++c) {
        // Un-premultiplies both colours before the mode is applied. A zero alpha gives colour 0
        // rather than dividing by zero, and the clamp keeps rounding from going above 1.
        const float cs = s[3] > 0 ? std::clamp(s[c] / s[3], 0.0f, 1.0f) : 0.0f;
        const float cb = b[3] > 0 ? std::clamp(b[c] / b[3], 0.0f, 1.0f) : 0.0f;
        // The overlap term: both alphas times the mode's colour. For normal that colour is the
        // source's, for multiply it is the product. Example: multiply of cs = 0.5 over cb = 0.8
        // with both alphas 1 gives 0.4.
        const float mixed = s[3] * b[3] * (mode == 1 ? cb * cs : cs);
        // When locked, the source's own term s*(1-ab) is dropped, so source colour lying outside
        // the backdrop's coverage disappears. Over a transparent backdrop a locked blend therefore
        // gives 0, and an unlocked one gives s unchanged.
        out[c] =
            lockAlpha ? b[c] * (1 - s[3]) + mixed : s[c] * (1 - b[3]) + b[c] * (1 - s[3]) + mixed;
    }
    // Locked keeps the backdrop alpha. Otherwise alpha is the union as + ab - as*ab, so 0.47 over
    // 1 stays 1.
    out[3] = lockAlpha ? b[3] : s[3] + b[3] - s[3] * b[3];
    return out;
}

}  // namespace

// Qt Test runs each private slot below as one test. Slots with a _data partner run once per table
// row.
class TestCanvasLayers : public QObject {
    Q_OBJECT
    QTemporaryDir home_;
    // Passed by address on each makeCanvas call, so its value carries from one canvas to the next.
    int folder_ = 0;

    // Returns an owning pointer, so each test's canvas is destroyed when the test function
    // returns. Tests check it with QVERIFY before using it.
    std::unique_ptr<CoreFunctionWidget> makeCanvas() {
        return makeTestCanvas(home_, kSide, &folder_);
    }

    // Layers with the given clip fields ("B1 T1 -"), unrecorded.
    QList<Layer*> buildStack(CoreFunctionWidget* canvas, const QString& clips) {
        QList<Layer*> out;
        // The guard is held for the whole loop, as the tests hold it around every call that makes
        // or writes layer surfaces.
        GlContextGuard guard(canvas);
        for (const QString& t : clips.split(' ', Qt::SkipEmptyParts)) {
            Layer* layer =
                canvas->compositor()->appendNewLayer(0, VertexArrayPool::instance(), QString());
            if (t != QLatin1String("-")) {
                // A token starting with anything other than B or M becomes type 1, the clipped
                // top. The rest of the token is the group id, and toInt gives 0 if that rest is
                // not a number.
                layer->setClipMaskType(t.at(0) == 'B' ? 3 : t.at(0) == 'M' ? 2 : 1);
                layer->setClipMaskGroupId(t.mid(1).toInt());
            } else {
                layer->setClipMaskType(0);
                layer->setClipMaskGroupId(0);
            }
            out << layer;
        }
        // The top layer becomes current, so a following add or copy starts from it. An empty clip
        // string leaves no current layer.
        canvas->compositor()->setCurrentLayer(0, out.isEmpty() ? nullptr : out.last());
        return out;
    }

    // The history of user 0. all holds every entry written, and undo holds only the entries that
    // can be undone. Several tests rely on that split to tell undoable operations from
    // recorded-only ones.
    static MemberHistory* local(CoreFunctionWidget* canvas) {
        return canvas->history()->userRecord(0);
    }

private Q_SLOTS:
    void initTestCase() {
        // If the temporary directory cannot be made, the whole run fails here, before any canvas
        // is created.
        QVERIFY(home_.isValid());
        freshDataHome(home_);
    }

    // Runs before every test function. Clearing the caches and waiting for the paint helper keeps
    // one test's pending writes from reaching the next test's history folder.
    void init() {
        PaintCacheManager::clearAll(nullptr);
        PaintDataHelper::instance()->waitForIdle();
    }

    // The first layer of an empty stack is written to all but not to undo. It has layer number 1
    // and no source id.
    void addToEmptyStackIsNotUndoable() {
        auto canvas = makeCanvas();
        QVERIFY(canvas);
        canvas->addLayer(0, kUser, 0, QString(), true);
        QCOMPARE(canvas->compositor()->layers(0)->size(), 1);
        Layer* first = canvas->compositor()->layerAt(0, 0);
        QCOMPARE(canvas->currentLayerOf(0), first);
        QCOMPARE(first->info()->layerno(), 1);
        QVERIFY(local(canvas.get())->undo.isEmpty());
        AddLayerAction add;
        QVERIFY(recordOf(local(canvas.get())->all.last(), &add));
        QCOMPARE(add.layerid(), first->id());
        QVERIFY(add.srclayerid().empty());

        // The next add goes above the current layer and can be undone.
        canvas->addLayer(0, kUser, 0, QString(), true);
        QCOMPARE(canvas->compositor()->layers(0)->size(), 2);
        QCOMPARE(canvas->compositor()->layerAt(0, 0), first);
        QCOMPARE(local(canvas.get())->undo.size(), 1);
        QVERIFY(recordOf(local(canvas.get())->undo.last(), &add));
        // The second add names the first layer, then current, as its source, and the new layer
        // becomes current with layer number 2.
        QCOMPARE(add.srclayerid(), first->id());
        QCOMPARE(canvas->currentLayerOf(0)->info()->layerno(), 2);

        // Memory statistics follow the stack.
        QCOMPARE(canvas->draftData()->info()->layercount(), 2);
        QCOMPARE(canvas->draftData()->workDrawData()->maxlayercount(), 2);
        QCOMPARE(canvas->draftData()->info()->maxcanvassize(), kSide);
        // At least two full 32x32 RGBA layers: 32*32*4*2 = 8192 bytes.
        QVERIFY(canvas->draftData()->info()->finalmem() >= qint64(kSide) * kSide * 4 * 2);
    }

    // Ids from records are checked; a bad one adds nothing.
    void recordedIdsAreValidated() {
        auto canvas = makeCanvas();
        QVERIFY(canvas);
        buildStack(canvas.get(), "-");
        // ignoreMessage must come before the call that warns. The test fails if the warning never
        // arrives.
        QTest::ignoreMessage(QtWarningMsg,
                             "CoreFunctionWidget: a layer id that is no id was refused");
        // A path-like id is refused, and the call returns null after the warning.
        QVERIFY(!canvas->insertLayer(0, kUser, 0, QStringLiteral("../x"), QString(), false, false));
        Layer* named =
            canvas->insertLayer(0, kUser, 0, QStringLiteral("abc-1"), QString(), false, false);
        QVERIFY(named);
        QCOMPARE(named->id(), std::string("abc-1"));
        // No source id is given, so the named layer goes to index 0, below the layer buildStack
        // made.
        QCOMPARE(canvas->compositor()->indexOf(0, named), 0);  // no source: the bottom
    }

    void copyExtendsTheGroup_data() {
        // version is passed to copyLayer and stored in the record. changes is the number of clip
        // infos the record must hold.
        QTest::addColumn<int>("version");
        QTest::addColumn<QString>("after");
        QTest::addColumn<int>("changes");
        // Both versions end with the same stack. Version 1 records two clip changes where version
        // 0 records one.
        QTest::newRow("version 1") << 1 << "B1 M1 T1" << 2;
        QTest::newRow("version 0") << 0 << "B1 M1 T1" << 1;
    }
    void copyExtendsTheGroup() {
        QFETCH(int, version);
        QFETCH(QString, after);
        QFETCH(int, changes);
        auto canvas = makeCanvas();
        QVERIFY(canvas);
        QList<Layer*> layers = buildStack(canvas.get(), "B1 T1");
        {
            GlContextGuard guard(canvas.get());
            // The source is painted over the whole canvas and given an opacity and a name, so the
            // copy's pixels area and properties can be compared with it.
            layers[1]->surface()->fill(0xFF00FF00u);
            layers[1]->setDirtyBounds(0, 0, kSide, kSide, true);
            layers[1]->setOpacity(0.5f);
            layers[1]->setName("top");
        }
        // Copies the T1 top of "B1 T1". The stack grows to three layers sharing group 1.
        Layer* copy = canvas->copyLayer(0, kUser, 0, QString(), layers[1], true, version, true);
        QVERIFY(copy);
        QCOMPARE(clipsOf(canvas.get()), after);
        QCOMPARE(copy->opacity(), 0.5f);
        QCOMPARE(copy->name(), std::string("top"));
        QVERIFY(copy->id() != layers[1]->id());
        // The copy's painted area is the source's whole 32x32 rect.
        QCOMPARE(*copy->dirtyRect(), IntRect(0, 0, kSide, kSide));
        CopyLayerAction record;
        QVERIFY(recordOf(local(canvas.get())->undo.last(), &record));
        QCOMPARE(record.layerid(), copy->id());
        QCOMPARE(record.srclayerid(), layers[1]->id());
        QCOMPARE(record.ver(), version);
        QCOMPARE(record.clipmasklayerinfos_size(), changes);
        // Undo direction: the source's clip fields come back.
        canvas->applyClipChanges(0, listOf(record.clipmasklayerinfos()), true, nullptr);
        QCOMPARE(layers[1]->clipMaskType(), 1);
    }

    void deleteRepairsTheGroup_data() {
        // before is the stack, index the layer to delete, and after the expected stack once the
        // remaining layers are repaired.
        QTest::addColumn<QString>("before");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("after");
        QTest::newRow("top of a two-layer group") << "B1 T1" << 1 << "-";
        // Deleting the base ends the group, so every remaining layer prints "-".
        QTest::newRow("base releases the group") << "B1 M1 T1 -" << 0 << "- - -";
        // Deleting a free layer changes no clip fields. The group above only moves down one index.
        QTest::newRow("free layer") << "- B1 T1" << 0 << "B1 T1";
    }
    void deleteRepairsTheGroup() {
        QFETCH(QString, before);
        QFETCH(int, index);
        QFETCH(QString, after);
        auto canvas = makeCanvas();
        QVERIFY(canvas);
        QList<Layer*> layers = buildStack(canvas.get(), before);
        {
            GlContextGuard guard(canvas.get());
            // Paints the doomed layer and marks an 8x8 dirty area (2..10 each way). The
            // before-file of the delete entry is sized from that area.
            layers[index]->surface()->fill(0xFF0000FFu);
            layers[index]->setDirtyBounds(2, 2, 10, 10, true);
        }
        const std::string id = layers[index]->id();
        canvas->setCurrentLayerOf(layers[index], 0);
        const ClipMaskInfoList changes =
            canvas->deleteLayer(0, kUser, 0, nullptr, false, false, layers[index], true, true);
        QCOMPARE(clipsOf(canvas.get()), after);
        // Index 1 gives layers[0], the layer below. Index 0 gives layers[1]: max(-1, 0) + 1, the
        // layer above the deleted bottom.
        QCOMPARE(canvas->currentLayerOf(0), layers[std::max(index - 1, 0) + (index == 0 ? 1 : 0)]);
        ActionFragment* entry = local(canvas.get())->undo.last();
        DeleteLayerAction record;
        QVERIFY(recordOf(entry, &record));
        QCOMPARE(record.layerid(), id);
        // The source id is the layer that was below. It is empty when the bottom layer is deleted.
        QCOMPARE(record.srclayerid(), index > 0 ? layers[index - 1]->id() : std::string());
        QCOMPARE(record.clipmasklayerinfos_size(), changes.size());
        // IntRect is (left, top, right, bottom), so the entry covers the 8x8 painted area.
        QCOMPARE(entry->rect(), IntRect(2, 2, 10, 10));
        // Waits for the paint helper before the before-file is measured: 8*8*4 = 256 bytes.
        PaintDataHelper::instance()->waitForIdle();
        QCOMPARE(QFileInfo(canvas->historyFolder() + QDir::separator() + entry->dataFileName()).size(),
                 qint64(8 * 8 * 4));
        // Undo direction restores the clip fields of the layers that stay.
        canvas->applyClipChanges(0, changes, true, nullptr);
        // Expected is the old stack without the deleted token. For "B1 M1 T1 -" with index 0, the
        // stack reads "- - -" and goes back to "M1 T1 -".
        QStringList expected = before.split(' ');
        expected.removeAt(index);
        QCOMPARE(clipsOf(canvas.get()), expected.join(' '));
    }

    void lastLayerIsKept() {
        auto canvas = makeCanvas();
        QVERIFY(canvas);
        QList<Layer*> layers = buildStack(canvas.get(), "-");
        // Deleting the only layer is refused. It returns no clip changes, keeps one layer and
        // records nothing undoable.
        QVERIFY(canvas->deleteLayer(0, kUser, 0, nullptr, false, false, layers[0], true, true)
                    .isEmpty());
        QCOMPARE(canvas->compositor()->layers(0)->size(), 1);
        QVERIFY(local(canvas.get())->undo.isEmpty());
    }

    void mergeOpacityByVersion_data() {
        QTest::addColumn<int>("version");
        QTest::addColumn<float>("opacity");
        // Version 1 leaves the merged layer at opacity 1. Version 0 leaves the lower layer's own
        // 0.4.
        QTest::newRow("version 1") << 1 << 1.0f;
        QTest::newRow("version 0") << 0 << 0.4f;
    }
    void mergeOpacityByVersion() {
        QFETCH(int, version);
        QFETCH(float, opacity);
        auto canvas = makeCanvas();
        QVERIFY(canvas);
        QList<Layer*> layers = buildStack(canvas.get(), "- -");
        {
            GlContextGuard guard(canvas.get());
            layers[0]->surface()->fill(0xFFFF0000u);
            layers[0]->setDirtyBounds(0, 0, 8, 8, true);
            layers[1]->surface()->fill(0xFF0000FFu);
            layers[1]->setDirtyBounds(4, 4, 16, 16, true);
        }
        layers[0]->setOpacity(0.4f);
        layers[1]->setOpacity(0.5f);
        // Merging the bottom layer is refused.
        canvas->mergeLayerDown(0, kUser, 0, nullptr, false, layers[0], nullptr, version, true,
                               true);
        QCOMPARE(canvas->compositor()->layers(0)->size(), 2);
        canvas->mergeLayerDown(0, kUser, 0, nullptr, false, layers[1], nullptr, version, true,
                               true);
        QCOMPARE(canvas->compositor()->layers(0)->size(), 1);
        QCOMPARE(canvas->currentLayerOf(0), layers[0]);
        QCOMPARE(layers[0]->opacity(), opacity);
        // The union of the lower's (0,0,8,8) and the upper's (4,4,16,16) dirty areas.
        QCOMPARE(*layers[0]->dirtyRect(), IntRect(0, 0, 16, 16));
        ActionFragment* entry = local(canvas.get())->undo.last();
        MergeLayerDownAction record;
        QVERIFY(recordOf(entry, &record));
        // The record keeps the lower layer's old alpha and the upper layer's opacity, whatever the
        // version.
        QCOMPARE(record.dstlayeralpha(), 0.4f);
        QCOMPARE(record.layerinfo().opacity(), 0.5f);
        QCOMPARE(record.version(), version);
        // Two before-files. The second rect is the upper's painted area, and the first file holds
        // the lower's 8x8 area, 256 bytes.
        QCOMPARE(entry->dataFileCount(), 2);
        QCOMPARE(entry->dataRects().value(1), IntRect(4, 4, 16, 16));
        QCOMPARE(
            QFileInfo(canvas->historyFolder() + QDir::separator() + entry->dataFileNames().at(0)).size(),
            qint64(8 * 8 * 4));
    }

    void mergeTopRepairsTheGroup() {
        auto canvas = makeCanvas();
        QVERIFY(canvas);
        QList<Layer*> layers = buildStack(canvas.get(), "B1 T1");
        // Merging the only clipped layer into its base leaves a single free layer. One clip change
        // is recorded, for the base's id.
        canvas->mergeLayerDown(0, kUser, 0, nullptr, false, layers[1], nullptr, 1, true, true);
        QCOMPARE(clipsOf(canvas.get()), QStringLiteral("-"));
        MergeLayerDownAction record;
        QVERIFY(recordOf(local(canvas.get())->undo.last(), &record));
        QCOMPARE(record.clipmasklayerinfos_size(), 1);
        QCOMPARE(record.clipmasklayerinfos(0).layerid(), layers[0]->id());
        // A base keeps its opacity: the merge respected its alpha.
        QCOMPARE(layers[0]->opacity(), 1.0f);
    }

    // Merge down, read back against a CPU reference of the blend. A clipped
    // layer merged into its clip base stays inside the base's alpha, as the
    // group showed it (the base keeps its opacity, so its pixels take none of
    // it); a layer merged onto an alpha-locked ordinary layer blends freely,
    // and the lower layer's opacity goes into the pixels.
    void mergePixels_data() {
        QTest::addColumn<QString>("stack");
        // lowerLocked is the lower layer's lock-alpha flag. mode is the upper layer's blend mode
        // (0 normal, 1 multiply, as blendOver reads it).
        QTest::addColumn<bool>("lowerLocked");
        QTest::addColumn<int>("mode");
        QTest::newRow("clipped into its base") << "B1 T1" << false << 0;
        QTest::newRow("clipped multiply into its base") << "B1 T1" << false << 1;
        QTest::newRow("clipped into an alpha-locked base") << "B1 T1" << true << 0;
        // In the two "- -" rows the lower layer is a plain layer that is alpha-locked. The merge
        // still blends freely there, so the reference is unlocked.
        QTest::newRow("onto an alpha-locked layer") << "- -" << true << 0;
        QTest::newRow("multiply onto an alpha-locked layer") << "- -" << true << 1;
    }
    void mergePixels() {
        QFETCH(QString, stack);
        QFETCH(bool, lowerLocked);
        QFETCH(int, mode);
        auto canvas = makeCanvas();
        QVERIFY(canvas);
        QList<Layer*> layers = buildStack(canvas.get(), stack);
        Layer* lower = layers[0];
        Layer* upper = layers[1];
        // A lower layer of type 3 is a clip base. The reference then clips to its alpha and leaves
        // its opacity out of the pixels.
        const bool base = lower->clipMaskType() == 3;
        // The lower layer paints the left half, the upper one all of it.
        const IntRect left(0, 0, kSide / 2, kSide);
        const IntRect all(0, 0, kSide, kSide);
        const Px lowerPx = premultiplied(200, 40, 20, 255);
        const Px upperPx = premultiplied(30, 90, 240, 160);
        {
            GlContextGuard guard(canvas.get());
            // writePixelsIn is handed a fresh buffer from solidPixels each time.
            QVERIFY(lower->writePixelsIn(solidPixels(left, lowerPx), &left));
            lower->setDirtyRect(&left, true);
            QVERIFY(upper->writePixelsIn(solidPixels(all, upperPx), &all));
            upper->setDirtyRect(&all, true);
        }
        lower->setOpacity(0.6f);
        lower->setLockAlpha(lowerLocked);
        upper->setOpacity(0.75f);
        upper->setBlendMode(mode);
        canvas->mergeLayerDown(0, kUser, 0, nullptr, false, upper, nullptr, 1, true, true);
        QCOMPARE(*canvas->compositor()->layers(0), QList<Layer*>{lower});
        // A base keeps its 0.6. Otherwise the 0.6 is baked into the pixels and the layer ends at
        // 1.
        QCOMPARE(lower->opacity(), base ? 0.6f : 1.0f);

        auto scale = [](Px p, float k) {
            for (float& c : p) {
                c *= k;
            }
            return p;
        };
        // Opacity applies to premultiplied colour by scaling all four channels. Upper alpha
        // becomes 160/255*0.75 = 0.47, which is 120 as a byte.
        const Px s = scale(upperPx, 0.75f);
        const float lowerWeight = base ? 1.0f : 0.6f;
        // lockAlpha is given base, not lowerLocked. Worked for the normal base row, red channel:
        // 0.784*(1-0.47) + 0.47*(19/160) = 0.471, which gives byte 120, and alpha stays 255.
        const Px inside = blendOver(s, scale(lowerPx, lowerWeight), mode, base);
        // Right of the lower layer's paint the backdrop is empty. A base row expects full
        // transparency there, and an unlocked row expects s itself, alpha byte 120.
        const Px outside = blendOver(s, Px{0, 0, 0, 0}, mode, base);
        GlContextGuard guard(canvas.get());
        std::unique_ptr<uchar[]> px(lower->readPixelsIn(&all));
        QVERIFY(px);
        // Columns 15 and 16 sit on either side of the lower layer's edge. Column 0 and column 31
        // and rows 0 and 31 check the corners.
        for (int x : {0, kSide / 2 - 1, kSide / 2, kSide - 1}) {
            for (int y : {0, kSide - 1}) {
                const Px& want = x < kSide / 2 ? inside : outside;
                const uchar* got = px.get() + (y * kSide + x) * 4;
                for (int c = 0; c < 4; ++c) {
                    // Each channel may differ from the reference by up to two byte levels.
                    QVERIFY2(std::abs(int(got[c]) - int(std::lround(want[c] * 255))) <= 2,
                             qPrintable(QStringLiteral("(%1, %2) channel %3: %4, expected %5")
                                            .arg(x)
                                            .arg(y)
                                            .arg(c)
                                            .arg(got[c])
                                            .arg(want[c] * 255)));
                }
            }
        }
    }

    void moveLayer_data() {
        // from and to are stack indices for moveLayer. recorded says whether an undoable entry is
        // expected.
        QTest::addColumn<QString>("before");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<QString>("after");
        QTest::addColumn<bool>("recorded");
        // Moving a layer to its own index changes nothing and records nothing, so the test ends
        // after the count check.
        QTest::newRow("own index") << "- B1 T1" << 1 << 1 << "- B1 T1" << false;
        // The free bottom layer moves over the base into group 1, so the old base becomes a
        // middle.
        QTest::newRow("free layer above a base") << "- B1 T1" << 0 << 1 << "B1 M1 T1" << true;
        // The top moves above the free layer and out of its group, which also releases the base.
        QTest::newRow("top leaves its group") << "B1 T1 -" << 1 << 2 << "- - -" << true;
    }
    void moveLayer() {
        QFETCH(QString, before);
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(QString, after);
        QFETCH(bool, recorded);
        auto canvas = makeCanvas();
        QVERIFY(canvas);
        QList<Layer*> layers = buildStack(canvas.get(), before);
        // A live move with recording on. The clip fields are repaired from the new order.
        canvas->moveLayer(0, kUser, 0, nullptr, nullptr, false, from, to, false, true, true);
        QCOMPARE(clipsOf(canvas.get()), after);
        QCOMPARE(canvas->compositor()->indexOf(0, layers[from]), to);
        QCOMPARE(local(canvas.get())->undo.size(), recorded ? 1 : 0);
        if (!recorded) {
            return;
        }
        ReorderLayerAction record;
        QVERIFY(recordOf(local(canvas.get())->undo.last(), &record));
        QCOMPARE(record.srclayerindex(), from);
        QCOMPARE(record.dstlayerindex(), to);
        // Undo: move back in apply-recorded mode with the old clip fields.
        const ClipMaskInfoList changes = listOf(record.clipmasklayerinfos());
        // Moving from to back to from with the recorded list and the undo flag brings back before.
        // This shows the list's old values are applied to the layers.
        canvas->moveLayer(0, kUser, 0, nullptr, &changes, true, to, from, true, false, false);
        QCOMPARE(clipsOf(canvas.get()), before);
        QCOMPARE(canvas->compositor()->indexOf(0, layers[from]), from);
        // Redo: forward again with the new fields.
        canvas->moveLayer(0, kUser, 0, nullptr, &changes, false, from, to, true, false, false);
        QCOMPARE(clipsOf(canvas.get()), after);
    }

    void renameAndClear() {
        auto canvas = makeCanvas();
        QVERIFY(canvas);
        QList<Layer*> layers = buildStack(canvas.get(), "-");
        canvas->renameLayer(0, kUser, layers[0]->id(), "sky", true);
        QCOMPARE(layers[0]->name(), std::string("sky"));
        QVERIFY(local(canvas.get())->undo.isEmpty());  // a name is not undoable
        ModifyLayerNameAct name;
        QVERIFY(recordOf(local(canvas.get())->all.last(), &name));
        QCOMPARE(name.name(), std::string("sky"));

        {
            GlContextGuard guard(canvas.get());
            // Paints the layer and marks a 4x4 dirty area (0..4 each way) for the clear to save.
            layers[0]->surface()->fill(0xFF00FF00u);
            layers[0]->setDirtyBounds(0, 0, 4, 4, true);
        }
        // Clearing empties the dirty rect. The undoable entry covers the old 4x4 area.
        canvas->clearLayer(0, kUser, 0, layers[0], true, true);
        QVERIFY(layers[0]->dirtyRect()->isEmpty());
        ActionFragment* entry = local(canvas.get())->undo.last();
        ClearLayerAction clear;
        QVERIFY(recordOf(entry, &clear));
        QCOMPARE(clear.layerid(), layers[0]->id());
        QCOMPARE(entry->rect(), IntRect(0, 0, 4, 4));
        // Waits for the paint helper, then checks the before-file size: 4*4*4 = 64 bytes.
        PaintDataHelper::instance()->waitForIdle();
        QCOMPARE(QFileInfo(canvas->historyFolder() + QDir::separator() + entry->dataFileName()).size(),
                 qint64(4 * 4 * 4));
    }

    // ---- Layer properties and the background ----

    void visibilityAndLockAlphaAreNotUndoable() {
        auto canvas = makeCanvas();
        QVERIFY(canvas);
        QList<Layer*> layers = buildStack(canvas.get(), "-");
        // The call hides the layer and writes a HideShowAction with ishide set. It goes to all but
        // not to undo.
        canvas->setLayerVisible(0, kUser, layers[0], true, true, 0, true);
        QVERIFY(!layers[0]->isVisible());
        HideShowAction hide;
        QVERIFY(recordOf(local(canvas.get())->all.last(), &hide));
        QVERIFY(hide.ishide());
        canvas->setLayerLockAlpha(0, kUser, 0, layers[0], true, true, true);
        QVERIFY(layers[0]->isLockAlpha());
        // Counts the entries in all after the first lock-alpha change, to compare with later
        // calls.
        const int entries = local(canvas.get())->all.size();
        // Setting lock alpha to the value it already has writes no entry.
        canvas->setLayerLockAlpha(0, kUser, 0, layers[0], true, true, true);  // same value
        QCOMPARE(local(canvas.get())->all.size(), entries);
        QVERIFY(local(canvas.get())->undo.isEmpty());
        // setLayerLocked takes no user or record arguments and writes no history. The count of all
        // is unchanged.
        canvas->setLayerLocked(layers[0], true);
        QVERIFY(layers[0]->isLock());
        QCOMPARE(local(canvas.get())->all.size(), entries);
    }

    void opacityDrag_data() {
        // before is set directly on the layer. after is applied as the live drag value. recorded
        // says whether the commit makes an undo entry.
        QTest::addColumn<float>("before");
        QTest::addColumn<float>("after");
        QTest::addColumn<bool>("recorded");
        // A drag ending 0.0000024 away from its start is treated as no change. A 0.01 change from
        // zero is recorded.
        QTest::newRow("back where it began") << 0.5f << 0.5000024f << false;
        QTest::newRow("a real change") << 0.5f << 0.3f << true;
        QTest::newRow("from zero") << 0.0f << 0.01f << true;
    }
    void opacityDrag() {
        QFETCH(float, before);
        QFETCH(float, after);
        QFETCH(bool, recorded);
        auto canvas = makeCanvas();
        QVERIFY(canvas);
        QList<Layer*> layers = buildStack(canvas.get(), "-");
        layers[0]->setOpacity(before);
        // The live drag value is applied to the layer but nothing is recorded.
        canvas->setLayerOpacity(0, kUser, layers[0], after, false, 0, true, false);
        QCOMPARE(layers[0]->opacity(), after);
        QVERIFY(local(canvas.get())->undo.isEmpty());  // the drag itself records nothing
        // The commit is given the opacity from before the drag. It records only when the layer's
        // opacity has moved enough.
        canvas->changeLayerOpacity(0, kUser, 0, layers[0], before, true);
        QCOMPARE(local(canvas.get())->undo.size(), recorded ? 1 : 0);
        if (recorded) {
            ChangeLayerOpacityAction record;
            QVERIFY(recordOf(local(canvas.get())->undo.last(), &record));
            // The record holds the new value as opacity and the drag's start as srcopacity.
            QCOMPARE(record.opacity(), after);
            QCOMPARE(record.srcopacity(), before);
        }
    }

    void blendModeRecordsChangesOnly() {
        auto canvas = makeCanvas();
        QVERIFY(canvas);
        QList<Layer*> layers = buildStack(canvas.get(), "-");
        // Setting the mode the layer already has (0) returns false and records nothing.
        QVERIFY(!canvas->setLayerBlendMode(0, kUser, 0, layers[0], 0, true, true));
        QVERIFY(local(canvas.get())->undo.isEmpty());
        // A real change returns true. The record holds the old and new modes.
        QVERIFY(canvas->setLayerBlendMode(0, kUser, 0, layers[0], 4, true, true));
        QCOMPARE(layers[0]->blendMode(), 4);
        ChangeLayerBlendModelAction record;
        QVERIFY(recordOf(local(canvas.get())->undo.last(), &record));
        QCOMPARE(int(record.srcblendmode()), 0);
        QCOMPARE(int(record.dstblendmode()), 4);
    }

    void clipMask_data() {
        // before is the stack, index the layer changed, set whether the clip is set or cleared,
        // and after the expected stack.
        QTest::addColumn<QString>("before");
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("set");
        QTest::addColumn<QString>("after");
        // Clipping the free layer at index 3 makes the free layer below it a base, using 2, the
        // next unused group id.
        QTest::newRow("new group, next free id") << "B1 T1 - -" << 3 << true << "B1 T1 B2 T2";
        // Setting clip on the B2 base at index 2, which sits over T1, folds group 2 into group 1.
        QTest::newRow("base onto a top merges") << "B1 T1 B2 T2" << 2 << true << "B1 M1 M1 T1";
        // Clearing the only clipped layer also releases its base.
        QTest::newRow("clear the only clipped") << "B1 T1" << 1 << false << "- -";
        QTest::newRow("bottom layer refused") << "- -" << 0 << true << "- -";
    }
    void clipMask() {
        QFETCH(QString, before);
        QFETCH(int, index);
        QFETCH(bool, set);
        QFETCH(QString, after);
        auto canvas = makeCanvas();
        QVERIFY(canvas);
        QList<Layer*> layers = buildStack(canvas.get(), before);
        QSignalSpy changed(canvas.get(), &CoreFunctionWidget::layerClipMaskChanged);
        canvas->setClipMask(0, kUser, 0, nullptr, nullptr, false, layers[index], set, true, true);
        QCOMPARE(clipsOf(canvas.get()), after);
        if (index == 0) {
            QVERIFY(local(canvas.get())->undo.isEmpty());
            return;
        }
        QCOMPARE(changed.count(), 1);
        ClipMaskAction record;
        ActionFragment* entry = local(canvas.get())->undo.last();
        QVERIFY(recordOf(entry, &record));
        // Undo and redo through the recorded mode.
        const ClipMaskInfoList changes = listOf(record.clipmasklayerinfos());
        // Undo: no layer is given, only the recorded list with the undo flag. The stack returns to
        // before.
        canvas->setClipMask(0, kUser, 0, nullptr, &changes, true, nullptr, false, false, false);
        QCOMPARE(clipsOf(canvas.get()), before);
        canvas->setClipMask(0, kUser, 0, entry->action(), &changes, false, nullptr, false, true,
                            false);
        QCOMPARE(clipsOf(canvas.get()), after);
        QCOMPARE(local(canvas.get())->undo.size(), 2);  // replayed with the record flag
    }

    void background() {
        auto canvas = makeCanvas();
        QVERIFY(canvas);
        QSignalSpy colour(canvas.get(), &CoreFunctionWidget::bgColorChanged);
        QSignalSpy visible(canvas.get(), &CoreFunctionWidget::bgVisibleChanged);
        // Colour before any change, compared later with the first record's old colour.
        const QRgb white = canvas->backgroundColor();
        // A new colour emits bgColorChanged once and records an undoable entry.
        canvas->setBackgroundColor(0, kUser, 0, 0xFF336699u, true, true);
        QCOMPARE(canvas->backgroundColor(), QRgb(0xFF336699u));
        QCOMPARE(colour.count(), 1);
        // The same colour again still records, but changes nothing.
        canvas->setBackgroundColor(0, kUser, 0, 0xFF336699u, true, true);
        QCOMPARE(colour.count(), 1);
        // The repeat writes a second undoable entry without emitting, and its old and new colours
        // are equal.
        QCOMPARE(local(canvas.get())->undo.size(), 2);
        ChangeBgColorAction record;
        QVERIFY(recordOf(local(canvas.get())->undo.last(), &record));
        QCOMPARE(record.oldcolor(), record.newcolor());
        // The first entry's old colour is the starting one.
        QVERIFY(recordOf(local(canvas.get())->undo.first(), &record));
        QCOMPARE(QRgb(record.oldcolor()), white);

        // The selected animation frame keeps the background as shown; the
        // frame rate of the frame list is what the autosave keeps.
        canvas->frameList()->addFrame(-1, 1, nullptr, true);
        canvas->frameList()->setSelFrameId(1);
        canvas->frameList()->setFrameRate(12);
        canvas->setBackgroundHidden(0, kUser, 0, true, true, true);
        QVERIFY(canvas->isBackgroundHidden());
        // Hiding emits bgVisibleChanged once, and frame 0 now has bgvisible false.
        QCOMPARE(visible.count(), 1);
        QVERIFY(!canvas->frameList()->frames().Get(0).bgvisible());
        QCOMPARE(canvas->draftData()->workDrawData()->gifallframedata().framerate(), 12);
        ChangeBgVisibleAction bg;
        QVERIFY(recordOf(local(canvas.get())->all.last(), &bg));
        QVERIFY(!bg.isvisible());
        // The visibility record went to all, but undo still holds only the two colour entries.
        QCOMPARE(local(canvas.get())->undo.size(), 2);  // not undoable
    }

    // ---- Canvas size ----

    void canvasSizeReplacesWithOffset() {
        auto canvas = makeCanvas();
        QVERIFY(canvas);
        QList<Layer*> layers = buildStack(canvas.get(), "- -");
        {
            GlContextGuard guard(canvas.get());
            // Paints the bottom layer over its whole 32x32 area, so its place after the resize can
            // be read back.
            layers[0]->surface()->fill(0xFFFF0000u);
            layers[0]->setDirtyBounds(0, 0, kSide, kSide, true);
        }
        CanvasSizeChange change;
        change.oldWidth = kSide;
        change.oldHeight = kSide;
        // Width doubles to 64 and height stays 32. The 32x32 old image goes in at x = 32, the
        // right half.
        change.newWidth = 2 * kSide;
        change.newHeight = kSide;
        change.imgWidth = kSide;
        change.imgHeight = kSide;
        change.dstStartX = kSide;
        // The layers are replaced: keep their ids only.
        const std::string bottomId = layers[0]->id();
        const std::string topId = layers[1]->id();
        // Returns true for a real size change and writes one undoable entry.
        QVERIFY(canvas->changeCanvasSize(0, kUser, change, true, true));
        QCOMPARE(canvas->canvasWidth(), 2 * kSide);
        Layer* moved = canvas->compositor()->layerAt(0, 0);
        QCOMPARE(moved->id(), bottomId);
        QCOMPARE(moved->width(), 2 * kSide);
        // The painted area moves with the image: from (0,0,32,32) to (32,0,64,32).
        QCOMPARE(*moved->dirtyRect(), IntRect(kSide, 0, 2 * kSide, kSide));
        QCOMPARE(canvas->currentLayerOf(0)->id(), topId);
        {
            GlContextGuard guard(canvas.get());
            std::unique_ptr<uchar[]> left(moved->readRectInto(4, 4, 1, 1));
            std::unique_ptr<uchar[]> right(moved->readRectInto(kSide + 4, 4, 1, 1));
            // Column 4 is in the new empty left half, so alpha is 0. Column 36 holds the old
            // paint, so alpha is 255.
            QCOMPARE(int(left[3]), 0);
            QCOMPARE(int(right[3]), 255);
        }
        // One entry, two layers: one before-file each, not shared.
        ActionFragment* entry = local(canvas.get())->undo.last();
        ChangeCanvasSize record;
        QVERIFY(recordOf(entry, &record));
        QCOMPARE(record.newwidth(), 2 * kSide);
        QCOMPARE(record.dststartx(), kSide);
        // One entry holds two before-files, one per layer. The first covers the whole old 32x32
        // canvas.
        QCOMPARE(entry->dataFileCount(), 2);
        QCOMPARE(entry->dataRects().value(0), IntRect(0, 0, kSide, kSide));
        // The same size again changes nothing.
        QVERIFY(!canvas->changeCanvasSize(0, kUser, change, true, true));
        // Undo rebuilds the layers at the old size; the statistics follow.
        const qint64 wide = canvas->draftData()->info()->finalmem();
        QVERIFY(wide > 0);
        PaintDataHelper::instance()->waitForIdle();
        // Waits for the paint helper first, because undo reads the before-files.
        QVERIFY(canvas->undo(0, false, false));
        QCOMPARE(canvas->canvasWidth(), kSide);
        // Undo returns to 32x32, half the area, so both statistics halve.
        QCOMPARE(canvas->draftData()->info()->finalmem(), wide / 2);
        QCOMPARE(canvas->draftData()->workDrawData()->finalmem(), wide / 2);
    }

    // Offsets count rows from the top, as the anchor grid does: the kept
    // rows land where the record says and the layer's painted area with
    // them, so that undo and redo keep them too.
    void canvasSizeKeepsRowsFromTheTop_data() {
        QTest::addColumn<int>("newHeight");
        // srcStartY is the first old row kept. dstStartY is the row where it lands.
        QTest::addColumn<int>("srcStartY");
        QTest::addColumn<int>("dstStartY");
        // Grown to 64 rows with the old rows placed at 32..63, so the band moves to rows 52..55.
        QTest::newRow("grown, old content at the bottom") << 2 * kSide << 0 << kSide;
        // Cut to 16 rows keeping old rows 16..31, so the band moves to rows 4..7.
        QTest::newRow("cut, the bottom half kept") << kSide / 2 << kSide / 2 << 0;
    }
    void canvasSizeKeepsRowsFromTheTop() {
        QFETCH(int, newHeight);
        QFETCH(int, srcStartY);
        QFETCH(int, dstStartY);
        auto canvas = makeCanvas();
        QVERIFY(canvas);
        Layer* layer = buildStack(canvas.get(), "-").value(0);
        // One red row band at old rows 20 ... 23.
        const IntRect band(0, 20, kSide, 24);
        {
            GlContextGuard guard(canvas.get());
            const int n = band.width() * band.height();
            auto* px = new uchar[size_t(n) * 4];
            for (int i = 0; i < n; ++i) {
                // Byte order R, G, B, A: opaque red, whose first byte 0xFF is what rowsOf tests.
                px[i * 4] = 0xFF;
                px[i * 4 + 1] = 0;
                px[i * 4 + 2] = 0;
                px[i * 4 + 3] = 0xFF;
            }
            layer->writePixelsIn(px, &band);
            layer->setDirtyRect(&band, true);
        }
        CanvasSizeChange change;
        change.oldWidth = kSide;
        change.oldHeight = kSide;
        change.newWidth = kSide;
        change.newHeight = newHeight;
        change.srcStartY = srcStartY;
        change.imgWidth = kSide;
        // The copied image is at most 32 rows, fewer when the new height is smaller.
        change.imgHeight = std::min(kSide, newHeight);
        change.dstStartY = dstStartY;
        QVERIFY(canvas->changeCanvasSize(0, kUser, change, true, true));
        // Shifts the band by dstStartY - srcStartY. With the cut row: 20 - 16 + 0 = 4 to 24 - 16 =
        // 8.
        const IntRect moved(0, band.top - srcStartY + dstStartY, kSide,
                            band.bottom - srcStartY + dstStartY);
        Layer* resized = canvas->compositor()->layerAt(0, 0);
        QCOMPARE(*resized->dirtyRect(), moved);
        auto rowsOf = [&](Layer* l) {
            GlContextGuard guard(canvas.get());
            QString rows;
            for (int y = 0; y < l->height(); ++y) {
                // Samples one pixel per row, at column 3, inside the full-width band.
                const IntRect pixel(3, y, 4, y + 1);
                std::unique_ptr<uchar[]> px(l->readPixelsIn(&pixel));
                rows += px && px[0] == 0xFF ? 'R' : '.';
            }
            return rows;
        };
        // Dots above the band, R for each band row, dots below. The cut row gives "...." + "RRRR"
        // + "........", 16 rows in all.
        const QString expected = QString(moved.top, '.') + QString(moved.height(), 'R') +
                                 QString(newHeight - moved.bottom, '.');
        QCOMPARE(rowsOf(resized), expected);
        PaintDataHelper::instance()->waitForIdle();
        // Waits are placed before undo and before redo so each reads complete before-files. Redo
        // must give the same rows.
        QVERIFY(canvas->undo(0, true, false));
        PaintDataHelper::instance()->waitForIdle();
        QVERIFY(canvas->redo(0, true, false));
        QCOMPARE(rowsOf(canvas->compositor()->layerAt(0, 0)), expected);
    }

    void canvasSizeFromRecordsIsBounded_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::newRow("zero width") << 0 << kSide;
        QTest::newRow("negative height") << kSide << -4;
        QTest::newRow("past the texture limit") << 1 << 1;
    }
    void canvasSizeFromRecordsIsBounded() {
        QFETCH(int, width);
        QFETCH(int, height);
        auto canvas = makeCanvas();
        QVERIFY(canvas);
        buildStack(canvas.get(), "-");
        CanvasSizeChange change;
        // A width of 1 in the table means one past maxTextureSize. The height then is 1, which is
        // valid, so only the width is out of range.
        change.newWidth = width == 1 ? canvas->maxTextureSize() + 1 : width;
        change.newHeight = height;
        change.image = true;
        // Matches the warning by part of its text. The test fails if no matching warning appears.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("canvas size outside"));
        QVERIFY(!canvas->changeCanvasSize(0, kUser, change, true, true));
        // The refused change leaves the width at 32 and records nothing.
        QCOMPARE(canvas->canvasWidth(), kSide);
        QVERIFY(local(canvas.get())->undo.isEmpty());
    }

    // The painted area of a resampled layer holds every pixel the linear
    // stretch drew, also where it spreads past the mapped rectangle.
    void canvasResampleKeepsEdgesPainted_data() {
        QTest::addColumn<int>("newSide");
        // 80 and 10 pixels: one enlargement and one reduction from 32.
        QTest::newRow("enlarged") << 5 * kSide / 2;
        QTest::newRow("reduced") << kSide / 3;
    }
    void canvasResampleKeepsEdgesPainted() {
        QFETCH(int, newSide);
        auto canvas = makeCanvas();
        QVERIFY(canvas);
        Layer* layer = buildStack(canvas.get(), "-").value(0);
        // A 9x6 block at columns 10..18 and rows 11..16. All four channels are 0xFF, so it is
        // opaque white.
        const IntRect block(10, 11, 19, 17);
        {
            GlContextGuard guard(canvas.get());
            const int n = block.width() * block.height();
            auto* px = new uchar[size_t(n) * 4];
            std::fill_n(px, size_t(n) * 4, uchar(0xFF));
            layer->writePixelsIn(px, &block);
            layer->setDirtyRect(&block, true);
        }
        CanvasSizeChange change;
        change.oldWidth = kSide;
        change.oldHeight = kSide;
        change.newWidth = newSide;
        change.newHeight = newSide;
        // image set means the picture is stretched to the new size instead of placed at an offset.
        change.image = true;
        QVERIFY(canvas->changeCanvasSize(0, kUser, change, true, true));
        Layer* resized = canvas->compositor()->layerAt(0, 0);
        const IntRect dirty = *resized->dirtyRect();
        GlContextGuard guard(canvas.get());
        // The bounds of every pixel with alpha, as the stretch actually drew them.
        const IntRect painted = resized->surface()->alphaBounds(true);
        QVERIFY(!painted.isEmpty());
        IntRect both = dirty;
        both.unite(painted);
        // If uniting with the painted bounds leaves dirty unchanged, the painted bounds lie inside
        // the dirty rect.
        QCOMPARE(both, dirty);
    }

    void resampledDirtyRect() {
        // Halving 100 to 50 maps (10,10,90,90) to (5,5,45,45).
        QCOMPARE(CoreFunctionWidget::resampledDirtyRect(IntRect(10, 10, 90, 90), 100, 100, 50, 50),
                 IntRect(5, 5, 45, 45));
        // Scaling 4 to 6 is 1.5x, giving (1.5,1.5,4.5,4.5). Left and top are floored and right and
        // bottom ceiled, which gives (1,1,5,5).
        QCOMPARE(CoreFunctionWidget::resampledDirtyRect(IntRect(1, 1, 3, 3), 4, 4, 6, 6),
                 IntRect(1, 1, 5, 5));  // grown outward to whole pixels
    }

    // ---- Bucket ----

    void bucketFillRecordsAndReplays_data() {
        QTest::addColumn<int>("version");
        QTest::addColumn<int>("left");
        // Version 3 is given bounds that start at column 0.
        QTest::newRow("live, version 3") << 3 << 0;
        // Version 0 records fill over the whole canvas whatever they name.
        QTest::newRow("recorded, version 0") << 0 << 8;
    }
    void bucketFillRecordsAndReplays() {
        QFETCH(int, version);
        QFETCH(int, left);
        auto canvas = makeCanvas();
        QVERIFY(canvas);
        QList<Layer*> layers = buildStack(canvas.get(), "-");
        // Seed (2,2) on an empty layer, with left as the bound's left edge. Both rows must fill
        // from column 0 to 32.
        const IntRect rect =
            canvas->floodFill(nullptr, 0, kUser, 0, layers[0], 2, 2, left, 0, kSide, kSide,
                              0xFF0000FFu, false, true, version, true);
        QVERIFY(!rect.isEmpty());
        QCOMPARE(rect.left, 0);
        QCOMPARE(rect.right, kSide);
        ActionFragment* entry = local(canvas.get())->undo.last();
        PaintPotAction record;
        QVERIFY(recordOf(entry, &record));
        QCOMPARE(record.ver(), version);
        QCOMPARE(record.minx(), 0);
        QCOMPARE(record.maxx(), kSide);
        // The colour is stored as a signed int, so the expected value is cast the same way.
        QCOMPARE(record.newcolor(), int(0xFF0000FFu));
        QCOMPARE(record.maxy() - record.miny(), rect.height());
        QCOMPARE(entry->rect(), rect);
        PaintDataHelper::instance()->waitForIdle();
        // The before-state of the filled rectangle (a transparent layer).
        QCOMPARE(QFileInfo(canvas->historyFolder() + QDir::separator() + entry->dataFileName()).size(),
                 qint64(rect.width()) * rect.height() * 4);
        GlContextGuard guard(canvas.get());
        std::unique_ptr<uchar[]> px(layers[0]->readRectInto(kSide - 1, kSide - 1, 1, 1));
        // The pixel at (31,31), far from the seed, is opaque too.
        QCOMPARE(int(px[3]), 255);  // the empty layer is filled all over
    }

    void bucketSeedOutsideIsRefused() {
        auto canvas = makeCanvas();
        QVERIFY(canvas);
        QList<Layer*> layers = buildStack(canvas.get(), "-");
        QTest::ignoreMessage(QtWarningMsg,
                             "CoreFunctionWidget: a fill outside the canvas was refused");
        // One past the edge (a seed on the edge is the edge pixel).
        QVERIFY(canvas
                    ->floodFill(nullptr, 0, kUser, 0, layers[0], kSide + 1, 0, 0, 0, kSide, kSide,
                                0xFF0000FFu, false, true, 3, true)
                    .isEmpty());
        // The refused seed writes no undoable entry.
        QVERIFY(local(canvas.get())->undo.isEmpty());
    }

    // The current layer is empty; the layer under it is opaque red on the
    // right half (columns 16 and up). With sample-all the seed and the test
    // see the composed picture, the fill is written into the current layer
    // only, and the edge pixel at column 16 takes the value of its version:
    // up to 1 the fill under the layer's own (empty) pixel, 2 the fill under
    // the composed red, 3 the plain fill colour.
    void bucketSampleAllAndEdgesByVersion_data() {
        QTest::addColumn<bool>("sampleAll");
        QTest::addColumn<int>("version");
        QTest::addColumn<int>("seedX");
        // Expected pixels of the current layer at columns 2, 16 and 17, row 5, each read as one
        // 32-bit word in memory order.
        QTest::addColumn<quint32>("leftPixel");
        QTest::addColumn<quint32>("edgePixel");
        QTest::addColumn<quint32>("rightPixel");
        const quint32 green = 0xFF00FF00u;
        const quint32 red = 0xFF0000FFu;
        QTest::newRow("own layer only") << false << 3 << 2 << green << green << green;
        // Seeding at column 20 on the composed red fills only the red region, so column 2 stays
        // empty.
        QTest::newRow("seed on the composed red") << true << 3 << 20 << 0u << green << green;
        // Sampling the composed picture, the fill stops at the red. Only the edge column's value
        // differs by version.
        QTest::newRow("edge, version 0") << true << 0 << 2 << green << green << 0u;
        QTest::newRow("edge, version 2") << true << 2 << 2 << green << red << 0u;
        QTest::newRow("edge, version 3") << true << 3 << 2 << green << green << 0u;
    }
    void bucketSampleAllAndEdgesByVersion() {
        QFETCH(bool, sampleAll);
        QFETCH(int, version);
        QFETCH(int, seedX);
        QFETCH(quint32, leftPixel);
        QFETCH(quint32, edgePixel);
        QFETCH(quint32, rightPixel);
        auto canvas = makeCanvas();
        QVERIFY(canvas);
        QList<Layer*> layers = buildStack(canvas.get(), "- -");
        const IntRect whole(0, 0, kSide, kSide);
        {
            GlContextGuard guard(canvas.get());
            const int half = kSide / 2;
            // Covers columns 16..31, all rows. The layer takes the buffer.
            auto* red = new uchar[size_t(half) * kSide * 4];
            auto* px = reinterpret_cast<quint32*>(red);
            std::fill(px, px + size_t(half) * kSide, 0xFF0000FFu);
            layers[0]->setPixelsIn(red, half, 0, half, kSide);
            // Marks the whole canvas dirty, though only the right half holds paint.
            layers[0]->addDirtyRect(&whole, true);
        }
        // Composes the canvas first, so that sample-all reads a picture that includes the red.
        canvas->composeRegion(&whole, 0);
        const IntRect rect =
            canvas->floodFill(nullptr, 0, kUser, 0, layers[1], seedX, 5, 0, 0, kSide, kSide,
                              0xFF00FF00u, sampleAll, true, version, true);
        QVERIFY(!rect.isEmpty());
        // The changed rectangle encloses the edge pixel the fill wrote.
        if (seedX < kSide / 2) {
            QCOMPARE(rect.left, 0);
            QVERIFY(rect.right > kSide / 2);
        } else {
            QVERIFY(rect.left <= kSide / 2 - 1);
            QCOMPARE(rect.right, kSide);
        }
        PaintPotAction record;
        QVERIFY(recordOf(local(canvas.get())->undo.last(), &record));
        // The record keeps the sample-all flag that replaying needs.
        QCOMPARE(record.sampleforall(), sampleAll);
        GlContextGuard guard(canvas.get());
        auto pixelAt = [&](Layer* layer, int x) {
            std::unique_ptr<uchar[]> p(layer->readRectInto(x, 5, 1, 1));
            return *reinterpret_cast<const quint32*>(p.get());
        };
        QCOMPARE(pixelAt(layers[1], 2), leftPixel);
        QCOMPARE(pixelAt(layers[1], kSide / 2), edgePixel);
        QCOMPARE(pixelAt(layers[1], kSide / 2 + 1), rightPixel);
        // The layer underneath is never written.
        QCOMPARE(pixelAt(layers[0], 2), 0u);
        QCOMPARE(pixelAt(layers[0], kSide / 2 + 1), 0xFF0000FFu);
    }

    // ---- Flip ----

    void flipMirrorsAndTwiceRestores_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("whole");
        // The dirty rect expected after the flip. IntRect is (left, top, right, bottom).
        QTest::addColumn<IntRect>("mirrored");
        QTest::newRow("horizontal, current layer")
            << 0 << false << IntRect(kSide - 6, 4, kSide - 2, 10);
        QTest::newRow("vertical, whole canvas")
            << 1 << true << IntRect(2, kSide - 10, 6, kSide - 4);
    }
    void flipMirrorsAndTwiceRestores() {
        QFETCH(int, type);
        QFETCH(bool, whole);
        QFETCH(IntRect, mirrored);
        auto canvas = makeCanvas();
        QVERIFY(canvas);
        QList<Layer*> layers = buildStack(canvas.get(), "- -");
        const IntRect painted(2, 4, 6, 10);
        QByteArray before;
        {
            GlContextGuard guard(canvas.get());
            // Clears the layer to transparent, so the snapshot holds only the white block.
            layers[1]->surface()->fill(0x00000000u);
            const int bytes = painted.width() * painted.height() * 4;
            auto* px = new uchar[size_t(bytes)];  // the layer takes it
            std::fill(px, px + bytes, uchar(0xFF));
            layers[1]->setPixelsIn(px, painted.left, painted.top, painted.width(),
                                   painted.height());
            layers[1]->setDirtyRect(&painted, true);
            // Snapshot of the whole layer, compared byte for byte after flipping twice.
            std::unique_ptr<uchar[]> all(layers[1]->readRectInto(0, 0, kSide, kSide));
            before = QByteArray(reinterpret_cast<const char*>(all.get()), kSide * kSide * 4);
        }
        // The live flip records an entry. Whole canvas leaves the record's layer id empty.
        canvas->flip(0, whole, type);
        QCOMPARE(*layers[1]->dirtyRect(), mirrored);
        FlipAction record;
        QVERIFY(recordOf(local(canvas.get())->undo.last(), &record));
        QCOMPARE(record.type(), type);
        QCOMPARE(record.layerid(), whole ? std::string() : layers[1]->id());
        // The same flip applied again with recording off. It restores the dirty rect and every
        // byte and adds no entry.
        canvas->flipLayers(0, kUser, 0, false, whole ? std::string() : layers[1]->id(), false,
                           type);
        QCOMPARE(*layers[1]->dirtyRect(), painted);
        GlContextGuard guard(canvas.get());
        std::unique_ptr<uchar[]> all(layers[1]->readRectInto(0, 0, kSide, kSide));
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(all.get()), kSide * kSide * 4), before);
        QCOMPARE(local(canvas.get())->undo.size(), 1);
    }

    void flipOfAMissingLayerIsStillRecorded() {
        auto canvas = makeCanvas();
        QVERIFY(canvas);
        buildStack(canvas.get(), "-");
        // The id names no layer in the stack, yet the call with recording on still adds one
        // undoable entry.
        canvas->flipLayers(0, kUser, 0, true, "gone", true, 0);
        QCOMPARE(local(canvas.get())->undo.size(), 1);
    }
};

int main(int argc, char** argv) {
    // As the program does: every GL context shares one group, so the
    // process-wide programs and views serve each canvas.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // Qt requires the sharing attribute to be set before the application object is constructed.
    QApplication app(argc, argv);
    TestCanvasLayers test;
    // qExec runs each private slot in declaration order, calling init before each one.
    return QTest::qExec(&test, argc, argv);
}
#include "tst_canvas_layers.moc"
