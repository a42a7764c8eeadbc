/*
 * Maps the orientation centre to widget pixels once. Then, for each handle, it takes the angle
 * from the centre to the handle's widget position and rotates six fixed corner offsets by that
 * angle around the handle. Every output array is written at a fixed per-handle stride, so the
 * caller must size the arrays for count handles.
 */
#include "engine/canvas/deform/handle_quads.h"

#include <cmath>

#include "engine/canvas/view/canvas_view.h"
#include "engine/render/dpoint.h"

// Each pair matches the corner offset of the same vertex in buildHandleQuads, with -1 becoming 0
// and 1 becoming 1, so the image sits upright in the quad's own frame.
const float kHandleUnitTexCoords[12] = {0, 0, 0, 1, 1, 0, 1, 0, 0, 1, 1, 1};

void buildHandleQuads(const CanvasView& view, const DPoint* points, const int* kinds, int count,
                      double centreX, double centreY, float radius, const float* unitTexCoords,
                      float* quads, float* texCoords, float* indexAttr, float* kindAttr) {
    const QPointF c = view.mapToScreen(float(centreX), float(centreY));
    // Corner offsets in the vertex order of every quad of the program.
    static const float corners[6][2] = {{-1, -1}, {-1, 1}, {1, -1}, {1, -1}, {-1, 1}, {1, 1}};
    for (int i = 0; i < count; ++i) {
        const QPointF s = view.mapToScreen(float(points[i].x), float(points[i].y));
        // A handle straight to the right of the centre gets angle 0. A handle at the centre itself
        // also gets atan2(0, 0) = 0.
        double angle = std::atan2(s.y() - c.y(), s.x() - c.x());
        if (kinds[i] >= 0 && kinds[i] <= 2) {
            angle -= M_PI / 4.0;
        }
        const double cs = std::cos(angle);
        const double sn = std::sin(angle);
        // Strides per handle: 18 position floats, 12 texture floats, and 6 index and 6 kind
        // floats.
        float* q = quads + 18 * i;
        for (int v = 0; v < 6; ++v) {
            const double u = corners[v][0] * radius;
            const double w = corners[v][1] * radius;
            // (u, w) is rotated by the angle and then placed at the handle's widget position.
            // Because the radius is in widget pixels, zoom never changes the quad.
            q[3 * v] = float(s.x() + u * cs - w * sn);
            q[3 * v + 1] = float(s.y() + u * sn + w * cs);
            q[3 * v + 2] = 0.0f;
        }
        for (int k = 0; k < 12; ++k) {
            texCoords[12 * i + k] = unitTexCoords[k];
        }
        for (int v = 0; v < 6; ++v) {
            indexAttr[6 * i + v] = float(i);
            kindAttr[6 * i + v] = float(kinds[i]);
        }
    }
}
