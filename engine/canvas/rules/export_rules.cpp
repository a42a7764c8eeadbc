/*
 * Computes export frame sizes, frame thumbnail sizes and the preview timer interval from plain
 * integers, each function standing alone.
 */
#include "engine/canvas/rules/export_rules.h"

#include <algorithm>

namespace exportrules {

QSize exportFrameSize(int canvasWidth, int canvasHeight, bool gif) {
    // Sizes are widened to 64 bits so that products such as g * h cannot overflow int. Negative
    // sizes count as 0 and give 0 x 0.
    const qint64 w = std::max(canvasWidth, 0);
    const qint64 h = std::max(canvasHeight, 0);
    qint64 width = 0;
    qint64 height = 0;
    if (w > 0 && h > 0) {
        // GIF example: 1920 x 1080 gives g = 720, a width of 720 and a height of 720 * 1080 / 1920
        // = 405, which is rounded down to 400.
        if (gif) {
            const qint64 g = std::min<qint64>({w, h, 720});
            if (h < w) {
                width = g;
                height = g * h / w;
            } else {
                width = g * w / h;
                height = g;
            }
        } else {
            const qint64 m = std::min<qint64>({w, h, 1080});
            if (w > m) {
                width = m;
                height = h * m / w;
            } else {
                width = w;
                height = h;
            }
        }
    }
    return QSize(int(width / 16 * 16), int(height / 16 * 16));
}

QSize thumbnailSize(int canvasWidth, int canvasHeight, int side) {
    // Degenerate input gives a square of `side`, at least 1 x 1. Example: 2000 x 500 with side 100
    // gives 100 x 25.
    if (canvasWidth <= 0 || canvasHeight <= 0 || side <= 0) {
        return QSize(std::max(side, 1), std::max(side, 1));
    }
    if (canvasWidth > canvasHeight) {
        return QSize(side, std::max(1, int(double(canvasHeight) / canvasWidth * side)));
    }
    return QSize(std::max(1, int(double(side) * canvasWidth / canvasHeight)), side);
}

int previewInterval(int frameRate) {
    // For example, 24 fps gives 41 ms, and a rate of 0 or below gives 1000.
    return 1000 / std::max(frameRate, 1);
}

}  // namespace exportrules
