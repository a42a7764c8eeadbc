#include <QtTest>
#include <cmath>
#include <cstring>

#include "canvas_view_fixture.h"
#include "engine/protobuf/BrushModel.pb.h"
#include "engine/protobuf/DrawModel.pb.h"
#include "engine/render/dab_placer.h"
#include "engine/render/paint_surface.h"
#include "engine/render/render_texture.h"
#include "engine/render/stroke_sampler.h"
#include "engine/render/vertex_array_pool.h"
#include "gl_fixture.h"
#include "int_rect_printer.h"

namespace {

constexpr int kW = 120;
constexpr int kH = 80;

Brush roundBrush(float width) {
    Brush b;
    b.set_id("round");
    b.set_width(width);
    b.set_smallwidth(width);
    b.set_maxwidth(1000);
    b.set_alpha(1);
    b.set_brushflow(1);
    b.set_smallbrushflow(1);
    b.set_roundness(1);
    b.set_hardness(0.8f);
    b.set_spacing(0.1f);
    b.set_ver(6);
    b.set_supportpressure(true);
    b.set_color(int(0xffff0000));
    return b;
}

// A recorded stroke: a curve through the surface, pressure rising.
DrawLine recordedLine(int seed) {
    DrawLine line;
    line.set_randomseed(seed);
    line.set_ver(6);
    for (int i = 0; i <= 40; ++i) {
        DrawPoint* p = line.add_points();
        p->set_x(float(15 + 2.2 * i));
        p->set_y(float(40 + 25 * std::sin(i * 0.15)));
        p->set_pressure(float(20 + 2 * i));
    }
    return line;
}

QVector<uchar> pixelAt(PaintSurface* s, int x, int y) {
    uchar* p = s->readPixelsAt(x, s->height() - 1 - y, 1, 1);
    QVector<uchar> v{p[0], p[1], p[2], p[3]};
    delete[] p;
    return v;
}

int alphaAt(PaintSurface* s, int x, int y) {
    return pixelAt(s, x, y)[3];
}

// Points on a circle, starting at angle 0, `turns` times around.
QVector<QPointF> circle(double cx, double cy, double r, double turns, double startAngle = 0) {
    QVector<QPointF> pts;
    const int steps = int(48 * turns);
    for (int i = 0; i <= steps; ++i) {
        const double a = startAngle + 2 * M_PI * i / 48.0;
        pts << QPointF(cx + r * std::cos(a), cy + r * std::sin(a));
    }
    return pts;
}

}  // namespace

class TestBrushStrokes : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void recordedStrokeIsByteIdentical();
    void pixelPenFillsItsCell();
    void mirrorCopiesAndReturnedArea();
    void secondCallWithoutSamples();
    void unsafeImageNameDrawsPlainDab();
    void leafParity();
    void leafSolidFillsOverlap();
    void leafMirrorCopies();
    void leafClosingSegment_data();
    void leafClosingSegment();
    void radialWithoutSectionsDrawsNothing_data();
    void radialWithoutSectionsDrawsNothing();
    void cornerPassMatchesTrianglePass_data();
    void cornerPassMatchesTrianglePass();

private:
    std::unique_ptr<PaintSurface> make() {
        auto s = std::make_unique<PaintSurface>(view_.get(), nullptr, nullptr, &pool_);
        s->setSize(kW, kH);
        return s;
    }
    // Feeds the recorded line as the canvas does (first point, then a segment
    // per point), drawing after each point when `piecewise`.
    IntRect drawLine(PaintSurface* s, const DrawLine& line, const Brush& brush, bool piecewise,
                     const MirrorInfo* mirror = nullptr);
    // Draws a leaf-pen path, filling after each point and, with `close`, closing
    // it at the last one.
    IntRect drawLeaf(int lineType, const QVector<QPointF>& pts, const MirrorInfo* mirror = nullptr,
                     int ver = 6, bool close = true);
    // The dab pass of drawStroke done by hand with the six-vertex triangle
    // streams, drawn by setupBrush without corners.
    IntRect drawByTriangles(PaintSurface* s, StrokeSampler* sampler, const Brush& brush,
                            const MirrorInfo* mirror);
    // The bytes of a surface, for comparing whole pictures.
    static QByteArray bytesOf(PaintSurface* s) {
        uchar* p = s->readPixels();
        QByteArray bytes(reinterpret_cast<const char*>(p), kW * kH * 4);
        delete[] p;
        return bytes;
    }

    GlFixture gl_;
    std::unique_ptr<CanvasView> view_;
    VertexArrayPool pool_;
    std::unique_ptr<PaintSurface> stroke_, edge_, cover_;
};

void TestBrushStrokes::initTestCase() {
    QVERIFY(gl_.create());
    view_ = canvasViewOf(kW, kH);
}

void TestBrushStrokes::cleanupTestCase() {
    stroke_.reset();
    edge_.reset();
    cover_.reset();
    view_.reset();
    gl_.destroy();
}

void TestBrushStrokes::init() {
    stroke_ = make();
    edge_ = make();
    cover_ = make();
}

IntRect TestBrushStrokes::drawLine(PaintSurface* s, const DrawLine& line, const Brush& brush,
                                   bool piecewise, const MirrorInfo* mirror) {
    StrokeSampler sampler;
    sampler.reset();
    sampler.setRandomSeed(line.randomseed(), brush.usetexoffset());
    const DrawPoint& first = line.points(0);
    sampler.moveTo(first.x(), first.y(), first.pressure(), 1);
    IntRect area;
    for (int i = 1; i < line.points_size(); ++i) {
        const DrawPoint& p = line.points(i);
        sampler.lineTo(p.x(), p.y(), p.pressure());
        if (piecewise) {
            area.unite(*s->drawStroke(&sampler, &brush, QString(), 1, mirror));
        }
    }
    if (!piecewise) {
        area.unite(*s->drawStroke(&sampler, &brush, QString(), 1, mirror));
    }
    return area;
}

IntRect TestBrushStrokes::drawLeaf(int lineType, const QVector<QPointF>& pts,
                                   const MirrorInfo* mirror, int ver, bool close) {
    Brush leaf = roundBrush(3);
    leaf.set_ver(ver);
    Brush edgeBrush = roundBrush(3);
    edgeBrush.set_spacing(0);
    edgeBrush.set_ver(ver);
    StrokeSampler sampler;
    sampler.setRandomSeed(5, false);
    sampler.moveTo(float(pts[0].x()), float(pts[0].y()), 100, 1);
    IntRect area;
    for (int i = 1; i < pts.size(); ++i) {
        sampler.lineTo(float(pts[i].x()), float(pts[i].y()), 100);
        area.unite(*stroke_->drawSalixLeafStroke(lineType, &leaf, &sampler, &edgeBrush, edge_.get(),
                                                 close && i + 1 == pts.size(), cover_.get(),
                                                 mirror));
    }
    return area;
}

void TestBrushStrokes::recordedStrokeIsByteIdentical() {
    Brush brush = roundBrush(9);
    brush.set_smallwidth(3);
    brush.set_dynamicwidth(0.3f);
    brush.set_dynamicbrushflow(0.4f);
    brush.set_smallbrushflow(0.3f);
    brush.set_dynamicrot(45);
    brush.set_dynamicspa(0.2f);
    brush.set_spacing(0.3f);
    brush.set_square(true);
    MirrorInfo mirror;
    mirror.set_mirrortype(4);
    mirror.set_sectioncount(3);
    mirror.set_centerx(60);
    mirror.set_centery(40);
    const DrawLine line = recordedLine(424242);

    auto live = make();
    auto replay = make();
    const IntRect a = drawLine(live.get(), line, brush, true, &mirror);
    const IntRect b = drawLine(replay.get(), line, brush, false, &mirror);
    QCOMPARE(a, b);
    QVERIFY(!a.isEmpty());
    uchar* pa = live->readPixels();
    uchar* pb = replay->readPixels();
    QVERIFY(std::memcmp(pa, pb, kW * kH * 4) == 0);
    // Something was drawn, and another seed draws something else.
    QVERIFY(live->alphaBounds(true).width() > 40);
    auto other = make();
    drawLine(other.get(), recordedLine(424243), brush, true, &mirror);
    uchar* pc = other->readPixels();
    QVERIFY(std::memcmp(pa, pc, kW * kH * 4) != 0);
    delete[] pa;
    delete[] pb;
    delete[] pc;
}

void TestBrushStrokes::pixelPenFillsItsCell() {
    Brush brush = roundBrush(4);
    brush.set_pixelpen(true);
    StrokeSampler sampler;
    sampler.setRandomSeed(1, false);
    sampler.moveTo(5.5f, 9.9f, 100, 1);
    sampler.lineTo(5.5f, 9.9f, 100);  // a tap: one sample
    const IntRect r = *stroke_->drawStroke(&sampler, &brush, QString(), 1, nullptr);
    QCOMPARE(r, IntRect(4, 8, 8, 12));
    QCOMPARE(stroke_->alphaBounds(true), IntRect(4, 8, 8, 12));
    QCOMPARE(pixelAt(stroke_.get(), 4, 8), (QVector<uchar>{255, 0, 0, 255}));
    QCOMPARE(pixelAt(stroke_.get(), 7, 11), (QVector<uchar>{255, 0, 0, 255}));
}

void TestBrushStrokes::mirrorCopiesAndReturnedArea() {
    Brush brush = roundBrush(6);
    brush.set_hardness(1);
    MirrorInfo mirror;
    mirror.set_mirrortype(3);
    mirror.set_centerx(60);
    mirror.set_centery(40);
    StrokeSampler sampler;
    sampler.setRandomSeed(1, false);
    sampler.moveTo(20, 10, 100, 1);
    sampler.lineTo(20, 10, 100);
    stroke_->setDirtyBounds(0, 0, 0, 0, false);
    const IntRect r = *stroke_->drawStroke(&sampler, &brush, QString(), 1, &mirror);
    QCOMPARE(r, IntRect(17, 7, 23, 13));
    QCOMPARE(*stroke_->dirtyRect(), r);  // the caller mirrors the rectangle itself
    QCOMPARE(alphaAt(stroke_.get(), 20, 10), 255);
    QCOMPARE(alphaAt(stroke_.get(), 100, 10), 255);
    QCOMPARE(alphaAt(stroke_.get(), 20, 70), 255);
    QCOMPARE(alphaAt(stroke_.get(), 100, 70), 255);
    QCOMPARE(alphaAt(stroke_.get(), 60, 40), 0);
}

void TestBrushStrokes::secondCallWithoutSamples() {
    Brush brush = roundBrush(6);
    StrokeSampler sampler;
    sampler.setRandomSeed(1, false);
    sampler.moveTo(10, 10, 100, 1);
    sampler.lineTo(40, 10, 100);
    QVERIFY(!stroke_->drawStroke(&sampler, &brush, QString(), 1, nullptr)->isEmpty());
    uchar* before = stroke_->readPixels();
    stroke_->setModified(false);
    QVERIFY(stroke_->drawStroke(&sampler, &brush, QString(), 1, nullptr)->isEmpty());
    QVERIFY(stroke_->isModified());  // raised even for an empty area
    uchar* after = stroke_->readPixels();
    QVERIFY(std::memcmp(before, after, kW * kH * 4) == 0);
    delete[] before;
    delete[] after;
}

void TestBrushStrokes::unsafeImageNameDrawsPlainDab() {
    // A shape name that would leave its folder resolves to no image: the dab
    // is drawn as if the brush had none, and no other file is read.
    Brush plain = roundBrush(8);
    Brush hostile = plain;
    hostile.set_useshape(true);
    hostile.set_masktexpath("../../../../etc/passwd");
    hostile.set_usetex(true);
    hostile.set_texpath("textures/../../shader/brush.fsh");
    const DrawLine line = recordedLine(7);
    auto a = make();
    auto b = make();
    drawLine(a.get(), line, plain, true);
    drawLine(b.get(), line, hostile, true);
    uchar* pa = a->readPixels();
    uchar* pb = b->readPixels();
    QVERIFY(std::memcmp(pa, pb, kW * kH * 4) == 0);
    delete[] pa;
    delete[] pb;
}

void TestBrushStrokes::leafParity() {
    // A figure eight: both lobes filled, the space the fan crosses outside
    // them left clear.
    QVector<QPointF> eight = circle(45, 40, 15, 1, M_PI);  // left lobe from (30, 40)... back
    QVector<QPointF> path;
    for (int i = 0; i <= 48; ++i) {
        const double a = 2 * M_PI * i / 48.0;
        path << QPointF(45 + 15 * std::cos(a), 40 + 15 * std::sin(a));
    }
    for (int i = 1; i <= 48; ++i) {
        const double a = M_PI + 2 * M_PI * i / 48.0;
        path << QPointF(75 + 15 * std::cos(a), 40 - 15 * std::sin(a));
    }
    drawLeaf(4, path);
    QCOMPARE(alphaAt(stroke_.get(), 45, 40), 255);
    QCOMPARE(alphaAt(stroke_.get(), 75, 40), 255);
    QCOMPARE(alphaAt(stroke_.get(), 60, 20), 0);
    QCOMPARE(alphaAt(stroke_.get(), 60, 60), 0);
    // The edge went to the other surface.
    QVERIFY(alphaAt(edge_.get(), 30, 40) > 0);

    // Two loops one inside the other, wound the same way: parity leaves the
    // inner one (covered twice) empty.
    init();
    QVector<QPointF> loops = circle(38, 40, 12, 1);  // through (50, 40)
    loops += circle(42, 40, 8, 1).mid(1);            // through (50, 40) again
    drawLeaf(4, loops);
    QCOMPARE(alphaAt(stroke_.get(), 29, 40), 255);  // outer ring
    QCOMPARE(alphaAt(stroke_.get(), 42, 40), 0);    // inner loop
    QCOMPARE(alphaAt(stroke_.get(), 70, 40), 0);    // outside

    // Drawn around twice, the area cancels.
    init();
    drawLeaf(4, circle(60, 40, 20, 2));
    QCOMPARE(alphaAt(stroke_.get(), 60, 40), 0);
    QCOMPARE(alphaAt(stroke_.get(), 50, 35), 0);
}

void TestBrushStrokes::leafSolidFillsOverlap() {
    QVector<QPointF> loops = circle(38, 40, 12, 1);
    loops += circle(42, 40, 8, 1).mid(1);
    drawLeaf(5, loops);
    QCOMPARE(alphaAt(stroke_.get(), 29, 40), 255);
    QCOMPARE(alphaAt(stroke_.get(), 42, 40), 255);  // wound twice: still inside
    QCOMPARE(alphaAt(stroke_.get(), 70, 40), 0);
}

void TestBrushStrokes::leafMirrorCopies() {
    MirrorInfo mirror;
    mirror.set_mirrortype(3);
    mirror.set_centerx(60);
    mirror.set_centery(40);
    const IntRect area = drawLeaf(4, circle(25, 18, 10, 1), &mirror);
    QCOMPARE(alphaAt(stroke_.get(), 25, 18), 255);
    QCOMPARE(alphaAt(stroke_.get(), 95, 18), 255);
    QCOMPARE(alphaAt(stroke_.get(), 25, 62), 255);
    QCOMPARE(alphaAt(stroke_.get(), 95, 62), 255);
    // Only the first copy is reported (with its edge).
    QVERIFY(area.right < 60 && area.bottom < 40);
    QVERIFY(area.left <= 15 && area.top <= 8);
}

void TestBrushStrokes::leafClosingSegment_data() {
    QTest::addColumn<int>("ver");
    QTest::newRow("version 6") << 6;
    QTest::newRow("version 2, thick closing edge") << 2;
}

void TestBrushStrokes::leafClosingSegment() {
    QFETCH(int, ver);
    // An open L: the release closes it with a straight edge back to the start.
    QVector<QPointF> path;
    for (int i = 0; i <= 30; ++i) {
        path << QPointF(10 + i, 10);
    }
    for (int i = 1; i <= 30; ++i) {
        path << QPointF(40, 10 + i);
    }
    drawLeaf(4, path, nullptr, ver);
    QVERIFY(alphaAt(edge_.get(), 25, 25) > 0);  // on the diagonal back to (10, 10)
    QCOMPARE(alphaAt(edge_.get(), 15, 35), 0);

    // A tap (one sample) encloses nothing: no fill, no edge, no closing
    // segment, closed or not.
    init();
    drawLeaf(4, {QPointF(20, 20), QPointF(20, 20)}, nullptr, ver);
    QVERIFY(edge_->alphaBounds(true).isEmpty());
    QVERIFY(stroke_->alphaBounds(true).isEmpty());

    // Two samples: closing the path draws the segment back to the start over
    // the edge, so the closed edge differs from the open one.
    const QVector<QPointF> two{QPointF(20, 20), QPointF(22, 20)};  // samples at x 21, 22
    init();
    drawLeaf(4, two, nullptr, ver, false);
    const QByteArray open = bytesOf(edge_.get());
    QVERIFY(!edge_->alphaBounds(true).isEmpty());
    init();
    drawLeaf(4, two, nullptr, ver, true);
    QVERIFY(bytesOf(edge_.get()) != open);
    if (ver < 3) {
        // Below version 3 the closing segment is drawn 5 pixels wide: four
        // rows of pixels, where the 3-pixel edge covers two.
        QVERIFY(edge_->alphaBounds(true).height() >= 4);
    }
}

void TestBrushStrokes::radialWithoutSectionsDrawsNothing_data() {
    QTest::addColumn<int>("sections");
    QTest::newRow("0 sections") << 0;
    QTest::newRow("-2 sections") << -2;
}

void TestBrushStrokes::radialWithoutSectionsDrawsNothing() {
    QFETCH(int, sections);
    MirrorInfo mirror;
    mirror.set_mirrortype(4);
    mirror.set_sectioncount(sections);
    mirror.set_centerx(60);
    mirror.set_centery(40);
    drawLine(stroke_.get(), recordedLine(3), roundBrush(6), true, &mirror);
    QVERIFY(stroke_->alphaBounds(true).isEmpty());

    init();
    drawLeaf(4, circle(40, 40, 12, 1), &mirror);
    QVERIFY(stroke_->alphaBounds(true).isEmpty());
    QVERIFY(edge_->alphaBounds(true).isEmpty());

    // One section is the stroke alone.
    mirror.set_sectioncount(1);
    init();
    drawLine(stroke_.get(), recordedLine(3), roundBrush(6), true, &mirror);
    auto plain = make();
    drawLine(plain.get(), recordedLine(3), roundBrush(6), true);
    QCOMPARE(bytesOf(stroke_.get()), bytesOf(plain.get()));
}

IntRect TestBrushStrokes::drawByTriangles(PaintSurface* s, StrokeSampler* sampler,
                                          const Brush& brush, const MirrorInfo* mirror) {
    const DabPlacer::Params params = PaintSurface::dabParams(brush);
    StrokeSampler::DabState& cursor = sampler->dabState();
    DabPlacer::Stroke stroke;
    stroke.end = sampler->end();
    stroke.count = sampler->count();
    stroke.spacing = sampler->spacing();
    stroke.strokeRandom = sampler->strokeRandom();
    stroke.dabCursor = cursor.dabCursor;
    stroke.nextDabDistance = cursor.nextDabDistance;
    stroke.distanceSinceDab = cursor.distanceSinceDab;
    stroke.hasDab = cursor.hasDab;
    IntRect area;
    DabPlacer::Result placed;
    do {
        placed = DabPlacer::place(
            params, PaintSurface::dabMirror(mirror), 1, stroke,
            [sampler](int i) {
                const SamplePoint* p = sampler->pointAt(i);
                return DabPlacer::Sample{p->x, p->y, p->pressure};
            },
            [sampler] { return sampler->nextRandom(); }, &pool_);
        area.unite(placed.rect);
        if (placed.copies >= 1) {
            s->setupBrush(placed.copies, &brush, sampler, params.isPixelPen(), QString(), false);
        }
    } while (placed.more);
    cursor.dabCursor = stroke.dabCursor;
    cursor.nextDabDistance = stroke.nextDabDistance;
    cursor.distanceSinceDab = stroke.distanceSinceDab;
    cursor.hasDab = stroke.hasDab;
    return area;
}

void TestBrushStrokes::cornerPassMatchesTrianglePass_data() {
    QTest::addColumn<int>("kind");
    QTest::newRow("round") << 0;
    QTest::newRow("square, turned and scattered") << 1;
    QTest::newRow("pixel pen") << 2;
    QTest::newRow("translucent colour, transmit") << 3;
    QTest::newRow("radial mirror") << 4;
    QTest::newRow("soft, negative hollow value") << 5;
}

// A common dab is placed as four corners and drawn with an index buffer; the
// same walk drawn as six vertices a dab by the plain program gives the same
// bytes and the same area, event by event.
void TestBrushStrokes::cornerPassMatchesTrianglePass() {
    QFETCH(int, kind);
    Brush brush = roundBrush(7);
    brush.set_brushflow(0.6f);
    brush.set_smallbrushflow(0.2f);
    brush.set_smallwidth(2);
    MirrorInfo mirror;
    const MirrorInfo* mirrorOf = nullptr;
    switch (kind) {
        case 1:
            brush.set_square(true);
            brush.set_rotation(20);
            brush.set_dynamicrot(60);
            brush.set_dynamicwidth(0.4f);
            brush.set_dynamicbrushflow(0.3f);
            break;
        case 2:
            brush.set_pixelpen(true);
            break;
        case 3:
            brush.set_transmit(true);
            brush.set_color(int(0x9020c0f0));
            break;
        case 4:
            mirror.set_mirrortype(4);
            mirror.set_sectioncount(5);
            mirror.set_centerx(60);
            mirror.set_centery(40);
            mirrorOf = &mirror;
            break;
        case 5:
            brush.set_hardness(0);
            brush.set_hollowval(-0.4f);
            break;
    }
    QVERIFY(PaintSurface::quadCorners(brush));
    const DrawLine line = recordedLine(77);
    auto corners = make();
    auto triangles = make();
    StrokeSampler a, b;
    for (StrokeSampler* sampler : {&a, &b}) {
        sampler->reset();
        sampler->setRandomSeed(line.randomseed(), false);
        sampler->moveTo(line.points(0).x(), line.points(0).y(), line.points(0).pressure(), 1);
    }
    // One surface after the other, so that every pass after the first finds
    // its program kept bound, as during a live stroke.
    QVector<IntRect> areasA, areasB;
    for (int i = 1; i < line.points_size(); ++i) {
        const DrawPoint& p = line.points(i);
        a.lineTo(p.x(), p.y(), p.pressure());
        areasA << *corners->drawStroke(&a, &brush, QString(), 1, mirrorOf);
    }
    for (int i = 1; i < line.points_size(); ++i) {
        const DrawPoint& p = line.points(i);
        b.lineTo(p.x(), p.y(), p.pressure());
        areasB << drawByTriangles(triangles.get(), &b, brush, mirrorOf);
    }
    QCOMPARE(areasA, areasB);
    const QByteArray bytes = bytesOf(corners.get());
    QCOMPARE(bytes, bytesOf(triangles.get()));
    QVERIFY(corners->alphaBounds(true).width() > 40);
}

QTEST_MAIN(TestBrushStrokes)
#include "tst_brush_strokes.moc"
