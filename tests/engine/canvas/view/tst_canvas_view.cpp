/*
 * Checks CanvasView, which maps canvas pixels to widget pixels and back through fit modes, user
 * zoom, rotation, pan and a horizontal mirror, and which hands out projection matrices plus vertex
 * and texture-coordinate arrays for drawing. Each case builds a fresh view and calls setSizes
 * first, with canvas size, widget size, two inset fractions and a flag; that call derives the fit
 * zoom that later steps multiply. Geometry is checked by mapping known points and comparing within
 * small tolerances. The free function convertRgbaRows, which swaps channels, flips rows and may
 * take ownership of its source, is tested last.
 */
#include <QtTest>
#include <cmath>

#include "engine/canvas/view/canvas_view.h"
#include "engine/render/stroke_sampler.h"

namespace {

// Per-axis absolute tolerance, defaulting to a hundredth of a pixel.
bool near(const QPointF& a, const QPointF& b, double eps = 1e-2) {
    return std::fabs(a.x() - b.x()) <= eps && std::fabs(a.y() - b.y()) <= eps;
}

// Formats a point for QVERIFY2 failure messages.
QString text(const QPointF& p) {
    return QString("(%1, %2)").arg(p.x()).arg(p.y());
}

// Applies the matrix and divides by w to give normalised device coordinates, so the corners of a
// correct projection land on ±1.
QPointF clip(const QMatrix4x4& m, float x, float y) {
    const QVector4D v = m * QVector4D(x, y, 0, 1);
    return QPointF(v.x() / v.w(), v.y() / v.w());
}

}  // namespace

class TestCanvasView : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Mode 2 fits inside the widget less a 50-pixel margin without enlarging: (1050 − 50)/2000 =
    // 0.5. Mode 3 fills with the larger ratio, max(0.4, 0.8) = 0.8. Mode 1 is 1:1, and mode 0
    // stretches each axis separately to 0.4 and 0.8. The 1001×801 widget puts the centre on a half
    // pixel to test corner rounding.
    void fitModes_data() {
        QTest::addColumn<QSize>("canvas");
        QTest::addColumn<QSize>("widget");
        QTest::addColumn<int>("mode");
        QTest::addColumn<float>("zoom");
        QTest::addColumn<float>("scaleY");
        QTest::newRow("fit, wide canvas")
            << QSize(2000, 1000) << QSize(1050, 1050) << 2 << 0.5f << 0.5f;
        QTest::newRow("fit, never enlarged")
            << QSize(100, 100) << QSize(1000, 800) << 2 << 1.0f << 1.0f;
        QTest::newRow("fit, odd margins")
            << QSize(100, 100) << QSize(1001, 801) << 2 << 1.0f << 1.0f;
        QTest::newRow("fit, exactly 1:1")
            << QSize(1000, 1000) << QSize(1050, 1050) << 2 << 1.0f << 1.0f;
        QTest::newRow("fill") << QSize(2000, 1000) << QSize(800, 800) << 3 << 0.8f << 0.8f;
        QTest::newRow("100 percent") << QSize(2000, 1000) << QSize(800, 800) << 1 << 1.0f << 1.0f;
        QTest::newRow("stretch") << QSize(2000, 1000) << QSize(800, 800) << 0 << 0.4f << 0.8f;
    }
    void fitModes() {
        QFETCH(QSize, canvas);
        QFETCH(QSize, widget);
        QFETCH(int, mode);
        QFETCH(float, zoom);
        QFETCH(float, scaleY);
        CanvasView v;
        v.setSizes(canvas.width(), canvas.height(), widget.width(), widget.height(), 0, 0, false);
        v.resetView(mode, false);
        // Exact: the whole-number zooms must not drift.
        QCOMPARE(v.zoom(), zoom);
        QCOMPARE(v.scaleX(), zoom);
        QCOMPARE(v.scaleY(), scaleY);
        QCOMPARE(v.fitZoom(), zoom);
        // The canvas centre sits at the widget centre (within the half pixel
        // that puts the canvas corner on a whole widget pixel, so a picture
        // at 1:1 is not drawn blended), and one canvas pixel spans `zoom`
        // widget pixels.
        const QPointF c = v.mapToScreen(canvas.width() / 2.0f, canvas.height() / 2.0f);
        QVERIFY2(near(c, QPointF(widget.width() / 2.0, widget.height() / 2.0), 0.51),
                 qPrintable(text(c)));
        const QPointF corner = v.mapToScreen(0, 0);
        QVERIFY2(near(corner, QPointF(std::round(corner.x()), std::round(corner.y())), 1e-3),
                 qPrintable(text(corner)));
        const QPointF d = v.mapToScreen(canvas.width() / 2.0f + 100, canvas.height() / 2.0f + 100);
        QVERIFY(near(d - c, QPointF(100 * zoom, 100 * scaleY)));
        // A forced fit overrides the mode.
        v.resetView(2, false);
        const float fit = v.zoom();
        // With true as the second argument, mode 3 is ignored and the fit zoom is used.
        v.resetView(3, true);
        QCOMPARE(v.zoom(), fit);
    }

    // Each row zooms by a factor and rotates by degrees about a canvas anchor, optionally panning
    // in widget pixels, from a view that has already been moved.
    void zoomAndRotateKeepTheAnchor_data() {
        QTest::addColumn<float>("factor");
        QTest::addColumn<float>("degrees");
        QTest::addColumn<QPointF>("pan");
        QTest::newRow("zoom in") << 2.0f << 0.0f << QPointF();
        QTest::newRow("zoom out") << 0.25f << 0.0f << QPointF();
        QTest::newRow("rotate") << 1.0f << 90.0f << QPointF();
        QTest::newRow("both") << 1.5f << -33.0f << QPointF();
        QTest::newRow("both, then pan") << 3.0f << 47.0f << QPointF(12, -7);
    }
    void zoomAndRotateKeepTheAnchor() {
        QFETCH(float, factor);
        QFETCH(float, degrees);
        QFETCH(QPointF, pan);
        // Repeated with and without the mirror, so the anchor holds in both; mapToCanvasWith with
        // false maps without the mirror, as mirrorReflectsTheMapping shows.
        for (bool mirrored : {false, true}) {
            CanvasView v;
            v.setSizes(1600, 1200, 1000, 700, 0, 0, false);
            // The anchor arguments are canvas coordinates, followed by factor, pan x, pan y and
            // degrees.
            v.zoomRotateAt(500, 400, 1.3f, 20, 10, 15);  // a view already moved
            v.mirrored = mirrored;
            const QPointF pointer(620, 280);
            const QPointF anchor = v.mapToCanvasWith(pointer.x(), pointer.y(), false);
            const float zoom = v.zoom();
            const float rotation = v.rotation();
            // Zoom multiplies and rotation adds, so the pointer plus the pan must still land on
            // the same canvas point.
            v.zoomRotateAt(anchor.x(), anchor.y(), factor, pan.x(), pan.y(), degrees);
            const QPointF now =
                v.mapToCanvasWith(pointer.x() + pan.x(), pointer.y() + pan.y(), false);
            QVERIFY2(near(now, anchor, 0.05), qPrintable(text(now) + text(anchor)));
            QVERIFY(std::fabs(v.zoom() - zoom * factor) < 1e-5f);
            QVERIFY(std::fabs(v.rotation() - (rotation + degrees)) < 1e-4f);
        }
    }

    void rotationIsClockwise() {
        CanvasView v;
        v.setSizes(1000, 1000, 1050, 1050, 0, 0, false);
        v.zoomRotateAt(500, 500, 1, 0, 0, 90);
        // The canvas's right goes down on screen.
        const QPointF right = v.mapToScreen(600, 500) - v.mapToScreen(500, 500);
        QVERIFY2(near(right, QPointF(0, 100)), qPrintable(text(right)));
    }

    void panMovesThePictureOnScreen_data() {
        QTest::addColumn<float>("degrees");
        QTest::addColumn<float>("zoom");
        QTest::newRow("plain") << 0.0f << 1.0f;
        QTest::newRow("rotated 90") << 90.0f << 1.0f;
        QTest::newRow("rotated and zoomed") << 120.0f << 2.5f;
    }
    // panBy moves in screen pixels whatever the rotation or zoom. After zooming by `zoom` from the
    // fit and then scaleView(2, 2), the zoom must equal fit × zoom × 2.
    void panMovesThePictureOnScreen() {
        QFETCH(float, degrees);
        QFETCH(float, zoom);
        CanvasView v;
        v.setSizes(2000, 1000, 1050, 1050, 0, 0, false);
        v.zoomRotateAt(1000, 500, zoom, 0, 0, 0);
        v.rotateView(degrees);
        const QPointF before = v.mapToScreen(700, 300);
        v.panBy(10, 0);
        QVERIFY2(near(v.mapToScreen(700, 300) - before, QPointF(10, 0)),
                 qPrintable(text(v.mapToScreen(700, 300) - before)));
        v.panBy(0, -4);
        QVERIFY(near(v.mapToScreen(700, 300) - before, QPointF(10, -4)));
        v.scaleView(2, 2);
        QVERIFY(std::fabs(v.zoom() - v.fitZoom() * zoom * 2) < 1e-5f);
    }

    // Mirroring reflects canvas x across the width, so 120 maps to 800 − 120 = 680, while y is
    // untouched. mapToScreen takes the mirrored point back to the same widget point.
    void mirrorReflectsTheMapping() {
        CanvasView v;
        v.setSizes(800, 600, 1000, 700, 0, 0, false);
        v.zoomRotateAt(300, 200, 1.7f, 5, 5, 20);
        const QPointF widgetPoint = v.mapToScreen(120, 75);
        QVERIFY(near(v.mapToCanvas(widgetPoint.x(), widgetPoint.y()), QPointF(120, 75)));
        v.mirrored = true;
        QVERIFY(near(v.mapToCanvas(widgetPoint.x(), widgetPoint.y()), QPointF(800 - 120, 75)));
        const QPointF back = v.mapToScreen(800 - 120, 75);
        QVERIFY(near(back, widgetPoint));
        QVERIFY(near(v.mapToCanvasWith(widgetPoint.x(), widgetPoint.y(), false), QPointF(120, 75)));
    }

    // A resize recomputes the fit and keeps the user's zoom relative to it: 2 × 0.95 after the
    // change. Rotation and the user matrix survive, while an untouched view keeps an identity user
    // matrix.
    void resizeKeepsTheUserView() {
        CanvasView v;
        v.setSizes(2000, 1000, 1050, 1050, 0, 0, false);
        QCOMPARE(v.zoom(), 0.5f);
        v.zoomRotateAt(1000, 500, 2, 0, 0, 30);
        v.setSizes(2000, 1000, 2050, 1000, 0, 0, false);
        QCOMPARE(v.fitZoom(), 0.95f);  // the new fit: (1000 - 50) / 1000
        QVERIFY(std::fabs(v.zoom() - 2 * 0.95f) < 1e-5f);
        QCOMPARE(v.rotation(), 30.0f);
        QVERIFY(!v.userMatrix().isIdentity());

        CanvasView plain;
        plain.setSizes(2000, 1000, 1050, 1050, 0, 0, false);
        plain.setSizes(2000, 1000, 2050, 1000, 0, 0, false);
        QCOMPARE(plain.zoom(), 0.95f);
        QVERIFY(plain.userMatrix().isIdentity());
        // No area: the view stays as it was.
        plain.setSizes(2000, 1000, 0, 0, 0, 0, false);
        QCOMPARE(plain.viewportWidth(), 2050.0f);
        QCOMPARE(plain.zoom(), 0.95f);
        // A widget narrower than the fit margin still shows the canvas upright.
        plain.setSizes(2000, 1000, 40, 30, 0, 0, false);
        // Without the margin, min(40/2000, 30/1000) = 0.02.
        QCOMPARE(plain.zoom(), 0.02f);
        plain.setSizes(2000, 1000, 2050, 1000, 0, 0, false);
        // A singular view maps through the identity, into view units.
        plain.scaleView(0, 0);
        // The widget centre of the 2050×1000 widget comes back as the canvas centre.
        QVERIFY(near(plain.mapToCanvasWith(1025, 500, false), QPointF(1000, 500)));
    }

    // The matrices flip y so that the top-left of each space maps to (−1, 1): projectionMatrix
    // spans the canvas, canvasProjection the widget, targetProjection the given target and
    // previewProjection the preview size. After a stretch, canvasMvp takes the canvas corners to
    // the clip corners.
    void projections() {
        CanvasView v;
        v.setSizes(400, 300, 800, 600, 0, 0, false);
        QVERIFY(near(clip(v.projectionMatrix(), 0, 0), QPointF(-1, 1), 1e-6));
        QVERIFY(near(clip(v.projectionMatrix(), 400, 300), QPointF(1, -1), 1e-6));
        QVERIFY(near(clip(v.canvasProjection(), 800, 600), QPointF(1, -1), 1e-6));
        v.resetView(0, false);  // stretched over the whole widget
        QVERIFY(near(clip(v.canvasMvp(), 0, 0), QPointF(-1, 1), 1e-6));
        QVERIFY(near(clip(v.canvasMvp(), 400, 300), QPointF(1, -1), 1e-6));
        const QMatrix4x4 t = v.targetProjection(64, 32);
        QVERIFY(near(clip(t, 0, 0), QPointF(-1, 1), 1e-6));
        QVERIFY(near(clip(t, 64, 32), QPointF(1, -1), 1e-6));
        v.setPreviewSize(120, 80);
        QVERIFY(near(clip(v.previewProjection(), 120, 0), QPointF(1, 1), 1e-6));
        // Entries 15 and 16 of the preview quad carry the preview width and height set just
        // before.
        QCOMPARE(v.previewQuad()[15], 120.0f);
        QCOMPARE(v.previewQuad()[16], 80.0f);
    }

    // With true the 200×100 target is fitted into the 1000² canvas: the scale is 5 and it is
    // centred vertically, so y 0 and 100 go to 250 and 750. Counts must be even and the pointer
    // non-null, otherwise the array is left as is. With false only the centre mapping, (100, 50)
    // to (500, 500), is checked.
    void targetMatrixFitsAndCentres() {
        CanvasView v;
        v.setSizes(1000, 1000, 800, 800, 0, 0, false);
        v.setTargetSize(200, 100, true);
        float pts[5] = {0, 0, 200, 100, 99};
        v.mapThroughTargetMatrix(pts, 4);
        QCOMPARE(pts[0], 0.0f);
        QCOMPARE(pts[1], 250.0f);
        QCOMPARE(pts[2], 1000.0f);
        QCOMPARE(pts[3], 750.0f);
        v.mapThroughTargetMatrix(pts, 3);  // odd: nothing
        v.mapThroughTargetMatrix(nullptr, 4);
        QCOMPARE(pts[0], 0.0f);
        v.setTargetSize(200, 100, false);
        float centre[2] = {100, 50};
        v.mapThroughTargetMatrix(centre, 2);
        QCOMPARE(centre[0], 500.0f);
        QCOMPARE(centre[1], 500.0f);
    }

    // The navigator zoom is min(200/2000, 200/1000) = 0.1, with the canvas centre at the clip
    // origin and the left edge at −1. A navigator drag of 10 is divided by 0.1 to give 100 canvas
    // pixels, then shown at the view's zoom.
    void navigator() {
        CanvasView v;
        v.setSizes(2000, 1000, 1050, 1050, 0, 0, false);
        v.navigatorGeometry(2000, 1000, 200, 200);
        QCOMPARE(v.navigatorZoom(), 0.1f);
        QVERIFY(near(clip(v.navigatorMvp(), 1000, 500), QPointF(0, 0), 1e-6));
        QVERIFY(near(clip(v.navigatorMvp(), 0, 500), QPointF(-1, 0), 1e-6));
        QCOMPARE(v.navigatorQuadVertices()[15], 2000.0f);
        // 10 navigator pixels move the canvas by 100 canvas pixels.
        const QPointF before = v.mapToScreen(0, 0);
        v.panByNavigatorDelta(10, 0);
        QVERIFY(near(v.mapToScreen(0, 0) - before, QPointF(100 * v.zoom(), 0)));
    }

    // Quads are two triangles in the order (x0, y0), (x0, y1), (x1, y0), (x1, y0), (x0, y1), (x1,
    // y1), with texture v running opposite to y. The insets 0.25 and 0.1 trim 100 and 20 pixels
    // from the 400×200 canvas and shift texture coordinates to 0.25..0.75 and 0.9..0.1.
    void quadsAndTextureCoordinates() {
        CanvasView v;
        const float plain[12] = {0, 1, 0, 0, 1, 1, 1, 1, 0, 0, 1, 0};
        const float mirrored[12] = {1, 1, 1, 0, 0, 1, 0, 1, 1, 0, 0, 0};
        const float unflipped[12] = {0, 0, 0, 1, 1, 0, 1, 0, 0, 1, 1, 1};
        QVERIFY(std::equal(plain, plain + 12, v.quadTexCoords()));
        QVERIFY(std::equal(mirrored, mirrored + 12, v.geometryArray5()));
        QVERIFY(std::equal(unflipped, unflipped + 12, v.geometryArray6()));

        v.setSizes(400, 200, 800, 600, 0.25f, 0.1f, false);
        const float canvas[18] = {0, 0, 0, 0, 200, 0, 400, 0, 0, 400, 0, 0, 0, 200, 0, 400, 200, 0};
        QVERIFY(std::equal(canvas, canvas + 18, v.quadVertices()));
        QCOMPARE(v.viewportQuad()[15], 800.0f);
        const float inset[18] = {100, 20, 0, 100, 180, 0, 300, 20,  0,
                                 300, 20, 0, 100, 180, 0, 300, 180, 0};
        QVERIFY(std::equal(inset, inset + 18, v.geometryArray2()));
        const float insetTex[12] = {0.25f, 0.9f, 0.25f, 0.1f, 0.75f, 0.9f,
                                    0.75f, 0.9f, 0.25f, 0.1f, 0.75f, 0.1f};
        QVERIFY(std::equal(insetTex, insetTex + 12, v.geometryArray4()));

        // QRect's right and bottom are inclusive and taken as they are.
        const float* r = v.rectVertices(QRect(10, 20, 30, 40));
        const float rect[18] = {10, 20, 0, 10, 59, 0, 39, 20, 0, 39, 20, 0, 10, 59, 0, 39, 59, 0};
        QVERIFY(std::equal(rect, rect + 18, r));
        // Slot 1 returns a different buffer and slot 2 is refused, so r from rectVertices must
        // still hold its values afterwards.
        QVERIFY(v.rectVerticesIn(QRect(0, 0, 5, 5), 1) != r);
        QCOMPARE(v.rectVerticesIn(QRect(0, 0, 5, 5), 2), nullptr);
        QCOMPARE(r[4], 59.0f);  // slot 2 wrote nothing

        const float* q = v.quadVerticesFromPoints(1, 2, 3, 4, 5, 6, 7, 8);
        const float quad[18] = {1, 2, 0, 3, 4, 0, 5, 6, 0, 5, 6, 0, 3, 4, 0, 7, 8, 0};
        QVERIFY(std::equal(quad, quad + 18, q));

        // Right and bottom are inclusive again: 10+31−1 = 40 gives u 0.4, and 20+61−1 = 80 gives v
        // 1 − 80/200 = 0.6.
        const float* t = v.rectTexCoords(QRect(10, 20, 31, 61), 100, 200);
        const float tex[12] = {0.1f, 0.9f, 0.1f, 0.6f, 0.4f, 0.9f,
                               0.4f, 0.9f, 0.1f, 0.6f, 0.4f, 0.6f};
        for (int i = 0; i < 12; ++i) {
            QVERIFY(std::fabs(t[i] - tex[i]) < 1e-6f);
        }
        QVERIFY(v.spareSampler() != nullptr);
        QCOMPARE(v.spareSampler()->maxSegmentSamples(), StrokeSampler::kMinSegmentSamples);
    }

    void convertRgbaRows() {
        const quint32 one[1] = {0x11223344u};
        // Qualified with :: because the test slot shares the name. The pixel 0x11223344 becomes
        // 0x11443322, swapping the lowest and third bytes.
        quint32* out = ::convertRgbaRows(one, 1, 1, false, false);
        QVERIFY(out);
        QCOMPARE(out[0], 0x11443322u);
        delete[] out;

        // The source is heap-allocated with new[] because passing true as the last argument hands
        // it over, so the test never deletes it.
        auto* src = new quint32[4]{0xaa000001u, 0xbb000002u, 0xcc000003u, 0xdd000004u};
        // The third argument flips the rows, so out[0] comes from src[2] with the same byte swap.
        out = ::convertRgbaRows(src, 2, 2, true, true);  // src is released
        QVERIFY(out);
        QCOMPARE(out[0], 0xcc030000u);
        QCOMPARE(out[1], 0xdd040000u);
        QCOMPARE(out[2], 0xaa010000u);
        QCOMPARE(out[3], 0xbb020000u);
        delete[] out;

        // Null sources, 2^15 × 2^14 pixels and a negative width all return null.
        QCOMPARE(::convertRgbaRows(nullptr, 2, 2, false, false), nullptr);
        QCOMPARE(::convertRgbaRows(one, 1 << 15, 1 << 14, false, false), nullptr);
        QCOMPARE(::convertRgbaRows(one, -1, 1, false, false), nullptr);
    }
};

QTEST_GUILESS_MAIN(TestCanvasView)
#include "tst_canvas_view.moc"
