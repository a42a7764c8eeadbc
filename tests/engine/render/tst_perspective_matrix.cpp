/*
 * Checks PerspectiveMatrix, a nine-value projective map built from four corner correspondences.
 * For each source and destination quad, the cases verify that corners land exactly and that the
 * values are normalised so persp2 is 1. They also check that the values agree with
 * QTransform::quadToQuad brought to the same scale, and that the 4 x 4 form maps points the same
 * way. Further cases pin a plain scale for a resize, foreshortened edge midpoints, refusal of
 * degenerate quads with the matrix left intact, and the square-to-quad map with its vanishing
 * line. The tests need no GUI.
 */
#include <QPolygonF>
#include <QTransform>
#include <QtTest>
#include <cmath>

#include "engine/render/perspective_matrix.h"

namespace {

using Quad = QVector<QPointF>;

// The tolerance applies to each axis separately, not to the Euclidean distance.
bool near(const QPointF& a, const QPointF& b, double eps = 1e-6) {
    return std::fabs(a.x() - b.x()) <= eps && std::fabs(a.y() - b.y()) <= eps;
}

}  // namespace

class TestPerspectiveMatrix : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Sources with a corner at the origin, as the deformation tools and the
    // canvas resize use them.
    void polyToPoly_data() {
        QTest::addColumn<Quad>("src");
        QTest::addColumn<Quad>("dst");
        // Corners go top-left, top-right, bottom-right, bottom-left, and dst[i] is the image of
        // src[i].
        const Quad canvas{{0, 0}, {800, 0}, {800, 600}, {0, 600}};
        QTest::newRow("identity") << canvas << canvas;
        QTest::newRow("resize") << canvas << Quad{{0, 0}, {1200, 0}, {1200, 300}, {0, 300}};
        // The top edge (0,0)-(800,0) becomes (400,100)-(400,900), which is a quarter turn plus a
        // shift.
        QTest::newRow("moved and turned")
            << canvas << Quad{{400, 100}, {400, 900}, {-200, 900}, {-200, 100}};
        QTest::newRow("perspective") << canvas << Quad{{120, 80}, {700, 20}, {760, 640}, {60, 560}};
        QTest::newRow("concave corner") << canvas << Quad{{0, 0}, {800, 0}, {300, 200}, {0, 600}};
        QTest::newRow("unit square")
            << Quad{{0, 0}, {1, 0}, {1, 1}, {0, 1}} << Quad{{3, 4}, {10, 5}, {9, 12}, {2, 9}};
    }
    void polyToPoly() {
        QFETCH(Quad, src);
        QFETCH(Quad, dst);
        PerspectiveMatrix m;
        QVERIFY(m.setPolyToPoly(src.constData(), dst.constData()));
        for (int i = 0; i < 4; ++i) {
            QVERIFY2(near(m.map(src[i]), dst[i], 1e-6), qPrintable(QString::number(i)));
        }
        // The scale of the nine values: persp2 is 1 for such sources, and
        // the values equal those of any other exact construction brought to
        // that scale (here Qt's, whose own scale differs).
        QCOMPARE(m.value(PerspectiveMatrix::kPersp2), 1.0);
        QTransform qt;
        QVERIFY(QTransform::quadToQuad(QPolygonF(src), QPolygonF(dst), qt));
        // QTransform maps x' = m11 x + m21 y + m31, so its first row in this matrix's order is
        // m11, m21, m31. Dividing by m33 brings it to the scale where persp2 is 1.
        const double s = qt.m33();
        const double expected[9] = {qt.m11() / s, qt.m21() / s, qt.m31() / s,
                                    qt.m12() / s, qt.m22() / s, qt.m32() / s,
                                    qt.m13() / s, qt.m23() / s, 1.0};
        for (int i = 0; i < 9; ++i) {
            // The tolerance is relative, so large translation values are not held to an absolute
            // 1e-9.
            QVERIFY2(std::fabs(m.value(i) - expected[i]) <= 1e-9 * (1 + std::fabs(expected[i])),
                     qPrintable(QString("%1: %2 %3").arg(i).arg(m.value(i)).arg(expected[i])));
        }
        // The 4 x 4 form with the divide gives the same points.
        const QMatrix4x4 m4 = m.toMatrix4x4();
        // An interior point between corners 0 and 2, which is (560, 240) for the canvas rows. The
        // 1e-2 tolerance allows for QVector4D's float arithmetic.
        const QPointF mid(src[0].x() * 0.3 + src[2].x() * 0.7, src[0].y() * 0.6 + src[2].y() * 0.4);
        const QVector4D v = m4 * QVector4D(float(mid.x()), float(mid.y()), 0, 1);
        QVERIFY(near(QPointF(v.x() / v.w(), v.y() / v.w()), m.map(mid), 1e-2));
    }

    void resizeIsAPlainScale() {
        const Quad from{{0, 0}, {640, 0}, {640, 480}, {0, 480}};
        const Quad to{{0, 0}, {1280, 0}, {1280, 240}, {0, 240}};
        PerspectiveMatrix m;
        QVERIFY(m.setPolyToPoly(from.constData(), to.constData()));
        float v[9];
        m.values(v);
        // x scales by 1280 / 640 = 2 and y by 240 / 480 = 0.5, with no translation and no
        // perspective terms.
        const float expected[9] = {2, 0, 0, 0, 0.5f, 0, 0, 0, 1};
        for (int i = 0; i < 9; ++i) {
            QVERIFY(std::fabs(v[i] - expected[i]) < 1e-6f);
        }
        QPointF rect[2] = {{10, 20}, {110, 220}};
        // Source and destination are the same array, so the points are mapped in place: (10, 20)
        // becomes (20, 10).
        m.mapPoints(rect, rect, 2);
        QVERIFY(near(rect[0], QPointF(20, 10)));
        QVERIFY(near(rect[1], QPointF(220, 110)));
    }

    void edgeMidpointsFollowThePerspective() {
        const Quad canvas{{0, 0}, {800, 0}, {800, 600}, {0, 600}};
        const Quad corners{{120, 80}, {700, 20}, {760, 640}, {60, 560}};
        PerspectiveMatrix m;
        QVERIFY(m.setPolyToPoly(canvas.constData(), corners.constData()));
        // mids[i] is the midpoint of the edge from canvas corner i to corner i + 1.
        const QPointF mids[4] = {{400, 0}, {800, 300}, {400, 600}, {0, 300}};
        QPointF out[4];
        m.mapPoints(out, mids, 4);
        for (int i = 0; i < 4; ++i) {
            // A projective map keeps lines straight, so each mapped midpoint stays on its image
            // edge.
            QVERIFY(PerspectiveMatrix::collinear(corners[i], out[i], corners[(i + 1) % 4]));
        }
        // Not the plain middle of the edge: the far side is foreshortened.
        QVERIFY(!near(out[0], (corners[0] + corners[1]) / 2, 0.5));
    }

    void degenerateQuadsFail_data() {
        QTest::addColumn<Quad>("quad");
        QTest::newRow("three corners on a line") << Quad{{0, 0}, {5, 0}, {10, 0}, {0, 7}};
        QTest::newRow("two equal corners") << Quad{{0, 0}, {9, 0}, {9, 0}, {0, 7}};
        QTest::newRow("all on one point") << Quad{{3, 3}, {3, 3}, {3, 3}, {3, 3}};
        QTest::newRow("flat") << Quad{{0, 0}, {1, 1}, {2, 2}, {3, 3}};
        QTest::newRow("not a number") << Quad{{0, 0}, {qInf(), 0}, {9, 9}, {0, 9}};
    }
    void degenerateQuadsFail() {
        QFETCH(Quad, quad);
        const Quad good{{0, 0}, {100, 0}, {100, 50}, {0, 50}};
        PerspectiveMatrix m;
        // A valid translation by (1, 2) is set first, so there is a known transX to compare
        // against after the refusals.
        QVERIFY(m.setPolyToPoly(good.constData(),
                                Quad{{1, 2}, {101, 2}, {101, 52}, {1, 52}}.constData()));
        const double transX = m.value(PerspectiveMatrix::kTransX);
        // A degenerate quad is refused on either side, and also as a square-to-quad target.
        QVERIFY(!m.setPolyToPoly(good.constData(), quad.constData()));
        QVERIFY(!m.setPolyToPoly(quad.constData(), good.constData()));
        QVERIFY(!m.setSquareToQuad(quad.constData()));
        // A refused call leaves the matrix as it was.
        QCOMPARE(m.value(PerspectiveMatrix::kTransX), transX);
    }

    void squareToQuadAndVanishingLine() {
        const Quad quad{{3, 4}, {10, 5}, {9, 12}, {2, 9}};
        PerspectiveMatrix m;
        QVERIFY(m.isIdentity());
        // This maps the unit square's corners, in the order of unit below, onto the quad's
        // corners.
        QVERIFY(m.setSquareToQuad(quad.constData()));
        const QPointF unit[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        for (int i = 0; i < 4; ++i) {
            QVERIFY(near(m.map(unit[i]), quad[i], 1e-9));
        }
        // A point with w = 0 has no image; it comes out as (0, 0).
        const double g = m.value(PerspectiveMatrix::kPersp0);
        // For (x, 0) the divisor is persp0 * x + persp2 = g * x + 1, which is 0 at x = -1 / g.
        QVERIFY(g != 0.0);
        QCOMPARE(m.map(QPointF(-1.0 / g, 0.0)), QPointF(0, 0));
        m.reset();
        QVERIFY(m.isIdentity());
    }
};

QTEST_GUILESS_MAIN(TestPerspectiveMatrix)
#include "tst_perspective_matrix.moc"
