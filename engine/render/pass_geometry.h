#pragma once

#include <QMatrix4x4>

// Geometry of one composition pass, filled by the compositor before each layer
// pass and read by the surface blend passes: the canvas-sized pass and the
// pass into the render target.
struct PassGeometry {
    QMatrix4x4 canvasMatrix;
    const float* canvasPositions = nullptr;  // 18 floats
    QMatrix4x4 targetMatrix;
    const float* targetPositions = nullptr;  // 18 floats
    int canvasWidth = 0;
    int canvasHeight = 0;
    int targetWidth = 0;
    int targetHeight = 0;
};
