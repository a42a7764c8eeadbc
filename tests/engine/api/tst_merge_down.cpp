// Merging a layer down through the work facade, as the layer panel and the
// layer menu do, on real works under Xvfb: three overlapping strokes (a
// bottom layer, the lower layer in its blend mode and opacity, the upper
// layer in its own mode), then the picture before and after the merge.
//
// What must hold for every pair of modes: the merged layer is the upper layer
// blended by its mode and opacity onto the lower layer with the lower layer's
// opacity taken into its pixels (checked against the CPU reference of the
// blend programs); it keeps the lower layer's mode at full opacity, so every
// pixel the upper layer did not cover looks as before. Where the lower layer
// is normal the whole picture looks as before (the upper layer in normal
// mode anywhere, in any mode over a lower pixel shown fully opaque). Undo gives the
// picture back byte for byte.

#include <QApplication>
#include <QImage>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "engine/api/engine_layer.h"
#include "engine/api/engine_runtime.h"
#include "engine/api/work/engine_work.h"
#include "engine/api/work_fixture.h"
#include "engine/canvas/widget/core_function_widget.h"
#include "engine/canvas/widget/gl_context_guard.h"
#include "engine/render/blend_reference.h"
#include "engine/render/brush_registry.h"
#include "engine/render/layer.h"

using namespace work_fixture;

namespace {

constexpr int kSide = 256;

// The picture as the export composes it, top row first, premultiplied.
QImage picture(EngineWork* work) {
    std::unique_ptr<QImage> image = work->canvasWidget()->renderCanvasImage(1.0f, true, nullptr);
    return image ? image->convertToFormat(QImage::Format_RGBA8888_Premultiplied) : QImage();
}

// One layer's pixels, GL row order (bottom row first), premultiplied.
QByteArray pixelsOf(EngineWork* work, EngineLayer* layer) {
    GlContextGuard guard(work->canvasWidget());
    std::unique_ptr<uchar[]> px(layer->layer()->readPixelsIn(nullptr));
    return QByteArray(reinterpret_cast<const char*>(px.get()), kSide * kSide * 4);
}

void strokeIn(EngineWork* work, QRgb color, float width, double y, int x0, int x1) {
    pen().set_width(width);
    pen().set_smallwidth(width);
    BrushRegistry::instance()->setCurrentBrushColor(int(color));
    paintStroke(work, y, x0, x1);
}

int worstChannel(const uchar* a, const uchar* b) {
    int worst = 0;
    for (int c = 0; c < 4; ++c) {
        worst = std::max(worst, std::abs(int(a[c]) - int(b[c])));
    }
    return worst;
}

}  // namespace

class TestMergeDown : public QObject {
    Q_OBJECT

    QTemporaryDir home_;
    EngineRuntime* runtime_ = nullptr;

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(home_.isValid());
        runtime_ = startRuntime(home_);
    }

    void cleanup() {
        pen().set_width(12);
        pen().set_smallwidth(12);
        BrushRegistry::instance()->setCurrentBrushColor(int(kPenColor));
    }

    void mergeKeepsThePicture_data() {
        QTest::addColumn<int>("lowerMode");
        QTest::addColumn<float>("lowerOpacity");
        QTest::addColumn<int>("upperMode");
        QTest::addColumn<float>("upperOpacity");
        // Layer modes: 0 normal, 1 multiply, 2 screen, 4 darken, 7 overlay,
        // 8 soft light, 10 colour.
        const int lowerModes[] = {0, 1, 2, 7, 10};
        const float lowerOpacities[] = {1.0f, 0.6f};
        const int upperModes[] = {0, 1, 4, 8};
        for (int lm : lowerModes) {
            for (float lo : lowerOpacities) {
                for (int um : upperModes) {
                    const float uo = um == 0 ? 1.0f : 0.8f;
                    QTest::addRow("lower %d at %.1f, upper %d", lm, double(lo), um)
                        << lm << lo << um << uo;
                }
            }
        }
    }

    void mergeKeepsThePicture() {
        QFETCH(int, lowerMode);
        QFETCH(float, lowerOpacity);
        QFETCH(int, upperMode);
        QFETCH(float, upperOpacity);

        EngineWork* work = runtime_->newWork(QStringLiteral("merge"), kSide, kSide, 300);
        QVERIFY(show(work));
        // Bottom, lower and upper strokes overlap in parts, so the picture
        // has every combination of the three and the background.
        strokeIn(work, 0xFFC08040u, 70, 120, 30, 220);
        work->addLayer();
        strokeIn(work, 0xFF3050D0u, 40, 100, 40, 170);
        work->addLayer();
        strokeIn(work, 0xFF40B040u, 30, 130, 90, 230);
        QVERIFY(historyWritten(work));

        QList<EngineLayer*> layers = work->layers(0);  // top first
        QCOMPARE(layers.size(), 3);
        EngineLayer* upper = layers.at(0);
        EngineLayer* lower = layers.at(1);
        lower->setBlendModeByComboIndex(EngineLayer::blendModeToComboIndex(lowerMode));
        QCOMPARE(lower->blendMode(), lowerMode);
        lower->setOpacity(lowerOpacity);
        lower->commitOpacity(1.0f);
        upper->setBlendModeByComboIndex(EngineLayer::blendModeToComboIndex(upperMode));
        QCOMPARE(upper->blendMode(), upperMode);
        upper->setOpacity(upperOpacity);
        upper->commitOpacity(1.0f);
        QVERIFY(historyWritten(work));

        const QByteArray lowerPx = pixelsOf(work, lower);
        const QByteArray upperPx = pixelsOf(work, upper);
        const QImage before = picture(work);
        QVERIFY(!before.isNull());

        upper->setCurrent();
        work->mergeDown(upper);
        QVERIFY(historyWritten(work));
        layers = work->layers(0);
        QCOMPARE(layers.size(), 2);
        EngineLayer* merged = layers.at(0);
        QCOMPARE(merged, lower);
        QCOMPARE(merged->blendMode(), lowerMode);
        QCOMPARE(merged->opacity(), 1.0f);

        // The merged pixels: the upper layer blended onto the lower one by
        // the upper's mode, both opacities taken into the pixels.
        const QByteArray mergedPx = pixelsOf(work, merged);
        int worstMerge = 0;
        QPoint worstAt;
        for (int i = 0; i < kSide * kSide; ++i) {
            const uchar* l = reinterpret_cast<const uchar*>(lowerPx.constData()) + i * 4;
            const uchar* u = reinterpret_cast<const uchar*>(upperPx.constData()) + i * 4;
            const blendref::Rgba want =
                blendref::blendProgram(upperMode, 1, blendref::fromBytes(u), blendref::fromBytes(l),
                                       upperOpacity, lowerOpacity, false, blendref::Stroke());
            uchar expected[4];
            blendref::toBytes(want, expected);
            const int d = worstChannel(
                expected, reinterpret_cast<const uchar*>(mergedPx.constData()) + i * 4);
            if (d > worstMerge) {
                worstMerge = d;
                worstAt = QPoint(i % kSide, kSide - 1 - i / kSide);
            }
        }
        QVERIFY2(worstMerge <= 1, qPrintable(QStringLiteral("merged layer off by %1 at %2,%3")
                                                 .arg(worstMerge)
                                                 .arg(worstAt.x())
                                                 .arg(worstAt.y())));

        // On screen: what the upper layer did not cover is unchanged; with a
        // normal lower layer everything the merge can keep is unchanged.
        const QImage after = picture(work);
        QCOMPARE(after.size(), before.size());
        int worstKept = 0;
        QPoint keptAt;
        for (int y = 0; y < kSide; ++y) {
            for (int x = 0; x < kSide; ++x) {
                const int i = (kSide - 1 - y) * kSide + x;
                const uchar upperAlpha = uchar(upperPx.at(i * 4 + 3));
                const uchar lowerAlpha = uchar(lowerPx.at(i * 4 + 3));
                const bool opaqueLower = lowerAlpha == 255 && lowerOpacity == 1.0f;
                const bool kept =
                    upperAlpha == 0 || (lowerMode == 0 && (upperMode == 0 || opaqueLower));
                if (!kept) {
                    continue;
                }
                const int d =
                    worstChannel(before.constScanLine(y) + x * 4, after.constScanLine(y) + x * 4);
                if (d > worstKept) {
                    worstKept = d;
                    keptAt = QPoint(x, y);
                }
            }
        }
        if (worstKept > 2) {
            before.save(QStringLiteral("merge_before.png"));
            after.save(QStringLiteral("merge_after.png"));
        }
        QVERIFY2(worstKept <= 2, qPrintable(QStringLiteral("picture changed by %1 at %2,%3")
                                                .arg(worstKept)
                                                .arg(keptAt.x())
                                                .arg(keptAt.y())));

        // Undo brings both layers back as they were.
        work->undo();
        QVERIFY(historyWritten(work));
        layers = work->layers(0);
        QCOMPARE(layers.size(), 3);
        QCOMPARE(layers.at(1)->opacity(), lowerOpacity);
        QCOMPARE(layers.at(0)->blendMode(), upperMode);
        QCOMPARE(picture(work), before);
        closeAndDelete(work);
    }
};

ZOV_WORK_TEST_MAIN(TestMergeDown)
#include "tst_merge_down.moc"
