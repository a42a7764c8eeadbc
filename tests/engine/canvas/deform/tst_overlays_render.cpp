/*
 * Renders deformations and overlays through OpenGL and checks the pixels read back against
 * CPU-built reference images. A linear colour ramp is uploaded as the source texture; each
 * DeformationController case drags handles, renders, and rebuilds the expected picture by mapping
 * every pixel centre back into source texture coordinates, either through an inverse perspective
 * or barycentrically per triangle. Overlay cases composite the handle images and the outline
 * colour by hand, and a final case draws and drags the MirrorController guide. The GL context in
 * gl_ is created first and destroyed only after the shared textures and view are released.
 */
#include <QtTest>
#include <cmath>
#include <memory>

#include "engine/canvas/deform/all_img_deformation.h"
#include "engine/canvas/deform/deformation_controller.h"
#include "engine/canvas/deform/handle_images.h"
#include "engine/canvas/deform/img_deformation.h"
#include "engine/canvas/deform/mirror_controller.h"
#include "engine/canvas/deformation_fixture.h"
#include "engine/canvas/pixel_reference.h"
#include "engine/protobuf/DrawModel.pb.h"
#include "engine/render/gl_fixture.h"
#include "engine/render/perspective_matrix.h"
#include "engine/render/render_texture.h"
#include "foundation/screen_dpi.h"

namespace {

// Canvas, widget and render target share one size; readbacks are bottom-up, so GL row r holds
// widget y = kH − 1 − r.
constexpr int kW = 160;
constexpr int kH = 120;

// The source picture, linear in both directions so that bilinear sampling
// reproduces it exactly: texel (x, GL row r) is (x + 40, r + 60, 200 - x).
void sourceColour(double tx, double ty, float* out) {
    // Clamping makes coordinates past the border take the edge texel's colour.
    tx = std::clamp(tx, 0.0, double(kW - 1));
    ty = std::clamp(ty, 0.0, double(kH - 1));
    // Every channel fits in a byte: red spans 40..199, green 60..179 and blue 41..200. For
    // example, tx = 10 gives red 50 and blue 190.
    out[0] = float(tx + 40);
    out[1] = float(ty + 60);
    out[2] = float(200 - tx);
    out[3] = 255.0f;
}

QImage premultiplied(const QImage& image) {
    // Premultiplied, so sampled handle colours can be composited with `over` directly.
    return image.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
}

// Pixel centres of GL row `row`, column x, in widget (= canvas) pixels.
QPointF centreOf(int x, int row) {
    // For example, column 0 of GL row 0 is (0.5, 119.5), the bottom-left pixel.
    return QPointF(x + 0.5, kH - 1 - row + 0.5);
}

// Leaves out pixels whose neighbours 0.75 away are covered differently.
template <typename Covered>
bool nearEdge(const QPointF& q, bool inside, Covered covered) {
    // Returns true if any of the four probes 0.75 px away has different coverage, which marks the
    // one-pixel band along a shape's border for skipping.
    for (const QPointF& d :
         {QPointF(0.75, 0), QPointF(-0.75, 0), QPointF(0, 0.75), QPointF(0, -0.75)}) {
        if (covered(q + d) != inside) {
            return true;
        }
    }
    return false;
}

}  // namespace

class TestOverlaysRender : public QObject {
    Q_OBJECT

    GlFixture gl_;
    std::unique_ptr<CanvasView> view_;
    std::unique_ptr<RenderTexture> source_;
    QImage scaleImage_;
    QImage rotateImage_;
    QImage commonImage_;

    // Renders into a fresh target and reads back kW·kH RGBA bytes, bottom row first.
    QVector<uchar> renderImage(DeformationController& c) {
        RenderTexture target(kW, kH);
        c.renderImage(kW, kH, &target, source_.get());
        return gl_.readTexture(target.texture(), 0, 0, kW, kH);
    }

    // Points the framebuffer at a fresh texture, runs `draw`, then rebinds the default framebuffer
    // before reading back. The cases that expect an all-zero frame rely on the new target holding
    // nothing.
    template <typename Draw>
    QVector<uchar> drawOverlay(Draw draw) {
        QOpenGLFunctions* f = gl_.gl();
        RenderTexture target(kW, kH);
        f->glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer());
        f->glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                                  target.texture(), 0);
        f->glViewport(0, 0, kW, kH);
        draw();
        f->glBindFramebuffer(GL_FRAMEBUFFER, 0);
        return gl_.readTexture(target.texture(), 0, 0, kW, kH);
    }

    const QImage& imageOfKind(int kind) const {
        // Kinds up to 2 use the scale image, kind 3 the rotate image and any other kind the common
        // image.
        return kind <= 2 ? scaleImage_ : kind == 3 ? rotateImage_ : commonImage_;
    }

    // Handles (each quad of 18 floats with its kind) over transparency.
    RefImage handlesReference(const std::vector<float>& quads, const std::vector<int>& kinds,
                              int count) {
        // Each quad spans six 3-float vertices; only the first three are read. v0 is the origin,
        // e1 = v2 − v0 runs along u, and e2 = v1 − v0 runs along v. Cramer's rule solves p − v0 =
        // u·e1 + v·e2, and a pixel is inside when both u and v lie in [0, 1]. Handles are
        // composited in order, so later ones cover earlier ones.
        RefImage ref(kW, kH);
        for (int i = 0; i < count; ++i) {
            const float* q = quads.data() + 18 * i;
            const QPointF v0(q[0], q[1]), v1(q[3], q[4]), v2(q[6], q[7]);
            const QPointF e1 = v2 - v0, e2 = v1 - v0;
            const double det = e1.x() * e2.y() - e1.y() * e2.x();
            auto local = [&](const QPointF& p, double* u, double* v) {
                const QPointF d = p - v0;
                *u = (d.x() * e2.y() - d.y() * e2.x()) / det;
                *v = (e1.x() * d.y() - e1.y() * d.x()) / det;
                return *u >= 0 && *u <= 1 && *v >= 0 && *v <= 1;
            };
            auto covered = [&](const QPointF& p) {
                double u, v;
                return local(p, &u, &v);
            };
            for (int row = 0; row < kH; ++row) {
                for (int x = 0; x < kW; ++x) {
                    const QPointF p = centreOf(x, row);
                    double u, v;
                    const bool inside = local(p, &u, &v);
                    if (nearEdge(p, inside, covered)) {
                        ref.skip[row * kW + x] = true;
                    }
                    if (inside) {
                        float c[4];
                        sampleBilinear(imageOfKind(kinds[size_t(i)]), u, v, c);
                        ref.over(x, row, c);
                    }
                }
            }
        }
        return ref;
    }

    // Leaves out the outline's band and checks the line itself at a quarter
    // and three quarters of each segment: its colour over the handles.
    void checkOutline(RefImage& ref, const std::vector<float>& line, int entries,
                      const QVector<uchar>& actual) {
        // Line vertices are 3 floats apart; only x and y are used, and `entries` points make
        // entries − 1 segments.
        std::vector<QPointF> pts;
        for (int i = 0; i < entries; ++i) {
            pts.push_back(QPointF(line[size_t(3 * i)], line[size_t(3 * i + 1)]));
        }
        for (int row = 0; row < kH; ++row) {
            for (int x = 0; x < kW; ++x) {
                for (size_t s = 0; s + 1 < pts.size(); ++s) {
                    // Pixels within 2.5 px of any segment are skipped by the later full-image
                    // comparison; only the sampled points below test the line.
                    if (segmentDistance(centreOf(x, row), pts[s], pts[s + 1]) < 2.5) {
                        ref.skip[row * kW + x] = true;
                    }
                }
            }
        }
        // The line is premultiplied grey at alpha 0.4: 102 = 255 × 0.4 and 81.6 = 204 × 0.4. So
        // the expected value is this colour plus the handle composite below it scaled by 0.6.
        const float lineColour[4] = {81.6f, 81.6f, 81.6f, 102.0f};
        int checked = 0;
        for (size_t s = 0; s + 1 < pts.size(); ++s) {
            for (const double t : {0.25, 0.75}) {
                const QPointF p = pts[s] + (pts[s + 1] - pts[s]) * t;
                // Converts the canvas point to its pixel and GL row, skipping any sample that
                // falls off the target.
                const int x = int(std::floor(p.x()));
                const int row = kH - 1 - int(std::floor(p.y()));
                if (x < 0 || x >= kW || row < 0 || row >= kH) {
                    continue;
                }
                RefImage under = ref;
                // The handle composite at that pixel (transparent where no handle lies) is what
                // the line is drawn over.
                const float* below = under.at(x, row);
                const uchar* got = actual.constData() + 4 * (row * kW + x);
                for (int c = 0; c < 4; ++c) {
                    const float expected = lineColour[c] + below[c] * (1.0f - 0.4f);
                    QVERIFY2(std::fabs(expected - got[c]) <= 3.0f,
                             qPrintable(QString("outline at (%1, %2) channel %3: %4 vs %5")
                                            .arg(p.x())
                                            .arg(p.y())
                                            .arg(c)
                                            .arg(expected)
                                            .arg(got[c])));
                }
                ++checked;
            }
        }
        // At least two segments' worth of samples must land on the target, or the check proves
        // nothing.
        QVERIFY(checked >= 4);
    }

private Q_SLOTS:
    void initTestCase() {
        setScreenLogicalDpi(72.0);  // 2-pixel outline and drag threshold
        QVERIFY(gl_.create());
        view_ = oneToOneView(kW, kH);
        // The same ramp as sourceColour, written per QImage row.
        QImage picture(kW, kH, QImage::Format_RGBA8888_Premultiplied);
        for (int row = 0; row < kH; ++row) {
            for (int x = 0; x < kW; ++x) {
                picture.setPixel(x, row, qRgba(x + 40, row + 60, 200 - x, 255));
            }
        }
        source_ = std::make_unique<RenderTexture>(picture);
        scaleImage_ = premultiplied(handle_images::load(handle_images::kScale));
        rotateImage_ = premultiplied(handle_images::load(handle_images::kRotate));
        commonImage_ = premultiplied(handle_images::load(handle_images::kCommon));
    }
    void cleanupTestCase() {
        source_.reset();
        view_.reset();
        gl_.destroy();
    }

    // Each handle image is 60×60. After interactive init, the controller reports a 15-pixel handle
    // radius and five handle textures, with the first two distinct; reset releases them all.
    void handleImagesAreOurs() {
        for (const QImage* image : {&scaleImage_, &rotateImage_, &commonImage_}) {
            QCOMPARE(image->size(), QSize(60, 60));
            // Transparent corners, an opaque white middle.
            QCOMPARE(qAlpha(image->pixel(0, 0)), 0);
            QCOMPARE(image->pixelColor(8, 30).alpha(), 255);
        }
        DeformationController c;
        // The placement (40, 30)–(120, 90) is the one the drag cases press against; the last
        // argument picks the deformation, and case 3 yields an AllImgDeformation.
        c.init(view_.get(), nullptr, paramsOf(40, 30, 120, 90, kW, kH, kW, kH, 0), true);
        QCOMPARE(c.handleRadius(), 15.0f);
        QCOMPARE(c.handleTextures().size(), 5);
        QVERIFY(c.handleTextures().value(0) != c.handleTextures().value(1));
        c.reset();
        QVERIFY(c.handleTextures().isEmpty());
    }

    // Two corner drags leave no two sides parallel. Corners sit at even indices of points(). The
    // reference maps each pixel back through the inverse of dst → canvas rectangle. The parameter
    // s, spanning 0..kW × 0..kH, is then interpolated between the left/right u and top/bottom v of
    // texCoords and sampled at texel centres (u·kW − 0.5).
    void perspectiveImageWithHandles() {
        DeformationController c;
        c.init(view_.get(), nullptr, paramsOf(40, 30, 120, 90, kW, kH, kW, kH, 2), true);
        // Corners dragged apart: a true perspective quad.
        c.press(120, 90);
        c.move(140, 105);
        c.release();
        c.press(40, 30);
        c.move(30, 25);
        c.release();
        ImgDeformation* e = c.current();
        const QVector<uchar> image = renderImage(c);

        const std::vector<DPoint>& p = e->points();
        const QPointF dst[4] = {QPointF(p[0].x, p[0].y), QPointF(p[2].x, p[2].y),
                                QPointF(p[4].x, p[4].y), QPointF(p[6].x, p[6].y)};
        QCOMPARE(dst[0], QPointF(30, 25));
        QCOMPARE(dst[2], QPointF(140, 105));
        const QPointF canvas[4] = {QPointF(0, 0), QPointF(kW, 0), QPointF(kW, kH), QPointF(0, kH)};
        PerspectiveMatrix inverse;
        QVERIFY(inverse.setPolyToPoly(dst, canvas));
        const std::vector<float>& tc = e->texCoords();
        const double uL = tc[0], uR = tc[4], vT = tc[1], vB = tc[3];
        auto covered = [&](const QPointF& q) {
            const QPointF s = inverse.map(q);
            return s.x() >= 0 && s.x() <= kW && s.y() >= 0 && s.y() <= kH;
        };
        RefImage ref(kW, kH);
        for (int row = 0; row < kH; ++row) {
            for (int x = 0; x < kW; ++x) {
                const QPointF q = centreOf(x, row);
                const bool inside = covered(q);
                ref.skip[row * kW + x] = nearEdge(q, inside, covered);
                if (inside) {
                    const QPointF s = inverse.map(q);
                    const double u = uL + (uR - uL) * s.x() / kW;
                    const double v = vT + (vB - vT) * s.y() / kH;
                    sourceColour(u * kW - 0.5, v * kH - 0.5, ref.at(x, row));
                }
            }
        }
        QString message;
        QVERIFY2(matchesReference(ref, image, 2, "perspective-image", &message),
                 qPrintable(message));

        // Handles are composited first, then the outline's five entries (four segments) are
        // checked over them.
        const QVector<uchar> overlay = drawOverlay([&] { c.drawMesh(); });
        RefImage handles =
            handlesReference(e->handleQuads(), e->handleKinds(), int(e->points().size()));
        checkOutline(handles, e->lineVertices(), 5, overlay);
        QVERIFY2(matchesReference(handles, overlay, 3, "perspective-handles", &message),
                 qPrintable(message));
    }

    // Drags inner point 12 by (8, 6) and an edge point 12 px right, then checks the render against
    // a per-triangle barycentric reference.
    void warpedImageWithHandles() {
        DeformationController c;
        c.init(view_.get(), nullptr, paramsOf(40, 30, 120, 90, kW, kH, kW, kH, 3), true);
        auto* warp = static_cast<AllImgDeformation*>(c.current());
        const DPoint inner = warp->points()[12];
        c.press(float(inner.x), float(inner.y));
        c.move(float(inner.x) + 8, float(inner.y) + 6);
        c.release();
        c.press(120, 70);  // point 5 on the right edge
        c.move(132, 70);
        c.release();
        const QVector<uchar> image = renderImage(c);

        const std::vector<float>& v = warp->vertices();
        const std::vector<float>& tc = warp->texCoords();
        // Triangles take 9 vertex floats (three x, y, z) and 6 texture floats each.
        const int triangles = warp->vertexFloatCount() / 9;
        auto locate = [&](const QPointF& q, double* u, double* w) {
            for (int t = 0; t < triangles; ++t) {
                const float* a = &v[size_t(9 * t)];
                const QPointF p0(a[0], a[1]), p1(a[3], a[4]), p2(a[6], a[7]);
                const double det =
                    (p1.x() - p0.x()) * (p2.y() - p0.y()) - (p2.x() - p0.x()) * (p1.y() - p0.y());
                // Degenerate triangles cannot contain a point, so they are skipped; the first
                // triangle with all three weights non-negative supplies the texture coordinates.
                if (det == 0) {
                    continue;
                }
                const double l1 =
                    ((q.x() - p0.x()) * (p2.y() - p0.y()) - (p2.x() - p0.x()) * (q.y() - p0.y())) /
                    det;
                const double l2 =
                    ((p1.x() - p0.x()) * (q.y() - p0.y()) - (q.x() - p0.x()) * (p1.y() - p0.y())) /
                    det;
                const double l0 = 1 - l1 - l2;
                if (l0 >= 0 && l1 >= 0 && l2 >= 0) {
                    const float* t2 = &tc[size_t(6 * t)];
                    *u = l0 * t2[0] + l1 * t2[2] + l2 * t2[4];
                    *w = l0 * t2[1] + l1 * t2[3] + l2 * t2[5];
                    return true;
                }
            }
            return false;
        };
        auto covered = [&](const QPointF& q) {
            double u, w;
            return locate(q, &u, &w);
        };
        RefImage ref(kW, kH);
        for (int row = 0; row < kH; ++row) {
            for (int x = 0; x < kW; ++x) {
                const QPointF q = centreOf(x, row);
                double u = 0, w = 0;
                const bool inside = locate(q, &u, &w);
                ref.skip[row * kW + x] = nearEdge(q, inside, covered);
                if (inside) {
                    sourceColour(u * kW - 0.5, w * kH - 0.5, ref.at(x, row));
                }
            }
        }
        QString message;
        QVERIFY2(matchesReference(ref, image, 2, "warped-image", &message), qPrintable(message));
        // The dragged inner point really moved the picture under it.
        const int row = kH - 1 - int(inner.y + 6);
        const uchar* moved = image.constData() + 4 * (row * kW + int(inner.x + 8));
        QVERIFY(std::abs(int(moved[0]) - (int(inner.x) + 40)) <= 2);

        const QVector<uchar> overlay = drawOverlay([&] { c.drawMesh(); });
        // Sixteen handles, and an outline of 13 entries giving 12 segments.
        RefImage handles = handlesReference(warp->handleQuads(), warp->handleKinds(), 16);
        checkOutline(handles, warp->lineVertices(), 13, overlay);
        QVERIFY2(matchesReference(handles, overlay, 3, "warped-handles", &message),
                 qPrintable(message));
    }

    void pressedHandleIsShownAndHandlesHideInReplays() {
        DeformationController c;
        c.init(view_.get(), nullptr, paramsOf(40, 30, 120, 90, kW, kH, kW, kH, 0), true);
        renderImage(c);
        c.press(40, 30);
        QCOMPARE(c.current()->pressedIndex(), 0);
        // Byte offset of canvas pixel (40, 30), the middle of handle 0, in the bottom-up readback.
        const int at = 4 * ((kH - 1 - 30) * kW + 40);
        const QVector<uchar> pressed = drawOverlay([&] { c.drawMesh(); });
        c.release();
        QCOMPARE(c.current()->pressedIndex(), -1);
        const QVector<uchar> released = drawOverlay([&] { c.drawMesh(); });
        // The middle of the pressed handle is tinted blue, and only while pressed.
        const int tint = int(pressed[at + 2]) - int(pressed[at]);
        const int plain = int(released[at + 2]) - int(released[at]);
        QVERIFY2(tint > plain + 20, qPrintable(QString("%1 vs %2").arg(tint).arg(plain)));
        QVector<uchar> overlay;

        DeformationController replay;
        // With the last init argument false, no handles are drawn (all bytes zero), yet the image
        // itself still renders.
        replay.init(view_.get(), nullptr, paramsOf(40, 30, 120, 90, kW, kH, kW, kH, 0), false);
        overlay = drawOverlay([&] { replay.drawMesh(); });
        QVERIFY(std::all_of(overlay.begin(), overlay.end(), [](uchar b) { return b == 0; }));
        const QVector<uchar> replayed = renderImage(replay);
        QVERIFY(std::any_of(replayed.begin(), replayed.end(), [](uchar b) { return b != 0; }));
    }

    // The default guide is the vertical axis through the view centre (80, 60), with an 18-pixel
    // handle radius at this DPI.
    void symmetryGuide() {
        auto view = oneToOneView(kW, kH);
        MirrorController guide(view.get());
        guide.setActive(true);
        QVector<uchar> frame = drawOverlay([&] { guide.draw(nullptr); });
        QCOMPARE(guide.handleRadius(), 18.0f);
        // Maps canvas (x, y down) to the RGBA bytes of the bottom-up readback.
        auto pixel = [&](int x, int y) { return frame.constData() + 4 * ((kH - 1 - y) * kW + x); };
        // The vertical axis through the centre (80, 60), nothing beside it.
        QVERIFY(pixel(80, 10)[2] > 100 && pixel(80, 10)[3] > 100);
        QVERIFY(pixel(79, 110)[2] > 100);
        QCOMPARE(int(pixel(40, 10)[3]), 0);
        // The centre handle's white middle over the line; no rotate handle.
        QVERIFY(pixel(80, 60)[0] >= 253 && pixel(80, 60)[3] >= 253);
        QVERIFY(pixel(80, 20)[0] < 100);

        // Dragging the centre: 18 pixels take it, 2 pixels start it moving.
        QVERIFY(!guide.press(80 + 18.5f, 60));
        QVERIFY(guide.press(80 + 17, 60));
        QVERIFY(guide.move(80 + 18, 60));
        QCOMPARE(guide.info()->centerx(), 80.0f);
        QVERIFY(guide.move(80 + 27, 70));
        QCOMPARE(guide.info()->centerx(), 90.0f);
        QCOMPARE(guide.info()->centery(), 70.0f);
        QVERIFY(guide.release());
        QVERIFY(!guide.release());

        // Radial: the rotate handle a third of the shorter side up turns the axes.
        guide.info()->set_mirrortype(4);
        guide.info()->set_centerx(80);
        guide.info()->set_centery(60);
        frame = drawOverlay([&] { guide.draw(nullptr); });
        QVERIFY(pixel(80, 20)[0] >= 250);
        COMPARE_POINT(guide.handle(1), DPoint(80, 20));
        QVERIFY(guide.press(80, 21));
        QCOMPARE(guide.pressedIndex(), 1);
        QVERIFY(guide.move(120, 60));
        QVERIFY(std::fabs(guide.axisAngle() - 0.0f) < 1e-3);
        guide.release();

        // Locked: lines only, nothing pressable.
        guide.setLocked(true);
        frame = drawOverlay([&] { guide.draw(nullptr); });
        QVERIFY(!guide.press(80, 60));
        QVERIFY(pixel(80, 60)[0] < 250);
        guide.setActive(false);
        frame = drawOverlay([&] { guide.draw(nullptr); });
        QVERIFY(std::all_of(frame.begin(), frame.end(), [](uchar b) { return b == 0; }));
    }
};

// Unlike the mirror test, this runs with a GUI application object.
QTEST_MAIN(TestOverlaysRender)
#include "tst_overlays_render.moc"
