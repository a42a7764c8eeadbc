/*
 * Shared helpers for the canvas deformation tests: a view whose widget and canvas coordinates
 * start out equal, a builder that fills a DeformationParams message from plain numbers, and point
 * checks that print both sides when they fail. nearPoint is the tolerance test behind
 * COMPARE_POINT and COMPARE_POINTS. describe prints coordinates to nine significant digits, so a
 * failure message still shows differences far smaller than the default tolerance.
 */
#pragma once

#include <QString>
#include <cmath>
#include <memory>
#include <vector>

#include "engine/canvas/view/canvas_view.h"
#include "engine/protobuf/LayerAction.pb.h"
#include "engine/render/dpoint.h"

// A view showing a w x h canvas 1:1 in a widget of the same size, so widget
// and canvas coordinates coincide (until `mirrored` is set).
inline std::unique_ptr<CanvasView> oneToOneView(int width, int height) {
    auto view = std::make_unique<CanvasView>();
    // Widget and canvas get the same size and zero offsets, so the mapping starts as the identity;
    // resetView then sets the scale to 1.
    view->setSizes(width, height, width, height, 0, 0, false);
    view->resetView(1, false);
    return view;
}

inline DeformationParams paramsOf(float l, float t, float r, float b, float canvasW, float canvasH,
                                  float bmW, float bmH, int type, bool reverseV = false) {
    DeformationParams p;
    p.set_left(l);
    p.set_top(t);
    p.set_right(r);
    p.set_bottom(b);
    p.set_canvasw(canvasW);
    p.set_canvash(canvasH);
    p.set_bmw(bmW);
    p.set_bmh(bmH);
    p.set_reversev(reverseV);
    // The int is cast to the enum without a range check, so a test can pass raw type numbers
    // straight from the records.
    p.set_type(PhotoDeformationType(type));
    return p;
}

inline bool nearPoint(const DPoint& a, const DPoint& b, double eps = 1e-3) {
    // Each axis is checked on its own, which makes this a box test and not a distance test: (0, 0)
    // and (0.0009, 0.0009) pass, although they are about 0.00127 apart.
    return std::fabs(a.x - b.x) <= eps && std::fabs(a.y - b.y) <= eps;
}

inline QString describe(const DPoint& p) {
    return QString("(%1, %2)").arg(p.x, 0, 'g', 9).arg(p.y, 0, 'g', 9);
}

inline QString describe(const std::vector<DPoint>& pts) {
    QString s;
    for (const DPoint& p : pts) {
        s += describe(p) + " ";
    }
    return s;
}

#define COMPARE_POINT(actual, expected)       \
    QVERIFY2(nearPoint((actual), (expected)), \
             qPrintable(describe(actual) + QStringLiteral(" != ") + describe(expected)))

// Both sides are copied once into locals, so each argument expression runs only once. Sizes are
// compared first, and QCOMPARE leaves the test function on a mismatch, so the loop never indexes
// past the shorter vector. The do/while(false) lets the macro be used as a single statement.
#define COMPARE_POINTS(actual, expected)                                              \
    do {                                                                              \
        const std::vector<DPoint> a_ = (actual);                                      \
        const std::vector<DPoint> e_ = (expected);                                    \
        QCOMPARE(a_.size(), e_.size());                                               \
        for (size_t i_ = 0; i_ < a_.size(); ++i_) {                                   \
            QVERIFY2(nearPoint(a_[i_], e_[i_]),                                       \
                     qPrintable(QStringLiteral("point %1: ").arg(i_) + describe(a_) + \
                                QStringLiteral("!= ") + describe(e_)));               \
        }                                                                             \
    } while (false)
