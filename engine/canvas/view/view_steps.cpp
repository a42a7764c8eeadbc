/*
 * Pure number work behind zooming and scrolling the canvas, kept apart from GL and widgets so each
 * step can be computed alone. The zoom table is built once and stepped through with a small
 * tolerance, and the drag zoom grows its step with the current zoom. The absolute zoom and the
 * drag zoom are held to the same range. The canvas's on-screen box is turned into a pan that
 * brings it back into the widget and into scroll-bar values.
 */
#include "engine/canvas/view/view_steps.h"

#include <algorithm>
#include <cmath>

namespace viewsteps {

std::vector<float> zoomLevels() {
    std::vector<float> levels;
    float level = kFirstZoomLevel;
    // Levels grow by repeated float multiplication; the first product at or above kMaxZoom is
    // dropped and kMaxZoom is appended exactly, so the last level is exactly 32.
    while (level < kMaxZoom) {
        levels.push_back(level);
        level *= kZoomLevelFactor;
    }
    levels.push_back(kMaxZoom);
    return levels;
}

// The 0.001 tolerance lets a zoom that matches a level only up to float error step past it rather
// than land on it again; at either end of the table the zoom comes back unchanged.
float levelStep(const std::vector<float>& levels, float zoom, bool zoomIn) {
    if (zoomIn) {
        for (float level : levels) {
            if (level - zoom > 0.001f) {
                return level;
            }
        }
    } else {
        for (auto it = levels.rbegin(); it != levels.rend(); ++it) {
            if (*it - zoom < -0.001f) {
                return *it;
            }
        }
    }
    return zoom;
}

double dragZoomTarget(double zoom, double amount) {
    // The step grows with the zoom; for zoom 1 and amount 0.01, 11^1.3 is about 22.58, so the step
    // is about 0.226 and the target about 1.226.
    const double step = std::pow(zoom / 0.1 + 1.0, 1.3) * amount;
    double target = zoom + step;
    // A NaN fails every comparison, so the negated test sends it to the minimum as well.
    if (!(target >= kMinDragZoom)) {  // also NaN
        target = kMinDragZoom;
    }
    if (target > kMaxDragZoom) {
        target = kMaxDragZoom;
    }
    return target;
}

bool zoomDiffers(double a, double b) {
    // Relative test: 1 against 1 + 1e-13 gives 0.1 against 1, so they count as equal; when either
    // value is 0 any nonzero difference counts.
    return std::fabs(a - b) * 1e12 > std::min(std::fabs(a), std::fabs(b));
}

float clampAbsoluteZoom(float zoom) {
    if (!(zoom >= kMinDragZoom)) {
        return kMinDragZoom;
    }
    return std::min(zoom, kMaxDragZoom);
}

// Each axis is checked on its own: a box overlapping horizontally but lying wholly below still
// gets a dy. A box with right edge at -50 gets dx = 50, putting that edge on x = 0.
QPointF pullBackDelta(const QRectF& box, int widgetWidth, int widgetHeight) {
    double dx = 0;
    double dy = 0;
    if (box.right() < 0) {
        dx = -box.right();
    } else if (box.left() > widgetWidth) {
        dx = widgetWidth - box.left();
    }
    if (box.bottom() < 0) {
        dy = -box.bottom();
    } else if (box.top() > widgetHeight) {
        dy = widgetHeight - box.top();
    }
    return QPointF(dx, dy);
}

CanvasViewState stateFromBox(const QRectF& box, int widgetWidth, int widgetHeight, float zoom,
                             float angle) {
    CanvasViewState s;
    s.steph = widgetWidth;
    // For an 800-wide widget and a box spanning -200..1000: range trunc(1000 + 800 + 200) = 2000,
    // value trunc(800 + 200) = 1000; trunc rounds toward zero.
    s.rangeh = qint32(std::trunc(box.right() + widgetWidth - box.left()));
    s.valueh = qint32(std::trunc(widgetWidth - box.left()));
    s.stepv = widgetHeight;
    s.rangev = qint32(std::trunc(box.bottom() + widgetHeight - box.top()));
    s.valuev = qint32(std::trunc(widgetHeight - box.top()));
    s.scale = zoom;
    s.angle = angle;
    return s;
}

}  // namespace viewsteps
