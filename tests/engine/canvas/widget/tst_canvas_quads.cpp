// Recorded placements and deformations redrawn on the canvas under Xvfb:
// pictures through a quad by version and opacity, selections and layers
// moved or copied, the history entry the record flag files, and the lookup
// of picture files by the names records give.

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>
#include <cstdlib>
#include <memory>

#include "engine/canvas/canvas_fixture.h"
#include "engine/canvas/compose/layer_compositor.h"
#include "engine/canvas/members/canvas_member_table.h"
#include "engine/canvas/members/member_paint_state.h"
#include "engine/canvas/widget/core_function_widget.h"
#include "engine/canvas/widget/gl_context_guard.h"
#include "engine/history/action_fragment.h"
#include "engine/history/action_manager.h"
#include "engine/history/draft_data.h"
#include "engine/history/member_history.h"
#include "engine/history/paint_cache_manager.h"
#include "engine/history/paint_data_helper.h"
#include "engine/protobuf/LayerAction.pb.h"
#include "engine/render/layer.h"
#include "engine/render/paint_surface.h"
#include "engine/render/vertex_array_pool.h"
#include "foundation/image_utils.h"
#include "support/fresh_data_home.h"

// Drives a real canvas widget through each quad-drawing and record-replay entry point, then checks
// the resulting pixels, layer stack, undo list and history data files. Each test builds a fresh
// canvas in the temporary data home and stacks a green "target" layer under one other layer. Some
// tests also paint a red square with a matching selection mask. The test then makes one canvas
// call and reads pixels back through pixelAt inside a GL context guard. Data rows vary the
// version, opacity, move mode, copy flag and new-layer flag. init clears the paint caches and
// waits for the paint data helper so background writes from one row cannot reach the next, and
// IntRect is registered so it can serve as a QTest data column.
Q_DECLARE_METATYPE(IntRect)

namespace {

// The canvas is kSide pixels square; the same value fills canvasw, canvash and the full-canvas
// rectangles and quads below.
constexpr int kSide = 32;
constexpr int kUser = 7;
// Colours are 0xAARRGGBB and fully opaque, so the premultiplied bytes pixelAt reads equal these
// straight values.
constexpr quint32 kRed = 0xFFFF0000u;
constexpr quint32 kGreen = 0xFF00FF00u;
constexpr quint32 kBlue = 0xFF0000FFu;

// The surface's quad of the rectangle: top-left, bottom-left, top-right,
// top-right, bottom-left, bottom-right.
struct Quad {
    // Six vertices of x, y, z with z always 0, forming two triangles; Quad(8, 8, 24, 24) starts
    // (8, 8, 0), (8, 24, 0), (24, 8, 0) and ends (24, 24, 0).
    float v[18];
    Quad(float l, float t, float r, float b)
        : v{l, t, 0, l, b, 0, r, t, 0, r, t, 0, l, b, 0, r, b, 0} {}
};

// The pixel at (x, y) (y down) as straight-order ARGB of the stored
// premultiplied bytes.
quint32 pixelAt(Layer* layer, int x, int y) {
    // readRectInto counts rows from the bottom, so y is flipped: on the 32-pixel canvas y = 10
    // reads row 21. A GL context must be current, which is why every caller holds a
    // GlContextGuard.
    std::unique_ptr<uchar[]> p(layer->readRectInto(x, layer->height() - 1 - y, 1, 1));
    // The buffer holds R, G, B, A; it is repacked as A<<24 | R<<16 | G<<8 | B so it can be
    // compared with kRed and the other constants.
    return quint32(p[3]) << 24 | quint32(p[0]) << 16 | quint32(p[1]) << 8 | quint32(p[2]);
}

// Allows rounding from blending and sampling: each of the four channels may differ by at most 2,
// so 0xFFFE0000 matches kRed and 0xFFFC0000 does not.
bool near(quint32 a, quint32 b) {
    for (int shift = 0; shift < 32; shift += 8) {
        if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > 2)
            return false;
    }
    return true;
}

// Opaque `argb` in the rectangle (y down) of the layer.
void paintRect(Layer* layer, int l, int t, int r, int b, quint32 argb) {
    // Right and bottom are exclusive: (8, 8, 16, 16) gives an 8 x 8 block of 64 pixels.
    const int w = r - l, h = b - t;
    auto* px = new uchar[size_t(w) * h * 4];
    for (int i = 0; i < w * h; ++i) {
        // Bytes are written R, G, B, A, the order pixelAt reads them back.
        px[i * 4] = uchar(argb >> 16);
        px[i * 4 + 1] = uchar(argb >> 8);
        px[i * 4 + 2] = uchar(argb);
        px[i * 4 + 3] = uchar(argb >> 24);
    }
    // The row origin is at the bottom, so the block starts at height - b; for b = 16 on the
    // 32-pixel canvas that is row 16.
    layer->setPixelsIn(px, l, layer->height() - b, w, h);
    const IntRect rect(l, t, r, b);
    // The dirty rectangle stays in y-down coordinates, the same as the rectangle given to this
    // helper.
    layer->addDirtyRect(&rect, true);
}

// 8 x 8, red on the top half and blue on the bottom half.
QImage twoBandPicture() {
    QImage image(8, 8, QImage::Format_ARGB32);
    // The whole picture starts blue, then rows 0 to 3 are overwritten red. A row that expects blue
    // on top therefore shows the picture drawn upside down.
    image.fill(QColor(0, 0, 255));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x)
            image.setPixel(x, y, kRed);
    return image;
}

// A deformation of kind Standard of the rectangle, its corners moved by dx.
DeformationAction deformation(int type, const IntRect& r, float dx, int bitmapSide) {
    DeformationAction a;
    // The layer id matches the name buildTarget gives the target.
    a.set_layerid("target");
    a.set_type(type);
    // The action's version is 3 whatever `type` is; callers set only flags and paths on top of it.
    a.set_version(3);
    DeformationParams* p = a.mutable_deforparams();
    p->set_left(float(r.left));
    p->set_top(float(r.top));
    p->set_right(float(r.right));
    p->set_bottom(float(r.bottom));
    p->set_canvasw(kSide);
    p->set_canvash(kSide);
    p->set_bmw(float(bitmapSide));
    p->set_bmh(float(bitmapSide));
    // Tests that need another orientation override reversev after the call, as
    // deformSelectionAndLayer does.
    p->set_reversev(true);
    p->set_type(PhotoDeformationType(0));
    // Corners go top-left, top-right, bottom-right, bottom-left, and each one moves horizontally
    // only. With (8, 8, 16, 16) and dx 12 they become (20, 8), (28, 8), (28, 16), (20, 16).
    const float corners[4][2] = {{float(r.left), float(r.top)},
                                 {float(r.right), float(r.top)},
                                 {float(r.right), float(r.bottom)},
                                 {float(r.left), float(r.bottom)}};
    for (const auto& c : corners) {
        MsgPoint* point = a.add_points();
        point->set_x(c[0] + dx);
        point->set_y(c[1]);
    }
    return a;
}

}  // namespace

class TestCanvasQuads : public QObject {
    Q_OBJECT
    QTemporaryDir home_;
    // Kept for the whole run and passed to makeTestCanvas by address.
    int folder_ = 0;

    std::unique_ptr<CoreFunctionWidget> makeCanvas() {
        return makeTestCanvas(home_, kSide, &folder_);
    }

    // The member's stack: a green target named "target" with `opacity`
    // under one other layer.
    static Layer* buildTarget(CoreFunctionWidget* canvas, float opacity) {
        // The GL context must be current while layers are created and filled.
        GlContextGuard guard(canvas);
        // The target is appended before the unnamed layer. The tests expect a layer made by an
        // action to be stack index 1 of three.
        Layer* target = canvas->compositor()->appendNewLayer(0, VertexArrayPool::instance(),
                                                             QStringLiteral("target"));
        canvas->compositor()->appendNewLayer(0, VertexArrayPool::instance(), QString());
        target->surface()->fill(kGreen);
        target->setOpacity(opacity);
        // Member 0 is the only member any test draws for.
        canvas->compositor()->setCurrentLayer(0, target);
        return target;
    }

    // A red square at (8, 8, 16, 16) on the target, and the same square
    // selected (the overlay is dark where nothing is selected, and the lasso
    // erases it); returns the member's selection layer.
    static Layer* selectSquare(CoreFunctionWidget* canvas, Layer* target) {
        // The layer is looked up before the guard is taken; only the painting needs the context.
        Layer* mask = canvas->memberTable()->state(0)->auxLayer;
        GlContextGuard guard(canvas);
        paintRect(target, 8, 8, 16, 16, kRed);
        // Opaque black marks everything as unselected. Painting the square with 0 below then
        // clears it, so pixelAt(mask, 12, 12) reads 0 before any move.
        mask->surface()->fill(0xFF000000u);
        paintRect(mask, 8, 8, 16, 16, 0u);
        return mask;
    }

    static MemberHistory* local(CoreFunctionWidget* canvas) {
        // Member 0's record; the tests count its undo entries.
        return canvas->history()->userRecord(0);
    }

    static QString photos(CoreFunctionWidget* canvas) {
        // Pictures are saved in this folder so photoFilePath finds them by bare name.
        return canvas->draftData()->makePhotosPath();
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(home_.isValid());
        // Needs a valid temporary directory, hence the check first.
        freshDataHome(home_);
    }

    void init() {
        // Each row starts with empty caches, and any pending background writes finish before the
        // next canvas is built.
        PaintCacheManager::clearAll(nullptr);
        PaintDataHelper::instance()->waitForIdle();
    }

    // top is the colour expected at the upper half of the drawn picture, targetOpacity is the
    // target's opacity afterwards, and outsideAlpha is the target's alpha outside the quad.
    void photoByVersionAndOpacity_data() {
        QTest::addColumn<int>("version");
        QTest::addColumn<bool>("newLayer");
        QTest::addColumn<float>("opacity");
        QTest::addColumn<quint32>("top");
        QTest::addColumn<float>("targetOpacity");
        QTest::addColumn<int>("outsideAlpha");
        // The new layer takes the picture; the target keeps pixels and opacity.
        QTest::newRow("version 2 into a new layer") << 2 << true << 0.5f << kRed << 0.5f << 255;
        // The target's 0.5 goes into its pixels; the layer is shown at 1.0.
        QTest::newRow("version 1 onto a layer at 0.5")
            << 1 << false << 0.5f << kBlue << 1.0f << 128;
        QTest::newRow("version 3 onto an opaque layer")
            << 3 << false << 1.0f << kRed << 1.0f << 255;
    }
    void photoByVersionAndOpacity() {
        QFETCH(int, version);
        QFETCH(bool, newLayer);
        QFETCH(float, opacity);
        QFETCH(quint32, top);
        QFETCH(float, targetOpacity);
        QFETCH(int, outsideAlpha);
        auto canvas = makeCanvas();
        QVERIFY(canvas);
        Layer* target = buildTarget(canvas.get(), opacity);
        // Writes a real file so the lookup below returns the photos folder path rather than an
        // empty string.
        QVERIFY(twoBandPicture().save(photos(canvas.get()) + "/pic.png", "PNG"));
        const QString path = canvas->photoFilePath("pic.png");
        QCOMPARE(path, photos(canvas.get()) + "/pic.png");
        PlacePhotoActionV3 action;
        action.set_layerid("target");
        action.set_newlayer(newLayer);
        action.set_newlayerid("new-1");
        action.set_version(version);
        // The 8 x 8 picture is stretched over the 16 x 16 quad at (8, 8). Canvas y = 10 falls in
        // its upper half (8 to 16) and y = 21 in its lower half (16 to 24).
        canvas->drawPhotoInQuad(0, kUser, 0, &action, target, path, Quad(8, 8, 24, 24).v, version,
                                false);

        QList<Layer*>* stack = canvas->compositor()->layers(0);
        // A new layer adds one entry to the two that buildTarget made.
        QCOMPARE(stack->size(), newLayer ? 3 : 2);
        Layer* receiver = newLayer ? stack->at(1) : target;
        QCOMPARE(receiver->id(), newLayer ? std::string("new-1") : std::string("target"));
        QCOMPARE(target->opacity(), targetOpacity);
        // With these arguments nothing is filed as undoable.
        QVERIFY(local(canvas.get())->undo.isEmpty());
        GlContextGuard guard(canvas.get());
        QVERIFY2(near(pixelAt(receiver, 16, 10), top),
                 qPrintable(QString::number(pixelAt(receiver, 16, 10), 16)));
        QVERIFY(near(pixelAt(receiver, 16, 21), top == kRed ? kBlue : kRed));
        // Alpha at (2, 2), outside the quad, must be within 1 of outsideAlpha: 255 when the pixels
        // keep their opacity, about 128 when 0.5 was baked in.
        QVERIFY(std::abs(int(pixelAt(target, 2, 2) >> 24) - outsideAlpha) <= 1);
        // With a new layer the target inside the quad is untouched green.
        if (newLayer)
            QCOMPARE(pixelAt(target, 16, 10), kGreen);
    }

    // Target: green, a red square at (8, 8, 16, 16), the same square
    // selected; the content moves 12 pixels to the right.
    void selectionAndLayerInQuad_data() {
        // moveMode 1 moves the selection and leaves (12, 12) transparent, while moveMode 0 copies
        // it and leaves red there. Moving the whole layer shifts green into (12, 12) and leaves
        // (4, 4), left of the quad, empty.
        QTest::addColumn<int>("kind");  // 0 selection, 1 layer
        QTest::addColumn<int>("moveMode");
        QTest::addColumn<quint32>("source");
        QTest::addColumn<quint32>("corner");
        QTest::newRow("selection moved") << 0 << 1 << 0u << kGreen;
        QTest::newRow("selection copied") << 0 << 0 << kRed << kGreen;
        QTest::newRow("layer moved") << 1 << 0 << kGreen << 0u;
    }
    void selectionAndLayerInQuad() {
        QFETCH(int, kind);
        QFETCH(int, moveMode);
        QFETCH(quint32, source);
        QFETCH(quint32, corner);
        auto canvas = makeCanvas();
        QVERIFY(canvas);
        Layer* target = buildTarget(canvas.get(), 1.0f);
        Layer* mask = selectSquare(canvas.get(), target);
        // The quad is the whole canvas shifted 12 to the right. The square at 8 to 16 lands at 20
        // to 28, so (24, 12) reads red.
        const Quad quad(12, 0, 12 + kSide, kSide);
        if (kind == 0)
            canvas->drawSelectionInQuad(0, kUser, 0, nullptr, target, quad.v, moveMode, false);
        else
            canvas->drawLayerInQuad(0, kUser, 0, nullptr, target, quad.v, false);
        GlContextGuard guard(canvas.get());
        QCOMPARE(pixelAt(target, 12, 12), source);
        QCOMPARE(pixelAt(target, 24, 12), kRed);
        QCOMPARE(pixelAt(target, 4, 4), corner);
        // The dirty area must reach the moved square's right edge at x = 28.
        QVERIFY(target->dirtyRect()->right >= 28);
        if (kind == 0)
            QCOMPARE(pixelAt(mask, 12, 12), 0u);  // the selection is used up
    }

    // The same scene deformed from a record, with the record flag.
    void deformSelectionAndLayer_data() {
        QTest::addColumn<int>("kind");  // 0 selection, 1 layer
        QTest::addColumn<bool>("copy");
        QTest::addColumn<bool>("newLayer");
        QTest::addColumn<quint32>("source");
        QTest::addColumn<bool>("beforeFile");
        // Without the copy flag the selected area of the target is left empty.
        QTest::newRow("selection moved") << 0 << false << false << 0u << true;
        QTest::newRow("selection copied") << 0 << true << false << kRed << true;
        // The target stays as it was: no before-state to keep.
        QTest::newRow("selection copied to a new layer") << 0 << true << true << kRed << false;
        QTest::newRow("layer moved") << 1 << false << false << kGreen << true;
    }
    void deformSelectionAndLayer() {
        QFETCH(int, kind);
        QFETCH(bool, copy);
        QFETCH(bool, newLayer);
        QFETCH(quint32, source);
        QFETCH(bool, beforeFile);
        auto canvas = makeCanvas();
        QVERIFY(canvas);
        Layer* target = buildTarget(canvas.get(), 1.0f);
        Layer* mask = selectSquare(canvas.get(), target);
        // A selection is deformed over its square and a layer over the whole canvas.
        const IntRect rect = kind == 0 ? IntRect(8, 8, 16, 16) : IntRect(0, 0, kSide, kSide);
        // Type 3 deforms the selection and type 2 the layer, both shifted by 12 pixels.
        DeformationAction action = deformation(kind == 0 ? 3 : 2, rect, 12.0f, kSide);
        action.set_newlayer(newLayer);
        action.set_newlayerid("new-1");
        action.mutable_deforparams()->set_reversev(false);
        google::protobuf::Any recorded;
        // A packed copy is kept so the filed entry can be compared byte for byte with the record.
        recorded.PackFrom(action);
        if (kind == 0)
            canvas->deformSelectionFromRecord(0, kUser, 0, &recorded, &action, target, copy, true,
                                              true);
        else
            canvas->deformLayerFromRecord(0, kUser, 0, &recorded, &action, target, true, true);

        // The new layer takes index 1, so the stack grows from 2 to 3 only when newLayer is set.
        QCOMPARE(canvas->compositor()->layers(0)->size(), newLayer ? 3 : 2);
        Layer* receiver = newLayer ? canvas->compositor()->layers(0)->at(1) : target;
        {
            GlContextGuard guard(canvas.get());
            QCOMPARE(pixelAt(target, 12, 12), source);
            // The red square moves from 8–16 to 20–28, so it is found at x = 24 in whichever layer
            // received it.
            QCOMPARE(pixelAt(receiver, 24, 12), kRed);
            if (newLayer)
                QCOMPARE(pixelAt(target, 24, 12), kGreen);
        }
        // One undoable entry: the record, the area before and after, and
        // the target's pixels there before the change.
        QCOMPARE(local(canvas.get())->undo.size(), 1);
        ActionFragment* entry = local(canvas.get())->undo.last();
        // For a selection this is the union of before (8, 8, 16, 16) and after (20, 8, 28, 16),
        // which gives (8, 8, 28, 16).
        const IntRect expected = kind == 0 ? IntRect(8, 8, 28, 16) : IntRect(0, 0, kSide, kSide);
        QCOMPARE(entry->rect(), expected);
        QCOMPARE(entry->action()->SerializeAsString(), recorded.SerializeAsString());
        // The before-state file is written in the background, so the test waits before checking it
        // exists.
        PaintDataHelper::instance()->waitForIdle();
        const QFileInfo file(canvas->historyFolder() + QDir::separator() + entry->dataFileName());
        QCOMPARE(file.exists(), beforeFile);
        if (beforeFile)
            QCOMPARE(file.size(), qint64(expected.width()) * expected.height() * 4);
    }

    void deformPhotoFromFile_data() {
        // With opacity below 1 the whole canvas changes, because the opacity is baked into every
        // pixel; an opaque target changes only under the picture. A plain PNG decodes with version
        // 2 but not version 3.
        QTest::addColumn<int>("fileKind");  // 0 inverted PNG, 1 plain PNG, 2 none
        QTest::addColumn<int>("version");
        QTest::addColumn<float>("opacity");
        QTest::addColumn<IntRect>("rect");  // empty: nothing done
        QTest::newRow("version 3, inverted, target at 0.8: the whole canvas")
            << 0 << 3 << 0.8f << IntRect(0, 0, kSide, kSide);
        QTest::newRow("version 3, inverted, opaque target: the picture's area")
            << 0 << 3 << 1.0f << IntRect(8, 8, 24, 24);
        QTest::newRow("version 3 file that does not decode") << 1 << 3 << 0.8f << IntRect();
        QTest::newRow("version 2, plain PNG") << 1 << 2 << 1.0f << IntRect(8, 8, 24, 24);
    }
    void deformPhotoFromFile() {
        QFETCH(int, fileKind);
        QFETCH(int, version);
        QFETCH(float, opacity);
        QFETCH(IntRect, rect);
        auto canvas = makeCanvas();
        QVERIFY(canvas);
        Layer* target = buildTarget(canvas.get(), opacity);
        // A 16 x 16 solid red picture, matching the bitmap side passed to deformation below.
        QImage picture(16, 16, QImage::Format_ARGB32);
        picture.fill(QColor(255, 0, 0));
        const QString file = photos(canvas.get()) + "/photo-1";
        if (fileKind == 0) {
            // The returned array is held in a unique_ptr so it is deleted when the block ends.
            std::unique_ptr<QByteArray> bytes(encodeImageInverted(&picture));
            QVERIFY(bytes);
            QFile out(file);
            QVERIFY(out.open(QIODevice::WriteOnly));
            QCOMPARE(out.write(*bytes), qint64(bytes->size()));
        } else {
            QVERIFY(picture.save(file, "PNG"));
        }
        // With dx 0 the corners equal (8, 8, 24, 24), so the picture lands unmoved over that
        // square.
        DeformationAction action = deformation(0, IntRect(8, 8, 24, 24), 0.0f, 16);
        // Only a bare name; the canvas resolves it with photoFilePath below.
        action.set_imagepath("photo-1");
        google::protobuf::Any recorded;
        recorded.PackFrom(action);
        if (rect.isEmpty())
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("cannot be read was skipped"));
        canvas->deformPhotoFromRecord(&recorded, 0, kUser, 0, &action, target,
                                      canvas->photoFilePath("photo-1"), version, true, false);
        if (rect.isEmpty()) {
            QVERIFY(local(canvas.get())->undo.isEmpty());
            // A skipped record leaves the opacity and pixels as buildTarget set them.
            QCOMPARE(target->opacity(), opacity);
            GlContextGuard guard(canvas.get());
            QCOMPARE(pixelAt(target, 16, 16), kGreen);
            return;
        }
        QCOMPARE(local(canvas.get())->undo.size(), 1);
        ActionFragment* entry = local(canvas.get())->undo.last();
        QCOMPARE(entry->rect(), rect);
        // Once the opacity is baked into the pixels, the layer itself is shown at 1.0.
        QCOMPARE(target->opacity(), 1.0f);
        PaintDataHelper::instance()->waitForIdle();
        QCOMPARE(QFileInfo(canvas->historyFolder() + QDir::separator() + entry->dataFileName()).size(),
                 qint64(rect.width()) * rect.height() * 4);
        GlContextGuard guard(canvas.get());
        QCOMPARE(pixelAt(target, 16, 16), kRed);
        // The target's opacity went into the pixels outside the picture.
        QVERIFY(std::abs(int(pixelAt(target, 2, 2) >> 24) - int(opacity * 255)) <= 1);
    }

    void photoFilePath_data() {
        QTest::addColumn<QString>("name");
        // Only plain names directly in the photos folder or the draft's folder are found. Names
        // that climb, nest, use a backslash, follow a link, are missing or are empty all give an
        // empty path.
        QTest::addColumn<QString>("found");  // "photos", "data" or empty
        QTest::newRow("in the photos folder") << "p.png"
                                              << "photos";
        QTest::newRow("older draft: in the draft's folder") << "old.png"
                                                            << "data";
        QTest::newRow("up out of the photos folder") << "../x.png"
                                                     << "";
        QTest::newRow("into a subfolder") << "a/b.png"
                                          << "";
        QTest::newRow("backslash") << "a\\b.png"
                                   << "";
        QTest::newRow("a link out of the draft") << "link.png"
                                                 << "";
        QTest::newRow("missing") << "none.png"
                                 << "";
        QTest::newRow("empty") << ""
                               << "";
    }
    void photoFilePath() {
        QFETCH(QString, name);
        QFETCH(QString, found);
        auto canvas = makeCanvas();
        QVERIFY(canvas);
        const QString photoFolder = photos(canvas.get());
        const QString data = canvas->draftData()->dataPath();
        QImage red(4, 4, QImage::Format_ARGB32);
        red.fill(QColor(255, 0, 0));
        QVERIFY(QDir().mkpath(photoFolder + "/a"));
        // x.png, a/b.png and outside.png all exist, so the refused rows are refused by name and
        // not for lack of a file.
        for (const QString& p : {photoFolder + "/p.png", data + "/old.png", data + "/x.png",
                                 photoFolder + "/a/b.png", home_.filePath("outside.png")})
            QVERIFY(red.save(p, "PNG"));
        // QFile::link does not replace an existing file, so any link.png left in the folder is
        // removed first.
        QFile::remove(photoFolder + "/link.png");
        QVERIFY(QFile::link(home_.filePath("outside.png"), photoFolder + "/link.png"));

        const QString path = canvas->photoFilePath(name.toStdString());
        // Expects the found folder joined with the name, or an empty string when the lookup
        // refuses the name.
        QCOMPARE(path, found.isEmpty() ? QString()
                                       : (found == "photos" ? photoFolder : data) + "/" + name);
        if (!found.isEmpty())
            return;
        // A refused or missing name draws the placeholder: one colour whose
        // channels stay below 255, never the red file outside.
        Layer* target = buildTarget(canvas.get(), 1.0f);
        {
            GlContextGuard guard(canvas.get());
            // Cleared so that pixels outside the quad read 0.
            target->clear(true);
        }
        canvas->drawPhotoInQuad(0, kUser, 0, nullptr, target, path, Quad(8, 8, 18, 18).v, 3, false);
        GlContextGuard guard(canvas.get());
        const quint32 colour = pixelAt(target, 9, 9);
        QVERIFY(colour != kRed);
        QVERIFY((colour >> 24) < 255);
        // Samples at 9, 12 and 15 on each axis; all nine must match the first, so the quad holds
        // one flat colour.
        for (int y = 9; y < 17; y += 3)
            for (int x = 9; x < 17; x += 3)
                QCOMPARE(pixelAt(target, x, y), colour);
        // (20, 20) lies outside the 8–18 quad and stays cleared.
        QCOMPARE(pixelAt(target, 20, 20), 0u);
    }

    // A new layer with an id that is no id is never made, and the record is
    // dropped rather than drawn into the target.
    void badNewLayerIdDropsTheRecord() {
        auto canvas = makeCanvas();
        QVERIFY(canvas);
        Layer* target = buildTarget(canvas.get(), 1.0f);
        PlacePhotoActionV3 action;
        action.set_newlayer(true);
        // The id "../n" is refused, so the new layer cannot be made.
        action.set_newlayerid("../n");
        QTest::ignoreMessage(QtWarningMsg,
                             "CoreFunctionWidget: a layer id that is no id was refused");
        // Both warnings must be emitted, the refusal first and then the dropped record.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("new layer that cannot be made"));
        canvas->drawPhotoInQuad(0, kUser, 0, &action, target, QString(), Quad(8, 8, 24, 24).v, 3,
                                false);
        // No layer was added, and the target at (16, 16) is still green.
        QCOMPARE(canvas->compositor()->layers(0)->size(), 2);
        GlContextGuard guard(canvas.get());
        QCOMPARE(pixelAt(target, 16, 16), kGreen);
    }
};

int main(int argc, char** argv) {
    // As the program does: every GL context shares one group, so the
    // process-wide programs and views serve each canvas.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    TestCanvasQuads test;
    // Runs every slot of the test object and returns the number of failures as the exit code.
    return QTest::qExec(&test, argc, argv);
}
#include "tst_canvas_quads.moc"
