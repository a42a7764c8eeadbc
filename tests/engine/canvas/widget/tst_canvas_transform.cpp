// Transforms and selection mode on the canvas under Xvfb: a placed picture
// is scaled and fitted, committed into its layer or a new one with one
// history entry (its area, opacity, before-state and inverted-PNG photo),
// refused when transparent, and cancelled without a trace; a lifted
// selection is copied or cut; selection mode darkens the canvas, keeps and
// gives back the work mode and brush, and answers the edit state; the
// new-layer option respects the layer limit.

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QSignalSpy>
#include <QSurfaceFormat>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>
#include <memory>

#include "engine/canvas/canvas_fixture.h"
#include "engine/canvas/compose/layer_compositor.h"
#include "engine/canvas/deform/deformation_controller.h"
#include "engine/canvas/members/canvas_member_table.h"
#include "engine/canvas/members/member_paint_state.h"
#include "engine/canvas/view/canvas_view.h"
#include "engine/canvas/widget/core_function_widget.h"
#include "engine/canvas/widget/gl_context_guard.h"
#include "engine/history/action_fragment.h"
#include "engine/history/action_manager.h"
#include "engine/history/draft_data.h"
#include "engine/history/member_history.h"
#include "engine/history/paint_cache_manager.h"
#include "engine/history/paint_data_helper.h"
#include "engine/protobuf/BrushModel.pb.h"
#include "engine/protobuf/DrawModel.pb.h"
#include "engine/protobuf/LayerAction.pb.h"
#include "engine/protobuf/history_entry.h"
#include "engine/render/brush_registry.h"
#include "engine/render/layer.h"
#include "engine/render/paint_surface.h"
#include "engine/render/vertex_array_pool.h"
#include "foundation/file_utils.h"
#include "foundation/image_utils.h"
#include "support/fresh_data_home.h"

namespace {

constexpr int kSide = 64;
// Bytes R, G, B, A from high to low: kRed is R 0xFF, G 0, B 0, A 0xFF. These values are compared
// against pixelAt and written by writeBlock. Layer fills are different: addLayer's word reads back
// byte-reversed, so a fill of 0xFF0000FF reads as kBlue and 0xFF00FF00 reads as 0x00FF00FF green.
constexpr quint32 kRed = 0xFF0000FFu;  // RGBA, as pixelAt reads it
constexpr quint32 kBlue = 0x0000FFFFu;
// All four bytes are zero, so the pixel is fully transparent. pixelAt also returns this when the
// read gives no buffer, so a failed read looks like a clear pixel.
constexpr quint32 kClear = 0u;
// The lifted selection of the selection cases.
const IntRect kSelection(4, 4, 12, 12);

// Unpacks the record held by a history entry into T. It fails on a null entry, on an entry without
// an action, when unwrapping fails, or when the record is not a T. The && chain checks the
// pointers before they are dereferenced.
template <typename T>
bool recordOf(const ActionFragment* entry, T* out) {
    UnwrappedEntry unwrapped;
    return entry && entry->action() && unwrapHistoryEntry(*entry->action(), &unwrapped) &&
           unwrapped.record.UnpackTo(out);
}

// Big-endian RGBA of one pixel (premultiplied).
quint32 pixelAt(CoreFunctionWidget* canvas, Layer* layer, int x, int y) {
    // The guard is held across the layer read, as in every helper here that touches layer pixels.
    GlContextGuard guard(canvas);
    // The right and bottom edges are exclusive, so this asks for exactly the one pixel at (x, y).
    IntRect r(x, y, x + 1, y + 1);
    std::unique_ptr<uchar[]> px(layer->readPixelsIn(&r));
    // Byte 0 goes to the top of the word, giving 0xRRGGBBAA. For example, the premultiplied red of
    // the picture reads as kRed.
    return px ? (quint32(px[0]) << 24 | quint32(px[1]) << 16 | quint32(px[2]) << 8 | px[3]) : 0;
}

// side × side, transparent but for a 16 × 16 square in the middle: red above
// its middle, blue below.
std::unique_ptr<QImage> squarePicture(int side) {
    // Premultiplied ARGB, cleared to transparent, so only the square has any alpha and nothing
    // else of the picture can paint the target.
    auto image = std::make_unique<QImage>(side, side, QImage::Format_ARGB32_Premultiplied);
    image->fill(Qt::transparent);
    QPainter p(image.get());
    // For side 64, c is 32. Red covers x 24..39 and y 24..31, and blue covers y 32..39. That is
    // why the tests sample (32, 27) for red and (32, 36) for blue, and expect bounds that reach 24
    // and 40.
    const int c = side / 2;
    p.fillRect(c - 8, c - 8, 16, 8, Qt::red);
    p.fillRect(c - 8, c, 16, 8, Qt::blue);
    return image;
}

// The undo stack of member 0's history is where every committed transform below must leave its
// single entry.
MemberHistory* local(CoreFunctionWidget* canvas) {
    return canvas->history()->userRecord(0);
}

// The file kept for an entry's before-state. It is checked only after PaintDataHelper::waitForIdle
// so that pending writes have landed.
QString cachePath(const CoreFunctionWidget* canvas, const QString& name) {
    return canvas->historyFolder() + QDir::separator() + name;
}

}  // namespace

// Each case builds its own canvas through makeTestCanvas and drives it directly on member 0.
// Pixels are read back through pixelAt, and history entries through recordOf.
class TestCanvasTransform : public QObject {
    Q_OBJECT
    QTemporaryDir home_;
    // Installed as member 0's brush before every case. selectionModeDarkensAndRestores checks that
    // this same pointer comes back after selection mode.
    Brush brush_;
    // Passed by address to makeTestCanvas on every call, together with the temporary home.
    int folder_ = 0;

    // A team room maps to 1 and a solo canvas to 0 in makeTestCanvas's last argument. Only the
    // layer-limit case asks for a room.
    std::unique_ptr<CoreFunctionWidget> makeCanvas(bool teamRoom = false) {
        return makeTestCanvas(home_, kSide, &folder_, teamRoom ? 1 : 0);
    }

    // Appends a layer to member 0's stack, makes it the current layer and fills it. Transforms and
    // selections then act on it.
    Layer* addLayer(CoreFunctionWidget* canvas, quint32 argb) {
        GlContextGuard guard(canvas);
        Layer* layer =
            canvas->compositor()->appendNewLayer(0, VertexArrayPool::instance(), QString());
        canvas->compositor()->setCurrentLayer(0, layer);
        layer->surface()->fill(argb);
        return layer;
    }

    // Unlike addLayer's fill, this writes each pixel's bytes in the same R, G, B, A order that
    // pixelAt reads them. So a block of kRed reads back as kRed. For kSelection, n is 8 × 8 = 64
    // pixels, or 256 bytes.
    static void writeBlock(CoreFunctionWidget* canvas, Layer* layer, const IntRect& rect,
                           quint32 rgba) {
        GlContextGuard guard(canvas);
        const int n = rect.width() * rect.height();
        auto* bytes = new uchar[size_t(n) * 4];
        for (int i = 0; i < n; ++i) {
            bytes[i * 4] = uchar(rgba >> 24);
            bytes[i * 4 + 1] = uchar(rgba >> 16);
            bytes[i * 4 + 2] = uchar(rgba >> 8);
            bytes[i * 4 + 3] = uchar(rgba);
        }
        layer->writePixelsIn(bytes, &rect);
    }

    // A layer blue but for the red selection square, in selection mode with
    // the square selected (the overlay erased there, one lasso entry).
    Layer* selectSquare(CoreFunctionWidget* canvas) {
        // This fill reads back as kBlue, so everything outside the square is blue.
        Layer* layer = addLayer(canvas, 0xFF0000FFu);
        // Red over x 4..11 and y 4..11, the pixels a lift or cut must move.
        writeBlock(canvas, layer, kSelection, kRed);
        // Starting selection mode covers the canvas with the opaque black overlay on auxLayer.
        canvas->beginSelection(0);
        // Clearing the overlay inside the square is how the selected area shows. The lifted pixels
        // are taken from there.
        writeBlock(canvas, canvas->memberTable()->state(0)->auxLayer, kSelection, kClear);
        // The empty lasso line with the square as its area moves operationState from 1 to 2.
        // commitSelection expects that state before setSelectionMode.
        canvas->history()->addLocalAction(canvas->draftData(), DrawLine(), kSelection);
        return layer;
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(home_.isValid());
        freshDataHome(home_);
        brush_.set_id("test-brush");
        brush_.set_alpha(100);
        brush_.set_width(10);
    }

    // Runs before each case. Selection mode swaps the member brush, so the test brush is put back.
    // Caches are cleared and background writes drained so that no earlier case's files appear in
    // this one's checks.
    void init() {
        BrushRegistry::instance()->setMemberBrush(0, &brush_);
        PaintCacheManager::clearAll(nullptr);
        PaintDataHelper::instance()->waitForIdle();
    }

    // The picture is scaled before its texture is made and then fitted.
    void importScalesAndFits_data() {
        // Each row gives the canvas, the picture, the kind, the size the placed image must have,
        // and the controller's expected bmW.
        QTest::addColumn<QSize>("canvasSize");
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QSize>("placed");
        QTest::addColumn<float>("bmW");
        // 5000 × 0.2 = 1000, which fits the 1000-pixel height. The picture is placed at 1000 ×
        // 1000 and bmW is 1000.
        QTest::newRow("5000² on 2000×1000 scaled by 0.2")
            << QSize(2000, 1000) << QSize(5000, 5000) << 0 << QSize(1000, 1000) << 1000.0f;
        // A 10-pixel picture keeps its 10 × 10 size but is fitted by a factor of 10, so bmW is
        // 100. The text row below keeps factor 1, so its bmW stays 10.
        QTest::newRow("10² picture fitted with f = 10")
            << QSize(200, 100) << QSize(10, 10) << 0 << QSize(10, 10) << 100.0f;
        QTest::newRow("10² text keeps f = 1")
            << QSize(200, 100) << QSize(10, 10) << 1 << QSize(10, 10) << 10.0f;
    }
    void importScalesAndFits() {
        QFETCH(QSize, canvasSize);
        QFETCH(QSize, picture);
        QFETCH(int, kind);
        QFETCH(QSize, placed);
        QFETCH(float, bmW);
        auto canvas = makeCanvas();
        QVERIFY(canvas);
        canvas->setupCanvas(canvasSize.width(), canvasSize.height(), 7, false);
        addLayer(canvas.get(), 0xFFFFFFFFu);
        // A cheap picture: one grey byte a pixel.
        auto image = std::make_unique<QImage>(picture, QImage::Format_Grayscale8);
        image->fill(128);
        QVERIFY(canvas->importImage(std::move(image), kind, true));
        QCOMPARE(canvas->placedImage()->size(), placed);
        const DeformationController* controller = canvas->memberTable()->deformation;
        QVERIFY(controller && controller->params());
        QCOMPARE(controller->params()->bmw(), bmW);
        QCOMPARE(controller->params()->reversev(), true);
        // While a placed picture is being transformed, the canvas reports operation 5 in state 3.
        QCOMPARE(canvas->activeOperation(), 5);
        QCOMPARE(canvas->operationState(), 3);
        // A second start while one runs is refused.
        QVERIFY(!canvas->startTransformSelection());
        QCOMPARE(canvas->transformKind(), kind);
        // Finishing without committing cancels. The state must drop to 0 and the placed image must
        // be released.
        canvas->finishTransform(false, false);
        QCOMPARE(canvas->operationState(), 0);
        QVERIFY(!canvas->placedImage());
    }

    void emptyContentIsRefused() {
        auto canvas = makeCanvas();
        QVERIFY(canvas);
        // A layer filled with 0 is fully transparent, so neither an empty picture nor a free
        // transform has anything to move.
        Layer* layer = addLayer(canvas.get(), 0u);
        QSignalSpy enable(canvas.get(), &CoreFunctionWidget::notifyLayerOperateEnable);
        QSignalSpy lock(canvas.get(), &CoreFunctionWidget::notifyLockLayerOpt);
        auto image = std::make_unique<QImage>(40, 40, QImage::Format_ARGB32_Premultiplied);
        image->fill(Qt::transparent);
        QVERIFY(!canvas->importImage(std::move(image), 0, true));
        QCOMPARE(canvas->activeOperation(), 0);
        QVERIFY(!canvas->memberTable()->deformation);
        // The lock signal fires twice, and its last value is false, so the refused start unlocks
        // what it locked.
        QCOMPARE(lock.size(), 2);
        QCOMPARE(lock.last().at(0).toBool(), false);
        // The layer operations end enabled, not locked by the refused start.
        QVERIFY(!enable.isEmpty());
        QCOMPARE(enable.last().at(0).toBool(), true);
        // The free transform of an empty layer is refused the same way.
        QVERIFY(!canvas->startTransformSelection());
        QCOMPARE(canvas->activeOperation(), 0);
        QVERIFY(local(canvas.get())->undo.isEmpty());
        QCOMPARE(pixelAt(canvas.get(), layer, 5, 5), kClear);
    }

    // One entry: the whole canvas when the layer's opacity is baked in,
    // else the transform's bounds; the photo file and its MD5.
    void commitPlacesPicture_data() {
        // Kind 0 is the picture row and kind 1 the text row. Opacity is set on the layer before
        // import.
        QTest::addColumn<int>("kind");
        QTest::addColumn<float>("opacity");
        QTest::addColumn<bool>("asNewLayer");
        QTest::newRow("picture at opacity 1") << 0 << 1.0f << false;
        QTest::newRow("picture at opacity 0.5") << 0 << 0.5f << false;
        QTest::newRow("text at opacity 0.5") << 1 << 0.5f << false;
        QTest::newRow("picture as a new layer") << 0 << 0.5f << true;
    }
    void commitPlacesPicture() {
        QFETCH(int, kind);
        QFETCH(float, opacity);
        QFETCH(bool, asNewLayer);
        auto canvas = makeCanvas();
        QVERIFY(canvas);
        Layer* layer = addLayer(canvas.get(), 0xFF00FF00u);
        layer->setOpacity(opacity);
        // Only pictures count toward piccount. The check further down expects one more for kind 0
        // and none for text.
        const int picCount = canvas->draftData()->workDrawData()->piccount();
        QVERIFY(canvas->importImage(squarePicture(kSide), kind, true));
        canvas->setTransformAsNewLayer(asNewLayer, 0, nullptr);
        QCOMPARE(canvas->memberTable()->transformAsNewLayer, asNewLayer);
        IntRect bounds = canvas->memberTable()->deformation->bounds();
        // The clamped bounds must hold the 24..40 square but stay smaller than the canvas. That
        // way the whole-canvas entry rect of baked opacity can be told apart from the bounds.
        canvas->clampToCanvas(bounds);
        QVERIFY(bounds.left <= 24 && bounds.top <= 24 && bounds.right >= 40 && bounds.bottom >= 40);
        QVERIFY(bounds != IntRect(0, 0, kSide, kSide));
        // Forces one paint, so the commit follows a drawn preview as it would on screen.
        canvas->grabFramebuffer();  // the preview is drawn at least once

        canvas->finishTransform(true, false);
        QCOMPARE(canvas->activeOperation(), 0);
        QCOMPARE(local(canvas.get())->undo.size(), 1);
        ActionFragment* entry = local(canvas.get())->undo.last();
        // Committing into a layer whose opacity is not 1 bakes that opacity into its pixels and
        // resets the layer to 1. The entry then spans the whole canvas. A new layer leaves the
        // source alone, so only the bounds are recorded.
        const bool whole = !asNewLayer && opacity != 1.0f;
        QCOMPARE(entry->rect(), whole ? IntRect(0, 0, kSide, kSide) : bounds);
        DeformationAction record;
        QVERIFY(recordOf(entry, &record));
        QCOMPARE(record.type(), kind);
        QCOMPARE(record.newlayer(), asNewLayer);
        QCOMPARE(record.layeropacity(), opacity);
        QCOMPARE(record.layerid(), layer->id());
        QCOMPARE(record.version(), 3);

        // The photo: an inverted PNG under the entry's photo id, its MD5 kept.
        QCOMPARE(QString::fromStdString(record.imagepath()), entry->existingPhotoId());
        const QString photo =
            canvas->draftData()->photosPath() + QDir::separator() + entry->existingPhotoId();
        QVERIFY(QFileInfo::exists(photo));
        QCOMPARE(QString::fromStdString(record.md5()), fileMd5Hex(photo));
        std::unique_ptr<QImage> stored(loadImageFile(photo));
        QVERIFY(stored && stored->size() == QSize(kSide, kSide));
        // A picture import adds one picture to piccount; a text import adds none.
        QCOMPARE(canvas->draftData()->workDrawData()->piccount(), picCount + (kind == 0 ? 1 : 0));

        Layer* target = canvas->currentLayerOf(0);
        QCOMPARE(target != layer, asNewLayer);
        QCOMPARE(canvas->compositor()->layers(0)->size(), asNewLayer ? 2 : 1);
        QCOMPARE(QString::fromStdString(record.newlayerid()),
                 asNewLayer ? QString::fromStdString(target->id()) : QString());
        // Baking resets the layer's opacity to 1.0; a new layer leaves the source layer's opacity
        // as set.
        QCOMPARE(layer->opacity(), asNewLayer ? opacity : 1.0f);
        // Upright, red above blue; the old pixels keep their look.
        QCOMPARE(pixelAt(canvas.get(), target, 32, 27), kRed);
        QCOMPARE(pixelAt(canvas.get(), target, 32, 36), kBlue);
        // The green fill reads 0x00FF00FF. After baking at 0.5, the green byte must be about 255 ×
        // 0.5, that is 127 or 128, give or take 1.
        const quint32 green = pixelAt(canvas.get(), layer, 4, 4);
        if (asNewLayer) {
            QCOMPARE(green, 0x00FF00FFu);
            QCOMPARE(pixelAt(canvas.get(), layer, 32, 27), 0x00FF00FFu);
        } else {
            QVERIFY(qAbs(int(green >> 16 & 0xFF) - int(255 * opacity)) <= 1);
        }
        // The before-state holds 4 bytes for each pixel of the entry's area. Baked at 0.5 that is
        // 64 × 64 × 4 = 16384 bytes. A new layer writes no before-state file, because the source
        // layer is untouched.
        PaintDataHelper::instance()->waitForIdle();
        const QFileInfo before(cachePath(canvas.get(), entry->dataFileName()));
        QCOMPARE(before.exists(), !asNewLayer);
        if (!asNewLayer) {
            QCOMPARE(before.size(), qint64(entry->rect().width()) * entry->rect().height() * 4);
        }
        QVERIFY(!canvas->placedImage());
        QVERIFY(!canvas->memberTable()->deformation);
    }

    void cancelLeavesNoTrace() {
        auto canvas = makeCanvas();
        QVERIFY(canvas);
        Layer* layer = addLayer(canvas.get(), 0xFF00FF00u);
        QVERIFY(canvas->importImage(squarePicture(kSide), 0, true));
        canvas->setTransformAsNewLayer(true, 0, nullptr);
        // The spies are attached after import, so they count only what the cancel emits.
        QSignalSpy enable(canvas.get(), &CoreFunctionWidget::notifyLayerOperateEnable);
        QSignalSpy frames(canvas.get(), &CoreFunctionWidget::notifyGifMakeViewDataSetChanged);
        QSignalSpy lock(canvas.get(), &CoreFunctionWidget::notifyLockLayerOpt);
        canvas->finishTransform(false, false);
        QCOMPARE(enable.size(), 1);
        QCOMPARE(enable.first().at(0).toBool(), true);
        QCOMPARE(frames.size(), 1);
        QCOMPARE(frames.first(), (QList<QVariant>{false, true, false}));
        QCOMPARE(lock.size(), 1);
        QCOMPARE(lock.first().at(0).toBool(), false);
        QCOMPARE(canvas->compositor()->layers(0)->size(), 1);
        QVERIFY(local(canvas.get())->undo.isEmpty());
        // The green source is unchanged at the square's location, and no photo was written, so a
        // cancel leaves no file behind.
        QCOMPARE(pixelAt(canvas.get(), layer, 32, 27), 0x00FF00FFu);
        QVERIFY(QDir(canvas->draftData()->photosPath())
                    .entryList(QDir::Files | QDir::NoDotAndDotDot)
                    .isEmpty());
        // No controller any more: the tool bar's commands do nothing.
        canvas->flipDeformation(true);
        canvas->setDeformationType(1);
        canvas->deformationSnapshot();
        QVERIFY(!canvas->memberTable()->deformation);
        // A second finish has nothing to end.
        canvas->finishTransform(true, false);
        QCOMPARE(enable.size(), 1);
    }

    // A placed picture starts mirrored back in a mirrored view; a layer
    // transform does not.
    void mirroredViewFlipsPictures() {
        auto canvas = makeCanvas();
        QVERIFY(canvas);
        addLayer(canvas.get(), 0xFF00FF00u);
        // Reads the control points only when the start succeeded and a controller exists. It then
        // always cancels, so the next start begins with no transform running. A refused start
        // gives an empty vector.
        auto pointsOf = [&canvas](bool started) {
            std::vector<DPoint> points;
            if (started && canvas->memberTable()->deformation) {
                points = canvas->memberTable()->deformation->controlPoints();
            }
            canvas->finishTransform(false, false);
            return points;
        };
        // Both starts run in the plain view first, so the mirrored runs can be compared point by
        // point against them.
        const auto layerUpright = pointsOf(canvas->startTransformSelection());
        const auto upright = pointsOf(canvas->importImage(squarePicture(kSide), 0, true));
        canvas->setViewFlipped(true);
        QVERIFY(canvas->view()->mirrored);
        const auto layerMirrored = pointsOf(canvas->startTransformSelection());
        const auto flipped = pointsOf(canvas->importImage(squarePicture(kSide), 0, true));
        QVERIFY(!upright.empty() && flipped.size() == upright.size());
        QVERIFY(flipped[0].x != upright[0].x);
        QVERIFY(!layerUpright.empty() && layerMirrored.size() == layerUpright.size());
        QCOMPARE(layerMirrored[0].x, layerUpright[0].x);
    }

    // The selected square copied or cut, into its layer or a new one.
    void commitSelection_data() {
        // Mode 0 copies and mode 1 cuts. The row name gives the target, the same layer or a new
        // one.
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("asNewLayer");
        QTest::newRow("copy into the layer") << 0 << false;
        QTest::newRow("cut into the layer") << 1 << false;
        QTest::newRow("copy as a new layer") << 0 << true;
        QTest::newRow("cut as a new layer") << 1 << true;
    }
    void commitSelection() {
        QFETCH(int, mode);
        QFETCH(bool, asNewLayer);
        auto canvas = makeCanvas();
        QVERIFY(canvas);
        Layer* layer = selectSquare(canvas.get());
        QCOMPARE(canvas->operationState(), 2);
        // Choosing a mode leaves selection mode and starts transform kind 3 in state 3, lifting
        // the selected square.
        QVERIFY(canvas->setSelectionMode(mode));
        QVERIFY(!canvas->inSelectionMode());
        QCOMPARE(canvas->transformKind(), 3);
        QCOMPARE(canvas->operationState(), 3);
        canvas->setTransformAsNewLayer(asNewLayer, 0, nullptr);
        canvas->grabFramebuffer();
        // The second argument matches asNewLayer. The check on inSelectionMode below expects
        // selection mode back only for a new layer.
        canvas->finishTransform(true, asNewLayer);

        QCOMPARE(local(canvas.get())->undo.size(), 1);
        ActionFragment* entry = local(canvas.get())->undo.last();
        QVERIFY(entry->rect().left <= 4 && entry->rect().right >= 12);
        LayerSelectionDeformation record;
        QVERIFY(recordOf(entry, &record));
        QCOMPARE(record.copy(), mode == 0);
        QCOMPARE(record.moveparams().type(), 3);
        QCOMPARE(record.moveparams().newlayer(), asNewLayer);
        // The deformation record carries the lasso stroke inside it, and the separate selection
        // undo is emptied.
        QCOMPARE(record.allactions_size(), 1);  // the lasso stroke
        QVERIFY(canvas->history()->selectionUndo().isEmpty());
        QCOMPARE(canvas->inSelectionMode(), asNewLayer);  // reselect

        Layer* target = canvas->currentLayerOf(0);
        QCOMPARE(target != layer, asNewLayer);
        QCOMPARE(pixelAt(canvas.get(), target, 8, 8), kRed);
        QCOMPARE(pixelAt(canvas.get(), layer, 20, 20), kBlue);
        if (asNewLayer) {
            QCOMPARE(pixelAt(canvas.get(), target, 20, 20), kClear);
            // A cut leaves a hole in its source.
            QCOMPARE(pixelAt(canvas.get(), layer, 8, 8), mode == 1 ? kClear : kRed);
        }
        PaintDataHelper::instance()->waitForIdle();
        // A before-state file is written whenever the source layer changes. That is copy or cut
        // into the same layer, or a cut into a new layer. A copy into a new layer leaves the
        // source as it was, so no file is written.
        QCOMPARE(QFileInfo::exists(cachePath(canvas.get(), entry->dataFileName())), !asNewLayer || mode == 1);
    }

    // The recorded move of selected pixels: cut leaves a hole, copy keeps them.
    void liftSelectedPixels_data() {
        QTest::addColumn<int>("mode");
        QTest::newRow("cut") << 1;
        QTest::newRow("copy") << 0;
    }
    void liftSelectedPixels() {
        QFETCH(int, mode);
        auto canvas = makeCanvas();
        QVERIFY(canvas);
        Layer* layer = selectSquare(canvas.get());
        // Row-major: 16 pixels to the right.
        const float matrix[16] = {1, 0, 0, 16, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        canvas->liftSelectedPixels(layer, matrix, mode);
        // A cut clears the square's original place, while a copy leaves red there. Pixel (8, 20)
        // lies outside the selection and stays blue.
        QCOMPARE(pixelAt(canvas.get(), layer, 8, 8), mode == 1 ? kClear : kRed);
        QCOMPARE(pixelAt(canvas.get(), layer, 24, 8), kRed);
        QCOMPARE(pixelAt(canvas.get(), layer, 8, 20), kBlue);
        QCOMPARE(pixelAt(canvas.get(), layer, 40, 40), kBlue);
        // The moved square reaches x 28, so the dirty area must extend at least that far.
        QVERIFY(layer->dirtyRect()->right >= 28);
    }

    void selectionModeDarkensAndRestores() {
        auto canvas = makeCanvas();
        QVERIFY(canvas);
        CoreFunctionWidget* c = canvas.get();
        addLayer(c, 0u);
        QCOMPARE(c->operationState(), 0);
        c->beginSelection(0);
        MemberPaintState* state = c->memberTable()->state(0);
        QVERIFY(c->inSelectionMode());
        // Selection mode switches to work mode 4. It also turns the overlay to opaque black at 0.4
        // opacity and swaps in the alternate brush.
        QCOMPARE(c->workMode(), 4);
        QVERIFY(state->inSelection);
        QCOMPARE(state->auxLayer->opacity(), 0.4f);
        QCOMPARE(pixelAt(c, state->auxLayer, 10, 10), 0x000000FFu);
        QCOMPARE(BrushRegistry::instance()->memberBrush(0),
                 BrushRegistry::instance()->alternateBrush());
        QCOMPARE(c->operationState(), 1);
        // White under 40 % black.
        c->grabFramebuffer();
        const quint32 shown = pixelAt(c, c->memberTable()->canvasLayer, 10, 10);
        // White under black at 0.4 opacity gives 255 × 0.6 = 153 in the red byte, give or take 2
        // for rounding.
        QVERIFY2(qAbs(int(shown >> 24) - 153) <= 2, qPrintable(QString::number(shown, 16)));

        c->history()->addLocalAction(c->draftData(), DrawLine(), kSelection);
        QCOMPARE(c->operationState(), 2);
        // A second start overwrites the saved work mode with the lasso's.
        c->beginSelection(0);
        // This end keeps the lasso. One selection-undo entry and the dark overlay remain, and the
        // brush saved at the first start is restored.
        c->endSelection(false, false, 0);
        QVERIFY(!c->inSelectionMode());
        QCOMPARE(c->workMode(), 4);
        QCOMPARE(c->history()->selectionUndo().size(), 1);
        QCOMPARE(pixelAt(c, state->auxLayer, 10, 10), 0x000000FFu);
        // The brush of the first start comes back.
        QCOMPARE(BrushRegistry::instance()->memberBrush(0), &brush_);
        QCOMPARE(c->operationState(), 0);

        c->beginSelection(0);
        // This end drops the selection. Its undo empties and the overlay turns transparent.
        c->endSelection(true, true, 0);
        QVERIFY(c->history()->selectionUndo().isEmpty());
        QCOMPARE(pixelAt(c, state->auxLayer, 10, 10), kClear);

        // A fresh selection: strokes gone, the overlay dark again.
        c->beginSelection(0);
        c->history()->addLocalAction(c->draftData(), DrawLine(), kSelection);
        writeBlock(c, state->auxLayer, kSelection, kClear);
        // Resetting drops the lasso state back to 1 and darkens the cleared square again, without
        // leaving selection mode. The last call then leaves it.
        c->resetSelectionLayer();
        QCOMPARE(c->operationState(), 1);
        QCOMPARE(pixelAt(c, state->auxLayer, 8, 8), 0x000000FFu);
        c->endSelection(true, true, 0);
    }

    void newLayerOptionAtTheLimit() {
        auto canvas = makeCanvas(true);
        QVERIFY(canvas);
        // After setupCanvas, the shared pool divided among the seats gives a layerLimit of 2. With
        // one layer the new-layer option is allowed; with two it is refused.
        canvas->setRoomUserLimit(40);  // 80 layers shared: 2 a seat
        canvas->setupCanvas(kSide, kSide, 7, false);
        QCOMPARE(CoreFunctionWidget::layerLimit(), 2);
        addLayer(canvas.get(), 0xFF00FF00u);
        int refused = 0;
        const std::function<void()> onRefused = [&refused]() { ++refused; };
        // Only while a transform runs.
        canvas->setTransformAsNewLayer(true, 0, &onRefused);
        QVERIFY(!canvas->memberTable()->transformAsNewLayer);
        QVERIFY(canvas->importImage(squarePicture(kSide), 0, true));
        canvas->setTransformAsNewLayer(true, 0, &onRefused);
        QVERIFY(canvas->memberTable()->transformAsNewLayer);
        canvas->setTransformAsNewLayer(false, 0, &onRefused);
        addLayer(canvas.get(), 0xFF00FF00u);
        // Now that two layers exist, the refusal calls onRefused once and leaves the option off.
        canvas->setTransformAsNewLayer(true, 0, &onRefused);
        QCOMPARE(refused, 1);
        QVERIFY(!canvas->memberTable()->transformAsNewLayer);
        canvas->setTransformAsNewLayer(true, 0, nullptr);  // no callback: the toast only
        QVERIFY(!canvas->memberTable()->transformAsNewLayer);
        // Cancels the running import so the canvas is destroyed with no transform open.
        canvas->finishTransform(false, false);
    }
};

int main(int argc, char** argv) {
    // As the program sets it up: desktop GL 3.0 compatibility, one share group
    // for every canvas, so the process-wide programs and views serve them all.
    QSurfaceFormat format;
    format.setVersion(3, 0);
    format.setProfile(QSurfaceFormat::CompatibilityProfile);
    format.setOption(QSurfaceFormat::DeprecatedFunctions);
    // The 8-bit alpha buffer keeps the framebuffer's alpha for the grabFramebuffer calls the cases
    // make.
    format.setAlphaBufferSize(8);
    QSurfaceFormat::setDefaultFormat(format);
    // Qt requires this attribute before the QApplication is constructed. Otherwise the canvases'
    // contexts would not share one group.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    TestCanvasTransform test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_canvas_transform.moc"
